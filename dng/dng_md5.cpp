// MD5 core and the printer streams. The block transform is fully unrolled
// and keeps the chaining words in registers across consecutive blocks, so a
// long message costs one call per Process, not one per block.

#include "dng/dng_md5.h"

#include <cstring>

#include "dng/dng_exceptions.h"
#include "dng/dng_string.h"
#include "dng/dng_utils.h"

namespace
{

inline uint32 LoadLE32(const uint8* p)
{
    uint32 v;
    std::memcpy(&v, p, 4);
    return kHostIsLittleEndian ? v : SwapBytes32(v);
}

inline void StoreLE32(uint8* p, uint32 v)
{
    if (!kHostIsLittleEndian)
        v = SwapBytes32(v);
    std::memcpy(p, &v, 4);
}

inline uint32 RotateLeft(uint32 x, int s) { return (x << s) | (x >> (32 - s)); }

// The auxiliary functions in the forms that need the fewest operations; they
// are equivalent to the textbook definitions.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

#define MD5_STEP(f, a, b, c, d, xk, t, s)                                                        \
    do                                                                                           \
    {                                                                                            \
        (a) += MD5_##f((b), (c), (d)) + (xk) + (t);                                              \
        (a) = RotateLeft((a), (s)) + (b);                                                        \
    } while (0)

// Runs the compression function over `blocks` consecutive 64-byte blocks.
void TransformBlocks(uint32 state[4], const uint8* data, size_t blocks)
{
    uint32 a = state[0];
    uint32 b = state[1];
    uint32 c = state[2];
    uint32 d = state[3];

    for (; blocks > 0; --blocks, data += 64)
    {
        uint32 x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = LoadLE32(data + 4 * i);

        const uint32 aa = a;
        const uint32 bb = b;
        const uint32 cc = c;
        const uint32 dd = d;

        MD5_STEP(F, a, b, c, d, x[0], 0xD76AA478u, 7);
        MD5_STEP(F, d, a, b, c, x[1], 0xE8C7B756u, 12);
        MD5_STEP(F, c, d, a, b, x[2], 0x242070DBu, 17);
        MD5_STEP(F, b, c, d, a, x[3], 0xC1BDCEEEu, 22);
        MD5_STEP(F, a, b, c, d, x[4], 0xF57C0FAFu, 7);
        MD5_STEP(F, d, a, b, c, x[5], 0x4787C62Au, 12);
        MD5_STEP(F, c, d, a, b, x[6], 0xA8304613u, 17);
        MD5_STEP(F, b, c, d, a, x[7], 0xFD469501u, 22);
        MD5_STEP(F, a, b, c, d, x[8], 0x698098D8u, 7);
        MD5_STEP(F, d, a, b, c, x[9], 0x8B44F7AFu, 12);
        MD5_STEP(F, c, d, a, b, x[10], 0xFFFF5BB1u, 17);
        MD5_STEP(F, b, c, d, a, x[11], 0x895CD7BEu, 22);
        MD5_STEP(F, a, b, c, d, x[12], 0x6B901122u, 7);
        MD5_STEP(F, d, a, b, c, x[13], 0xFD987193u, 12);
        MD5_STEP(F, c, d, a, b, x[14], 0xA679438Eu, 17);
        MD5_STEP(F, b, c, d, a, x[15], 0x49B40821u, 22);

        MD5_STEP(G, a, b, c, d, x[1], 0xF61E2562u, 5);
        MD5_STEP(G, d, a, b, c, x[6], 0xC040B340u, 9);
        MD5_STEP(G, c, d, a, b, x[11], 0x265E5A51u, 14);
        MD5_STEP(G, b, c, d, a, x[0], 0xE9B6C7AAu, 20);
        MD5_STEP(G, a, b, c, d, x[5], 0xD62F105Du, 5);
        MD5_STEP(G, d, a, b, c, x[10], 0x02441453u, 9);
        MD5_STEP(G, c, d, a, b, x[15], 0xD8A1E681u, 14);
        MD5_STEP(G, b, c, d, a, x[4], 0xE7D3FBC8u, 20);
        MD5_STEP(G, a, b, c, d, x[9], 0x21E1CDE6u, 5);
        MD5_STEP(G, d, a, b, c, x[14], 0xC33707D6u, 9);
        MD5_STEP(G, c, d, a, b, x[3], 0xF4D50D87u, 14);
        MD5_STEP(G, b, c, d, a, x[8], 0x455A14EDu, 20);
        MD5_STEP(G, a, b, c, d, x[13], 0xA9E3E905u, 5);
        MD5_STEP(G, d, a, b, c, x[2], 0xFCEFA3F8u, 9);
        MD5_STEP(G, c, d, a, b, x[7], 0x676F02D9u, 14);
        MD5_STEP(G, b, c, d, a, x[12], 0x8D2A4C8Au, 20);

        MD5_STEP(H, a, b, c, d, x[5], 0xFFFA3942u, 4);
        MD5_STEP(H, d, a, b, c, x[8], 0x8771F681u, 11);
        MD5_STEP(H, c, d, a, b, x[11], 0x6D9D6122u, 16);
        MD5_STEP(H, b, c, d, a, x[14], 0xFDE5380Cu, 23);
        MD5_STEP(H, a, b, c, d, x[1], 0xA4BEEA44u, 4);
        MD5_STEP(H, d, a, b, c, x[4], 0x4BDECFA9u, 11);
        MD5_STEP(H, c, d, a, b, x[7], 0xF6BB4B60u, 16);
        MD5_STEP(H, b, c, d, a, x[10], 0xBEBFBC70u, 23);
        MD5_STEP(H, a, b, c, d, x[13], 0x289B7EC6u, 4);
        MD5_STEP(H, d, a, b, c, x[0], 0xEAA127FAu, 11);
        MD5_STEP(H, c, d, a, b, x[3], 0xD4EF3085u, 16);
        MD5_STEP(H, b, c, d, a, x[6], 0x04881D05u, 23);
        MD5_STEP(H, a, b, c, d, x[9], 0xD9D4D039u, 4);
        MD5_STEP(H, d, a, b, c, x[12], 0xE6DB99E5u, 11);
        MD5_STEP(H, c, d, a, b, x[15], 0x1FA27CF8u, 16);
        MD5_STEP(H, b, c, d, a, x[2], 0xC4AC5665u, 23);

        MD5_STEP(I, a, b, c, d, x[0], 0xF4292244u, 6);
        MD5_STEP(I, d, a, b, c, x[7], 0x432AFF97u, 10);
        MD5_STEP(I, c, d, a, b, x[14], 0xAB9423A7u, 15);
        MD5_STEP(I, b, c, d, a, x[5], 0xFC93A039u, 21);
        MD5_STEP(I, a, b, c, d, x[12], 0x655B59C3u, 6);
        MD5_STEP(I, d, a, b, c, x[3], 0x8F0CCC92u, 10);
        MD5_STEP(I, c, d, a, b, x[10], 0xFFEFF47Du, 15);
        MD5_STEP(I, b, c, d, a, x[1], 0x85845DD1u, 21);
        MD5_STEP(I, a, b, c, d, x[8], 0x6FA87E4Fu, 6);
        MD5_STEP(I, d, a, b, c, x[15], 0xFE2CE6E0u, 10);
        MD5_STEP(I, c, d, a, b, x[6], 0xA3014314u, 15);
        MD5_STEP(I, b, c, d, a, x[13], 0x4E0811A1u, 21);
        MD5_STEP(I, a, b, c, d, x[4], 0xF7537E82u, 6);
        MD5_STEP(I, d, a, b, c, x[11], 0xBD3AF235u, 10);
        MD5_STEP(I, c, d, a, b, x[2], 0x2AD7D2BBu, 15);
        MD5_STEP(I, b, c, d, a, x[9], 0xEB86D391u, 21);

        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }

    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

#undef MD5_STEP
#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

} // namespace

dng_md5_printer::dng_md5_printer() { Reset(); }

dng_md5_printer::~dng_md5_printer() = default;

void dng_md5_printer::Reset()
{
    fState[0] = 0x67452301u;
    fState[1] = 0xEFCDAB89u;
    fState[2] = 0x98BADCFEu;
    fState[3] = 0x10325476u;
    fCount[0] = 0;
    fCount[1] = 0;
    fFinished = false;
}

void dng_md5_printer::Process(const void* data, uint32 count)
{
    if (count == 0)
        return;

    const uint8* in = static_cast<const uint8*>(data);

    const uint32 index = (fCount[0] >> 3) & 63;

    // The bit count is 64 bits kept as two words; 8 * count may itself carry
    // past 32 bits.
    const uint64 bits = ((uint64)fCount[1] << 32 | fCount[0]) + ((uint64)count << 3);
    fCount[0] = (uint32)bits;
    fCount[1] = (uint32)(bits >> 32);

    const uint32 partLen = 64 - index;

    if (count < partLen)
    {
        std::memcpy(fBuffer + index, in, count);
        return;
    }

    uint32 i = 0;
    if (index != 0)
    {
        std::memcpy(fBuffer + index, in, partLen);
        TransformBlocks(fState, fBuffer, 1);
        i = partLen;
    }

    const uint32 blocks = (count - i) / 64;
    if (blocks > 0)
    {
        TransformBlocks(fState, in + i, blocks);
        i += blocks * 64;
    }

    std::memcpy(fBuffer, in + i, count - i);
}

void dng_md5_printer::ProcessUInt64(uint64 value)
{
    uint8 bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = (uint8)(value >> (8 * i));
    Process(bytes, 8);
}

const dng_fingerprint& dng_md5_printer::Result()
{
    if (fFinished)
        return fDigest;

    uint8 bitCount[8];
    StoreLE32(bitCount, fCount[0]);
    StoreLE32(bitCount + 4, fCount[1]);

    static const uint8 kPadding[64] = {0x80};

    const uint32 index = (fCount[0] >> 3) & 63;
    const uint32 padLen = index < 56 ? 56 - index : 120 - index;
    Process(kPadding, padLen);

    Process(bitCount, 8);

    for (int i = 0; i < 4; ++i)
        StoreLE32(fDigest.data + 4 * i, fState[i]);

    fFinished = true;
    return fDigest;
}

dng_md5_direct_printer::~dng_md5_direct_printer() = default;

// ---------------------------------------------------------------------------

dng_md5_printer_stream::dng_md5_printer_stream()
    : dng_stream(nullptr, 8192, kDNGStreamInvalidOffset)
{
}

dng_md5_printer_stream::~dng_md5_printer_stream() = default;

void dng_md5_printer_stream::Process(const void* data, uint32 count)
{
    Flush();
    dng_md5_printer::Process(data, count);
}

const dng_fingerprint& dng_md5_printer_stream::Result()
{
    Flush();
    return dng_md5_printer::Result();
}

uint64 dng_md5_printer_stream::DoGetLength() { return fBytesHashed; }

void dng_md5_printer_stream::DoRead(void*, uint32, uint64) { Throw_dng_error(dng_error_unknown); }

void dng_md5_printer_stream::DoSetLength(uint64 length)
{
    if (length != fBytesHashed)
        Throw_dng_error(dng_error_unknown);
}

void dng_md5_printer_stream::DoWrite(const void* data, uint32 count, uint64 offset)
{
    if (offset != fBytesHashed)
        Throw_dng_error(dng_error_unknown);
    // The base form: the override would flush again from inside a flush.
    dng_md5_printer::Process(data, count);
    fBytesHashed += count;
}

dng_md5_printer_le_stream::dng_md5_printer_le_stream() { SetSwapBytes(!kHostIsLittleEndian); }

dng_md5_printer_le_stream::~dng_md5_printer_le_stream() = default;

// ---------------------------------------------------------------------------

std::size_t dng_string_hash::operator()(const dng_string& s) const
{
    const char* text = s.Get();
    dng_md5_printer printer;
    for (size_t left = std::strlen(text); left > 0;)
    {
        const uint32 n = left > 0x80000000u ? 0x80000000u : (uint32)left;
        printer.Process(text, n);
        text += n;
        left -= n;
    }
    return printer.Result().Collapse32();
}
