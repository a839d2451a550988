// Contracts are in dng_tag_writer.h.

#include "dng/dng_tag_writer.h"

#include <cstdio>
#include <cstring>

#include "dng/dng_exceptions.h"
#include "dng/dng_ifd.h"
#include "dng/dng_matrix.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"

namespace
{

constexpr uint64 kMax32 = 0xFFFFFFFFull;

// Entry value field width of each form.
uint32 FieldBytes(bool bigTIFF) { return bigTIFF ? 8 : 4; }

uint64 RoundUpEven(uint64 x) { return SafeAdd(x, (uint64)(x & 1)); }

} // namespace

// ---- tiff_tag --------------------------------------------------------------

tiff_tag::~tiff_tag() = default;

uint32 tiff_tag::TypeSize() const { return TagTypeSize(fType); }

uint32 tiff_tag::Size() const { return SafeUnsignedMult(fCount, TypeSize()); }

// ---- tag_data_ptr ----------------------------------------------------------

void tag_data_ptr::Put(dng_stream& stream) const
{
    const uint32 size = Size();
    if (size == 0)
        return;
    if (!fData)
        Throw_dng_error(dng_error_unknown, nullptr, "tag_data_ptr has no data");

    if (stream.SwapBytes() && Type() <= ttIFD8)
    {
        switch (Type())
        {
        case ttShort:
        case ttSShort:
        case ttUnicode:
        {
            const uint16* p = static_cast<const uint16*>(fData);
            for (uint32 i = 0; i < size / 2; ++i)
                stream.Put_uint16(p[i]);
            return;
        }
        case ttLong:
        case ttRational:
        case ttSLong:
        case ttSRational:
        case ttFloat:
        case ttIFD:
        case ttComplex:
        {
            const uint32* p = static_cast<const uint32*>(fData);
            for (uint32 i = 0; i < size / 4; ++i)
                stream.Put_uint32(p[i]);
            return;
        }
        case ttDouble:
        case ttLong8:
        case ttSLong8:
        case ttIFD8:
        {
            const uint64* p = static_cast<const uint64*>(fData);
            for (uint32 i = 0; i < size / 8; ++i)
                stream.Put_uint64(p[i]);
            return;
        }
        default:
            break;
        }
    }
    stream.Put(fData, size);
}

// ---- tag_owned_data_ptr ----------------------------------------------------

namespace
{

uint32 CountOfBlock(uint16 type, const dng_memory_block* block)
{
    const uint32 typeSize = TagTypeSize(type);
    if (typeSize == 0)
        Throw_dng_error(dng_error_unknown, nullptr, "Bad type in tag_owned_data_ptr");
    if (!block)
        return 0;
    if (block->LogicalSize() % typeSize != 0)
        Throw_dng_error(dng_error_unknown, nullptr, "Block length not a multiple of the type size");
    return block->LogicalSize() / typeSize;
}

} // namespace

tag_owned_data_ptr::tag_owned_data_ptr(uint16 code, uint16 type,
                                       std::shared_ptr<const dng_memory_block> block)
    : tag_data_ptr(code, type, CountOfBlock(type, block.get()),
                   block ? block->Buffer() : nullptr),
      fBlock(std::move(block))
{
}

// ---- tag_matrix ------------------------------------------------------------

namespace
{

uint32 MatrixEntries(const dng_matrix& m)
{
    const uint64 n = (uint64)m.Rows() * m.Cols();
    if (n > tag_matrix::kMaxEntries)
        Throw_dng_error(dng_error_unknown, nullptr, "Matrix too large for tag_matrix");
    return (uint32)n;
}

} // namespace

tag_matrix::tag_matrix(uint16 code, const dng_matrix& m)
    : tag_srational_ptr(code, fEntry, MatrixEntries(m))
{
    uint32 index = 0;
    for (uint32 row = 0; row < m.Rows(); ++row)
        for (uint32 col = 0; col < m.Cols(); ++col)
            fEntry[index++].Set_real64(m[row][col], 10000);
}

// ---- tag_exif_date_time ----------------------------------------------------

tag_exif_date_time::tag_exif_date_time(uint16 code) : tag_data_ptr(code, ttAscii, 20, fData)
{
    std::memset(fData, ' ', 19);
    fData[19] = 0;
}

tag_exif_date_time::tag_exif_date_time(uint16 code, const dng_date_time& dt)
    : tag_exif_date_time(code)
{
    Set(dt);
}

void tag_exif_date_time::Set(const dng_date_time& dt)
{
    // Clamping keeps an invalid value from widening a field and losing the
    // terminator; owners only add the tag for valid dates anyway.
    auto clamp = [](uint32 v, uint32 limit) { return (int)(v > limit ? limit : v); };
    char text[32];
    std::snprintf(text, sizeof(text), "%04d:%02d:%02d %02d:%02d:%02d", clamp(dt.fYear, 9999),
                  clamp(dt.fMonth, 99), clamp(dt.fDay, 99), clamp(dt.fHour, 99),
                  clamp(dt.fMinute, 99), clamp(dt.fSecond, 99));
    std::memcpy(fData, text, 19);
    fData[19] = 0;
}

// ---- tag_xmp ---------------------------------------------------------------

tag_xmp::tag_xmp(std::unique_ptr<dng_memory_block> packet)
    : tag_uint8_ptr(kCode, packet ? packet->Buffer_uint8() : nullptr,
                    packet ? packet->LogicalSize() : 0),
      fPacket(std::move(packet))
{
}

// ---- tag_dng_noise_profile -------------------------------------------------

namespace
{

uint32 NoiseValueCount(const dng_noise_profile& profile)
{
    if (profile.NumFunctions() > tag_dng_noise_profile::kMaxFunctions)
        Throw_dng_error(dng_error_unknown, nullptr,
                        "Too many noise functions in tag_dng_noise_profile.");
    return 2 * profile.NumFunctions();
}

} // namespace

tag_dng_noise_profile::tag_dng_noise_profile(const dng_noise_profile& profile)
    : tag_data_ptr(kCode, ttDouble, NoiseValueCount(profile), fValues)
{
    for (uint32 i = 0; i < profile.NumFunctions(); ++i)
    {
        fValues[2 * i] = profile.NoiseFunction(i).fScale;
        fValues[2 * i + 1] = profile.NoiseFunction(i).fOffset;
    }
}

// ---- tag_string ------------------------------------------------------------

tag_string::tag_string(uint16 code, const dng_string& s, bool forceASCII)
    : tiff_tag(code, ttAscii, 0), fString(s)
{
    if (!forceASCII && !fString.IsASCII())
        SetType(ttByte);
    SetCount(SafeAdd(fString.Length(), 1u));
}

void tag_string::Put(dng_stream& stream) const
{
    // Both types are one byte per value, so Size() is the text and its NUL.
    stream.Put(fString.Get(), Size());
}

// ---- tag_encoded_text ------------------------------------------------------

tag_encoded_text::tag_encoded_text(uint16 code, const dng_string& text)
    : tiff_tag(code, ttUndefined, 0), fText(text)
{
    if (fText.IsASCII())
    {
        SetCount(SafeAdd(fText.Length(), 8u));
    }
    else
    {
        fUTF16Units = fText.Get_UTF16(fUTF16);
        SetCount(SafeAdd(SafeUnsignedMult(fUTF16Units, 2u), 8u));
    }
}

void tag_encoded_text::Put(dng_stream& stream) const
{
    if (fText.IsASCII())
    {
        static const char kPrefix[8] = {'A', 'S', 'C', 'I', 'I', 0, 0, 0};
        stream.Put(kPrefix, 8);
        stream.Put(fText.Get(), fText.Length());
    }
    else
    {
        static const char kPrefix[8] = {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0};
        stream.Put(kPrefix, 8);
        const uint16* units = fUTF16.Buffer_uint16();
        for (uint32 i = 0; i < fUTF16Units; ++i)
            stream.Put_uint16(units[i]);
    }
}

// ---- tag_iptc --------------------------------------------------------------

tag_iptc::tag_iptc(const void* data, uint32 length)
    : tiff_tag(kCode, ttLong, (uint32)(((uint64)length + 3) / 4)), fData(data), fLength(length)
{
}

void tag_iptc::Put(dng_stream& stream) const
{
    if (fLength && !fData)
        Throw_dng_error(dng_error_unknown, nullptr, "tag_iptc has no data");
    stream.Put(fData, fLength);
    stream.PutZeros((uint64)Count() * 4 - fLength);
}

// ---- tag_big_uint ----------------------------------------------------------

void tag_big_uint::SetBigTIFF(bool isBigTIFF) { SetType(isBigTIFF ? ttLong8 : ttLong); }

void tag_big_uint::Put(dng_stream& stream) const
{
    if (Type() == ttLong8)
    {
        stream.Put_uint64(fValue);
        return;
    }
    if (fValue > kMax32)
        Throw_dng_error(dng_error_unknown, nullptr, "tag_big_uint overflow");
    stream.Put_uint32((uint32)fValue);
}

// ---- tag_big_uints ---------------------------------------------------------

tag_big_uints::tag_big_uints(uint16 code, uint32 count, bool keep32bits)
    : tiff_tag(code, ttLong, count), fValues(count, 0), fKeep32Bits(keep32bits)
{
}

void tag_big_uints::SetValue(uint32 index, uint64 value)
{
    if (index >= fValues.size())
        Throw_dng_error(dng_error_unknown, nullptr, "tag_big_uints index out of range");
    fValues[index] = value;
}

uint64 tag_big_uints::Value(uint32 index) const
{
    if (index >= fValues.size())
        Throw_dng_error(dng_error_unknown, nullptr, "tag_big_uints index out of range");
    return fValues[index];
}

void tag_big_uints::SetBigTIFF(bool isBigTIFF)
{
    SetType(isBigTIFF && !fKeep32Bits ? ttLong8 : ttLong);
}

void tag_big_uints::Put(dng_stream& stream) const
{
    // SetCount may have changed the count after construction; never read
    // past the values we hold.
    if (Count() > fValues.size())
        Throw_dng_error(dng_error_unknown, nullptr, "tag_big_uints count exceeds its values");
    for (uint32 i = 0; i < Count(); ++i)
    {
        if (Type() == ttLong8)
        {
            stream.Put_uint64(fValues[i]);
        }
        else
        {
            if (fValues[i] > kMax32)
                Throw_dng_error(dng_error_unknown, nullptr, "tag_big_uints overflow");
            stream.Put_uint32((uint32)fValues[i]);
        }
    }
}

// ---- tag_cfa_pattern -------------------------------------------------------

namespace
{

uint32 CFACount(uint32 rows, uint32 cols)
{
    if (rows > 8 || cols > 8)
        Throw_dng_error(dng_error_unknown, nullptr, "Bad CFA pattern size in tag_cfa_pattern");
    return rows * cols + 4;
}

} // namespace

tag_cfa_pattern::tag_cfa_pattern(uint16 code, uint32 rows, uint32 cols, const uint8* pattern)
    : tiff_tag(code, ttUndefined, CFACount(rows, cols)), fRows(rows), fCols(cols),
      fPattern(pattern)
{
}

void tag_cfa_pattern::Put(dng_stream& stream) const
{
    if (fRows != 0 && fCols != 0 && !fPattern)
        Throw_dng_error(dng_error_unknown, nullptr, "tag_cfa_pattern has no data");
    stream.Put_uint16((uint16)fCols);
    stream.Put_uint16((uint16)fRows);
    for (uint32 col = 0; col < fCols; ++col)
        for (uint32 row = 0; row < fRows; ++row)
            stream.Put_uint8(fPattern[row * 8 + col]);
}

// ---- dng_tiff_directory ----------------------------------------------------

dng_tiff_directory::~dng_tiff_directory() = default;

void dng_tiff_directory::Add(const tiff_tag* tag)
{
    if (!tag)
        return;
    auto it = fEntries.begin();
    while (it != fEntries.end() && (*it)->Code() <= tag->Code())
        ++it;
    fEntries.insert(it, tag);
}

uint64 dng_tiff_directory::EntryTableSize() const
{
    const uint64 n = fEntries.size();
    if (n == 0)
        return 0;
    return fBigTIFF ? 20 * n + 16 : 12 * n + 6;
}

uint64 dng_tiff_directory::Size() const
{
    uint64 size = EntryTableSize();
    const uint32 field = FieldBytes(fBigTIFF);
    for (const tiff_tag* tag : fEntries)
    {
        const uint32 valueSize = tag->Size();
        if (valueSize > field)
            size = SafeAdd(size, RoundUpEven(valueSize));
    }
    return size;
}

void dng_tiff_directory::Put(dng_stream& stream, uint32 offsetsBase, uint64 explicitBase) const
{
    if (fEntries.empty())
        return;
    if (!fBigTIFF && fEntries.size() > 0xFFFF)
        Throw_dng_error(dng_error_unknown, nullptr, "Too many entries in dng_tiff_directory");

    const uint32 field = FieldBytes(fBigTIFF);

    uint64 offset = EntryTableSize();
    if (offsetsBase == kOffsetsFromStream)
        offset = SafeAdd(offset, stream.Position());
    else if (offsetsBase == kOffsetsFromExplicitBase)
        offset = SafeAdd(offset, explicitBase);

    auto putOffset = [&](uint64 value) {
        if (fBigTIFF)
        {
            stream.Put_uint64(value);
        }
        else
        {
            if (value > kMax32)
                Throw_dng_error(dng_error_image_too_big_tiff, nullptr,
                                "Offset too large for classic TIFF");
            stream.Put_uint32((uint32)value);
        }
    };

    auto putValue = [&](const tiff_tag& tag, uint32 size) {
        const uint64 start = stream.Position();
        tag.Put(stream);
        if (stream.Position() - start != size)
            Throw_dng_error(dng_error_unknown, nullptr, "Tag wrote a wrong number of bytes");
    };

    if (fBigTIFF)
        stream.Put_uint64(fEntries.size());
    else
        stream.Put_uint16((uint16)fEntries.size());

    for (const tiff_tag* tag : fEntries)
    {
        stream.Put_uint16(tag->Code());
        stream.Put_uint16(tag->Type());
        if (fBigTIFF)
            stream.Put_uint64(tag->Count());
        else
            stream.Put_uint32(tag->Count());

        const uint32 size = tag->Size();
        if (size > field)
        {
            putOffset(offset);
            offset = SafeAdd(offset, RoundUpEven(size));
        }
        else
        {
            putValue(*tag, size);
            stream.PutZeros(field - size);
        }
    }

    putOffset(fNextIFD);

    for (const tiff_tag* tag : fEntries)
    {
        const uint32 size = tag->Size();
        if (size > field)
        {
            putValue(*tag, size);
            if (size & 1)
                stream.Put_uint8(0);
        }
    }
}
