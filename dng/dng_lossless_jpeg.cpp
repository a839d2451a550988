// Lossless JPEG decoding of compression-7 tiles, and the Huffman table build
// shared with the encoder.

#include "dng/dng_lossless_jpeg.h"

#include <cstring>

#include "dng/dng_exceptions.h"
#include "dng/dng_memory.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"

// ---------------------------------------------------------------------------
// Huffman table build

void dng_lossless_huffman_table::Build()
{
    // Code lengths in code order, terminated by 0.
    uint8 sizes[257];
    uint32 count = 0;
    for (uint32 len = 1; len <= 16; ++len)
        for (uint32 i = 0; i < bits[len] && count < 256; ++i)
            sizes[count++] = (uint8)len;
    sizes[count] = 0;

    // Canonical codes. Kept in 32 bits while assigning so an over-subscribed
    // table shows up as a short code running past its prefix range below.
    int32 codes[257];
    {
        int32 code = 0;
        uint32 k = 0;
        uint32 si = count ? sizes[0] : 0;
        while (k < count)
        {
            while (k < count && sizes[k] == si)
            {
                codes[k++] = code;
                ++code;
            }
            if (k >= count)
                break;
            while (sizes[k] != si)
            {
                code <<= 1;
                ++si;
            }
        }
    }

    std::memset(encoderLength, 0, sizeof(encoderLength));
    std::memset(encoderCode, 0, sizeof(encoderCode));
    for (uint32 k = 0; k < count; ++k)
    {
        encoderCode[values[k]] = (uint16)codes[k];
        encoderLength[values[k]] = sizes[k];
    }

    uint32 p = 0;
    for (uint32 len = 1; len <= 16; ++len)
    {
        if (bits[len])
        {
            valueIndex[len] = (int16)p;
            minimumCode[len] = (uint16)codes[p];
            p += bits[len];
            maximumCode[len] = codes[p - 1];
        }
        else
        {
            valueIndex[len] = 0;
            minimumCode[len] = 0;
            maximumCode[len] = -1;
        }
    }
    maximumCode[0] = -1;
    maximumCode[17] = 0xFFFFF;

    std::memset(lookaheadLength, 0, sizeof(lookaheadLength));
    std::memset(lookaheadSymbol, 0, sizeof(lookaheadSymbol));
    for (uint32 k = 0; k < count; ++k)
    {
        const int32 len = sizes[k];
        if (len > 8)
            break;
        const int32 first = codes[k] << (8 - len);
        const int32 last = first | ((1 << (8 - len)) - 1);
        if (last > 255)
            ThrowBadFormat();
        for (int32 prefix = first; prefix <= last; ++prefix)
        {
            lookaheadLength[prefix] = len;
            lookaheadSymbol[prefix] = values[k];
        }
    }
}

// ---------------------------------------------------------------------------
// Decoder

namespace
{

constexpr uint8 kMarkerSOF0 = 0xC0;
constexpr uint8 kMarkerSOF1 = 0xC1;
constexpr uint8 kMarkerSOF3 = 0xC3;
constexpr uint8 kMarkerDHT = 0xC4;
constexpr uint8 kMarkerSOI = 0xD8;
constexpr uint8 kMarkerEOI = 0xD9;
constexpr uint8 kMarkerSOS = 0xDA;
constexpr uint8 kMarkerDQT = 0xDB;
constexpr uint8 kMarkerDRI = 0xDD;
constexpr uint8 kMarkerTEM = 0x01;
constexpr uint8 kMarkerRST0 = 0xD0;

struct component_info
{
    int16 id;
    int16 index;
    int16 hSampling;
    int16 vSampling;
    int16 tableIndex;
};

enum class decode_mode
{
    general,
    word,
    subsampled422,
    subsampled420
};

class dng_lossless_jpeg_decoder
{
public:
    dng_lossless_jpeg_decoder(dng_stream& stream, dng_spooler& spooler, bool category16ExtraBits)
        : fStream(stream), fSpooler(spooler), fCategory16ExtraBits(category16ExtraBits)
    {
    }

    void ReadHeaders();

    uint32 Width() const { return (uint32)fWidth; }
    uint32 Height() const { return (uint32)fHeight; }
    uint32 ScanComponents() const { return (uint32)fScanCount; }
    bool WordMode() const { return fWordMode; }

    void SetUpRows();
    void DecodeImage();
    void SyncStream();

private:
    // ---- byte level ----
    uint8 GetByte() { return fStream.Get_uint8(); }
    uint16 Get2() 
    {
        const uint32 hi = GetByte();
        return (uint16)(hi << 8 | GetByte());
    }
    uint8 NextMarker();
    uint8 ProcessTables();
    void ReadFrameHeader();
    void ReadScanHeader();
    void ReadHuffmanTables();
    void ReadRestartInterval();

    // ---- bit level ----
    // Entropy-coded bytes are taken from a local copy of the stream ahead;
    // the stream's own position is brought back in line by SyncStream
    // before anything else reads it.
    uint8 NextDataByte()
    {
        if (fNext == fEnd)
            FillChunk();
        return *fNext++;
    }
    void FillChunk();
    void Refill();
    void RefillWord();
    uint32 GetBits(int32 n)
    {
        if (fBitsLeft < n)
            Refill();
        fBitsLeft -= n;
        return (uint32)(fBitBuffer >> fBitsLeft) & ((1u << n) - 1);
    }
    int32 SlowSymbol(const dng_lossless_huffman_table& table, uint32 code);
    template <bool kExtraBits> int32 DecodeDifference(const dng_lossless_huffman_table& table);
    static constexpr int32 kFastBits = 11;
    static constexpr uint32 kFastEntries = 1u << kFastBits;
    static void BuildFastTable(const dng_lossless_huffman_table& table, int32* fast);
    template <bool kExtraBits>
    int32 DecodeFast(const dng_lossless_huffman_table& table, const int32* fast);
    void ProcessRestart();

    // ---- rows ----
    template <bool kExtraBits> void DecodeFirstRow(uint16* row);
    template <bool kExtraBits> void DecodeGeneral();
    template <bool kExtraBits, int32 kPredictor>
    void DecodeRowPredicted(uint16* current, const uint16* previous);
    void DecodeWordMode();
    void Decode422();
    void Decode420();

    dng_stream& fStream;
    dng_spooler& fSpooler;
    const bool fCategory16ExtraBits;

    dng_memory_data fTableStorage[4];

    int32 fWidth = 0;
    int32 fHeight = 0;
    int32 fPrecision = 0;
    component_info fFrameComponents[256] = {};
    int32 fFrameCount = 0;
    const component_info* fScanComponents[4] = {};
    int32 fScanCount = 0;
    dng_lossless_huffman_table* fHuffman[4] = {};
    const dng_lossless_huffman_table* fSampleTables[4] = {};
    dng_memory_data fFastStorage;
    const int32* fFastTables[4] = {};
    int32 fPredictor = 0;
    int32 fPointTransform = 0;
    int32 fRestartInterval = 0;
    int32 fRestartRows = 0;
    int32 fRowsToGo = 0;
    int32 fNextRestart = 0;
    decode_mode fMode = decode_mode::general;

    dng_memory_data fRowStorage[2];
    uint16* fPrevRow = nullptr;
    uint16* fCurRow = nullptr;
    uint32 fRowBytes = 0;

    uint64 fBitBuffer = 0;
    int32 fBitsLeft = 0;
    // Set once the entropy reader has met a marker: from then on it supplies
    // zero bits without touching the stream, whose position stays in front
    // of the marker.
    bool fAtMarker = false;
    bool fWordMode = false;

    uint8 fChunk[4096];
    const uint8* fNext = fChunk;
    const uint8* fEnd = fChunk;
};

uint8 dng_lossless_jpeg_decoder::NextMarker()
{
    for (;;)
    {
        uint8 c = GetByte();
        while (c != 0xFF)
            c = GetByte();
        do
            c = GetByte();
        while (c == 0xFF);
        if (c != 0)
            return c;
    }
}

uint8 dng_lossless_jpeg_decoder::ProcessTables()
{
    for (;;)
    {
        const uint8 c = NextMarker();
        switch (c)
        {
        case kMarkerTEM:
        case 0xD0: case 0xD1: case 0xD2: case 0xD3:
        case 0xD4: case 0xD5: case 0xD6: case 0xD7:
        case kMarkerDQT:
            break;

        case kMarkerDHT:
            ReadHuffmanTables();
            break;

        case kMarkerDRI:
            ReadRestartInterval();
            break;

        case 0xC0: case 0xC1: case 0xC2: case 0xC3:
        case 0xC5: case 0xC6: case 0xC7: case 0xC8:
        case 0xC9: case 0xCA: case 0xCB: case 0xCD:
        case 0xCE: case 0xCF:
        case kMarkerSOI: case kMarkerEOI: case kMarkerSOS:
            return c;

        default:
        {
            const uint32 length = Get2();
            // A length below 2 would step backwards; treat it as no payload
            // so a damaged segment cannot make the search loop.
            if (length > 2)
                fStream.SetReadPosition(SafeAdd(fStream.Position(), (uint64)(length - 2)));
            break;
        }
        }
    }
}

void dng_lossless_jpeg_decoder::ReadHuffmanTables()
{
    int32 remaining = (int32)Get2() - 2;
    while (remaining > 0)
    {
        const uint32 index = GetByte();
        if (index > 3)
            ThrowBadFormat();
        if (!fHuffman[index])
        {
            fTableStorage[index].Allocate((uint32)sizeof(dng_lossless_huffman_table));
            fHuffman[index] = (dng_lossless_huffman_table*)fTableStorage[index].Buffer();
            std::memset(fHuffman[index], 0, sizeof(dng_lossless_huffman_table));
        }
        dng_lossless_huffman_table& table = *fHuffman[index];
        table.bits[0] = 0;
        uint32 sum = 0;
        for (uint32 len = 1; len <= 16; ++len)
        {
            table.bits[len] = GetByte();
            sum += table.bits[len];
        }
        if (sum > 256)
            ThrowBadFormat();
        fStream.Get(table.values, sum);
        remaining -= (int32)(17 + sum);
    }
}

void dng_lossless_jpeg_decoder::ReadRestartInterval()
{
    if (Get2() != 4)
        ThrowBadFormat();
    fRestartInterval = Get2();
}

void dng_lossless_jpeg_decoder::ReadFrameHeader()
{
    const uint32 length = Get2();
    fPrecision = GetByte();
    fHeight = Get2();
    fWidth = Get2();
    fFrameCount = GetByte();
    if (fHeight <= 0 || fWidth <= 0 || fFrameCount <= 0 || fPrecision < 2 || fPrecision > 16 ||
        length != (uint32)(3 * fFrameCount + 8))
        ThrowBadFormat();
    for (int32 i = 0; i < fFrameCount; ++i)
    {
        component_info& c = fFrameComponents[i];
        c.id = GetByte();
        const uint8 sampling = GetByte();
        c.hSampling = sampling >> 4;
        c.vSampling = sampling & 15;
        (void)GetByte();
        c.index = (int16)i;
        c.tableIndex = 0;
    }
}

void dng_lossless_jpeg_decoder::ReadScanHeader()
{
    const uint32 length = Get2();
    const int32 count = GetByte();
    if (count == 0 || count > 4 || length != (uint32)(2 * count + 6))
        ThrowBadFormat();
    for (int32 i = 0; i < count; ++i)
    {
        const int16 selector = GetByte();
        const uint8 tables = GetByte();
        component_info* match = nullptr;
        for (int32 k = 0; k < fFrameCount; ++k)
            if (fFrameComponents[k].id == selector)
            {
                match = &fFrameComponents[k];
                break;
            }
        if (!match)
            ThrowBadFormat();
        match->tableIndex = tables >> 4;
        fScanComponents[i] = match;
    }
    fScanCount = count;
    fPredictor = GetByte();
    (void)GetByte();
    fPointTransform = GetByte() & 15;
}

void dng_lossless_jpeg_decoder::ReadHeaders()
{
    if (GetByte() != 0xFF || GetByte() != kMarkerSOI)
        ThrowBadFormat();
    fRestartInterval = 0;

    const uint8 frame = ProcessTables();
    if (frame != kMarkerSOF0 && frame != kMarkerSOF1 && frame != kMarkerSOF3)
        ThrowBadFormat();
    ReadFrameHeader();

    const uint8 next = ProcessTables();
    if (next == kMarkerEOI)
        return;
    if (next != kMarkerSOS)
        ThrowBadFormat();
    ReadScanHeader();
}

void dng_lossless_jpeg_decoder::SetUpRows()
{
    // Chroma-subsampled layouts are only recognised in the precise shapes
    // the writers that use them produce; anything else must be unsampled.
    fMode = decode_mode::general;
    if (fFrameCount == 3 && fFrameComponents[0].hSampling == 2 &&
        fFrameComponents[1].hSampling == 1 && fFrameComponents[1].vSampling == 1 &&
        fFrameComponents[2].hSampling == 1 && fFrameComponents[2].vSampling == 1 &&
        fPredictor == 1 && (fWidth & 1) == 0)
    {
        const int32 v = fFrameComponents[0].vSampling;
        const bool evenHeight = (fHeight & 1) == 0;
        if (v == 1 && (fPrecision == 15 || (fPrecision == 16 && evenHeight)))
            fMode = decode_mode::subsampled422;
        else if (v == 2 && (fPrecision == 15 || fPrecision == 16) && evenHeight)
            fMode = decode_mode::subsampled420;
    }
    if (fMode == decode_mode::general)
    {
        for (int32 i = 0; i < fFrameCount; ++i)
            if (fFrameComponents[i].hSampling != 1 || fFrameComponents[i].vSampling != 1)
                ThrowBadFormat();
        if (fPredictor == 8 && (fWidth & 1) == 0)
            fMode = decode_mode::word;
    }

    // The subsampled layouts put Y, Cb and Cr into every pixel; the word
    // layout fills one sample per pixel. Other scan shapes have no defined
    // output, so they are refused rather than half-decoded.
    if ((fMode == decode_mode::subsampled422 || fMode == decode_mode::subsampled420) &&
        fScanCount != 3)
        ThrowBadFormat();
    if (fMode == decode_mode::word && fScanCount != 1)
        ThrowBadFormat();

    // Width is at most 65535 and the scan at most 4 components, so this
    // cannot overflow; the decoded size was checked against the caller's
    // bound before we get here.
    fRowBytes = (uint32)fWidth * (uint32)fScanCount * 2;
    fRowStorage[0].Allocate(fRowBytes);
    fRowStorage[1].Allocate(fRowBytes);
    fPrevRow = fRowStorage[0].Buffer_uint16();
    fCurRow = fRowStorage[1].Buffer_uint16();
    std::memset(fPrevRow, 0, fRowBytes);
    std::memset(fCurRow, 0, fRowBytes);

    fBitBuffer = 0;
    fBitsLeft = 0;
    for (int32 i = 0; i < fScanCount; ++i)
    {
        const int32 t = fScanComponents[i]->tableIndex;
        if (t > 3 || !fHuffman[t])
            ThrowBadFormat();
        fHuffman[t]->Build();
        fSampleTables[i] = fHuffman[t];
    }
    fFastStorage.Allocate((uint32)fScanCount * kFastEntries, sizeof(int32));
    for (int32 i = 0; i < fScanCount; ++i)
    {
        int32* fast = (int32*)fFastStorage.Buffer() + i * kFastEntries;
        BuildFastTable(*fSampleTables[i], fast);
        fFastTables[i] = fast;
    }

    fRestartRows = fRestartInterval / fWidth;
    fRowsToGo = fRestartRows;
    fNextRestart = 0;
}

// ---- bit reader ----------------------------------------------------------

void dng_lossless_jpeg_decoder::FillChunk()
{
    const uint64 position = fStream.Position();
    const uint64 length = fStream.Length();
    const uint64 available = length > position ? length - position : 0;
    const uint32 n = (uint32)(available < sizeof(fChunk) ? available : sizeof(fChunk));
    if (n == 0)
        (void)fStream.Get_uint8(); // reports the end of the stream
    fStream.Get(fChunk, n);
    fNext = fChunk;
    fEnd = fChunk + n;
}

void dng_lossless_jpeg_decoder::SyncStream()
{
    if (fNext != fEnd)
        fStream.SetReadPosition(fStream.Position() - (uint64)(fEnd - fNext));
    fNext = fEnd = fChunk;
}

void dng_lossless_jpeg_decoder::Refill()
{
    if (fWordMode)
    {
        RefillWord();
        return;
    }
    // Fill to at least 25 bits and no further: how far ahead the reader
    // looks decides whether a tile that ends without EOI decodes or runs
    // out of data, so it must not depend on how the buffer is filled.
    while (fBitsLeft < 25)
    {
        const int32 take = (32 - fBitsLeft) >> 3; // bytes up to >= 25 bits
        if (!fAtMarker && fEnd - fNext >= 4)
        {
            // Whole bytes at once while the next four hold no 0xFF
            // (neither stuffing nor a marker to look at).
            uint32 w;
            std::memcpy(&w, fNext, 4);
            w = __builtin_bswap32(w);
            const uint32 inverted = ~w;
            const bool hasFF =
                ((inverted - 0x01010101u) & ~inverted & 0x80808080u) != 0;
            if (!hasFF)
            {
                fBitBuffer = (fBitBuffer << (take * 8)) | (w >> (32 - take * 8));
                fBitsLeft += take * 8;
                fNext += take;
                continue;
            }
        }
        uint32 c = 0;
        if (!fAtMarker)
        {
            c = NextDataByte();
            if (c == 0xFF)
            {
                const uint8 c2 = NextDataByte();
                if (c2 != 0)
                {
                    // Leave the stream in front of the marker.
                    SyncStream();
                    fStream.SetReadPosition(fStream.Position() - 2);
                    fAtMarker = true;
                    c = 0;
                }
            }
        }
        fBitBuffer = (fBitBuffer << 8) | c;
        fBitsLeft += 8;
    }
}

void dng_lossless_jpeg_decoder::RefillWord()
{
    // Whole little-endian words, and only as many as the next code can
    // need: a tile may end right after its last word.
    while (fBitsLeft < 25)
    {
        uint8 b[4] = {0, 0, 0, 0};
        const uint64 start = fStream.Position();
        try
        {
            fStream.Get(b, 4);
        }
        catch (const dng_exception& e)
        {
            if (e.ErrorCode() != dng_error_end_of_file)
                throw;
            const uint64 got = fStream.Position() - start;
            const bool eoiAt0 = got >= 2 && b[0] == 0xFF && b[1] == kMarkerEOI;
            const bool eoiAt1 = got >= 3 && b[1] == 0xFF && b[2] == kMarkerEOI;
            if (!eoiAt0 && !eoiAt1)
                throw;
            for (uint64 i = got; i < 4; ++i)
                b[i] = 0;
        }
        const uint32 word = (uint32)b[3] << 24 | (uint32)b[2] << 16 | (uint32)b[1] << 8 | b[0];
        fBitBuffer = (fBitBuffer << 32) | word;
        fBitsLeft += 32;
    }
}

int32 dng_lossless_jpeg_decoder::SlowSymbol(const dng_lossless_huffman_table& table, uint32 code)
{
    int32 len = 8;
    while ((int32)code > table.maximumCode[len])
    {
        code = (code << 1) | GetBits(1);
        ++len;
        if (len > 16)
            return 0;
    }
    const int32 index = table.valueIndex[len] + (int32)code - (int32)table.minimumCode[len];
    // Over-subscribed tables can land outside the symbols they declare.
    if (index < 0 || index > 255)
        ThrowBadFormat();
    return table.values[index];
}

// A wider table than the 8-bit lookahead: for every 11-bit window, the
// whole difference (code and extra bits) when both fit in the window. Most
// samples of raw images cost one lookup and one shift with it.
void dng_lossless_jpeg_decoder::BuildFastTable(const dng_lossless_huffman_table& table,
                                               int32* fast)
{
    for (uint32 window = 0; window < kFastEntries; ++window)
    {
        fast[window] = 0;
        const uint32 peek = window >> (kFastBits - 8);
        const int32 len = table.lookaheadLength[peek];
        const int32 sym = table.lookaheadSymbol[peek];
        if (len == 0 || sym >= 16 || len + sym > kFastBits)
            continue;
        int32 diff = 0;
        if (sym)
        {
            const int32 v = (int32)(window >> (kFastBits - len - sym)) & ((1 << sym) - 1);
            diff = v < (1 << (sym - 1)) ? v - (1 << sym) + 1 : v;
        }
        fast[window] = (int32)((uint32)diff << 8) | (len + sym);
    }
}

template <bool kExtraBits>
inline int32 dng_lossless_jpeg_decoder::DecodeFast(const dng_lossless_huffman_table& table,
                                                   const int32* fast)
{
    // Only bits already buffered are looked at, so the bytes read stay those
    // the refill rule reads: below 8 bits the code needs a refill anyway;
    // from 8 to 10 bits a window padded with zeros is used only when the
    // whole difference lies within the buffered bits.
    if (fBitsLeft < kFastBits)
    {
        if (fBitsLeft < 8)
            Refill();
        else
        {
            const int32 e = fast[(uint32)(fBitBuffer << (kFastBits - fBitsLeft)) &
                                 (kFastEntries - 1)];
            if (e && (e & 0xFF) <= fBitsLeft)
            {
                fBitsLeft -= e & 0xFF;
                return e >> 8;
            }
            return DecodeDifference<kExtraBits>(table);
        }
    }
    const int32 e = fast[(uint32)(fBitBuffer >> (fBitsLeft - kFastBits)) & (kFastEntries - 1)];
    if (e)
    {
        fBitsLeft -= e & 0xFF;
        return e >> 8;
    }
    return DecodeDifference<kExtraBits>(table);
}

template <bool kExtraBits>
inline int32 dng_lossless_jpeg_decoder::DecodeDifference(const dng_lossless_huffman_table& table)
{
    if (fBitsLeft < 8)
        Refill();
    const uint32 peek = (uint32)(fBitBuffer >> (fBitsLeft - 8)) & 0xFF;
    int32 s;
    if (const int32 len = table.lookaheadLength[peek])
    {
        fBitsLeft -= len;
        s = table.lookaheadSymbol[peek];
    }
    else
    {
        fBitsLeft -= 8;
        s = SlowSymbol(table, peek);
    }
    if (s == 0)
        return 0;
    if (s > 16)
        ThrowBadFormat();
    if (s == 16)
    {
        if (kExtraBits)
            (void)GetBits(16);
        return 32768;
    }
    const int32 v = (int32)GetBits(s);
    return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
}

void dng_lossless_jpeg_decoder::ProcessRestart()
{
    // The bits still buffered are the previous interval's padding; the
    // stream already stands before the marker or before bytes that precede
    // it, so the search below finds it without stepping back.
    SyncStream();
    fBitBuffer = 0;
    fBitsLeft = 0;
    fAtMarker = false;
    if (NextMarker() != kMarkerRST0 + fNextRestart)
        ThrowBadFormat();
    fRowsToGo = fRestartRows;
    fNextRestart = (fNextRestart + 1) & 7;
}

// ---- general mode --------------------------------------------------------

template <bool kExtraBits> void dng_lossless_jpeg_decoder::DecodeFirstRow(uint16* row)
{
    const int32 n = fScanCount;
    const uint32 initial = (1u << ((fPrecision - fPointTransform - 1) & 31)) & 0xFFFF;
    for (int32 k = 0; k < n; ++k)
        row[k] = (uint16)(initial + DecodeFast<kExtraBits>(*fSampleTables[k], fFastTables[k]));
    const int32 total = fWidth * n;
    for (int32 i = n; i < total; ++i)
    {
        const int32 k = i % n;
        row[i] = (uint16)(row[i - n] + DecodeFast<kExtraBits>(*fSampleTables[k], fFastTables[k]));
    }
    if (fRestartRows)
        --fRowsToGo;
}

template <bool kExtraBits, int32 kPredictor>
void dng_lossless_jpeg_decoder::DecodeRowPredicted(uint16* cur, const uint16* prev)
{
    const int32 n = fScanCount;
    for (int32 k = 0; k < n; ++k)
        cur[k] = (uint16)(prev[k] + DecodeFast<kExtraBits>(*fSampleTables[k], fFastTables[k]));

    if (kPredictor == 1 && n == 2)
    {
        // Two interleaved planes (the common raw layout): keep both running
        // predictions in registers.
        const dng_lossless_huffman_table& t0 = *fSampleTables[0];
        const dng_lossless_huffman_table& t1 = *fSampleTables[1];
        const int32* f0 = fFastTables[0];
        const int32* f1 = fFastTables[1];
        uint32 a = cur[0];
        uint32 b = cur[1];
        const int32 total = fWidth * 2;
        for (int32 i = 2; i < total; i += 2)
        {
            a = (a + DecodeFast<kExtraBits>(t0, f0)) & 0xFFFF;
            b = (b + DecodeFast<kExtraBits>(t1, f1)) & 0xFFFF;
            cur[i] = (uint16)a;
            cur[i + 1] = (uint16)b;
        }
        return;
    }

    for (int32 x = 1; x < fWidth; ++x)
    {
        uint16* p = cur + x * n;
        const uint16* up = prev + x * n;
        for (int32 k = 0; k < n; ++k)
        {
            const int32 ra = p[k - n];
            const int32 rb = up[k];
            const int32 rc = up[k - n];
            int32 pred;
            switch (kPredictor)
            {
            case 0: pred = 0; break;
            case 1: pred = ra; break;
            case 2: pred = rb; break;
            case 3: pred = rc; break;
            case 4: pred = ra + rb - rc; break;
            case 5: pred = ra + ((rb - rc) >> 1); break;
            case 6: pred = rb + ((ra - rc) >> 1); break;
            default: pred = (ra + rb) >> 1; break;
            }
            p[k] = (uint16)(pred + DecodeFast<kExtraBits>(*fSampleTables[k], fFastTables[k]));
        }
    }
}

template <bool kExtraBits> void dng_lossless_jpeg_decoder::DecodeGeneral()
{
    DecodeFirstRow<kExtraBits>(fPrevRow);
    fSpooler.Spool(fPrevRow, fRowBytes);

    for (int32 y = 1; y < fHeight; ++y)
    {
        bool firstRow = false;
        if (fRestartRows)
        {
            if (fRowsToGo == 0)
            {
                ProcessRestart();
                firstRow = true;
            }
            else
                --fRowsToGo;
        }

        if (firstRow)
            DecodeFirstRow<kExtraBits>(fCurRow);
        else if (fWidth == 1)
            DecodeRowPredicted<kExtraBits, 1>(fCurRow, fPrevRow);
        else
        {
            switch (fPredictor)
            {
            case 0: DecodeRowPredicted<kExtraBits, 0>(fCurRow, fPrevRow); break;
            case 1: DecodeRowPredicted<kExtraBits, 1>(fCurRow, fPrevRow); break;
            case 2: DecodeRowPredicted<kExtraBits, 2>(fCurRow, fPrevRow); break;
            case 3: DecodeRowPredicted<kExtraBits, 3>(fCurRow, fPrevRow); break;
            case 4: DecodeRowPredicted<kExtraBits, 4>(fCurRow, fPrevRow); break;
            case 5: DecodeRowPredicted<kExtraBits, 5>(fCurRow, fPrevRow); break;
            case 6: DecodeRowPredicted<kExtraBits, 6>(fCurRow, fPrevRow); break;
            case 7: DecodeRowPredicted<kExtraBits, 7>(fCurRow, fPrevRow); break;
            default:
                // The first pixel of the row is still decoded (from above)
                // before the selection is found unusable.
                for (int32 k = 0; k < fScanCount; ++k)
                    (void)DecodeDifference<kExtraBits>(*fSampleTables[k]);
                ThrowBadFormat();
            }
        }

        fSpooler.Spool(fCurRow, fRowBytes);
        uint16* t = fPrevRow;
        fPrevRow = fCurRow;
        fCurRow = t;
    }
}

// ---- word mode -----------------------------------------------------------

void dng_lossless_jpeg_decoder::DecodeWordMode()
{
    fWordMode = true;
    const dng_lossless_huffman_table& table = *fSampleTables[0];
    for (int32 y = 0; y < fHeight; ++y)
    {
        uint32 even = 0x8000;
        uint32 odd = 0x8000;
        for (int32 x = 0; x < fWidth; x += 2)
        {
            even = (even + DecodeDifference<false>(table)) & 0xFFFF;
            fCurRow[x] = (uint16)even;
            odd = (odd + DecodeDifference<false>(table)) & 0xFFFF;
            fCurRow[x + 1] = (uint16)odd;
        }
        fSpooler.Spool(fCurRow, fRowBytes);
    }
}

// ---- subsampled modes ----------------------------------------------------

void dng_lossless_jpeg_decoder::Decode422()
{
    const dng_lossless_huffman_table& tY = *fSampleTables[0];
    const dng_lossless_huffman_table& tCb = *fSampleTables[1];
    const dng_lossless_huffman_table& tCr = *fSampleTables[2];
    const int32* fY = fFastTables[0];
    const int32* fCb = fFastTables[1];
    const int32* fCr = fFastTables[2];
    uint32 startY = fPrecision == 16 ? 32768 : 16384;
    uint32 startCb = 16384;
    uint32 startCr = 16384;
    for (int32 r = 0; r < fHeight; ++r)
    {
        uint16* row = fCurRow;
        uint32 y = startY;
        uint32 cb = startCb;
        uint32 cr = startCr;
        for (int32 x = 0; x < fWidth; x += 2)
        {
            const uint32 y0 = (y + DecodeFast<false>(tY, fY)) & 0xFFFF;
            const uint32 y1 = (y0 + DecodeFast<false>(tY, fY)) & 0xFFFF;
            cb = (cb + DecodeFast<false>(tCb, fCb)) & 0xFFFF;
            cr = (cr + DecodeFast<false>(tCr, fCr)) & 0xFFFF;
            y = y1;
            uint16* p = row + x * 3;
            p[0] = (uint16)y0;
            p[1] = (uint16)cb;
            p[2] = (uint16)cr;
            p[3] = (uint16)y1;
            p[4] = (uint16)cb;
            p[5] = (uint16)cr;
        }
        startY = row[0];
        startCb = row[1];
        startCr = row[2];
        fSpooler.Spool(row, fRowBytes);
    }
}

void dng_lossless_jpeg_decoder::Decode420()
{
    const dng_lossless_huffman_table& tY = *fSampleTables[0];
    const dng_lossless_huffman_table& tCb = *fSampleTables[1];
    const dng_lossless_huffman_table& tCr = *fSampleTables[2];
    const int32* fY = fFastTables[0];
    const int32* fCb = fFastTables[1];
    const int32* fCr = fFastTables[2];
    const bool sixteen = fPrecision == 16;
    uint32 startY = sixteen ? 32768 : 16384;
    uint32 startCb = 16384;
    uint32 startCr = 16384;
    for (int32 r = 0; r < fHeight; r += 2)
    {
        uint16* upper = fPrevRow;
        uint16* lower = fCurRow;
        uint32 cb = startCb;
        uint32 cr = startCr;
        uint32 prevY01 = 0;
        uint32 prevY11 = 0;
        for (int32 x = 0; x < fWidth; x += 2)
        {
            const bool firstBlock = x == 0;
            uint32 y00, y01, y10, y11;
            if (sixteen)
            {
                y00 = ((firstBlock ? startY : prevY01) + DecodeFast<false>(tY, fY)) & 0xFFFF;
                y01 = (y00 + DecodeFast<false>(tY, fY)) & 0xFFFF;
                y10 = ((firstBlock ? y00 : prevY11) + DecodeFast<false>(tY, fY)) & 0xFFFF;
                y11 = (y10 + DecodeFast<false>(tY, fY)) & 0xFFFF;
            }
            else
            {
                y00 = ((firstBlock ? startY : prevY11) + DecodeFast<false>(tY, fY)) & 0xFFFF;
                y01 = (y00 + DecodeFast<false>(tY, fY)) & 0xFFFF;
                y10 = (y01 + DecodeFast<false>(tY, fY)) & 0xFFFF;
                y11 = (y10 + DecodeFast<false>(tY, fY)) & 0xFFFF;
            }
            cb = (cb + DecodeFast<false>(tCb, fCb)) & 0xFFFF;
            cr = (cr + DecodeFast<false>(tCr, fCr)) & 0xFFFF;
            prevY01 = y01;
            prevY11 = y11;
            uint16* u = upper + x * 3;
            uint16* l = lower + x * 3;
            u[0] = (uint16)y00; u[1] = (uint16)cb; u[2] = (uint16)cr;
            u[3] = (uint16)y01; u[4] = (uint16)cb; u[5] = (uint16)cr;
            l[0] = (uint16)y10; l[1] = (uint16)cb; l[2] = (uint16)cr;
            l[3] = (uint16)y11; l[4] = (uint16)cb; l[5] = (uint16)cr;
        }
        startY = upper[0];
        startCb = upper[1];
        startCr = upper[2];
        fSpooler.Spool(upper, fRowBytes);
        fSpooler.Spool(lower, fRowBytes);
    }
}

void dng_lossless_jpeg_decoder::DecodeImage()
{
    switch (fMode)
    {
    case decode_mode::subsampled420:
        Decode420();
        break;
    case decode_mode::subsampled422:
        Decode422();
        break;
    case decode_mode::word:
        DecodeWordMode();
        break;
    case decode_mode::general:
        if (fCategory16ExtraBits)
            DecodeGeneral<true>();
        else
            DecodeGeneral<false>();
        break;
    }
}

} // namespace

void DecodeLosslessJPEG(dng_stream& stream, dng_spooler& spooler, uint32 minDecodedSize,
                        uint32 maxDecodedSize, bool category16ExtraBits, uint64 endOfData)
{
    dng_lossless_jpeg_decoder decoder(stream, spooler, category16ExtraBits);

    decoder.ReadHeaders();

    uint32 decodedSize = 0;
    if (!SafeUnsignedMult(decoder.Width(), decoder.Height(), decoder.ScanComponents() * 2,
                          &decodedSize) ||
        decodedSize < minDecodedSize || decodedSize > maxDecodedSize)
        ThrowBadFormat();

    if (decoder.ScanComponents() != 0)
    {
        decoder.SetUpRows();
        decoder.DecodeImage();
        decoder.SyncStream();
    }

    const uint64 position = stream.Position();
    if (position > endOfData && !(decoder.WordMode() && position == endOfData + 4))
        ThrowBadFormat();
}
