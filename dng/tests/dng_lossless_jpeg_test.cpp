#include "dng/dng_lossless_jpeg.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_exceptions.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_stream.h"

namespace
{

typedef std::vector<uint8> bytes;

std::string SourcePath(const std::string& relative)
{
    const char* root = std::getenv("VV_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + relative;
}

bytes ReadFile(const std::string& relative)
{
    std::ifstream f(SourcePath(relative), std::ios::binary);
    EXPECT_TRUE(f.good()) << relative;
    return bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class vector_spooler : public dng_spooler
{
public:
    void Spool(const void* data, uint32 count) override
    {
        const uint16* p = (const uint16*)data;
        samples.insert(samples.end(), p, p + count / 2);
        rowSizes.push_back(count);
    }
    std::vector<uint16> samples;
    std::vector<uint32> rowSizes;
};

struct decode_result
{
    std::vector<uint16> samples;
    std::vector<uint32> rowSizes;
    uint64 endPosition = 0;
};

// Decodes `tile` as it would sit in a file: followed by `trailer` bytes that
// belong to something else, with the end of data at the tile's end.
decode_result Decode(const bytes& tile, uint32 minSize = 0, uint32 maxSize = 0xFFFFFFFF,
                     bool extraBits = false, const bytes& trailer = bytes())
{
    bytes file = tile;
    file.insert(file.end(), trailer.begin(), trailer.end());
    dng_stream stream(file.data(), (uint32)file.size());
    vector_spooler spooler;
    DecodeLosslessJPEG(stream, spooler, minSize, maxSize, extraBits, tile.size());
    decode_result r;
    r.samples = std::move(spooler.samples);
    r.rowSizes = std::move(spooler.rowSizes);
    r.endPosition = stream.Position();
    return r;
}

dng_error_code DecodeError(const bytes& tile, uint32 minSize = 0, uint32 maxSize = 0xFFFFFFFF,
                           const bytes& trailer = bytes(), size_t* rowsSpooled = nullptr)
{
    bytes file = tile;
    file.insert(file.end(), trailer.begin(), trailer.end());
    dng_stream stream(file.data(), (uint32)file.size());
    vector_spooler spooler;
    try
    {
        DecodeLosslessJPEG(stream, spooler, minSize, maxSize, false, tile.size());
    }
    catch (const dng_exception& e)
    {
        if (rowsSpooled)
            *rowsSpooled = spooler.rowSizes.size();
        return e.ErrorCode();
    }
    return dng_error_none;
}

bytes Encode(const uint16* source, uint32 rows, uint32 columns, uint32 channels, uint32 bits,
             int32 rowStep, int32 colStep)
{
    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    EncodeLosslessJPEG(source, rows, columns, channels, bits, rowStep, colStep, stream);
    stream.Flush();
    bytes out((size_t)stream.Length());
    stream.SetReadPosition(0);
    stream.Get(out.data(), (uint32)out.size());
    return out;
}

bytes Encode(const std::vector<uint16>& samples, uint32 rows, uint32 columns, uint32 channels,
             uint32 bits)
{
    return Encode(samples.data(), rows, columns, channels, bits, (int32)(columns * channels),
                  (int32)channels);
}

// Smooth gradient plus noise, masked to the bit depth; every few hundred
// samples a jump across the whole range to exercise long categories.
std::vector<uint16> MakeSamples(uint32 rows, uint32 columns, uint32 channels, uint32 bits,
                                uint32 seed)
{
    std::mt19937 rng(seed);
    const uint32 mask = bits >= 16 ? 0xFFFF : (1u << bits) - 1;
    std::vector<uint16> s(rows * columns * channels);
    for (uint32 i = 0; i < s.size(); ++i)
    {
        const uint32 smooth = (i / channels) * 37 + (i % channels) * 1000;
        uint32 v = smooth + (rng() % 64);
        if (rng() % 211 == 0)
            v = rng();
        s[i] = (uint16)(v & mask);
    }
    return s;
}

size_t FindMarker(const bytes& b, uint8 marker, size_t from = 0)
{
    for (size_t i = from; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == marker)
            return i;
    return std::string::npos;
}

// ---- a small writer of hand-made streams ---------------------------------

// The flat table: categories 0..13 get 4-bit codes 0000..1101, 14..16 get
// 11100, 11101, 11110.
void PutFlatCode(std::vector<std::pair<uint32, int>>& tokens, uint32 category)
{
    if (category < 14)
        tokens.push_back({category, 4});
    else
        tokens.push_back({0x1C + (category - 14), 5});
}

void PutDifference(std::vector<std::pair<uint32, int>>& tokens, int32 d)
{
    uint32 m = (uint32)(d < 0 ? -d : d);
    uint32 s = 0;
    while (m >> s)
        ++s;
    PutFlatCode(tokens, s);
    if (s != 0 && s != 16)
        tokens.push_back({(uint32)(d < 0 ? d - 1 : d) & ((1u << s) - 1), (int)s});
}

struct stream_recipe
{
    uint8 sof = 0xC3;
    uint8 precision = 16;
    uint16 width = 2;
    uint16 height = 2;
    std::vector<uint8> sampling = {0x11}; // one entry per frame component
    uint8 predictor = 1;
    uint8 pointTransform = 0;
    uint8 dhtClassIndex = 0x00;
    bool wordMode = false;
    bytes beforeFrame;
    bytes afterScanHeader; // replaces nothing: extra bytes after the entropy data
    std::vector<std::pair<uint32, int>> tokens;
};

bytes EntropyBytes(const std::vector<std::pair<uint32, int>>& tokens, bool wordMode)
{
    bytes out;
    uint64 acc = 0;
    int count = 0;
    if (wordMode)
    {
        for (auto [v, n] : tokens)
        {
            acc = (acc << n) | v;
            count += n;
            while (count >= 32)
            {
                count -= 32;
                const uint32 w = (uint32)(acc >> count);
                for (int i = 0; i < 4; ++i)
                    out.push_back((uint8)(w >> (8 * i)));
            }
        }
        if (count)
        {
            const uint32 w = (uint32)(acc << (32 - count));
            for (int i = 0; i < 4; ++i)
                out.push_back((uint8)(w >> (8 * i)));
        }
        return out;
    }
    auto emit = [&] {
        while (count >= 8)
        {
            count -= 8;
            const uint8 b = (uint8)(acc >> count);
            out.push_back(b);
            if (b == 0xFF)
                out.push_back(0);
        }
    };
    for (auto [v, n] : tokens)
    {
        acc = (acc << n) | v;
        count += n;
        emit();
    }
    if (count)
    {
        acc = (acc << (8 - count)) | ((1u << (8 - count)) - 1);
        count = 8;
        emit();
    }
    return out;
}

bytes BuildStream(const stream_recipe& recipe, bool withEOI = true)
{
    bytes b = {0xFF, 0xD8};
    b.insert(b.end(), recipe.beforeFrame.begin(), recipe.beforeFrame.end());
    const uint8 nf = (uint8)recipe.sampling.size();
    b.insert(b.end(), {0xFF, recipe.sof, 0, (uint8)(3 * nf + 8), recipe.precision,
                       (uint8)(recipe.height >> 8), (uint8)recipe.height, (uint8)(recipe.width >> 8),
                       (uint8)recipe.width, nf});
    for (uint8 i = 0; i < nf; ++i)
        b.insert(b.end(), {(uint8)(i + 1), recipe.sampling[i], 0});
    b.insert(b.end(), {0xFF, 0xC4, 0, 36, recipe.dhtClassIndex});
    for (int len = 1; len <= 16; ++len)
        b.push_back(len == 4 ? 14 : len == 5 ? 3 : 0);
    for (uint8 s = 0; s <= 16; ++s)
        b.push_back(s);
    b.insert(b.end(), {0xFF, 0xDA, 0, (uint8)(2 * nf + 6), nf});
    for (uint8 i = 0; i < nf; ++i)
        b.insert(b.end(), {(uint8)(i + 1), 0x00});
    b.insert(b.end(), {recipe.predictor, 0, recipe.pointTransform});
    const bytes data = EntropyBytes(recipe.tokens, recipe.wordMode);
    b.insert(b.end(), data.begin(), data.end());
    b.insert(b.end(), recipe.afterScanHeader.begin(), recipe.afterScanHeader.end());
    if (withEOI)
        b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

} // namespace

// ---------------------------------------------------------------------------

TEST(LosslessJpegDecoder, MatchesIndependentEncoderStreams)
{
    const char* cases[] = {"p1_8bit_gray",     "p2_12bit_2c", "p3_14bit_2c",
                           "p4_16bit_3c",      "p5_10bit_4c", "p6_2bit_1c",
                           "p7_16bit_extremes", "p1_14bit_restart", "p6_15bit_odd"};
    for (const char* name : cases)
    {
        SCOPED_TRACE(name);
        const bytes tile = ReadFile(std::string("dng/tests/data/ljpeg/") + name + ".ljpg");
        const bytes raw = ReadFile(std::string("dng/tests/data/ljpeg/") + name + ".raw");
        ASSERT_FALSE(tile.empty());
        ASSERT_EQ(raw.size() % 2, 0u);
        std::vector<uint16> expected(raw.size() / 2);
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = (uint16)(raw[2 * i] | raw[2 * i + 1] << 8);

        const decode_result r = Decode(tile, (uint32)raw.size(), (uint32)raw.size());
        EXPECT_EQ(r.samples, expected);
        EXPECT_LE(r.endPosition, tile.size());
    }
}

TEST(LosslessJpegRoundTrip, BitExactAcrossDepthsChannelsAndSizes)
{
    struct size_case
    {
        uint32 rows, columns;
    };
    const size_case sizes[] = {{1, 1}, {1, 9}, {7, 1}, {5, 13}, {33, 17}};
    const uint32 depths[] = {2, 3, 8, 11, 12, 14, 15, 16};
    uint32 seed = 1;
    for (uint32 bits : depths)
        for (uint32 channels = 1; channels <= 4; ++channels)
            for (const size_case& sz : sizes)
            {
                SCOPED_TRACE(testing::Message() << bits << " bits, " << channels << " ch, "
                                                << sz.rows << "x" << sz.columns);
                const std::vector<uint16> src =
                    MakeSamples(sz.rows, sz.columns, channels, bits, seed++);
                const bytes tile = Encode(src, sz.rows, sz.columns, channels, bits);
                const uint32 size = sz.rows * sz.columns * channels * 2;
                const decode_result r = Decode(tile, size, size);
                ASSERT_EQ(r.samples, src);
                ASSERT_EQ(r.rowSizes.size(), sz.rows);
                EXPECT_EQ(r.rowSizes[0], sz.columns * channels * 2);
                EXPECT_EQ(r.endPosition, tile.size() - 2) << "stops in front of EOI";
            }
}

TEST(LosslessJpegRoundTrip, StridedSourceAndFullRangeWraps)
{
    // Pixels with a spare sample and rows with spare pixels: only the
    // addressed samples may be read. Values swing across 0/65535 and
    // 0/32768 so the differences wrap and reach category 16.
    const uint32 rows = 4, columns = 5, channels = 2;
    const int32 colStep = 3, rowStep = 17;
    std::vector<uint16> buffer(rows * rowStep, 0xABCD);
    const uint16 pattern[] = {0, 65535, 32768, 0, 1, 65535, 32767, 32768};
    std::vector<uint16> expected;
    for (uint32 r = 0; r < rows; ++r)
        for (uint32 c = 0; c < columns; ++c)
            for (uint32 k = 0; k < channels; ++k)
            {
                const uint16 v = pattern[(r * 3 + c * 2 + k) % 8];
                buffer[r * rowStep + c * colStep + k] = v;
                expected.push_back(v);
            }
    const bytes tile = Encode(buffer.data(), rows, columns, channels, 16, rowStep, colStep);
    EXPECT_EQ(Decode(tile).samples, expected);
}

TEST(LosslessJpegEncoder, WritesTheDocumentedStreamLayout)
{
    // A constant tile whose value is the first prediction: every difference
    // is 0, so the only symbol is category 0 with a one-bit code.
    const std::vector<uint16> src(6 * 10, 2048);
    const bytes tile = Encode(src, 6, 10, 1, 12);
    const bytes header = {0xFF, 0xD8, 0xFF, 0xC3, 0, 11, 12, 0, 6, 0, 10, 1, 0, 0x11, 0};
    ASSERT_GE(tile.size(), header.size());
    EXPECT_TRUE(std::equal(header.begin(), header.end(), tile.begin()));
    const size_t sos = FindMarker(tile, 0xDA);
    ASSERT_NE(sos, std::string::npos);
    const bytes scan(tile.begin() + sos, tile.begin() + sos + 10);
    EXPECT_EQ(scan, (bytes{0xFF, 0xDA, 0, 8, 1, 0, 0x00, 1, 0, 0}));
    // 60 zero bits then seven padding ones: 8 bytes of entropy data.
    EXPECT_EQ(tile.size() - (sos + 10) - 2, 8u);
    EXPECT_EQ(tile[tile.size() - 3], 0x0F);
    EXPECT_EQ(Decode(tile).samples, src);
}

TEST(LosslessJpegEncoder, StuffsEveryFFByteInTheEntropyData)
{
    // Alternating extremes give long all-ones runs in the coded data.
    std::vector<uint16> src;
    for (int i = 0; i < 400; ++i)
        src.push_back(i % 3 ? 65535 : 0);
    const bytes tile = Encode(src, 20, 20, 1, 16);
    const size_t data = FindMarker(tile, 0xDA) + 10;
    size_t ffCount = 0;
    for (size_t i = data; i + 2 < tile.size(); ++i)
        if (tile[i] == 0xFF)
        {
            ++ffCount;
            EXPECT_EQ(tile[i + 1], 0x00) << "at " << i;
            ++i;
        }
    EXPECT_GT(ffCount, 0u);
    EXPECT_EQ(Decode(tile).samples, src);
}

TEST(LosslessJpegEncoder, FallsBackToFlatTableWhenCodesWouldExceed16Bits)
{
    // Category counts doubling from one category to the next make the
    // optimal code of category 1 17 bits long.
    std::vector<uint16> src;
    uint16 value = 0x8000; // the first prediction at 16 bits: category 0
    src.push_back(value);
    for (uint32 s = 1; s <= 16; ++s)
    {
        const int32 d = s == 16 ? -32768 : (1 << (s - 1));
        const uint32 count = (1u << (s - 1)) - (s == 16 ? 2 : 0);
        for (uint32 i = 0; i < count; ++i)
        {
            value = (uint16)(value + d);
            src.push_back(value);
        }
    }
    const uint32 columns = (uint32)src.size();
    const bytes tile = Encode(src, 1, columns, 1, 16);
    const size_t dht = FindMarker(tile, 0xC4);
    ASSERT_NE(dht, std::string::npos);
    // bits[1..16] follow the class/index byte.
    const uint8* bits = &tile[dht + 5];
    for (int len = 1; len <= 16; ++len)
        EXPECT_EQ(bits[len - 1], len == 4 ? 14 : len == 5 ? 3 : 0) << "length " << len;
    EXPECT_EQ(Decode(tile).samples, src);
}

TEST(LosslessJpegEncoder, RejectsShapesTheFrameHeaderCannotHold)
{
    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    const uint16 sample[4] = {};
    const struct
    {
        uint32 rows, columns, channels, bits;
    } bad[] = {{0, 1, 1, 8}, {1, 0, 1, 8}, {1, 1, 0, 8}, {1, 1, 5, 8},
               {65536, 1, 1, 8}, {1, 1, 1, 1}, {1, 1, 1, 17}};
    for (const auto& b : bad)
    {
        try
        {
            EncodeLosslessJPEG(sample, b.rows, b.columns, b.channels, b.bits, 1, 1, stream);
            ADD_FAILURE() << "accepted " << b.rows << " " << b.columns << " " << b.channels;
        }
        catch (const dng_exception& e)
        {
            EXPECT_EQ(e.ErrorCode(), dng_error_unknown);
        }
    }
    EXPECT_EQ(stream.Length(), 0u);
}

TEST(LosslessHuffmanTable, CanonicalCodesAndLookahead)
{
    dng_lossless_huffman_table t = {};
    t.bits[2] = 1; // A = 00
    t.bits[3] = 3; // B = 010, C = 011, D = 100
    t.bits[9] = 2; // E = 101000000, F = 101000001
    const uint8 symbols[] = {5, 0, 7, 3, 12, 16};
    std::copy(std::begin(symbols), std::end(symbols), t.values);
    t.Build();

    EXPECT_EQ(t.encoderLength[5], 2);
    EXPECT_EQ(t.encoderCode[5], 0b00);
    EXPECT_EQ(t.encoderCode[0], 0b010);
    EXPECT_EQ(t.encoderCode[3], 0b100);
    EXPECT_EQ(t.encoderCode[12], 0b101000000);
    EXPECT_EQ(t.encoderCode[16], 0b101000001);
    EXPECT_EQ(t.encoderLength[16], 9);
    EXPECT_EQ(t.encoderLength[1], 0);

    EXPECT_EQ(t.lookaheadLength[0b00111111], 2);
    EXPECT_EQ(t.lookaheadSymbol[0b00111111], 5);
    EXPECT_EQ(t.lookaheadSymbol[0b10011111], 3);
    EXPECT_EQ(t.lookaheadLength[0b10100000], 0) << "9-bit codes are not in the lookahead";
    EXPECT_EQ(t.maximumCode[9], 0b101000001);
    EXPECT_EQ(t.maximumCode[4], -1);
    EXPECT_EQ(t.maximumCode[17], 0xFFFFF);
}

TEST(LosslessHuffmanTable, OversubscribedShortCodesAreBadFormat)
{
    dng_lossless_huffman_table t = {};
    t.bits[1] = 3; // three one-bit codes cannot exist
    try
    {
        t.Build();
        ADD_FAILURE() << "no exception";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_bad_format);
    }
}

// ---- headers -------------------------------------------------------------

namespace
{

stream_recipe TwoByTwo()
{
    stream_recipe s;
    for (int32 d : {5, -3, 100, 0})
        PutDifference(s.tokens, d);
    return s;
}

} // namespace

TEST(LosslessJpegDecoder, FrameMarkersAndSkippedSegments)
{
    // First row from 2^(16-1), then left; second row's first pixel from
    // above, then left.
    const std::vector<uint16> expected = {32773, 32770, 32873, 32873};
    struct marker_case
    {
        uint8 sof;
        bytes before;
        dng_error_code error;
    };
    const marker_case cases[] = {
        {0xC3, {}, dng_error_none},
        {0xC0, {}, dng_error_none},
        {0xC1, {}, dng_error_none},
        {0xC2, {}, dng_error_bad_format},
        {0xC5, {}, dng_error_bad_format},
        // DQT has no length read: its bytes are passed over by the search.
        {0xC3, {0xFF, 0xDB, 0, 5, 0, 1, 2}, dng_error_none},
        {0xC3, {0xFF, 0xE1, 0, 6, 0xFF, 0xD9, 0xFF, 0xC2}, dng_error_none},
        {0xC3, {0xFF, 0xFE, 0, 0, 0xAA}, dng_error_none},
        {0xC3, {0xFF, 0xDD, 0, 5, 0, 0, 1}, dng_error_bad_format},
        {0xC3, {0xFF, 0xE0, 0x40, 0}, dng_error_end_of_file},
    };
    for (const marker_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << (int)c.sof << " " << c.before.size());
        stream_recipe s = TwoByTwo();
        s.sof = c.sof;
        s.beforeFrame = c.before;
        const bytes tile = BuildStream(s);
        if (c.error == dng_error_none)
            EXPECT_EQ(Decode(tile).samples, expected);
        else
            EXPECT_EQ(DecodeError(tile), c.error);
    }
}

TEST(LosslessJpegDecoder, LyingHeadersAreBadFormat)
{
    const bytes good = BuildStream(TwoByTwo());
    // Offsets into the stream made by BuildStream: frame at 2.
    struct patch_case
    {
        const char* what;
        size_t offset;
        uint8 value;
    };
    const patch_case cases[] = {
        {"missing SOI", 1, 0xD9},
        {"frame length", 5, 12},
        {"precision 1", 6, 1},
        {"precision 17", 6, 17},
        {"height 0", 8, 0},
        {"width 0", 10, 0},
        {"no components", 11, 0},
        {"subsampled single component", 13, 0x21},
        {"DHT class 1", 19, 0x10},
        {"DHT index 4", 19, 0x04},
        {"DHT count over 256", 20, 0xFF},
        {"scan length", 56, 9},
        {"scan names no component", 58, 7},
        {"scan uses undefined table", 59, 0x10},
        {"scan table index above 3", 59, 0x50},
    };
    ASSERT_EQ(good[19], 0x00);
    ASSERT_EQ(good[58], 0x01);
    for (const patch_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        bytes tile = good;
        tile[c.offset] = c.value;
        EXPECT_EQ(DecodeError(tile), dng_error_bad_format);
    }

    // More than four scan components.
    stream_recipe five = TwoByTwo();
    five.sampling.assign(5, 0x11);
    EXPECT_EQ(DecodeError(BuildStream(five)), dng_error_bad_format);
}

TEST(LosslessJpegDecoder, DecodedSizeMustLieWithinTheBounds)
{
    // The declared frame is checked before anything is allocated or spooled:
    // a huge lying frame costs nothing.
    stream_recipe s = TwoByTwo();
    s.width = 256;
    s.height = 255;
    const bytes tile = BuildStream(s);
    size_t rows = 99;
    const uint32 tileSize = 256 * 256 * 2;
    EXPECT_EQ(DecodeError(tile, tileSize, tileSize, {}, &rows), dng_error_bad_format);
    EXPECT_EQ(rows, 0u);

    s.width = 65535;
    s.height = 65535;
    s.sampling.assign(4, 0x11);
    rows = 99;
    EXPECT_EQ(DecodeError(BuildStream(s), 0, tileSize, {}, &rows), dng_error_bad_format);
    EXPECT_EQ(rows, 0u);

    // A frame without a scan decodes to nothing: fine only when nothing is
    // expected.
    bytes noScan = BuildStream(TwoByTwo());
    const size_t sos = FindMarker(noScan, 0xDA);
    noScan.resize(sos);
    noScan.insert(noScan.end(), {0xFF, 0xD9});
    EXPECT_EQ(DecodeError(noScan, 8, 8), dng_error_bad_format);
    EXPECT_TRUE(Decode(noScan, 0, 8).rowSizes.empty());
}

TEST(LosslessJpegDecoder, TruncatedTilesNeverSucceed)
{
    const std::vector<uint16> src = MakeSamples(9, 11, 2, 14, 7);
    const bytes tile = Encode(src, 9, 11, 2, 14);
    const size_t dataStart = FindMarker(tile, 0xDA) + 10;
    // The tile sits in a file and is followed by unrelated bytes that hold
    // no marker, so a short tile reads into them.
    const bytes filler(4096, 0x55);
    const bytes next = Encode(MakeSamples(3, 3, 1, 8, 8), 3, 3, 1, 8);
    for (size_t cut = 0; cut + 2 < tile.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        const bytes part(tile.begin(), tile.begin() + cut);
        const dng_error_code atFileEnd = DecodeError(part);
        EXPECT_TRUE(atFileEnd == dng_error_bad_format || atFileEnd == dng_error_end_of_file)
            << atFileEnd;
        const dng_error_code inFile = DecodeError(part, 0, 0xFFFFFFFF, filler);
        if (cut >= dataStart)
            EXPECT_EQ(inFile, dng_error_bad_format);
        else
            EXPECT_NE(inFile, dng_error_none);
    }
    // The EOI marker itself is optional when the next tile's SOI follows.
    const bytes noEOI(tile.begin(), tile.end() - 2);
    EXPECT_EQ(Decode(noEOI, 0, 0xFFFFFFFF, false, next).samples, src);
}

// A tile that ends without EOI decodes exactly when a reader that refills to
// at least 25 bits, one byte at a time and only when an operation needs more
// bits than it holds, never reads past the tile's end. The model below
// replays that reader over the codes the tile holds; the decoder must agree
// for every width and every count of trailing bytes.
TEST(LosslessJpegDecoder, TilesWithoutEOIFollowTheRefillRule)
{
    struct op
    {
        int need;
        int consume;
    };
    int decoded = 0;
    int failed = 0;
    for (uint16 width = 1; width <= 40; ++width)
    {
        // Differences of every size up to category 15 in a fixed pattern, so
        // the code lengths differ from width to width.
        stream_recipe recipe;
        recipe.width = width;
        recipe.height = 2;
        std::vector<op> ops;
        std::vector<uint16> expected;
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < width; ++col)
            {
                const int i = row * width + col;
                const int category = (i * 7 + width) % 16;
                const int32 d = category == 0 ? 0 : ((i & 1) ? -1 : 1) * (1 << (category - 1));
                PutDifference(recipe.tokens, d);
                ops.push_back({8, category < 14 ? 4 : 5});
                if (category != 0)
                    ops.push_back({category, category});
                const uint16 prediction = col == 0 ? (row == 0 ? 32768 : expected[0])
                                                   : expected.back();
                expected.push_back((uint16)(prediction + d));
            }
        // The entropy bytes as data bytes (a stuffed pair is one).
        bytes data = EntropyBytes(recipe.tokens, false);
        for (size_t j = 0; j + 1 < data.size(); ++j)
            if (data[j] == 0xFF && data[j + 1] == 0)
                data.erase(data.begin() + (long)j + 1);

        for (int trailing = 0; trailing <= 4; ++trailing)
        {
            SCOPED_TRACE(testing::Message() << "width " << width << ", trailing " << trailing);
            const size_t available = data.size() + (size_t)trailing;
            int left = 0;
            size_t read = 0;
            bool fits = true;
            for (const op& o : ops)
            {
                if (left < o.need)
                    while (left < 25 && fits)
                    {
                        fits = read < available;
                        ++read;
                        left += 8;
                    }
                left -= o.consume;
            }

            stream_recipe withTrailer = recipe;
            withTrailer.afterScanHeader = bytes((size_t)trailing, 0x00);
            const bytes tile = BuildStream(withTrailer, false);
            if (fits)
            {
                ++decoded;
                EXPECT_EQ(Decode(tile).samples, expected);
            }
            else
            {
                ++failed;
                EXPECT_EQ(DecodeError(tile), dng_error_end_of_file);
            }
        }
    }
    // Both outcomes occur, or the table would not tell the rules apart.
    EXPECT_GT(decoded, 40);
    EXPECT_GT(failed, 10);
}

// ---- entropy data ----------------------------------------------------------

TEST(LosslessJpegDecoder, CategorySixteenAndItsCompatibilityBits)
{
    stream_recipe s;
    s.width = 2;
    s.height = 1;
    PutFlatCode(s.tokens, 16);
    s.tokens.push_back({0xA5A5, 16}); // only read with the switch on
    PutDifference(s.tokens, 1);
    const bytes withExtra = BuildStream(s);
    EXPECT_EQ(Decode(withExtra, 0, 0xFFFFFFFF, true).samples, (std::vector<uint16>{0, 1}));

    stream_recipe plain;
    plain.width = 2;
    plain.height = 1;
    PutFlatCode(plain.tokens, 16);
    PutDifference(plain.tokens, 1);
    EXPECT_EQ(Decode(BuildStream(plain)).samples, (std::vector<uint16>{0, 1}));

    // 65535 predicted, +1 wraps to 0.
    stream_recipe wrap;
    wrap.width = 2;
    wrap.height = 1;
    PutDifference(wrap.tokens, 32767);
    PutDifference(wrap.tokens, 1);
    EXPECT_EQ(Decode(BuildStream(wrap)).samples, (std::vector<uint16>{65535, 0}));

    // A table that maps a code to category 17.
    stream_recipe bad = TwoByTwo();
    bytes tile = BuildStream(bad);
    const size_t dht = FindMarker(tile, 0xC4);
    tile[dht + 21] = 17; // symbol of code 0000, met by the last difference
    EXPECT_EQ(DecodeError(tile), dng_error_bad_format);
}

TEST(LosslessJpegDecoder, PredictorSelectionAndPointTransform)
{
    // 3 x 2, predictor 7 ((Ra + Rb) >> 1) with point transform 2: the first
    // prediction is 2^(16 - 2 - 1).
    stream_recipe s;
    s.width = 3;
    s.height = 2;
    s.predictor = 7;
    s.pointTransform = 2;
    for (int32 d : {1, 2, 3, 4, 5, 6})
        PutDifference(s.tokens, d);
    const uint16 a = 8192 + 1, b = a + 2, c = b + 3;
    const uint16 d = a + 4, e = (uint16)(((d + b) >> 1) + 5), f = (uint16)(((e + c) >> 1) + 6);
    EXPECT_EQ(Decode(BuildStream(s)).samples, (std::vector<uint16>{a, b, c, d, e, f}));

    // An unknown selection is only an error once a pixel needs it.
    struct selection_case
    {
        uint8 predictor;
        uint16 width, height;
        bool ok;
    };
    const selection_case cases[] = {
        {9, 1, 3, true}, {9, 4, 1, true}, {9, 2, 2, false}, {8, 3, 2, false}};
    for (const selection_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (int)c.predictor << " " << c.width << "x" << c.height);
        stream_recipe p;
        p.predictor = c.predictor;
        p.width = c.width;
        p.height = c.height;
        for (int i = 0; i < c.width * c.height; ++i)
            PutDifference(p.tokens, 1);
        const bytes tile = BuildStream(p);
        if (c.ok)
            EXPECT_EQ(Decode(tile).samples.size(), (size_t)c.width * c.height);
        else
            EXPECT_EQ(DecodeError(tile), dng_error_bad_format);
    }
}

TEST(LosslessJpegDecoder, RestartMarkersResetPredictionAndAreChecked)
{
    bytes tile = ReadFile("dng/tests/data/ljpeg/p1_14bit_restart.ljpg");
    const bytes raw = ReadFile("dng/tests/data/ljpeg/p1_14bit_restart.raw");
    ASSERT_EQ(Decode(tile).samples.size() * 2, raw.size());

    // Renumbering the second restart marker breaks the sequence.
    const size_t first = FindMarker(tile, 0xD0);
    ASSERT_NE(first, std::string::npos);
    const size_t second = FindMarker(tile, 0xD1, first);
    ASSERT_NE(second, std::string::npos);
    bytes wrong = tile;
    wrong[second + 1] = 0xD2;
    EXPECT_EQ(DecodeError(wrong), dng_error_bad_format);
    bytes missing = tile;
    missing.erase(missing.begin() + second, missing.begin() + second + 2);
    EXPECT_EQ(DecodeError(missing), dng_error_bad_format);

    // One-pixel rows with an interval of one row: every segment is a single
    // byte, so the previous marker lies right behind the current data.
    stream_recipe s;
    s.width = 1;
    s.height = 10;
    bytes body;
    std::vector<uint16> expected;
    for (int row = 0; row < 10; ++row)
    {
        std::vector<std::pair<uint32, int>> t;
        PutDifference(t, row);
        const bytes seg = EntropyBytes(t, false);
        if (row)
            body.insert(body.end(), {0xFF, (uint8)(0xD0 + (row - 1) % 8)});
        body.insert(body.end(), seg.begin(), seg.end());
        expected.push_back((uint16)(32768 + row));
    }
    s.beforeFrame = {0xFF, 0xDD, 0, 4, 0, 1};
    s.afterScanHeader = body;
    EXPECT_EQ(Decode(BuildStream(s)).samples, expected);

    // An interval shorter than a row is ignored: no markers are expected.
    stream_recipe shortInterval = TwoByTwo();
    shortInterval.beforeFrame = {0xFF, 0xDD, 0, 4, 0, 1};
    EXPECT_EQ(Decode(BuildStream(shortInterval)).samples,
              (std::vector<uint16>{32773, 32770, 32873, 32873}));
}

TEST(LosslessJpegDecoder, WordModeChainsAndTileEnd)
{
    stream_recipe s;
    s.predictor = 8;
    s.width = 4;
    s.height = 2;
    s.wordMode = true;
    const int32 diffs[] = {1, 2, 3, 4, -1, -2, 100, -100};
    for (int32 d : diffs)
        PutDifference(s.tokens, d);
    // Row by row, even and odd columns chain separately from 0x8000.
    const std::vector<uint16> expected = {32769, 32770, 32772, 32774,
                                          32767, 32766, 32867, 32666};
    EXPECT_EQ(Decode(BuildStream(s)).samples, expected);

    // 29 bits of data in one word: the last code's peek wants 8 bits when 7
    // are left, so the reader takes one word past the data.
    stream_recipe shortTile;
    shortTile.predictor = 8;
    shortTile.width = 6;
    shortTile.height = 1;
    shortTile.wordMode = true;
    for (int32 d : {1, 1, 1, 1, 1, 0})
        PutDifference(shortTile.tokens, d);
    const std::vector<uint16> shortExpected = {32769, 32769, 32770, 32770, 32771, 32770};
    const bytes data = BuildStream(shortTile, false);

    // The word after the tile lies in the file: 4 bytes past the end is allowed.
    const decode_result past = Decode(data, 0, 0xFFFFFFFF, false, {0xFF, 0xD9, 0, 0, 9, 9});
    EXPECT_EQ(past.samples, shortExpected);
    EXPECT_EQ(past.endPosition, data.size() + 4);

    // The tile ends with EOI in the first half of a word and the file ends
    // there: the missing bytes read as zero.
    bytes withEOI = data;
    withEOI.insert(withEOI.end(), {0xFF, 0xD9});
    EXPECT_EQ(Decode(withEOI).samples, shortExpected);

    // Any other early end is an end-of-file error.
    EXPECT_EQ(DecodeError(data), dng_error_end_of_file);
    bytes wrongEnd = data;
    wrongEnd.insert(wrongEnd.end(), {0xFF, 0xD8});
    EXPECT_EQ(DecodeError(wrongEnd), dng_error_end_of_file);

    // Word layout with two scan components has no defined output.
    stream_recipe two = s;
    two.sampling = {0x11, 0x11};
    EXPECT_EQ(DecodeError(BuildStream(two)), dng_error_bad_format);
}

TEST(LosslessJpegDecoder, SubsampledLayouts)
{
    // 4:2:2 at 16 bits: MCU = Y left, Y right, Cb, Cr.
    stream_recipe s;
    s.sampling = {0x21, 0x11, 0x11};
    s.width = 4;
    s.height = 2;
    for (int32 d : {1, 2, 3, 4, 5, 6, 7, 8, /*row 1*/ -1, -2, -3, -4, 10, 20, 30, 40})
        PutDifference(s.tokens, d);
    const uint16 y0 = 32769, y1 = 32771, cb0 = 16387, cr0 = 16388;
    const uint16 y2 = 32776, y3 = 32782, cb1 = cb0 + 7, cr1 = cr0 + 8;
    const uint16 z0 = y0 - 1, z1 = z0 - 2, db0 = cb0 - 3, dr0 = cr0 - 4;
    const uint16 z2 = z1 + 10, z3 = z2 + 20, db1 = db0 + 30, dr1 = dr0 + 40;
    const std::vector<uint16> expected = {
        y0, cb0, cr0, y1, cb0, cr0, y2, cb1, cr1, y3, cb1, cr1,
        z0, db0, dr0, z1, db0, dr0, z2, db1, dr1, z3, db1, dr1};
    EXPECT_EQ(Decode(BuildStream(s)).samples, expected);

    // 4:2:2 at 16 bits needs an even height; at 15 bits it does not.
    s.height = 3;
    EXPECT_EQ(DecodeError(BuildStream(s)), dng_error_bad_format);
    s.precision = 15;
    EXPECT_EQ(Decode(BuildStream(s)).samples.size(), 4u * 3 * 3);

    // 4:2:0 at 16 bits: a 2 x 2 block of Y, then Cb, Cr; Y10 of the second
    // block is predicted from Y11 of the first.
    stream_recipe q;
    q.sampling = {0x22, 0x11, 0x11};
    q.width = 4;
    q.height = 2;
    for (int32 d : {1, 2, 3, 4, 5, 6, 10, 20, 30, 40, 50, 60})
        PutDifference(q.tokens, d);
    const uint16 a00 = 32769, a01 = 32771, a10 = 32772, a11 = 32776;
    const uint16 b00 = a01 + 10, b01 = b00 + 20, b10 = a11 + 30, b11 = b10 + 40;
    const uint16 qb = 16384 + 5 + 50, qr = 16384 + 6 + 60;
    const std::vector<uint16> expected420 = {
        a00, 16389, 16390, a01, 16389, 16390, b00, qb, qr, b01, qb, qr,
        a10, 16389, 16390, a11, 16389, 16390, b10, qb, qr, b11, qb, qr};
    EXPECT_EQ(Decode(BuildStream(q)).samples, expected420);

    // At 15 bits the Y samples of a block form one chain in decoding order.
    q.precision = 15;
    const uint16 c00 = 16385, c01 = c00 + 2, c10 = c01 + 3, c11 = c10 + 4;
    const uint16 d00 = c11 + 10, d01 = d00 + 20, d10 = d01 + 30, d11 = d10 + 40;
    const std::vector<uint16> expected420at15 = {
        c00, 16389, 16390, c01, 16389, 16390, d00, qb, qr, d01, qb, qr,
        c10, 16389, 16390, c11, 16389, 16390, d10, qb, qr, d11, qb, qr};
    EXPECT_EQ(Decode(BuildStream(q)).samples, expected420at15);

    // Sampling factors that fit no supported layout.
    stream_recipe odd = s;
    odd.precision = 16;
    odd.height = 2;
    odd.width = 3;
    EXPECT_EQ(DecodeError(BuildStream(odd)), dng_error_bad_format);
}
