#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "dng/dng_host.h"
#include "dng/dng_look_table.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_rgb_table.h"
#include "dng/dng_stream.h"
#include "dng/dng_string.h"
#include "dng/tests/dng_expect_error.h"

namespace
{

using Delta = dng_hue_sat_map::HueSatDelta;

std::vector<uint8> Bytes(const dng_memory_block& block, uint32 size)
{
    return std::vector<uint8>(block.Buffer_uint8(), block.Buffer_uint8() + size);
}

/// The uncompressed content, as the fingerprint sees it.
std::vector<uint8> RawContent(const dng_big_table& table)
{
    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    stream.SetSwapBytes(false);
    table.PutStream(stream, false);
    stream.Flush();
    std::unique_ptr<dng_memory_block> block(stream.AsMemoryBlock(gDefaultDNGMemoryAllocator));
    return Bytes(*block, block->LogicalSize());
}

std::vector<uint8> Binary(const dng_big_table& table)
{
    uint32 size = 0;
    std::unique_ptr<dng_memory_block> block(
        table.EncodeAsBinary(gDefaultDNGMemoryAllocator, size));
    return Bytes(*block, size);
}

uint32 LE32(const std::vector<uint8>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((uint32)b[at + 3] << 24);
}

std::string Text(const dng_big_table& table)
{
    std::unique_ptr<dng_memory_block> block(table.EncodeAsString(gDefaultDNGMemoryAllocator));
    return block->Buffer_char();
}

/// A minimal kind with raw bytes as content, to exercise the base class
/// without a real kind's format rules.
class raw_table_cache;

class raw_table : public dng_big_table
{
public:
    explicit raw_table(dng_big_table_cache* cache = nullptr) : dng_big_table(cache) {}
    bool IsValid() const override { return !fBytes.empty(); }
    bool GetStream(dng_stream& stream) override
    {
        fBytes.resize(stream.Length());
        stream.Get(fBytes.data(), (uint32)fBytes.size());
        return true;
    }
    void PutStream(dng_stream& stream, bool) const override
    {
        stream.Put(fBytes.data(), (uint32)fBytes.size());
    }
    uint32 Flags() const override { return 0; }
    void SetFlags(uint32) override {}
    void SetBytes(std::vector<uint8> bytes)
    {
        fBytes = std::move(bytes);
        RecomputeFingerprint();
    }
    std::vector<uint8> fBytes;
};

// ---- text form ------------------------------------------------------------

TEST(BigTableText, KnownEncodingsRoundTrip)
{
    struct Case
    {
        std::vector<uint8> bytes;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{0x01, 0x00, 0x00, 0x00}, "10000"},
        {{0xFF}, "03"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "0cSn%"},
        {{'a', 'b', 'c'}, "DFPa"},
    };
    dng_host host;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The text form encodes the binary form; an uncompressed raw table
        // lets the bytes pass through unchanged.
        struct plain : raw_table
        {
            bool UseCompression() const override { return false; }
        } table;
        table.fBytes = c.bytes;
        if (c.bytes.empty())
        {
            std::unique_ptr<dng_memory_block> block(
                table.EncodeAsString(gDefaultDNGMemoryAllocator));
            EXPECT_STREQ(block->Buffer_char(), "");
        }
        else
        {
            EXPECT_EQ(Text(table), c.text);
        }

        std::unique_ptr<dng_memory_block> decoded;
        uint32 count = 99;
        dng_big_table::DecodeBigTableText(gDefaultDNGMemoryAllocator, c.text,
                                          (uint32)std::strlen(c.text), decoded, count);
        EXPECT_EQ(Bytes(*decoded, count), c.bytes);
    }
}

TEST(BigTableText, IgnoresCharactersOutsideTheAlphabet)
{
    const char noisy[] = " 0c\nS\t\x80n\xff\"~%\r\n\x7f";
    std::unique_ptr<dng_memory_block> decoded;
    uint32 count = 0;
    dng_big_table::DecodeBigTableText(gDefaultDNGMemoryAllocator, noisy,
                                      (uint32)std::strlen(noisy), decoded, count);
    EXPECT_EQ(Bytes(*decoded, count), (std::vector<uint8>{0xFF, 0xFF, 0xFF, 0xFF}));

    // A lone digit carries no byte.
    dng_big_table::DecodeBigTableText(gDefaultDNGMemoryAllocator, "10000z", 6, decoded, count);
    EXPECT_EQ(Bytes(*decoded, count), (std::vector<uint8>{1, 0, 0, 0}));
}

// ---- binary form ----------------------------------------------------------

dng_look_table SmallLook(real32 seed = 0.0f)
{
    dng_hue_sat_map map;
    map.SetDivisions(3, 2, 2);
    Delta* d = map.SafeGetDeltas();
    for (uint32 i = 0; i < map.DeltaCount(); ++i)
        d[i] = Delta{seed + (real32)i, 0.5f + (real32)i / 8, 1.0f};
    map.RenewFingerprint();
    dng_look_table table;
    table.SetTable(map, dng_look_table::kEncoding_sRGB);
    return table;
}

TEST(BigTableBinary, CompressedFormInflatesWithIndependentZlib)
{
    const dng_look_table table = SmallLook();
    const std::vector<uint8> raw = RawContent(table);
    const std::vector<uint8> packed = Binary(table);

    ASSERT_GE(packed.size(), 5u);
    EXPECT_EQ(LE32(packed, 0), raw.size());
    EXPECT_EQ(LE32(raw, 0), 0u); // kind code: look table
    EXPECT_EQ(LE32(raw, 4), 1u); // version

    if (std::system("python3 -c 'import zlib' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with zlib not available";

    char path[] = "/tmp/vv_big_table_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, packed.data() + 4, packed.size() - 4), (ssize_t)(packed.size() - 4));
    close(fd);
    const std::string command = std::string("python3 -c \"import sys,zlib;"
                                            "sys.stdout.write(zlib.decompress(open('") +
                                path + "','rb').read()).hex())\"";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string hex;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        hex += buffer;
    EXPECT_EQ(pclose(pipe), 0);
    std::remove(path);

    std::string expected;
    for (uint8 b : raw)
    {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        expected += two;
    }
    EXPECT_EQ(hex, expected);
}

TEST(BigTableBinary, RejectsShortCorruptAndForeignData)
{
    dng_host host;
    dng_look_table look;
    const std::vector<uint8> rgbForm = [] {
        dng_rgb_table rgb;
        dng_ref_counted_block samples(2 * 8);
        std::memset(samples.Buffer(), 0, 16);
        rgb.Set(dng_rgb_table::kDimensions_1D, 2, samples);
        return Binary(rgb);
    }();
    std::vector<uint8> lookForm = Binary(SmallLook());
    std::vector<uint8> truncated(lookForm.begin(), lookForm.end() - 3);
    std::vector<uint8> hugeClaim = lookForm;
    hugeClaim[3] = 0xFF; // claims close to 4 GiB of content

    struct Case
    {
        const char* name;
        std::vector<uint8> data;
    } cases[] = {
        {"four bytes", {1, 0, 0, 0}},
        {"another kind", rgbForm},
        {"truncated", truncated},
        {"huge size claim", hugeClaim},
        {"not zlib", {8, 0, 0, 0, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(look.DecodeFromBinary(host, c.data.data(), (uint32)c.data.size()));
        EXPECT_TRUE(look.Fingerprint().IsNull());
    }
    EXPECT_TRUE(look.DecodeFromBinary(host, lookForm.data(), (uint32)lookForm.size()));
    EXPECT_EQ(look.Fingerprint(), SmallLook().Fingerprint());
}

TEST(BigTableBinary, HolderKeepsInflatedBytes)
{
    dng_host host;
    const std::vector<uint8> form = Binary(SmallLook());
    std::unique_ptr<dng_memory_block> holder;
    dng_look_table a;
    ASSERT_TRUE(a.DecodeFromBinary(host, form.data(), (uint32)form.size(), &holder));
    ASSERT_TRUE(holder);

    // With a held block, the data argument is ignored.
    const uint8 junk[8] = {};
    dng_look_table b;
    EXPECT_TRUE(b.DecodeFromBinary(host, junk, sizeof junk, &holder));
    EXPECT_EQ(b.Fingerprint(), a.Fingerprint());
}

TEST(BigTableBinary, TextFormRoundTrips)
{
    dng_host host;
    dng_look_table source = SmallLook(3.0f);
    source.SetAmountRange(0.25, 1.5);
    source.SetTable(source.Map(), dng_look_table::kEncoding_Linear);
    source.SetFlags(1);

    dng_string text;
    text.Set(Text(source).c_str());
    dng_look_table copy;
    ASSERT_TRUE(copy.DecodeFromString(host, text));
    EXPECT_EQ(copy.Fingerprint(), source.Fingerprint());
    EXPECT_EQ(RawContent(copy), RawContent(source));
    EXPECT_EQ(copy.Flags(), 1u);
    EXPECT_EQ(copy.MinAmount(), 0.25);

    dng_string empty;
    EXPECT_FALSE(copy.DecodeFromString(host, empty));
}

// ---- cache ------------------------------------------------------------------

class test_cache : public dng_big_table_cache
{
public:
    test_cache() : dng_big_table_cache(1000) {}
    std::map<dng_fingerprint, std::vector<uint8>> fContent;

protected:
    void InsertContent(dng_lock_mutex&, const dng_big_table& t) override
    {
        fContent[t.Fingerprint()] = static_cast<const raw_table&>(t).fBytes;
    }
    void RemoveContent(dng_lock_mutex&, const dng_fingerprint& f) override { fContent.erase(f); }
    void ExtractContent(dng_lock_mutex&, const dng_fingerprint& f, dng_big_table& t) override
    {
        static_cast<raw_table&>(t).fBytes = fContent.at(f);
    }
};

TEST(BigTableCache, EqualContentSharesOneEntry)
{
    test_cache cache;
    raw_table a(&cache);
    a.SetBytes({1, 2, 3});
    const dng_fingerprint f = a.Fingerprint();
    ASSERT_FALSE(f.IsNull());
    EXPECT_EQ(cache.ReferenceCount(f), 2u); // a + recently used

    raw_table b(&cache);
    b.SetBytes({1, 2, 3});
    EXPECT_EQ(b.Fingerprint(), f);
    EXPECT_EQ(cache.CachedCount(), 1u);
    EXPECT_EQ(cache.ReferenceCount(f), 3u);

    {
        raw_table c(a);
        EXPECT_EQ(cache.ReferenceCount(f), 4u);
        c = a; // equal: nothing changes
        c = c;
        EXPECT_EQ(cache.ReferenceCount(f), 4u);
    }
    EXPECT_EQ(cache.ReferenceCount(f), 3u);

    raw_table fresh(&cache);
    EXPECT_TRUE(fresh.GetFromCache(f));
    EXPECT_EQ(fresh.fBytes, (std::vector<uint8>{1, 2, 3}));
    EXPECT_EQ(fresh.Fingerprint(), f);
    raw_table other(&cache);
    dng_fingerprint unknown;
    unknown.data[0] = 1;
    EXPECT_FALSE(other.GetFromCache(unknown));
    EXPECT_FALSE(other.GetFromCache(dng_fingerprint()));

    // Changing content releases the old fingerprint.
    b.SetBytes({9});
    EXPECT_EQ(cache.ReferenceCount(f), 3u);
    EXPECT_EQ(cache.CachedCount(), 2u);
}

TEST(BigTableCache, RecentlyUsedKeepsFiveAfterLastHolder)
{
    test_cache cache;
    std::vector<dng_fingerprint> prints;
    for (uint8 i = 0; i < 6; ++i)
    {
        raw_table t(&cache);
        t.SetBytes({i});
        prints.push_back(t.Fingerprint());
        EXPECT_EQ(cache.ReferenceCount(t.Fingerprint()), 2u);
    }
    // No table is alive; the five newest survive through the list.
    EXPECT_EQ(cache.CachedCount(), 5u);
    EXPECT_EQ(cache.ReferenceCount(prints[0]), 0u);
    EXPECT_EQ(cache.ReferenceCount(prints[5]), 1u);

    raw_table again(&cache);
    EXPECT_TRUE(again.GetFromCache(prints[1]));
    EXPECT_FALSE(again.Fingerprint().IsNull());

    raw_table alive(&cache);
    alive.SetBytes({42});
    {
        dng_lock_mutex lock(cache.Mutex());
        cache.FlushRecentlyUsed(lock);
    }
    EXPECT_EQ(cache.CachedCount(), 2u);
    EXPECT_EQ(cache.ReferenceCount(alive.Fingerprint()), 1u);

    {
        dng_lock_mutex lock(cache.Mutex());
        cache.ClearAll(lock);
    }
    EXPECT_EQ(cache.CachedCount(), 0u);
}

TEST(BigTableCache, ConcurrentTablesKeepCountsConsistent)
{
    test_cache cache;
    raw_table kept(&cache);
    kept.SetBytes({7, 7, 7});
    const dng_fingerprint f = kept.Fingerprint();

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&cache, t] {
            for (int i = 0; i < 200; ++i)
            {
                raw_table same(&cache);
                same.SetBytes({7, 7, 7});
                raw_table copy(same);
                raw_table own(&cache);
                own.SetBytes({(uint8)t, (uint8)i});
                copy = own;
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    // `kept` plus its place among the recently used.
    EXPECT_EQ(cache.ReferenceCount(f), 2u);
    EXPECT_LE(cache.CachedCount(), 1u + cache.RecentlyUsedLimit());
}

TEST(BigTableCache, FlushBigTableCachesKeepsOnlyLiveTables)
{
    dng_look_table_cache& cache = dng_look_table_cache::Get();
    dng_look_table kept = SmallLook(100.0f);
    dng_fingerprint dropped;
    {
        dng_look_table gone = SmallLook(200.0f);
        dropped = gone.Fingerprint();
    }
    EXPECT_EQ(cache.ReferenceCount(dropped), 1u);
    FlushBigTableCaches();
    EXPECT_EQ(cache.ReferenceCount(dropped), 0u);
    EXPECT_EQ(cache.ReferenceCount(kept.Fingerprint()), 1u);
}

// ---- look tables ------------------------------------------------------------

TEST(LookTable, WritesVersionByAmountsAndRoundTripsByteIdentical)
{
    dng_host host;
    dng_look_table v1 = SmallLook();
    dng_look_table v2 = SmallLook();
    v2.SetAmountRange(0.5, 1.5);
    v2.SetTable(v2.Map(), v2.Encoding());

    const std::vector<uint8> raw1 = RawContent(v1);
    const std::vector<uint8> raw2 = RawContent(v2);
    EXPECT_EQ(LE32(raw1, 4), 1u);
    EXPECT_EQ(LE32(raw2, 4), 2u);
    EXPECT_EQ(raw2.size(), raw1.size() + 16);
    EXPECT_EQ(raw1.size(), 20u + 12u * 12u + 4u);
    EXPECT_NE(v1.Fingerprint(), v2.Fingerprint());

    for (const dng_look_table* source : {&v1, &v2})
    {
        const std::vector<uint8> form = Binary(*source);
        dng_look_table read;
        read.fAmount = 0.75;
        ASSERT_TRUE(read.DecodeFromBinary(host, form.data(), (uint32)form.size()));
        EXPECT_EQ(RawContent(read), RawContent(*source));
        EXPECT_EQ(read.MinAmount(), source->MinAmount());
        EXPECT_EQ(read.fAmount, 0.75);
    }
}

/// A hand-made look table content, to feed the reader what no writer makes.
std::vector<uint8> LookContent(uint32 version, uint32 h, uint32 s, uint32 v, uint32 encoding,
                               real64 minAmount, real64 maxAmount, bool flags)
{
    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    stream.SetSwapBytes(false);
    stream.Put_uint32(0);
    stream.Put_uint32(version);
    stream.Put_uint32(h);
    stream.Put_uint32(s);
    stream.Put_uint32(v);
    const uint64 cells = (uint64)h * s * v;
    for (uint64 i = 0; i < cells && i < 20000; ++i)
    {
        stream.Put_real32(0.0f);
        stream.Put_real32(1.0f);
        stream.Put_real32(1.0f);
    }
    stream.Put_uint32(encoding);
    if (version == 2)
    {
        stream.Put_real64(minAmount);
        stream.Put_real64(maxAmount);
    }
    if (flags)
        stream.Put_uint32(7);
    stream.Flush();
    std::unique_ptr<dng_memory_block> block(stream.AsMemoryBlock(gDefaultDNGMemoryAllocator));
    return Bytes(*block, block->LogicalSize());
}

TEST(LookTable, ReaderChecks)
{
    struct Case
    {
        const char* name;
        std::vector<uint8> content;
        const char* message; // null: accepted
    } cases[] = {
        {"version 3", LookContent(3, 2, 2, 1, 0, 1, 1, false), "Unknown look table version"},
        {"hue 0", LookContent(1, 0, 2, 1, 0, 1, 1, false), ""},
        {"hue 361", LookContent(1, 361, 2, 1, 0, 1, 1, false), ""},
        {"sat 257", LookContent(1, 2, 257, 1, 0, 1, 1, false), ""},
        {"23040 cells", LookContent(1, 360, 8, 8, 0, 1, 1, false), ""},
        {"encoding 2", LookContent(1, 2, 2, 1, 2, 1, 1, false), "Unknown look table encoding"},
        {"min below 0", LookContent(2, 2, 2, 1, 0, -0.1, 1, false),
         "Invalid min/max amount for look table"},
        {"max below 1", LookContent(2, 2, 2, 1, 0, 0.5, 0.9, false),
         "Invalid min/max amount for look table"},
        {"17280 cells", LookContent(1, 360, 8, 6, 0, 1, 1, false), nullptr},
        {"version 2 with flags", LookContent(2, 2, 2, 1, 1, 0.5, 2, true), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_look_table table;
        dng_stream stream(c.content.data(), (uint32)c.content.size());
        stream.SetSwapBytes(false);
        if (c.message)
            dng_test::ExpectDngMessage([&] { table.GetStream(stream); }, dng_error_bad_format,
                                       *c.message ? c.message : nullptr);
        else
            EXPECT_TRUE(table.GetStream(stream));
    }

    dng_look_table table;
    std::vector<uint8> withFlags = LookContent(2, 2, 2, 1, 1, 0.5, 2, true);
    dng_stream stream(withFlags.data(), (uint32)withFlags.size());
    stream.SetSwapBytes(false);
    ASSERT_TRUE(table.GetStream(stream));
    EXPECT_EQ(table.Flags(), 7u);
    EXPECT_EQ(table.MaxAmount(), 2.0);
    EXPECT_EQ(table.Encoding(), 1u);

    std::vector<uint8> version1 = LookContent(1, 2, 2, 1, 0, 1, 1, false);
    dng_stream stream1(version1.data(), (uint32)version1.size());
    stream1.SetSwapBytes(false);
    ASSERT_TRUE(table.GetStream(stream1));
    EXPECT_EQ(table.Flags(), 0u);
    EXPECT_EQ(table.MinAmount(), 1.0);
    EXPECT_EQ(table.MaxAmount(), 1.0);

    std::vector<uint8> oneSat = LookContent(1, 2, 1, 1, 0, 1, 1, false);
    dng_stream streamOneSat(oneSat.data(), (uint32)oneSat.size());
    streamOneSat.SetSwapBytes(false);
    EXPECT_TRUE(table.GetStream(streamOneSat));
    EXPECT_FALSE(table.IsValid());
    dng_test::ExpectDngMessage([&] { RawContent(table); }, dng_error_unknown, "Invalid Look Table");
}

TEST(LookTable, Monochrome)
{
    struct Case
    {
        real32 odd;
        bool monochrome;
    } cases[] = {{0.0f, true}, {-0.0f, true}, {NAN, false}, {0.5f, false}};
    for (const Case& c : cases)
    {
        dng_hue_sat_map map;
        map.SetDivisions(2, 2, 1);
        Delta* d = map.SafeGetDeltas();
        for (uint32 i = 0; i < 4; ++i)
            d[i] = Delta{0, 0, 1};
        d[3].fSatScale = c.odd;
        dng_look_table table;
        table.SetTable(map, 0);
        EXPECT_EQ(table.IsMonochrome(), c.monochrome) << c.odd;
    }
}

// ---- RGB tables ---------------------------------------------------------------

dng_ref_counted_block IdentitySamples(uint32 d, uint32 dims)
{
    uint16 nominal[4096];
    dng_rgb_table::ComputeNominal(d, nominal);
    const uint32 count = dims == 3 ? d * d * d : d;
    dng_ref_counted_block block(count * 8);
    uint16* s = static_cast<uint16*>(block.Buffer());
    for (uint32 n = 0; n < count; ++n, s += 4)
    {
        if (dims == 3)
        {
            s[0] = nominal[n / (d * d)];
            s[1] = nominal[n / d % d];
            s[2] = nominal[n % d];
        }
        else
        {
            s[0] = s[1] = s[2] = nominal[n];
        }
        s[3] = 0;
    }
    return block;
}

TEST(RGBTable, NominalValues)
{
    struct Case
    {
        uint32 d;
        std::vector<uint16> nominal;
    } cases[] = {
        {2, {0, 65535}},
        {3, {0, 32768, 65535}},
        {5, {0, 16384, 32768, 49151, 65535}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint16> got(c.d);
        dng_rgb_table::ComputeNominal(c.d, got.data());
        EXPECT_EQ(got, c.nominal) << c.d;
    }
}

TEST(RGBTable, IdentityStoresZerosAndRoundTrips)
{
    dng_host host;
    dng_rgb_table table;
    table.fPrimaries = dng_rgb_table::kPrimaries_P3;
    table.fGamma = dng_rgb_table::kGamma_Rec709;
    table.Set(3, 5, IdentitySamples(5, 3));
    const std::vector<uint8> raw = RawContent(table);
    ASSERT_EQ(raw.size(), 16u + 125u * 6u + 12u + 16u);
    EXPECT_EQ(LE32(raw, 0), 1u);
    for (size_t i = 16; i < 16 + 125 * 6; ++i)
        ASSERT_EQ(raw[i], 0) << i;
    EXPECT_EQ(LE32(raw, 16 + 750), 3u);

    dng_ref_counted_block samples = IdentitySamples(32, 3);
    static_cast<uint16*>(samples.Buffer())[4 * 100 + 1] = 12345;
    dng_rgb_table big;
    big.fMinAmount = 0.5;
    big.Set(3, 32, samples);
    big.SetFlags(0x10);
    for (const dng_rgb_table* source : {&table, &big})
    {
        const std::vector<uint8> form = Binary(*source);
        dng_rgb_table read;
        ASSERT_TRUE(read.DecodeFromBinary(host, form.data(), (uint32)form.size()));
        EXPECT_EQ(RawContent(read), RawContent(*source));
        EXPECT_EQ(read.Fingerprint(), source->Fingerprint());
        EXPECT_EQ(std::memcmp(read.SampleData(), source->SampleData(),
                              source->Samples().LogicalSize()),
                  0);
    }
}

TEST(RGBTable, SetChecksAndOversizedLatticeIsRefusedOnRead)
{
    struct Case
    {
        uint32 dims, divisions, bytes;
        const char* message;
    } cases[] = {
        {3, 1, 8, "Bad 3D divisions"},     {3, 131, 8, "Bad 3D divisions"},
        {3, 2, 63, "Bad 3D sample count"}, {3, 2, 0, "Bad 3D sample count"},
        {1, 1, 8, "Bad 1D divisions"},     {1, 4097, 8, "Bad 1D divisions"},
        {1, 4, 24, "Bad 1D sample count"}, {2, 4, 32, "Bad dimensions"},
    };
    dng_rgb_table table;
    for (const Case& c : cases)
    {
        dng_ref_counted_block block(c.bytes);
        dng_test::ExpectDngMessage([&] { table.Set(c.dims, c.divisions, block); },
                                   dng_error_unknown, c.message);
        EXPECT_EQ(table.Dimensions(), 0u);
    }

    dng_host host;
    dng_rgb_table wide;
    wide.Set(3, 33, IdentitySamples(33, 3));
    const std::vector<uint8> raw = RawContent(wide);
    dng_stream stream(raw.data(), (uint32)raw.size());
    stream.SetSwapBytes(false);
    dng_test::ExpectDngMessage([&] { dng_rgb_table().GetStream(stream); }, dng_error_bad_format,
                               "Invalid 3D divisions");
    const std::vector<uint8> form = Binary(wide);
    dng_rgb_table read;
    EXPECT_FALSE(read.DecodeFromBinary(host, form.data(), (uint32)form.size()));
}

TEST(RGBTable, ReaderRejectsBadFields)
{
    dng_rgb_table good;
    good.Set(1, 2, IdentitySamples(2, 1));
    const std::vector<uint8> base = RawContent(good);
    const size_t tail = 16 + 2 * 6;

    struct Case
    {
        size_t offset;
        uint32 value;
        const char* message;
    } cases[] = {
        {4, 2, "Unknown RGB table version"},
        {8, 2, "Invalid dimensions"},
        {12, 4097, "Invalid 1D divisions"},
        {tail, 5, "Unknown RGB table primaries"},
        {tail + 4, 5, "Unknown RGB table gamma"},
        {tail + 8, 2, "Unknown RGB table gamut processing option"},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8> bytes = base;
        std::memcpy(&bytes[c.offset], &c.value, 4);
        dng_stream stream(bytes.data(), (uint32)bytes.size());
        stream.SetSwapBytes(false);
        dng_test::ExpectDngMessage([&] { dng_rgb_table().GetStream(stream); },
                                   dng_error_bad_format, c.message);
    }

    for (real64 amounts : {-1.0, 2.0})
    {
        std::vector<uint8> bytes = base;
        std::memcpy(&bytes[tail + 12], &amounts, 8);
        dng_stream stream(bytes.data(), (uint32)bytes.size());
        stream.SetSwapBytes(false);
        dng_test::ExpectDngMessage([&] { dng_rgb_table().GetStream(stream); },
                                   dng_error_bad_format, "Invalid min/max amount for RGB table");
    }
}

TEST(RGBTable, ValidityAndMonochrome)
{
    dng_ref_counted_block grey(8 * 8);
    uint16* s = static_cast<uint16*>(grey.Buffer());
    for (uint32 i = 0; i < 8; ++i)
        s[i * 4] = s[i * 4 + 1] = s[i * 4 + 2] = (uint16)(i * 1000), s[i * 4 + 3] = 0;

    struct Case
    {
        uint32 primaries, gamut;
        real64 amount;
        bool valid, monochrome;
    } cases[] = {
        {2, 0, 0.0, false, true}, {0, 0, 0.0, true, true},   {0, 1, 1.0, true, false},
        {2, 1, 1.0, true, true},  {0, 1, 0.0, false, false},
    };
    for (const Case& c : cases)
    {
        dng_rgb_table table;
        table.fPrimaries = c.primaries;
        table.fGamutProcessing = c.gamut;
        table.fAmount = c.amount;
        table.Set(3, 2, grey);
        EXPECT_EQ(table.IsValid(), c.valid);
        EXPECT_EQ(table.Fingerprint().IsNull(), !c.valid);
        if (!c.valid)
            dng_test::ExpectDngMessage([&] { RawContent(table); }, dng_error_unknown,
                                       "Invalid RGB Table");
        EXPECT_EQ(table.IsMonochrome(), c.monochrome) << c.primaries << " " << c.gamut;
    }

    dng_rgb_table oneD;
    oneD.Set(1, 8, grey);
    EXPECT_FALSE(oneD.IsMonochrome());
}

TEST(RGBTable, OneDimensionalChannelFunction)
{
    dng_ref_counted_block block(3 * 8);
    uint16* s = static_cast<uint16*>(block.Buffer());
    const uint16 red[3] = {0, 65535, 65535};
    for (uint32 i = 0; i < 3; ++i)
        s[i * 4] = red[i], s[i * 4 + 1] = s[i * 4 + 2] = (uint16)(i * 32767), s[i * 4 + 3] = 0;
    dng_rgb_table table;
    table.Set(1, 3, block);

    dng_rgb_to_rgb_1d_function f(table, 0);
    EXPECT_DOUBLE_EQ(f.Evaluate(0.25), 0.5);
    EXPECT_DOUBLE_EQ(f.Evaluate(0.75), 1.0);
    EXPECT_DOUBLE_EQ(f.Evaluate(-0.25), -0.5); // first segment extended
    EXPECT_DOUBLE_EQ(f.Evaluate(1.5), 1.0);    // flat last segment

    table.fAmount = 0.5;
    dng_rgb_to_rgb_1d_function half(table, 0);
    EXPECT_DOUBLE_EQ(half.Evaluate(0.25), 0.25 + (0.5 - 0.25) * 0.5);

    dng_rgb_table threeD;
    threeD.Set(3, 2, IdentitySamples(2, 3));
    EXPECT_THROW(dng_rgb_to_rgb_1d_function(threeD, 0), dng_exception);
    EXPECT_THROW(dng_rgb_to_rgb_1d_function(table, 3), dng_exception);
}

} // namespace
