#include "dng/dng_fingerprint.h"

#include <cstring>

#include "dng/dng_utils.h"

#include "dng/dng_string.h"

namespace
{

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

bool dng_fingerprint::IsNull() const
{
    for (uint8 byte : data)
        if (byte)
            return false;
    return true;
}

void dng_fingerprint::Clear()
{
    std::memset(data, 0, sizeof(data));
}

bool dng_fingerprint::operator==(const dng_fingerprint& other) const
{
    return std::memcmp(data, other.data, sizeof(data)) == 0;
}

bool dng_fingerprint::operator<(const dng_fingerprint& other) const
{
    // memcmp compares as unsigned char, which is the order we want.
    return std::memcmp(data, other.data, sizeof(data)) < 0;
}

uint32 dng_fingerprint::Collapse32() const
{
    uint32 result = 0;
    for (uint32 i = 0; i < 4; ++i)
    {
        const uint8* p = data + 4 * i;
        result ^= (uint32)p[0] | ((uint32)p[1] << 8) | ((uint32)p[2] << 16) | ((uint32)p[3] << 24);
    }
    return SwapBytes32(result);
}

void dng_fingerprint::ToUtf8HexString(char resultStr[2 * kDNGFingerprintSize + 1]) const
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (uint32 i = 0; i < kDNGFingerprintSize; ++i)
    {
        resultStr[2 * i] = kDigits[data[i] >> 4];
        resultStr[2 * i + 1] = kDigits[data[i] & 15];
    }
    resultStr[2 * kDNGFingerprintSize] = 0;
}

void dng_fingerprint::FromUtf8HexString(const char* inputStr)
{
    if (!inputStr || std::strlen(inputStr) != 2 * kDNGFingerprintSize || !FromHexDigits(inputStr))
        Clear();
}

bool dng_fingerprint::FromHexDigits(const char* digits)
{
    for (uint32 i = 0; i < kDNGFingerprintSize; ++i)
    {
        const int hi = HexDigitValue(digits[2 * i]);
        if (hi < 0)
            return false;
        const int lo = HexDigitValue(digits[2 * i + 1]);
        if (lo < 0)
            return false;
        data[i] = (uint8)(hi * 16 + lo);
    }
    return true;
}

dng_string dng_fingerprint::ToHexString() const
{
    char text[2 * kDNGFingerprintSize + 1];
    ToUtf8HexString(text);
    dng_string result;
    result.Set(text);
    return result;
}

bool dng_fingerprint::FromHexString(const dng_string& str)
{
    // Shorter than 16 fails at once; between 16 and 31 the terminating NUL
    // is met as a bad digit before anything past the text is read.
    if (str.Length() < kDNGFingerprintSize)
        return false;
    return FromHexDigits(str.Get());
}
