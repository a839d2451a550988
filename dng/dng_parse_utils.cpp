#include "dng/dng_parse_utils.h"

#include <cstring>

#include "dng/dng_date_time.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_matrix.h"
#include "dng/dng_memory.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"
#include "dng/dng_string.h"

namespace
{

constexpr uint32 kTagTypeASCII = 2;

// A tag's count comes from the file; refusing counts the stream cannot hold
// keeps a few corrupt bytes from turning into a huge allocation.
void CheckAvailable(dng_stream& stream, uint64 bytes)
{
    const uint64 length = stream.Length();
    const uint64 position = stream.Position();
    if (position > length || bytes > length - position)
        ThrowEndOfFile("Tag value runs past the end of the stream");
}

// Reads `count` bytes into `buffer` with a NUL after them (count + 1 bytes).
void ReadTerminated(dng_stream& stream, uint32 count, dng_memory_data& buffer)
{
    CheckAvailable(stream, count);
    buffer.Allocate(SafeAdd(count, 1u));
    stream.Get(buffer.Buffer(), count);
    buffer.Buffer_char()[count] = 0;
}

} // namespace

bool CheckTagType(uint32 parentCode, uint32 tagCode, uint32 tagType, uint16 validType0,
                  uint16 validType1, uint16 validType2, uint16 validType3)
{
    return tagType == validType0 || tagType == validType1 || tagType == validType2 ||
           tagType == validType3;
}

bool CheckTagCount(uint32 parentCode, uint32 tagCode, uint32 tagCount, uint32 minCount,
                   uint32 maxCount)
{
    const uint32 upper = maxCount > minCount ? maxCount : minCount;
    return tagCount >= minCount && tagCount <= upper;
}

bool CheckColorImage(uint32 parentCode, uint32 tagCode, uint32 colorPlanes)
{
    return colorPlanes > 1;
}

bool CheckMainIFD(uint32 parentCode, uint32 tagCode, uint32 newSubFileType)
{
    return newSubFileType == 0;
}

bool CheckRawIFD(uint32 parentCode, uint32 tagCode, uint32 newSubFileType)
{
    return newSubFileType == 0 || newSubFileType == 16;
}

bool CheckCFAOrLinearRaw(uint32 parentCode, uint32 tagCode, uint32 photometricInterpretation)
{
    return photometricInterpretation == 32803 || photometricInterpretation == 34892;
}

bool CheckCFA(uint32 parentCode, uint32 tagCode, uint32 photometricInterpretation)
{
    return photometricInterpretation == 32803;
}

void ParseStringTag(uint32 parentCode, uint32 tagCode, dng_stream& stream, uint32 tagCount,
                    dng_string& s, bool trimBlanks)
{
    if (tagCount == 0 || tagCount == 0xFFFFFFFFu)
    {
        s.Clear();
        return;
    }
    dng_memory_data buffer;
    ReadTerminated(stream, tagCount, buffer);
    s.Set_UTF8_or_System(buffer.Buffer_char());
    if (trimBlanks)
        s.TrimTrailingBlanks();
}

void ParseDualStringTag(uint32 parentCode, uint32 tagCode, dng_stream& stream,
                        uint32 tagCount, dng_string& s1, dng_string& s2)
{
    if (tagCount == 0 || tagCount == 0xFFFFFFFFu)
    {
        s1.Clear();
        s2.Clear();
        return;
    }
    dng_memory_data buffer;
    ReadTerminated(stream, tagCount, buffer);
    const char* text = buffer.Buffer_char();

    s1.Set_UTF8_or_System(text);
    s2.Clear();
    for (uint32 j = 1; j + 1 < tagCount; ++j)
    {
        if (text[j] == 0 && text[j - 1] != 0)
        {
            s2.Set_UTF8_or_System(text + j + 1);
            break;
        }
    }
    s1.TrimTrailingBlanks();
    s2.TrimTrailingBlanks();
}

void ParseEncodedStringTag(uint32 parentCode, uint32 tagCode, dng_stream& stream,
                           uint32 tagCount, dng_string& s)
{
    if (tagCount < 8)
    {
        s.Clear();
        return;
    }
    CheckAvailable(stream, tagCount);

    char code[9];
    stream.Get(code, 8);
    code[8] = 0;
    for (uint32 i = 0; i < 8; ++i)
        if (code[i] >= 'a' && code[i] <= 'z')
            code[i] = (char)(code[i] - 'a' + 'A');

    const uint32 textBytes = tagCount - 8;
    if (std::strcmp(code, "UNICODE") == 0)
    {
        const uint32 units = textBytes / 2;
        dng_memory_data buffer(SafeAdd(units, 1u), 2);
        uint16* p = buffer.Buffer_uint16();
        for (uint32 i = 0; i < units; ++i)
            p[i] = stream.Get_uint16();
        p[units] = 0;
        s.Set_UTF16(p);
    }
    else
    {
        dng_memory_data buffer;
        ReadTerminated(stream, textBytes, buffer);
        const char* text = buffer.Buffer_char();
        if (std::strcmp(code, "ASCII") == 0)
        {
            s.Set_UTF8_or_System(text);
        }
        else if (std::strcmp(code, "JIS") == 0)
        {
            s.Set_JIS_X0208_1990(text);
        }
        else
        {
            bool printable = true;
            for (const char* p = text; *p && printable; ++p)
                printable = (uint8)*p >= 32 && (uint8)*p <= 126;
            if (printable)
                s.Set(text);
            else
                s.Clear();
        }
    }
    s.TrimTrailingBlanks();
}

bool ParseMatrixTag(uint32 parentCode, uint32 tagCode, dng_stream& stream, uint32 tagType,
                    uint32 tagCount, uint32 rows, uint32 columns, dng_matrix& m)
{
    uint32 product;
    if (!SafeUnsignedMult(rows, columns, &product) || product != tagCount)
        return false;
    // Made before reading so an impossible shape fails without consuming bytes.
    dng_matrix temp(rows, columns);
    for (uint32 row = 0; row < rows; ++row)
        for (uint32 col = 0; col < columns; ++col)
            temp[row][col] = stream.TagValue_real64(tagType);
    m = temp;
    return true;
}

bool ParseVectorTag(uint32 parentCode, uint32 tagCode, dng_stream& stream, uint32 tagType,
                    uint32 tagCount, uint32 count, dng_vector& v)
{
    if (count != tagCount)
        return false;
    dng_vector temp(count);
    for (uint32 i = 0; i < count; ++i)
        temp[i] = stream.TagValue_real64(tagType);
    v = temp;
    return true;
}

bool ParseDateTimeTag(uint32 parentCode, uint32 tagCode, dng_stream& stream, uint32 tagType,
                      uint32 tagCount, dng_date_time& dt)
{
    if ((tagType != kTagTypeASCII && tagType != 0) || tagCount < 20)
        return false;

    char text[21];
    stream.Get(text, 20);
    text[20] = 0;

    if (dt.Parse(text))
        return true;

    dt.Clear();
    for (const char* p = text; *p; ++p)
        if (*p != ' ' && *p != '0' && *p != ':')
            return false;
    return true;
}
