// Locale-independent reading of numbers from XMP text, shared by the XMP
// object and its synchronisation with EXIF.

#pragma once

#include <charconv>
#include <cstring>
#include <system_error>

#include "dng/dng_types.h"

// Reads a text the way sscanf reads its conversions: numbers skip leading
// white space, literals must match exactly, and the first misfit stops the
// scan. Locale-independent.
class dng_text_scanner
{
public:
    explicit dng_text_scanner(const char* s) : fPtr(s != nullptr ? s : "") {}

    bool Int(int32& value)
    {
        SkipSpace();
        const char* p = fPtr;
        bool negative = false;
        if (*p == '+' || *p == '-')
            negative = *p++ == '-';
        uint64 magnitude = 0;
        if (!Digits(p, magnitude))
            return false;
        if (magnitude > (negative ? 2147483648ull : 2147483647ull))
            return false;
        value = negative ? static_cast<int32>(-static_cast<int64>(magnitude)) : static_cast<int32>(magnitude);
        fPtr = p;
        return true;
    }

    // A minus sign is refused: sscanf would wrap it to a huge unsigned value.
    bool Uns(uint32& value)
    {
        SkipSpace();
        const char* p = fPtr;
        if (*p == '+')
            ++p;
        uint64 magnitude = 0;
        if (!Digits(p, magnitude) || magnitude > 0xFFFFFFFFull)
            return false;
        value = static_cast<uint32>(magnitude);
        fPtr = p;
        return true;
    }

    bool Real(real64& value)
    {
        SkipSpace();
        const char* p = fPtr;
        if (*p == '+' && p[1] != '-' && p[1] != '+')
            ++p;
        real64 result = 0.0;
        const char* end = p + std::strlen(p);
        const auto [next, error] = std::from_chars(p, end, result, std::chars_format::general);
        if (error != std::errc())
            return false;
        value = result;
        fPtr = next;
        return true;
    }

    // One decimal digit, as "%1u" reads it.
    bool Digit(uint32& value)
    {
        SkipSpace();
        if (*fPtr < '0' || *fPtr > '9')
            return false;
        value = static_cast<uint32>(*fPtr++ - '0');
        return true;
    }

    bool Literal(char c)
    {
        if (*fPtr != c)
            return false;
        ++fPtr;
        return true;
    }

private:
    void SkipSpace()
    {
        while (*fPtr == ' ' || (*fPtr >= '\t' && *fPtr <= '\r'))
            ++fPtr;
    }

    // Up to 19 significant digits; longer runs saturate above any 32-bit
    // value so that the range check rejects them.
    static bool Digits(const char*& p, uint64& value)
    {
        if (*p < '0' || *p > '9')
            return false;
        value = 0;
        while (*p >= '0' && *p <= '9')
        {
            if (value < 100000000000ull)
                value = value * 10 + static_cast<uint64>(*p - '0');
            ++p;
        }
        return true;
    }

    const char* fPtr;
};
