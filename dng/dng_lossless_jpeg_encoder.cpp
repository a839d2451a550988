// Lossless JPEG encoding of compression-7 tiles: predictor 1, one Huffman
// table per channel fitted to the tile's own statistics.

#include <cstring>
#include <vector>

#include "dng/dng_exceptions.h"
#include "dng/dng_lossless_jpeg.h"
#include "dng/dng_memory.h"
#include "dng/dng_stream.h"

namespace
{

// Number of significant bits of every byte value: the difference category of
// a magnitude below 256 in one lookup.
struct bit_length_table
{
    uint8 fBits[256];

    bit_length_table()
    {
        fBits[0] = 0;
        for (uint32 j = 1; j < 256; ++j)
        {
            uint32 n = 0;
            for (uint32 v = j; v; v >>= 1)
                ++n;
            fBits[j] = (uint8)n;
        }
    }
};

const bit_length_table kBitLength;

inline uint32 Category(int32 diff)
{
    const uint32 m = (uint32)(diff < 0 ? -diff : diff) & 0xFFFF;
    return m < 256 ? kBitLength.fBits[m] : kBitLength.fBits[m >> 8] + 8u;
}

class dng_lossless_jpeg_encoder
{
public:
    dng_lossless_jpeg_encoder(const uint16* source, uint32 rows, uint32 columns, uint32 channels,
                              uint32 bitDepth, int32 rowStep, int32 colStep, dng_stream& stream)
        : fSource(source), fRows(rows), fColumns(columns), fChannels(channels),
          fBitDepth(bitDepth), fRowStep(rowStep), fColStep(colStep), fStream(stream)
    {
        // Worst case per sample: a 16-bit code and 16 extra bits, every byte
        // stuffed. Sizing for that up front means a row can never overrun.
        const uint64 perRow = (uint64)columns * channels * 8 + 16;
        const uint64 headers = (uint64)channels * 296 + 64;
        fBuffer.resize((size_t)(perRow > headers ? perRow : headers));
    }

    void Encode();

private:
    const uint16* Sample(uint32 r, uint32 c) const
    {
        return fSource + (int64)r * fRowStep + (int64)c * fColStep;
    }

    uint32 FirstPrediction() const { return (1u << ((fBitDepth - 1) & 31)) & 0xFFFF; }

    void CountStatistics();
    static bool GenerateTable(const uint32 counts[257], dng_lossless_huffman_table& table);
    void WriteHeaders();
    void CodeRows();
    void CodeRowsTwoChannels();

    void PutByte(uint8 b) { fBuffer[fCount++] = b; }
    void Put2(uint32 v)
    {
        PutByte((uint8)(v >> 8));
        PutByte((uint8)v);
    }
    void FlushBuffer()
    {
        if (fCount)
            fStream.Put(fBuffer.data(), (uint32)fCount);
        fCount = 0;
    }

    void EmitBits(uint32 code, uint32 length)
    {
        fAccumulator = (fAccumulator << length) | (code & ((1u << length) - 1));
        fPending += length;
        if (fPending >= 32)
            EmitBytes();
    }
    void EmitBytes()
    {
        while (fPending >= 8)
        {
            fPending -= 8;
            const uint8 b = (uint8)(fAccumulator >> fPending);
            fBuffer[fCount++] = b;
            if (b == 0xFF)
                fBuffer[fCount++] = 0;
        }
    }
    void EmitDifference(const dng_lossless_huffman_table& table, int32 diff)
    {
        const uint32 s = Category(diff);
        EmitBits(table.encoderCode[s], table.encoderLength[s]);
        if (s != 0 && s != 16)
            EmitBits((uint32)(diff < 0 ? diff - 1 : diff), s);
    }

    const uint16* fSource;
    uint32 fRows;
    uint32 fColumns;
    uint32 fChannels;
    uint32 fBitDepth;
    int32 fRowStep;
    int32 fColStep;
    dng_stream& fStream;

    dng_lossless_huffman_table fTables[4] = {};
    uint32 fCounts[4][257] = {};

    uint64 fAccumulator = 0;
    int64 fPending = 0;

    std::vector<uint8, dng_std_allocator<uint8>> fBuffer;
    size_t fCount = 0;
};

void dng_lossless_jpeg_encoder::CountStatistics()
{
    std::memset(fCounts, 0, sizeof(fCounts));
    for (uint32 r = 0; r < fRows; ++r)
    {
        const uint16* first = Sample(r, 0);
        const uint16* above = r ? Sample(r - 1, 0) : nullptr;
        for (uint32 k = 0; k < fChannels; ++k)
        {
            const uint32 pred = r ? above[k] : FirstPrediction();
            ++fCounts[k][Category((int16)(uint16)(first[k] - pred))];
        }
        for (uint32 c = 1; c < fColumns; ++c)
        {
            const uint16* p = Sample(r, c);
            const uint16* left = Sample(r, c - 1);
            for (uint32 k = 0; k < fChannels; ++k)
                ++fCounts[k][Category((int16)(uint16)(p[k] - left[k]))];
        }
    }
}

// Code lengths by merging the two least frequent entries (the classic
// optimal-table procedure). No length limiting: a table that would need
// codes over 16 bits is reported as unusable instead.
bool dng_lossless_jpeg_encoder::GenerateTable(const uint32 counts[257],
                                              dng_lossless_huffman_table& table)
{
    uint64 freq[257];
    int32 codeSize[257];
    int32 others[257];
    for (uint32 i = 0; i < 257; ++i)
    {
        freq[i] = counts[i];
        codeSize[i] = 0;
        others[i] = -1;
    }
    // The reserved pseudo-symbol keeps every real code from being all ones.
    freq[256] = 1;

    for (;;)
    {
        int32 c1 = -1;
        uint64 v = ~uint64(0);
        for (int32 i = 0; i <= 256; ++i)
            if (freq[i] && freq[i] <= v)
            {
                v = freq[i];
                c1 = i;
            }
        int32 c2 = -1;
        v = ~uint64(0);
        for (int32 i = 0; i <= 256; ++i)
            if (freq[i] && freq[i] <= v && i != c1)
            {
                v = freq[i];
                c2 = i;
            }
        if (c2 < 0)
            break;

        freq[c1] += freq[c2];
        freq[c2] = 0;

        ++codeSize[c1];
        while (others[c1] >= 0)
        {
            c1 = others[c1];
            ++codeSize[c1];
        }
        others[c1] = c2;
        ++codeSize[c2];
        while (others[c2] >= 0)
        {
            c2 = others[c2];
            ++codeSize[c2];
        }
    }

    uint32 sizeCounts[33] = {};
    for (uint32 i = 0; i <= 256; ++i)
        if (codeSize[i])
        {
            if (codeSize[i] > 16)
                return false;
            ++sizeCounts[codeSize[i]];
        }

    int32 largest = 16;
    while (largest > 0 && sizeCounts[largest] == 0)
        --largest;
    if (largest > 0)
        --sizeCounts[largest];

    std::memset(table.bits, 0, sizeof(table.bits));
    for (uint32 len = 1; len <= 16; ++len)
        table.bits[len] = (uint8)sizeCounts[len];
    uint32 p = 0;
    for (int32 len = 1; len <= 32; ++len)
        for (uint32 sym = 0; sym < 256; ++sym)
            if (codeSize[sym] == len)
                table.values[p++] = (uint8)sym;
    return true;
}

void dng_lossless_jpeg_encoder::WriteHeaders()
{
    PutByte(0xFF);
    PutByte(0xD8);

    PutByte(0xFF);
    PutByte(0xC3);
    Put2(3 * fChannels + 8);
    PutByte((uint8)fBitDepth);
    Put2(fRows);
    Put2(fColumns);
    PutByte((uint8)fChannels);
    for (uint32 k = 0; k < fChannels; ++k)
    {
        PutByte((uint8)k);
        PutByte(0x11);
        PutByte(0);
    }

    for (uint32 k = 0; k < fChannels; ++k)
    {
        const dng_lossless_huffman_table& t = fTables[k];
        uint32 n = 0;
        for (uint32 len = 1; len <= 16; ++len)
            n += t.bits[len];
        PutByte(0xFF);
        PutByte(0xC4);
        Put2(19 + n);
        PutByte((uint8)k);
        for (uint32 len = 1; len <= 16; ++len)
            PutByte(t.bits[len]);
        for (uint32 i = 0; i < n; ++i)
            PutByte(t.values[i]);
    }

    PutByte(0xFF);
    PutByte(0xDA);
    Put2(2 * fChannels + 6);
    PutByte((uint8)fChannels);
    for (uint32 k = 0; k < fChannels; ++k)
    {
        PutByte((uint8)k);
        PutByte((uint8)(k << 4));
    }
    PutByte(1);
    PutByte(0);
    PutByte(0);

    FlushBuffer();
}

void dng_lossless_jpeg_encoder::CodeRows()
{
    for (uint32 r = 0; r < fRows; ++r)
    {
        const uint16* first = Sample(r, 0);
        const uint16* above = r ? Sample(r - 1, 0) : nullptr;
        for (uint32 k = 0; k < fChannels; ++k)
        {
            const uint32 pred = r ? above[k] : FirstPrediction();
            EmitDifference(fTables[k], (int16)(uint16)(first[k] - pred));
        }
        for (uint32 c = 1; c < fColumns; ++c)
        {
            const uint16* p = Sample(r, c);
            const uint16* left = Sample(r, c - 1);
            for (uint32 k = 0; k < fChannels; ++k)
                EmitDifference(fTables[k], (int16)(uint16)(p[k] - left[k]));
        }
        EmitBytes();
        FlushBuffer();
    }
}

void dng_lossless_jpeg_encoder::CodeRowsTwoChannels()
{
    const dng_lossless_huffman_table& t0 = fTables[0];
    const dng_lossless_huffman_table& t1 = fTables[1];
    for (uint32 r = 0; r < fRows; ++r)
    {
        const uint16* p = Sample(r, 0);
        uint32 a = r ? Sample(r - 1, 0)[0] : FirstPrediction();
        uint32 b = r ? Sample(r - 1, 0)[1] : FirstPrediction();
        for (uint32 c = 0; c < fColumns; ++c, p += fColStep)
        {
            EmitDifference(t0, (int16)(uint16)(p[0] - a));
            EmitDifference(t1, (int16)(uint16)(p[1] - b));
            a = p[0];
            b = p[1];
        }
        EmitBytes();
        FlushBuffer();
    }
}

void dng_lossless_jpeg_encoder::Encode()
{
    CountStatistics();

    for (uint32 k = 0; k < fChannels; ++k)
    {
        if (!GenerateTable(fCounts[k], fTables[k]))
        {
            uint32 flat[257] = {};
            for (uint32 s = 0; s <= 16; ++s)
                flat[s] = 1;
            std::memcpy(fCounts[k], flat, sizeof(flat));
            GenerateTable(fCounts[k], fTables[k]);
        }
        fTables[k].Build();
    }

    WriteHeaders();

    if (fChannels == 2)
        CodeRowsTwoChannels();
    else
        CodeRows();

    // Pad the last byte with ones; the bits past it are dropped.
    EmitBits(0x7F, 7);
    EmitBytes();
    fPending = 0;
    fAccumulator = 0;
    FlushBuffer();

    const uint8 eoi[2] = {0xFF, 0xD9};
    fStream.Put(eoi, 2);
}

} // namespace

void EncodeLosslessJPEG(const uint16* source, uint32 rows, uint32 columns, uint32 channels,
                        uint32 bitDepth, int32 rowStep, int32 colStep, dng_stream& stream)
{
    // The frame header has 16-bit dimensions and the encoder keeps four
    // tables; values outside those would write a stream that does not
    // describe the data, or overrun the tables.
    if (channels < 1 || channels > 4 || rows < 1 || rows > 65535 || columns < 1 ||
        columns > 65535 || bitDepth < 2 || bitDepth > 16 || !source)
        ThrowProgramError("EncodeLosslessJPEG arguments");

    dng_lossless_jpeg_encoder encoder(source, rows, columns, channels, bitDepth, rowStep, colStep,
                                      stream);
    encoder.Encode();
}
