#include "dng/dng_string.h"

#include <cstring>
#include <string_view>

#include "dng/dng_exceptions.h"
#include "dng/dng_safe_arithmetic.h"
#include "platform/vv_text_encoding.h"

namespace
{

constexpr uint32 kReplacementChar = 0xFFFD;

[[noreturn]] void ThrowLengthOverflow()
{
    Throw_dng_error(dng_error_unknown, nullptr, "Overflow in unsigned integer conversion");
}

uint32 CheckedLength(std::size_t length)
{
    if (length > 0xFFFFFFFFu)
        ThrowLengthOverflow();
    return (uint32)length;
}

uint32 CheckedStrlen(const char* s) { return s ? CheckedLength(std::strlen(s)) : 0; }

uint32 UTF8SequenceLength(uint8 lead)
{
    if (lead < 0x80)
        return 1;
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    if (lead < 0xFC)
        return 5;
    return 6;
}

// Decodes one sequence at `s` with `remaining` (>= 1) bytes left before the
// terminator, advancing `s`. Overlong forms from 0x7F up and surrogate values
// are accepted on purpose: they are what older writers produced.
uint32 DecodeUTF8(const char*& s, uint32 remaining, bool& valid)
{
    const uint8* p = (const uint8*)s;
    const uint32 length = UTF8SequenceLength(p[0]);
    valid = false;
    if (length > remaining)
    {
        s += remaining;
        return kReplacementChar;
    }
    if (length == 0)
    {
        s += 1;
        return kReplacementChar;
    }
    s += length;
    for (uint32 i = 1; i < length; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return kReplacementChar;
    if (length == 1)
    {
        valid = true;
        return p[0];
    }
    static const uint8 kLeadMask[7] = {0, 0, 0x1F, 0x0F, 0x07, 0x03, 0x01};
    uint32 value = p[0] & kLeadMask[length];
    for (uint32 i = 1; i < length; ++i)
        value = (value << 6) | (p[i] & 0x3F);
    if (value < 0x7F || value > 0x10FFFF)
        return kReplacementChar;
    valid = true;
    return value;
}

void AppendUTF8(uint32 cp, std::string& out)
{
    if (cp < 0x80)
    {
        out.push_back((char)cp);
    }
    else if (cp < 0x800)
    {
        out.push_back((char)(0xC0 | (cp >> 6)));
        out.push_back((char)(0x80 | (cp & 0x3F)));
    }
    else if (cp <= 0xFFFF)
    {
        out.push_back((char)(0xE0 | (cp >> 12)));
        out.push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back((char)(0x80 | (cp & 0x3F)));
    }
    else
    {
        out.push_back((char)(0xF0 | ((cp >> 18) & 0x07)));
        out.push_back((char)(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back((char)(0x80 | (cp & 0x3F)));
    }
}

char FoldASCII(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; }

bool BytesEqual(const char* a, const char* b, std::size_t n, bool caseSensitive)
{
    if (caseSensitive)
        return std::memcmp(a, b, n) == 0;
    for (std::size_t i = 0; i < n; ++i)
        if (FoldASCII(a[i]) != FoldASCII(b[i]))
            return false;
    return true;
}

bool IsASCIIText(const char* s)
{
    for (; *s; ++s)
        if ((uint8)*s >= 0x80)
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------

void dng_string::SetBytes(const char* s, std::size_t length)
{
    CheckedLength(length);
    if (length == 0)
    {
        fText.reset();
        return;
    }
    if (fText && fText->size() == length && std::memcmp(fText->data(), s, length) == 0)
        return;
    fText = std::make_shared<const storage>(s, length);
}

void dng_string::Set(const char* s) { SetBytes(s, CheckedStrlen(s)); }

bool dng_string::IsASCII() const { return IsASCIIText(Get()); }

void dng_string::Set_UTF8(const char* s)
{
    const uint32 length = CheckedStrlen(s);
    std::string out;
    out.reserve(length);
    const char* p = s;
    const char* end = s + length;
    while (p < end)
    {
        bool valid;
        AppendUTF8(DecodeUTF8(p, (uint32)(end - p), valid), out);
    }
    SetBytes(out.data(), out.size());
}

bool dng_string::IsUTF8(const char* s)
{
    const uint32 length = CheckedStrlen(s);
    const char* p = s;
    const char* end = s + length;
    while (p < end)
    {
        bool valid;
        DecodeUTF8(p, (uint32)(end - p), valid);
        if (!valid)
            return false;
    }
    return true;
}

void dng_string::Set_SystemEncoding(const char* s)
{
    if (!s || IsASCIIText(s))
        Set(s);
    else
        SetFromTextEncoding(s, vv_CurrentScriptEncoding());
}

void dng_string::Set_JIS_X0208_1990(const char* s)
{
    if (!s || IsASCIIText(s))
        Set(s);
    else
        SetFromTextEncoding(s, kVVTextEncodingJIS_X0208_1990);
}

void dng_string::Set_UTF8_or_System(const char* s)
{
    if (!s || IsASCIIText(s))
        Set(s);
    else if (IsUTF8(s))
        Set_UTF8(s);
    else
        Set_SystemEncoding(s);
}

void dng_string::SetFromTextEncoding(const char* s, uint32 encoding)
{
    const uint32 length = CheckedStrlen(s);
    // The converter's worst case; checked so a hostile length fails cleanly.
    SafeAdd(SafeUnsignedMult(length, 6u), 256u);
    std::string out;
    if (length && vv_ConvertToUTF8(s, length, encoding, out))
        Set(out.c_str());
    else
        Clear();
}

void dng_string::Set_UTF16(const uint16* s)
{
    if (!s)
    {
        Clear();
        return;
    }
    bool swap = false;
    if (s[0] == 0xFEFF)
    {
        ++s;
    }
    else if (s[0] == 0xFFFE)
    {
        ++s;
        swap = true;
    }
    uint32 count = 0;
    while (s[count])
        count = SafeAdd(count, 1u);

    std::string out;
    out.reserve(SafeUnsignedMult(count, 6u));
    auto unit = [&](uint32 i) -> uint32 { return swap ? SwapBytes16(s[i]) : s[i]; };
    for (uint32 i = 0; i < count; ++i)
    {
        uint32 cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count)
        {
            const uint32 low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        AppendUTF8(cp, out);
    }
    // NUL units were excluded above, so the text has no interior NUL.
    SetBytes(out.data(), out.size());
}

uint32 dng_string::Get_SystemEncoding(dng_memory_data& buffer) const
{
    if (IsASCII())
    {
        const uint32 length = Length();
        buffer.Allocate(SafeAdd(length, 1u));
        std::memcpy(buffer.Buffer(), Get(), length + 1);
        return length;
    }
    const uint32 length = Length();
    SafeAdd(SafeUnsignedMult(length, 2u), 256u);
    std::string out;
    if (vv_ConvertFromUTF8(Get(), length, vv_CurrentScriptEncoding(), out))
    {
        const uint32 outLength = CheckedLength(out.size());
        buffer.Allocate(SafeAdd(outLength, 1u));
        std::memcpy(buffer.Buffer(), out.data(), outLength);
        buffer.Buffer_char()[outLength] = 0;
        return outLength;
    }
    buffer.Allocate(1);
    buffer.Buffer_char()[0] = 0;
    return 0;
}

uint32 dng_string::Get_UTF16(dng_memory_data& buffer) const
{
    const char* text = Get();
    const char* end = text + Length();

    uint32 count = 0;
    for (const char* p = text; p < end;)
    {
        bool valid;
        const uint32 cp = DecodeUTF8(p, (uint32)(end - p), valid);
        count = SafeAdd(count, cp < 0x10000 ? 1u : 2u);
    }

    buffer.Allocate(SafeAdd(count, 1u), 2);
    uint16* out = buffer.Buffer_uint16();
    for (const char* p = text; p < end;)
    {
        bool valid;
        const uint32 cp = DecodeUTF8(p, (uint32)(end - p), valid);
        if (cp < 0x10000)
        {
            *out++ = (uint16)cp;
        }
        else
        {
            *out++ = (uint16)(0xD7C0 + (cp >> 10));
            *out++ = (uint16)(0xDC00 + (cp & 0x3FF));
        }
    }
    *out = 0;
    return count;
}

// ---------------------------------------------------------------------------

bool dng_string::operator==(const dng_string& other) const
{
    if (fText == other.fText)
        return true;
    if (!fText || !other.fText)
        return false;
    return *fText == *other.fText;
}

bool dng_string::Matches(const char* s, bool caseSensitive) const
{
    return Matches(Get(), s, caseSensitive);
}

bool dng_string::Matches(const char* a, const char* b, bool caseSensitive)
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    const std::size_t n = std::strlen(a);
    return n == std::strlen(b) && BytesEqual(a, b, n, caseSensitive);
}

bool dng_string::StartsWith(const char* s, bool caseSensitive) const
{
    if (!s)
        s = "";
    const uint32 n = CheckedStrlen(s);
    return n <= Length() && BytesEqual(Get(), s, n, caseSensitive);
}

bool dng_string::EndsWith(const char* s, bool caseSensitive) const
{
    if (!s)
        s = "";
    const uint32 n = CheckedStrlen(s);
    const uint32 length = Length();
    return n <= length && BytesEqual(Get() + (length - n), s, n, caseSensitive);
}

bool dng_string::Contains(const char* s, bool caseSensitive, int32* offset) const
{
    if (offset)
        *offset = -1;
    if (!s)
        s = "";
    const uint32 n = CheckedStrlen(s);
    const uint32 length = Length();
    if (n > length)
        return false;
    const char* text = Get();
    for (uint32 start = 0; start <= length - n; ++start)
    {
        if (BytesEqual(text + start, s, n, caseSensitive))
        {
            if (offset)
                *offset = (int32)start;
            return true;
        }
    }
    return false;
}

int32 dng_string::Compare(const dng_string& a, const dng_string& b, bool digitsAsNumbers)
{
    dng_memory_data bufferA;
    dng_memory_data bufferB;
    const uint32 countA = a.Get_UTF16(bufferA);
    const uint32 countB = b.Get_UTF16(bufferB);
    if (countA == 0)
        return countB == 0 ? 0 : -1;
    if (countB == 0)
        return 1;
    int order = 0;
    if (!vv_CollateUTF16(bufferA.Buffer_uint16(), countA, bufferB.Buffer_uint16(), countB,
                         digitsAsNumbers, order))
        return -1;
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------

void dng_string::Append(const char* s)
{
    const uint32 n = CheckedStrlen(s);
    if (n == 0)
        return;
    if (IsEmpty())
    {
        Set(s);
        return;
    }
    const uint32 length = Length();
    CheckedLength((std::size_t)length + n);
    std::string out;
    out.reserve((std::size_t)length + n);
    out.append(fText->data(), length);
    out.append(s, n);
    SetBytes(out.data(), out.size());
}

bool dng_string::Replace(const char* oldText, const char* newText, bool caseSensitive)
{
    int32 position;
    if (!Contains(oldText, caseSensitive, &position))
        return false;
    const uint32 oldLength = CheckedStrlen(oldText);
    const uint32 newLength = CheckedStrlen(newText);
    const uint32 length = Length();
    std::string out;
    out.reserve((std::size_t)length - oldLength + newLength);
    out.append(Get(), (std::size_t)position);
    if (newLength)
        out.append(newText, newLength);
    out.append(Get() + position + oldLength, length - position - oldLength);
    SetBytes(out.data(), out.size());
    return true;
}

void dng_string::ReplaceChar(char oldChar, char newChar)
{
    if (!fText || oldChar == newChar || fText->find(oldChar) == storage::npos)
        return;
    std::string out(fText->data(), fText->size());
    for (char& c : out)
        if (c == oldChar)
            c = newChar;
    SetBytes(out.data(), out.size());
}

bool dng_string::RemovePrefix(const char* prefix, bool caseSensitive)
{
    if (!StartsWith(prefix, caseSensitive))
        return false;
    const uint32 n = CheckedStrlen(prefix);
    if (n)
        SetBytes(Get() + n, Length() - n);
    return true;
}

void dng_string::Truncate(uint32 maxBytes)
{
    const uint32 length = Length();
    if (length <= maxBytes)
        return;
    const uint8* text = (const uint8*)Get();
    uint32 cut = maxBytes;
    for (uint32 steps = 0; cut > 0 && steps < maxBytes && (text[cut] & 0xC0) == 0x80; ++steps)
        --cut;
    SetBytes((const char*)text, cut);
}

bool dng_string::TrimLeadingBlanks()
{
    const char* text = Get();
    const uint32 length = Length();
    uint32 first = 0;
    while (first < length && text[first] == ' ')
        ++first;
    if (first == 0)
        return false;
    SetBytes(text + first, length - first);
    return true;
}

bool dng_string::TrimTrailingBlanks()
{
    const char* text = Get();
    uint32 length = Length();
    const uint32 original = length;
    while (length > 0 && text[length - 1] == ' ')
        --length;
    if (length == original)
        return false;
    SetBytes(text, length);
    return true;
}

void dng_string::SetUppercase()
{
    if (!fText)
        return;
    std::string out(fText->data(), fText->size());
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    SetBytes(out.data(), out.size());
}

void dng_string::SetLowercase()
{
    if (!fText)
        return;
    std::string out(fText->data(), fText->size());
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    SetBytes(out.data(), out.size());
}

void dng_string::SetLineEndings(char ending)
{
    if (ending != '\n' && ending != '\r')
        return;
    const char other = ending == '\n' ? '\r' : '\n';
    if (!fText || fText->find(other) == storage::npos)
        return;
    const std::string_view text(fText->data(), fText->size());
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c != '\r' && c != '\n')
        {
            out.push_back(c);
            continue;
        }
        // A CR LF or LF CR pair is one line break.
        if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c)
            ++i;
        out.push_back(ending);
    }
    SetBytes(out.data(), out.size());
}

void dng_string::RemoveControlChars()
{
    if (!fText)
        return;
    std::string out;
    out.reserve(fText->size());
    for (char c : *fText)
    {
        const uint8 b = (uint8)c;
        const bool control = b >= 0x01 && b <= 0x1F && b != 0x0A && b != 0x0D;
        if (!control)
            out.push_back(c);
    }
    SetBytes(out.data(), out.size());
}

void dng_string::NormalizeAsCommaSeparatedNumbers()
{
    const char* p = Get();
    const char* end = p + Length();
    std::string out;
    bool inRun = false;
    while (p < end)
    {
        bool valid;
        const uint32 cp = DecodeUTF8(p, (uint32)(end - p), valid);
        const bool keep = (cp >= '0' && cp <= '9') || cp == 'E' || cp == 'e' || cp == '+' ||
                          cp == '-' || cp == '.';
        if (keep)
        {
            out.push_back((char)cp);
            inRun = false;
        }
        else if (!inRun)
        {
            out.push_back(',');
            inRun = true;
        }
    }
    SetBytes(out.data(), out.size());
}

// ---------------------------------------------------------------------------

void dng_local_string::Set(const char* s)
{
    fDefaultText.Set(s);
    fTranslations.clear();
}

void dng_local_string::Clear()
{
    fDefaultText.Clear();
    fTranslations.clear();
}

void dng_local_string::AddTranslation(const dng_string& language, const dng_string& translation)
{
    dng_string tag(language);
    tag.Truncate(255);
    fTranslations.emplace_back(tag, translation);
}

const dng_string& dng_local_string::LocalText(const dng_string& language) const
{
    const uint32 length = language.Length();
    if (length >= 5)
    {
        for (const auto& t : fTranslations)
            if (t.first.StartsWith(language.Get(), false))
                return t.second;
    }
    if (length >= 2)
    {
        const char prefix[3] = {language.Get()[0], language.Get()[1], 0};
        for (const auto& t : fTranslations)
            if (t.first.StartsWith(prefix, false))
                return t.second;
    }
    return fDefaultText;
}

bool dng_local_string::operator==(const dng_local_string& other) const
{
    return fDefaultText == other.fDefaultText && fTranslations == other.fTranslations;
}

void dng_local_string::Truncate(uint32 maxBytes)
{
    fDefaultText.Truncate(maxBytes);
    for (auto& t : fTranslations)
        t.second.Truncate(maxBytes);
}
