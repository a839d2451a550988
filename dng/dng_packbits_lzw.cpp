// PackBits and LZW strip expansion.

#include "dng/dng_packbits_lzw.h"

#include <cstring>

#include "dng/dng_stream.h"

bool ExpandPackBits(dng_stream& stream, uint8* dst, int32 dstCount)
{
    while (dstCount > 0)
    {
        const int32 n = stream.Get_int8();
        if (n >= 0)
        {
            const int32 run = n + 1;
            dstCount -= run;
            if (dstCount < 0)
                return false;
            stream.Get(dst, (uint32)run);
            dst += run;
        }
        else
        {
            // -128 included: TIFF readers treat it as a 129-byte repeat.
            const int32 run = 1 - n;
            dstCount -= run;
            if (dstCount < 0)
                return false;
            const uint8 value = stream.Get_uint8();
            std::memset(dst, value, (size_t)run);
            dst += run;
        }
    }
    return true;
}

dng_lzw_decoder::dng_lzw_decoder()
{
    fStorage.Allocate((uint32)kTableSize, sizeof(string_entry));
    fStrings = (string_entry*)fStorage.Buffer();
}

void dng_lzw_decoder::ResetTable()
{
    for (int32 i = 0; i < kTableSize; ++i)
    {
        fStrings[i].prefix = -1;
        fStrings[i].finalByte = (int16)i;
        fStrings[i].length = 1;
    }
    fNextFreeCode = 258;
    fCodeWidth = 9;
}

bool dng_lzw_decoder::GetCode(int32& code)
{
    if (fBitCount < fCodeWidth)
    {
        if (fInputOffset >= fInputSize)
            return false;
        uint32 word = 0;
        for (int32 i = 0; i < 4; ++i)
        {
            const int32 at = fInputOffset + i;
            word = (word << 8) | (at < fInputSize ? fInput[at] : 0u);
        }
        fInputOffset += 4;
        fBits = (fBits << 32) | word;
        fBitCount += 32;
    }
    fBitCount -= fCodeWidth;
    code = (int32)(fBits >> fBitCount) & ((1 << fCodeWidth) - 1);
    return true;
}

bool dng_lzw_decoder::Decode(const uint8* src, uint8* dst, int32 srcCount, int32 dstCount)
{
    if (srcCount < 0 || dstCount < 0)
        return false;

    fInput = src;
    fInputSize = srcCount;
    fInputOffset = 0;
    fBits = 0;
    fBitCount = 0;

    int32 written = 0;
    int32 code = 0;
    int32 previous = 0;

    for (;;)
    {
        ResetTable();

        do
        {
            if (!GetCode(code))
                return false;
        } while (code == kClearCode);
        if (code == kEndCode)
            return true;
        if (code > kEndCode)
            return false;
        if (written >= dstCount)
            return true;
        dst[written++] = (uint8)code;
        if (written == dstCount)
            return true;
        previous = code;

        for (;;)
        {
            if (!GetCode(code))
                return false;
            if (code == kClearCode)
                break;
            if (code == kEndCode)
                return true;

            const bool defined = code < fNextFreeCode;
            const int32 s = defined ? code : previous;
            if (s > fNextFreeCode)
                return false;

            const int32 remaining = dstCount - written;
            const int32 length = fStrings[s].length;

            if (length >= remaining)
            {
                // Only the head of the string fits: walk the whole chain but
                // store just the positions inside the output.
                int32 e = s;
                for (int32 pos = length - 1; pos >= 0; --pos)
                {
                    if (e < 0 || e > 4096)
                        return false;
                    if (pos < remaining)
                        dst[written + pos] = (uint8)fStrings[e].finalByte;
                    e = fStrings[e].prefix;
                }
                return e < 0;
            }

            int32 e = s;
            for (int32 pos = length - 1; pos >= 0; --pos)
            {
                if (e < 0 || e > 4096)
                    return false;
                dst[written + pos] = (uint8)fStrings[e].finalByte;
                e = fStrings[e].prefix;
            }
            if (e >= 0)
                return false;
            written += length;
            const uint8 c = dst[written - length];

            if (!defined)
            {
                dst[written++] = c;
                if (written == dstCount)
                    return true;
            }

            if (fNextFreeCode <= 4095)
            {
                string_entry& entry = fStrings[fNextFreeCode];
                entry.prefix = (int16)previous;
                entry.finalByte = c;
                entry.length = (int16)(fStrings[previous].length + 1);
                ++fNextFreeCode;
                if (fNextFreeCode == (1 << fCodeWidth) - 1 && fCodeWidth < 12)
                    ++fCodeWidth;
            }

            previous = code;
        }
    }
}
