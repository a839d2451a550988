#include "platform/vv_text_encoding.h"

#include <memory>
#include <mutex>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ucol.h>

namespace
{

struct ConverterCloser
{
    void operator()(UConverter* c) const { ucnv_close(c); }
};
typedef std::unique_ptr<UConverter, ConverterCloser> ConverterPtr;

// ICU converter names; aliases resolve through ICU's own alias table.
const char* ConverterName(vv_text_encoding encoding, bool shiftedForm)
{
    switch (encoding)
    {
    case kVVTextEncodingSystemLatin1:
        return "windows-1252";
    case kVVTextEncodingJIS_X0208_1990:
        return shiftedForm ? "Shift_JIS" : "EUC-JP";
    default:
        return nullptr;
    }
}

ConverterPtr OpenConverter(const char* name, bool strict)
{
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr conv(ucnv_open(name, &status));
    if (U_FAILURE(status))
        return nullptr;
    if (strict)
    {
        status = U_ZERO_ERROR;
        ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        if (U_FAILURE(status))
            return nullptr;
    }
    return conv;
}

// One conversion through ICU's pivot, growing the output until it fits.
bool ConvertBetween(const char* toName, const char* fromName, bool strictFrom, const char* text,
                    std::size_t length, std::string& out)
{
    out.clear();
    if (length == 0 || length > (std::size_t)INT32_MAX / 4)
        return false;

    ConverterPtr to = OpenConverter(toName, false);
    ConverterPtr from = OpenConverter(fromName, strictFrom);
    if (!to || !from)
        return false;

    // Each input byte yields at most a few output bytes in every pair used
    // here; the loop below still copes with a short first guess.
    std::size_t capacity = length * 4 + 16;
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        out.assign(capacity, '\0');
        char* target = out.data();
        const char* source = text;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_resetToUnicode(from.get());
        ucnv_resetFromUnicode(to.get());
        ucnv_convertEx(to.get(), from.get(), &target, out.data() + capacity, &source,
                       text + length, nullptr, nullptr, nullptr, nullptr, true, true, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR)
        {
            capacity *= 2;
            continue;
        }
        if (U_FAILURE(status))
            break;
        out.resize((std::size_t)(target - out.data()));
        return !out.empty();
    }
    out.clear();
    return false;
}

// The collators are made once and only used under gCollationMutex; ICU
// collators could be shared, but the platform contract is one caller at a
// time, and keeping it lets the two option sets live in plain statics.
std::mutex gCollationMutex;
UCollator* gCollators[2] = {nullptr, nullptr};

UCollator* CollatorFor(bool digitsAsNumbers)
{
    UCollator*& slot = gCollators[digitsAsNumbers ? 1 : 0];
    if (slot)
        return slot;
    UErrorCode status = U_ZERO_ERROR;
    // The root collation: the order must not change with the user's locale.
    UCollator* c = ucol_open("", &status);
    if (U_FAILURE(status) || !c)
        return nullptr;
    // Secondary strength drops width (a tertiary difference); the case level
    // brings back upper/lower case, which must stay significant.
    ucol_setAttribute(c, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(c, UCOL_CASE_LEVEL, UCOL_ON, &status);
    ucol_setAttribute(c, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(c, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    ucol_setAttribute(c, UCOL_NUMERIC_COLLATION, digitsAsNumbers ? UCOL_ON : UCOL_OFF, &status);
    if (U_FAILURE(status))
    {
        ucol_close(c);
        return nullptr;
    }
    slot = c;
    return slot;
}

struct CollatorReleaser
{
    ~CollatorReleaser()
    {
        std::lock_guard<std::mutex> lock(gCollationMutex);
        for (UCollator*& c : gCollators)
        {
            if (c)
                ucol_close(c);
            c = nullptr;
        }
    }
} gCollatorReleaser;

} // namespace

vv_text_encoding vv_CurrentScriptEncoding() { return kVVTextEncodingSystemLatin1; }

bool vv_ConvertToUTF8(const char* text, std::size_t length, vv_text_encoding encoding,
                      std::string& out)
{
    out.clear();
    if (!text)
        return false;
    if (encoding == kVVTextEncodingJIS_X0208_1990)
    {
        // The 8-bit EUC form is the one that spells JIS X 0208 codes directly
        // (each byte with its high bit set); the shifted form is what many
        // writers really store. Strict decoding tells them apart.
        if (ConvertBetween("UTF-8", ConverterName(encoding, false), true, text, length, out))
            return true;
        return ConvertBetween("UTF-8", ConverterName(encoding, true), true, text, length, out);
    }
    const char* name = ConverterName(encoding, false);
    if (!name)
        return false;
    return ConvertBetween("UTF-8", name, false, text, length, out);
}

bool vv_ConvertFromUTF8(const char* utf8, std::size_t length, vv_text_encoding encoding,
                        std::string& out)
{
    out.clear();
    if (!utf8)
        return false;
    const char* name = ConverterName(encoding, false);
    if (!name)
        return false;
    return ConvertBetween(name, "UTF-8", false, utf8, length, out);
}

bool vv_CollateUTF16(const std::uint16_t* a, std::size_t aLength, const std::uint16_t* b,
                     std::size_t bLength, bool digitsAsNumbers, int& order)
{
    order = 0;
    if (aLength > (std::size_t)INT32_MAX || bLength > (std::size_t)INT32_MAX)
        return false;
    std::lock_guard<std::mutex> lock(gCollationMutex);
    UCollator* c = CollatorFor(digitsAsNumbers);
    if (!c)
        return false;
    const UCollationResult r =
        ucol_strcoll(c, reinterpret_cast<const UChar*>(a), (int32_t)aLength,
                     reinterpret_cast<const UChar*>(b), (int32_t)bLength);
    order = r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
    return true;
}
