#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <filesystem>
#include <fstream>
#include <string>

#include "dng/dng_negative.h"
#include "dng/dng_area_task.h"
#include "dng/dng_camera_profile.h"
#include "dng/dng_image_writer.h"
#include "dng/dng_info.h"
#include "dng/dng_mosaic_info.h"
#include "dng/dng_pixel_buffer.h"
#include "dng/dng_tag_types.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_md5.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_xmp.h"
#include "vx_sdk/source/runtime/vx_host.h"
#include "vx_sdk/source/runtime/vx_mp_support.h"
#include "vx_sdk/source/runtime/vx_sniffer.h"

namespace fs = std::filesystem;

namespace
{

constexpr uint32 kInteger16 = 3; // ttShort
constexpr uint32 kFloat32 = 11;  // ttFloat

// A negative as the DNG layer makes it, with nothing read into it: the host
// queries under test only pass it on or read its empty records.
dng_negative& PlainNegative()
{
    static dng_host host;
    static std::unique_ptr<dng_negative> negative(host.MakeNegative());
    return *negative;
}

dng_error_code CodeOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const dng_exception& e)
    {
        return e.ErrorCode();
    }
    return dng_error_none;
}

// Keeps the process-wide factory slots as they were before the test.
class HostTest : public ::testing::Test
{
  protected:
    void SetUp() override { fSaved = HostFactories(); }
    void TearDown() override
    {
        HostFactories() = fSaved;
        if (!fFolder.empty())
            fs::remove_all(fFolder);
    }

    // A scratch folder holding the given files (name, content).
    vx_base_directory* Folder(std::initializer_list<std::pair<const char*, std::string>> files)
    {
        fFolder = fs::temp_directory_path() /
                  ("vx_host_test_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(fFolder);
        fs::create_directories(fFolder);
        for (const auto& [name, content] : files)
            std::ofstream(fFolder / name, std::ios::binary) << content;
        return new vx_base_directory(dng_string((fFolder.string() + "/").c_str()));
    }

    vx_host_factories fSaved;
    fs::path fFolder;
};

TEST_F(HostTest, EveryHostHasASniffer)
{
    vx_host own;
    ASSERT_NE(own.OwnedSniffer(), nullptr);
    EXPECT_EQ(own.Sniffer(), own.OwnedSniffer());
    EXPECT_NO_THROW(own.SniffForAbort());
    own.SetReportPipeRunProgress(true);
    EXPECT_TRUE(own.ReportPipeRunProgress());

    vx_default_sniffer given;
    vx_host borrowed(nullptr, &given, 3, true);
    EXPECT_EQ(borrowed.Sniffer(), &given);
    EXPECT_EQ(borrowed.OwnedSniffer(), nullptr);
    EXPECT_EQ(borrowed.GPUMode(), 3);
    EXPECT_TRUE(borrowed.GPUCacheSwitch());
}

TEST_F(HostTest, DNGVersionFollowsCompatibility)
{
    const struct
    {
        uint32 compatibility;
        uint32 version;
    } cases[] = {
        {1, 0x01010000},          {0x05030000, 0x01010000}, {0x05040000, 0x01030000},
        {0x06060000, 0x01040000}, {0x0D01FFFF, 0x01040000}, {0x0D020000, 0x01060000},
        {0x0F02FFFF, 0x01060000}, {0x0F030000, 0x01070000}, {0x0FFFFFFF, 0x01070000},
        {0x10000000, 0x01070100}, {0xFFFFFFFF, 0x01070100},
    };
    vx_host host;
    host.SetSaveDNGVersion(0x01050000);
    EXPECT_EQ(host.DNGVersionToSave(), 0x01050000u) << "no constraint keeps the stored version";
    for (const auto& c : cases)
    {
        host.SetCompatibility(c.compatibility);
        EXPECT_EQ(host.DNGVersionToSave(), c.version) << std::hex << c.compatibility;
    }
}

TEST_F(HostTest, LinearSaveRules)
{
    auto facts = [](bool enhance, bool sixBySix, const char* model, int32 layout)
    {
        vx_linear_save_facts f;
        f.fHasEnhanceParams = enhance;
        f.fSixBySixPattern = sixBySix;
        f.fModelName.Set(model);
        f.fColorFilterLayout = layout;
        return f;
    };
    const struct
    {
        uint32 compatibility;
        vx_linear_save_facts facts;
        bool linear;
    } cases[] = {
        {0x0B01FFFF, facts(true, false, "", -1), true},
        {0x0B020000, facts(true, false, "", -1), false},
        {0x0700FFFF, facts(false, true, "", -1), true},
        {0x07010000, facts(false, true, "", -1), false},
        {0x0400FFFF, facts(false, false, "FUJIFILM FINEPIX S5PRO", -1), true},
        {0x04010000, facts(false, false, "Fujifilm FinePix S5Pro", -1), false},
        {0x0405FFFF, facts(false, false, "fujifilm is pro", -1), true},
        {0x0405FFFF, facts(false, false, "Fujifilm IS Pro 2", -1), false},
        {0x0503FFFF, facts(false, false, "", 6), true},
        {0x0503FFFF, facts(false, false, "", 5), false},
        {0x05040000, facts(false, false, "", 9), false},
        {0, facts(true, true, "Fujifilm IS Pro", 9), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinearSaveRequired(c.compatibility, c.facts), c.linear)
            << std::hex << c.compatibility << " " << c.facts.fModelName.Get();

    // Through the host: the facts come from the negative's own data.
    vx_host host;
    host.SetSaveLinearDNG(true);
    EXPECT_TRUE(host.SaveAsLinearDNG(PlainNegative())) << "no constraint keeps the stored switch";
    host.SetCompatibility(0x0B010000);
    EXPECT_FALSE(host.SaveAsLinearDNG(PlainNegative()));

    dng_host plain;
    std::unique_ptr<dng_negative> fuji(plain.MakeNegative());
    fuji->SetModelName("Fujifilm IS Pro");
    host.SetCompatibility(0x0405FFFF);
    EXPECT_TRUE(host.SaveAsLinearDNG(*fuji));
    host.SetCompatibility(0x04060000);
    EXPECT_FALSE(host.SaveAsLinearDNG(*fuji));

    std::unique_ptr<dng_negative> staggered(plain.MakeNegative());
    staggered->SetColorChannels(3);
    staggered->SetColorKeys(0, 1, 2);
    staggered->SetBayerMosaic(1);
    staggered->GetMosaicInfo()->fCFALayout = 6;
    EXPECT_EQ(LinearSaveFactsOf(*staggered).fColorFilterLayout, 6);
    EXPECT_FALSE(LinearSaveFactsOf(*staggered).fSixBySixPattern);
    host.SetCompatibility(0x0503FFFF);
    EXPECT_TRUE(host.SaveAsLinearDNG(*staggered));
    staggered->GetMosaicInfo()->fCFAPatternSize = dng_point(6, 6);
    EXPECT_TRUE(LinearSaveFactsOf(*staggered).fSixBySixPattern);
    EXPECT_EQ(LinearSaveFactsOf(PlainNegative()).fColorFilterLayout, -1);
}

// A real DNG, written by the DNG layer's writer, reads to stage 2 under the
// engine host with a compatibility set (which asks the save rules).
TEST_F(HostTest, RealDNGReadsToStage2WithCompatibility)
{
    class writable_negative : public dng_negative
    {
    public:
        explicit writable_negative(dng_host& host) : dng_negative(host) {}
        using dng_negative::fStage1Image;
    };
    dng_host writerHost;
    writable_negative source(writerHost);
    source.SetModelName("Host Test Camera");
    source.SetColorChannels(3);
    source.SetColorKeys(0, 1, 2);
    source.SetBayerMosaic(1);
    source.SetWhiteLevel(4095);
    {
        auto profile = std::make_unique<dng_camera_profile>();
        profile->SetName("Host Test");
        profile->SetCalibrationIlluminant1(21);
        profile->SetColorMatrix1(dng_matrix_3by3(0.9, 1.0, 1.1));
        source.AddProfile(profile);
    }
    auto raw = std::make_unique<dng_simple_image>(dng_rect(32, 48), 1, ttShort, writerHost.Allocator());
    {
        dng_pixel_buffer buffer(raw->Bounds(), 0, 1, ttShort, 1, nullptr);
        std::vector<uint16> pixels(32 * 48);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (uint16)((i * 37) & 0x0FFF);
        buffer.fData = pixels.data();
        buffer.fRowStep = 48;
        raw->Put(buffer);
    }
    source.fStage1Image = std::move(raw);
    dng_memory_stream written(writerHost.Allocator());
    dng_image_writer writer;
    writer.WriteDNG(writerHost, written, source, nullptr, 0x01040000, false);
    std::vector<uint8> bytes((size_t)written.Length());
    written.SetReadPosition(0);
    written.Get(bytes.data(), (uint32)bytes.size());

    for (uint32 compatibility : {0u, 0x0F030000u, 0x0503FFFFu})
    {
        SCOPED_TRACE(compatibility);
        vx_host host;
        host.SetCompatibility(compatibility);
        dng_stream in(bytes.data(), (uint32)bytes.size());
        dng_info info;
        info.Parse(host, in);
        info.PostParse(host);
        ASSERT_TRUE(info.IsValidDNG());
        std::unique_ptr<dng_negative> negative(host.MakeNegative());
        negative->Parse(host, in, info);
        negative->PostParse(host, in, info);
        negative->ReadStage1Image(host, in, info);
        negative->BuildStage2(host);
        ASSERT_NE(negative->Stage2Image(), nullptr);
        EXPECT_EQ(negative->Stage2Image()->Bounds(), dng_rect(32, 48));
        EXPECT_STREQ(negative->ModelName().Get(), "Host Test Camera");
    }
}

// DNGs from an independent writer (the negative fixtures of the DNG layer)
// read to stage 2 under the engine host with a compatibility set exactly as
// under the plain DNG host: the compatibility only steers saving.
TEST_F(HostTest, ForeignDNGsReadToStage2WithCompatibilityAsUnderThePlainHost)
{
    auto stage2Of = [](dng_host& host, const std::vector<uint8>& bytes, std::string& model)
    {
        dng_stream in(bytes.data(), (uint32)bytes.size());
        dng_info info;
        info.Parse(host, in);
        info.PostParse(host);
        EXPECT_TRUE(info.IsValidDNG());
        std::unique_ptr<dng_negative> negative(host.MakeNegative());
        negative->Parse(host, in, info);
        negative->PostParse(host, in, info);
        negative->ReadStage1Image(host, in, info);
        negative->BuildStage2(host);
        model = negative->ModelName().Get();
        const dng_image* stage2 = negative->Stage2Image();
        EXPECT_NE(stage2, nullptr);
        std::vector<uint16> pixels;
        if (!stage2)
            return pixels;
        const dng_rect bounds = stage2->Bounds();
        pixels.resize((size_t)bounds.H() * bounds.W() * stage2->Planes());
        dng_pixel_buffer buffer(bounds, 0, stage2->Planes(), ttShort, pc_interleaved, pixels.data());
        stage2->Get(buffer);
        return pixels;
    };
    const char* root = std::getenv("VV_SOURCE_DIR");
    for (const char* name : {"cfa_plain.dng", "cfa_ljpeg.dng", "cfa_opcodes.dng"})
    {
        SCOPED_TRACE(name);
        std::ifstream file(std::string(root ? root : ".") + "/dng/tests/data/negative/" + name, std::ios::binary);
        ASSERT_TRUE(file.good());
        const std::vector<uint8> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        dng_host plain;
        std::string plainModel;
        const std::vector<uint16> expected = stage2Of(plain, bytes, plainModel);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(plainModel, "Velvane Test CFA");
        for (uint32 compatibility : {0x0F030000u, 0x0503FFFFu})
        {
            SCOPED_TRACE(compatibility);
            vx_host host;
            host.SetCompatibility(compatibility);
            std::string model;
            EXPECT_EQ(stage2Of(host, bytes, model), expected);
            EXPECT_EQ(model, plainModel);
        }
    }
}

TEST_F(HostTest, CompatibilityAndCMYKSwitches)
{
    const struct
    {
        uint32 compatibility;
        bool with12_4;
    } cases[] = {
        {0, true}, {1, false}, {0x0C03FFFF, false}, {0x0C040000, true}, {0x12000000, true}};
    vx_host host;
    for (const auto& c : cases)
    {
        host.SetCompatibility(c.compatibility);
        EXPECT_EQ(host.CompatibleWith12_4(), c.with12_4) << std::hex << c.compatibility;
    }

    EXPECT_NO_THROW(host.CheckCMYKAllowed());
    host.SetAllowCMYK(false);
    try
    {
        host.CheckCMYKAllowed();
        FAIL() << "CMYK refused without an error";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_unsupported_mode);
        EXPECT_NE(std::string(e.what()).find("Unsupported color mode"), std::string::npos);
    }
}

TEST_F(HostTest, JXLSettingsByUseCaseQualityAndEffort)
{
    dng_host plain;
    const struct
    {
        uint32 kind;
        uint32 pixelType;
        int32 quality, effort;
        bool heif;
        real32 distance; // < 0: the base's
        int32 effortOut; // < 0: the base's
    } cases[] = {
        {3, kInteger16, 5, 3, true, -1, -1}, // other use cases stay as the base made them
        {5, kInteger16, 5, 0, false, 0.01f, -1},
        {5, kFloat32, 5, 0, false, 0.01f, -1},
        {2, kInteger16, 1, 0, false, 2.0f, -1},
        {2, kFloat32, 1, 0, false, 3.0f, -1},
        {4, kInteger16, 3, 0, false, 0.5f, -1},
        {4, kFloat32, 4, 0, false, 0.5f, -1},
        {4, kInteger16, 4, 0, false, 0.1f, -1},
        {2, kInteger16, 0, 1, false, -1, 1},
        {2, kInteger16, 0, 2, false, -1, 3},
        {2, kInteger16, 0, 3, false, -1, 7},
        {2, kInteger16, 6, 4, false, -1, -1}, // out of range: ignored
        {5, kInteger16, 0, 0, true, 2.0f, 7},
        {5, kInteger16, 2, 1, true, 1.0f, 1}, // quality and effort win over the HEIF source
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "kind " << c.kind << " type " << c.pixelType << " quality " << c.quality
                     << " effort " << c.effort << " heif " << c.heif);
        HostFactories().fSourceKind = [&](const dng_negative&)
        { return c.heif ? kSourceKindHEIF : kSourceKindJPEG; };
        vx_host host;
        host.SetJXLQuality(c.quality);
        host.SetJXLEffort(c.effort);
        dng_simple_image image(dng_rect(8, 8), 3, c.pixelType, host.Allocator());
        std::unique_ptr<dng_jxl_encode_settings> base(plain.MakeJXLEncodeSettings(c.kind, image));
        std::unique_ptr<dng_jxl_encode_settings> made(
            host.MakeJXLEncodeSettings(c.kind, image, &PlainNegative()));
        dng_jxl_encode_settings expected = *base;
        if (c.distance >= 0)
            expected.fDistance = c.distance;
        if (c.effortOut >= 0)
            expected.fEffort = (uint32)c.effortOut;
        EXPECT_EQ(*made, expected) << made->fDistance << " " << made->fEffort;
    }
}

TEST_F(HostTest, FactorySlotsFallBackToTheDNGLayer)
{
    vx_host host;
    std::unique_ptr<dng_xmp> plain(host.MakeXMP());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(typeid(*plain), typeid(dng_xmp));

    struct engine_xmp : dng_xmp
    {
        using dng_xmp::dng_xmp;
    };
    int made = 0;
    HostFactories().fMakeXMP = [&](vx_host& h)
    {
        ++made;
        return new engine_xmp(h.Allocator());
    };
    std::unique_ptr<dng_xmp> engine(host.MakeXMP());
    EXPECT_EQ(made, 1);
    EXPECT_NE(dynamic_cast<engine_xmp*>(engine.get()), nullptr);

    std::unique_ptr<dng_image> image(host.MakeImage(dng_rect(4, 5), 2, kInteger16));
    EXPECT_EQ(image->Bounds(), dng_rect(4, 5));
    EXPECT_EQ(image->Planes(), 2u);
}

TEST_F(HostTest, OpcodeMakersThatDeclineRewindForTheBaseFactory)
{
    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    for (uint32 i = 0; i < 16; ++i)
        stream.Put_uint32(i);
    stream.Flush();

    vx_host host;
    uint32 calls = 0;
    // Reads half the opcode's bytes, then declines.
    HostFactories().fMakeOpcode[1] = [&](vx_host&, uint32 id, dng_stream& s) -> dng_opcode*
    {
        ++calls;
        EXPECT_EQ(id, 1u);
        (void)s.Get_uint32();
        (void)s.Get_uint32();
        return nullptr;
    };

    const struct
    {
        uint32 id;
        uint32 makerCalls;
    } cases[] = {{1, 1}, {2, 0}, {14, 0}};
    for (const auto& c : cases)
    {
        // What the DNG layer's own factory does with the bytes from the
        // opcode's start (these bytes are no valid opcode, so it fails at a
        // point that depends on where it starts reading).
        stream.SetReadPosition(12);
        dng_error_code baseCode =
            CodeOf([&] { delete host.dng_host::MakeOpcode(c.id, stream); });
        uint64 baseEnd = stream.Position();

        calls = 0;
        stream.SetReadPosition(12);
        EXPECT_EQ(CodeOf([&] { delete host.MakeOpcode(c.id, stream); }), baseCode)
            << "id " << c.id;
        EXPECT_EQ(stream.Position(), baseEnd) << "id " << c.id;
        EXPECT_EQ(calls, c.makerCalls) << "id " << c.id;
    }
}

// Adds every processed pixel once; fails on request at one tile.
class counting_task : public dng_area_task
{
  public:
    explicit counting_task(bool fail) : dng_area_task("counting"), fFail(fail)
    {
        fMinTaskArea = 16;
        fMaxTileSize = dng_point(16, 16);
    }
    void Process(uint32, const dng_rect& tile, dng_abort_sniffer*) override
    {
        if (fFail && tile.t == 0 && tile.l == 0)
            Throw_dng_error(dng_error_bad_format, "tile failed");
        fPixels += (uint64)tile.W() * tile.H();
    }
    std::atomic<uint64> fPixels{0};
    bool fFail;
};

TEST_F(HostTest, AreaTasksRunOverTheWorkerThreads)
{
    vx_host host;
    EXPECT_EQ(host.AreaTaskThreadCount(), GetMaxWorkerThreads());
    const dng_rect area(3, 5, 203, 185);
    for (bool dispatch : {false, true})
    {
        SCOPED_TRACE(dispatch);
        bool saved = gUseDispatchThreading;
        gUseDispatchThreading = dispatch;
        counting_task good(false);
        host.RunAreaTask(good, area);
        EXPECT_EQ(good.fPixels.load(), (uint64)area.W() * area.H());

        counting_task bad(true);
        EXPECT_EQ(CodeOf([&] { host.RunAreaTask(bad, dng_rect(0, 0, 64, 64)); }),
                  dng_error_bad_format);
        gUseDispatchThreading = saved;
    }
}

TEST_F(HostTest, FileFingerprintIsComputedOnceAndCached)
{
    vx_host host;
    EXPECT_TRUE(host.FileFingerprint().IsNull()) << "no location";

    dng_fingerprint given;
    host.SetFileFingerprint(given);
    EXPECT_FALSE(host.FingerprintKnown()) << "a zero fingerprint changes nothing";

    host.SetDirectory(Folder({{"IMG_1.CR2", "raw bytes"}}));
    host.SetFileName(dng_string("IMG_1.CR2"));
    EXPECT_EQ(CodeOf([&] { (void)host.FileFingerprint(); }), dng_error_not_yet_implemented);

    int computed = 0;
    HostFactories().fFileContentFingerprint = [&](vx_file& file)
    {
        ++computed;
        dng_md5_printer md5;
        md5.Process(file.Path().Get(), file.Path().Length());
        return md5.Result();
    };
    dng_fingerprint first = host.FileFingerprint();
    EXPECT_FALSE(first.IsNull());
    EXPECT_EQ(host.FileFingerprint(), first);
    EXPECT_EQ(computed, 1);

    given.data[0] = 7;
    host.SetFileFingerprint(given);
    EXPECT_EQ(host.FileFingerprint(), given);
}

TEST_F(HostTest, NegativeCacheKeyBySourceKind)
{
    vx_host host;
    host.SetDirectory(Folder({{"IMG_1.NEF", "raw"}}));
    host.SetFileName(dng_string("IMG_1.NEF"));

    dng_fingerprint print, identity;
    print.data[0] = 1;
    identity.data[15] = 2;
    int32 kind = kSourceKindDNG;
    HostFactories().fSourceKind = [&](const dng_negative&) { return kind; };
    HostFactories().fFileIdentityDigest = [&](vx_file&) { return identity; };

    EXPECT_TRUE(host.NegativeCacheKey(PlainNegative()).IsNull())
        << "a fingerprint that cannot be computed disables the cache";

    host.SetFileFingerprint(print);
    EXPECT_EQ(host.NegativeCacheKey(PlainNegative()), print);

    kind = kSourceKindVendorRaw;
    dng_md5_printer md5;
    md5.Process(print.data, 16);
    md5.Process(identity.data, 16);
    EXPECT_EQ(host.NegativeCacheKey(PlainNegative()), md5.Result());
}

TEST_F(HostTest, NegativeCacheConditions)
{
    struct cache_case
    {
        const char* what;
        int32 kind = kSourceKindVendorRaw;
        bool preview = true;
        uint32 preferred = 1024;
        bool keepStage2 = false;
        bool knownPrint = true;
        bool excluded = false;
        bool writeSwitch = true;
        bool read = true;  // reaches the cache's read
        bool write = true; // reaches the cache's write
    };
    auto with = [](const char* what, auto change)
    {
        cache_case c;
        c.what = what;
        change(c);
        return c;
    };
    const cache_case cases[] = {
        with("all conditions hold", [](cache_case&) {}),
        with("HEIF counts as raw", [](cache_case& c) { c.kind = kSourceKindHEIF; }),
        with("JPEG does not",
             [](cache_case& c) { c.kind = kSourceKindJPEG, c.read = c.write = false; }),
        with("full-size read", [](cache_case& c) { c.preview = false, c.read = false; }),
        with("no preferred size", [](cache_case& c) { c.preferred = 0, c.read = false; }),
        with("stage 2 kept", [](cache_case& c) { c.keepStage2 = true, c.read = c.write = false; }),
        with("no fingerprint",
             [](cache_case& c) { c.knownPrint = false, c.read = c.write = false; }),
        with("negative opted out", [](cache_case& c) { c.excluded = true, c.write = false; }),
        with("host opted out", [](cache_case& c) { c.writeSwitch = false, c.write = false; }),
    };
    for (const cache_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        int reads = 0, writes = 0;
        dng_fingerprint print, usedKey;
        print.data[5] = 9;
        auto& f = HostFactories();
        f.fSourceKind = [&](const dng_negative&) { return c.kind; };
        f.fFileIdentityDigest = [&](vx_file&) { return print; };
        f.fNegativeCacheExcluded = [&](const dng_negative&) { return c.excluded; };
        f.fNegativeCacheRead = [&](vx_host&, dng_negative&, const dng_fingerprint& key)
        {
            ++reads;
            usedKey = key;
            return true;
        };
        f.fNegativeCacheWrite = [&](vx_host&, const dng_negative&, const dng_fingerprint&)
        { ++writes; };

        vx_host host;
        host.SetDirectory(Folder({{"IMG.ARW", "raw"}}));
        host.SetFileName(dng_string("IMG.ARW"));
        host.SetForPreview(c.preview);
        host.SetPreferredSize(c.preferred);
        host.SetKeepStage2(c.keepStage2);
        host.SetWriteNegativeCache(c.writeSwitch);
        if (c.knownPrint)
            host.SetFileFingerprint(print);

        dng_negative& negative = PlainNegative();
        EXPECT_EQ(ReadNegativeFromCache(host, negative), c.read);
        EXPECT_EQ(reads, c.read ? 1 : 0);
        if (c.read)
        {
            EXPECT_EQ(usedKey, host.NegativeCacheKey(negative));
        }
        host.WriteNegativeToCache(negative);
        EXPECT_EQ(writes, c.write ? 1 : 0);
    }

    // Without a cache library nothing is read or written.
    HostFactories() = fSaved;
    vx_host host;
    host.SetForPreview(true);
    host.SetPreferredSize(256);
    EXPECT_FALSE(ReadNegativeFromCache(host, PlainNegative()));
    EXPECT_NO_THROW(host.WriteNegativeToCache(PlainNegative()));
}

TEST_F(HostTest, CompanionFilesBesideTheImage)
{
    vx_host host;
    EXPECT_EQ(host.OpenTHMFile(), nullptr);
    EXPECT_EQ(host.ReadTHMFile(), nullptr);
    EXPECT_EQ(host.FileModificationTime(), 0u);
    EXPECT_EQ(host.SidecarFileTime(), 0u);

    host.SetDirectory(Folder({{"IMG_1.CRW", "raw"},
                              {"IMG_1.THM", "thumb"},
                              {"IMG_1.JPG", "jpeg"},
                              {"IMG_1.xmp", "<x/>"},
                              {"EMPTY.CRW", ""},
                              {"EMPTY.THM", ""}}));
    host.SetFileName(dng_string("IMG_1.CRW"));
    std::unique_ptr<dng_memory_block> thumb(host.ReadTHMFile());
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(std::string(thumb->Buffer_char(), thumb->LogicalSize()), "thumb");
    EXPECT_NE(host.FileModificationTime(), 0u);
    EXPECT_NE(host.SidecarFileTime(), 0u);

    EXPECT_EQ(host.OpenCompanionJPEG(), nullptr) << "not allowed by default";
    host.SetAllowCompanionJPEG(true);
    std::unique_ptr<dng_stream> jpeg(host.OpenCompanionJPEG());
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->Length(), 4u);

    host.SetFileName(dng_string("EMPTY.CRW"));
    EXPECT_EQ(host.ReadTHMFile(), nullptr) << "an empty thumbnail is none";
    EXPECT_EQ(host.OpenCompanionJPEG(), nullptr);
    EXPECT_EQ(host.SidecarFileTime(), 0u);

    std::unique_ptr<vx_directory> copy(host.Directory()->Clone());
    host.SetDirectoryCopy(copy.get());
    EXPECT_NE(host.Directory(), copy.get());
    EXPECT_TRUE(host.Directory()->SameAs(*copy));
    host.SetDirectoryCopy(nullptr);
    EXPECT_FALSE(host.HasLocation());
}

// A device whose compute queue and GPU system a case chooses.
struct test_gpu_device : vx_gpu_device
{
    std::shared_ptr<vx_gpu_compute_queue> fQueue;
    std::shared_ptr<vx_gpu_system> fSystem;
    std::shared_ptr<vx_gpu_compute_queue> ComputeQueue() const override { return fQueue; }
    std::shared_ptr<vx_gpu_system> System() const override { return fSystem; }
};

struct test_gpu_system : vx_gpu_system
{
    explicit test_gpu_system(bool canCompute) : fCanCompute(canCompute) {}
    bool CanCompute() const override { return fCanCompute; }
    bool fCanCompute;
};

struct test_gpu_holder : vx_gpu_device_holder
{
    std::shared_ptr<vx_gpu_device> fDevice;
    std::shared_ptr<vx_gpu_device> GPUDevice() const override { return fDevice; }
};

TEST_F(HostTest, GPUWorkNeedsAModeADeviceThatComputesAndReadiness)
{
    enum ready_slot
    {
        kNoManager,
        kNotReady,
        kReady
    };
    const struct
    {
        int32 mode;
        bool device, queue, system, computes;
        ready_slot ready;
        bool allowed;
    } cases[] = {
        {0, true, true, true, true, kReady, false},      // mode 0 forbids GPU work
        {1, false, true, true, true, kReady, false},     // no device
        {1, true, false, true, true, kReady, false},     // no compute queue
        {1, true, true, false, true, kReady, false},     // system unknown
        {1, true, true, true, false, kReady, false},     // system cannot compute
        {3, true, true, true, false, kReady, false},     // even mode 3 needs compute
        {1, true, true, true, true, kReady, true},
        {2, true, true, true, true, kReady, true},
        {1, true, true, true, true, kNotReady, false},   // waits for readiness
        {1, true, true, true, true, kNoManager, false},  // no GPU manager: never ready
        {3, true, true, true, true, kNotReady, true},    // mode 3 does not wait
        {3, true, true, true, true, kNoManager, true},
    };
    for (const auto& c : cases)
    {
        HostFactories().fGPUComputeReady = nullptr;
        if (c.ready != kNoManager)
            HostFactories().fGPUComputeReady = [&] { return c.ready == kReady; };
        auto device = std::make_shared<test_gpu_device>();
        if (c.queue)
            device->fQueue = std::make_shared<vx_gpu_compute_queue>();
        if (c.system)
            device->fSystem = std::make_shared<test_gpu_system>(c.computes);
        test_gpu_holder holder;
        if (c.device)
            holder.fDevice = device;

        vx_host host(nullptr, nullptr, c.mode);
        EXPECT_EQ(host.CanUseGPUFor(holder), c.allowed)
            << "mode " << c.mode << " device " << c.device << " queue " << c.queue << " system "
            << c.system << " computes " << c.computes << " ready " << c.ready;
        std::shared_ptr<vx_gpu_compute_queue> queue = host.GPUDeviceFor(holder);
        EXPECT_EQ(queue, c.allowed ? device->fQueue : nullptr);
    }
}

TEST_F(HostTest, ImagesOnADevice)
{
    vx_host host;
    std::unique_ptr<dng_image> cpu(host.MakeImageOnDevice(dng_rect(3, 4), 1, kFloat32, nullptr));
    EXPECT_EQ(cpu->Bounds(), dng_rect(3, 4));
    EXPECT_EQ(cpu->PixelType(), kFloat32);

    auto device = std::make_shared<test_gpu_device>();
    EXPECT_EQ(CodeOf([&] { delete host.MakeImageOnDevice(dng_rect(3, 4), 1, kFloat32, device); }),
              dng_error_not_yet_implemented);

    std::shared_ptr<vx_gpu_device> seen;
    HostFactories().fMakeImageOnDevice =
        [&](vx_host& h, const dng_rect& bounds, uint32 planes, uint32 pixelType,
            const std::shared_ptr<vx_gpu_device>& on) -> dng_image*
    {
        seen = on;
        return h.dng_host::MakeImage(bounds, planes, pixelType);
    };
    std::unique_ptr<dng_image> gpu(host.MakeImageOnDevice(dng_rect(2, 2), 3, kInteger16, device));
    EXPECT_EQ(seen, device);
    EXPECT_EQ(gpu->Planes(), 3u);
}

TEST_F(HostTest, EnhanceOptionsAndReadOptionDefaults)
{
    vx_host host;
    EXPECT_TRUE(host.EnhanceOptions() == vx_enhance_options());
    EXPECT_EQ(host.EnhanceOptions().fDenoiseAmount, 50u);
    EXPECT_EQ(host.EnhanceOptions().fSuperResolution.As_real64(), 1.0);

    vx_enhance_options options;
    options.fRawDetails = true;
    options.fSuperResolution = dng_urational(2, 1);
    options.fDenoise = true;
    options.fDenoiseAmount = 80;
    host.SetEnhanceOptions(options);
    options.fDenoiseAmount = 10; // the host keeps its own copy
    EXPECT_TRUE(host.EnhanceOptions().fRawDetails);
    EXPECT_EQ(host.EnhanceOptions().fSuperResolution.n, 2u);
    EXPECT_TRUE(host.EnhanceOptions().fDenoise);
    EXPECT_EQ(host.EnhanceOptions().fDenoiseAmount, 80u);
    EXPECT_FALSE(host.EnhanceOptions() == vx_enhance_options());

    // The only read options that do not start at zero or off.
    EXPECT_EQ(host.fStage3SizeLimit, -1);
    EXPECT_TRUE(host.fMayUseNegativeCache);
    EXPECT_TRUE(host.fPreviewSettingsDigest.IsNull());
    EXPECT_FALSE(host.fReadPreview);
}

TEST_F(HostTest, ServicesOfUnbuiltLibrariesSayNotYetImplemented)
{
    vx_host host;
    EXPECT_EQ(CodeOf([&] { (void)host.SkipDNGSidecars(); }), dng_error_not_yet_implemented);
    EXPECT_EQ(CodeOf([&] { host.SaveSettingsToDatabase(PlainNegative(), 0); }),
              dng_error_not_yet_implemented);
    host.SetUseSettingsDatabase(false);
    EXPECT_EQ(CodeOf([&] { host.SaveSettingsToDatabase(PlainNegative(), 0); }), dng_error_none);
}

} // namespace
