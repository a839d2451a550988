#include "vx_sdk/source/runtime/vx_time_recorder.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_stream.h"
#include "dng/dng_xmp_sdk.h"
#include "vx_sdk/source/runtime/vx_file_system.h"
#include "xmp/toolkit/public/include/XMP_Const.h"

namespace fs = std::filesystem;

namespace
{

std::vector<real64> Values(vx_time_recorder& r)
{
    const auto times = r.Times();
    return std::vector<real64>(times.begin(), times.end());
}

TEST(TimeRecorder, EstimatesWeighRecentValuesMost)
{
    const struct
    {
        std::vector<real64> added;  // oldest first
        real64 decay;
        real64 estimate;
    } cases[] = {
        {{}, 0.7, 0.0},
        {{10}, 0.7, 10.0},
        {{10, 20}, 0.5, (20 + 0.5 * 10) / 1.5},
        {{10, 20}, 0.0, (20 + 0.1 * 10) / 1.1},
        {{10, 20}, -3.0, (20 + 0.1 * 10) / 1.1},
        {{1, 2, 3, 6}, 1.0, 3.0},
        {{5, 4, 3, 2, 1}, 0.7, (1 + 0.7 * 2 + 0.49 * 3 + 0.343 * 4 + 0.2401 * 5) /
                                   (1 + 0.7 + 0.49 + 0.343 + 0.2401)},
    };
    for (const auto& c : cases)
    {
        vx_time_recorder r(dng_string("t"), 5);
        for (real64 v : c.added)
            r.AddTime(v);
        EXPECT_EQ(r.IsEmpty(), c.added.empty());
        EXPECT_NEAR(r.Estimate(c.decay), c.estimate, 1e-12) << c.added.size() << " " << c.decay;
    }
}

TEST(TimeRecorder, FullRecorderDropsOldest)
{
    vx_time_recorder r(dng_string("t"), 5);
    for (real64 v : {1, 2, 3, 4, 5, 6})
        r.AddTime(v);
    EXPECT_EQ(Values(r), (std::vector<real64>{6, 5, 4, 3, 2}));
}

TEST(TimeRecorder, FinishRecordsElapsedTimeAndToleratesNoRecorder)
{
    auto r = std::make_shared<vx_time_recorder>(dng_string("t"), 5);
    real64 start = -1;
    StartTimeRecording(start);
    EXPECT_GE(start, 0.0);
    FinishTimeRecording(start, r);
    ASSERT_EQ(r->Times().size(), 1u);
    EXPECT_GE(r->Times()[0], 0.0);
    EXPECT_NO_THROW(FinishTimeRecording(start, nullptr));
}

// A manager whose file lives in a scratch folder (or nowhere).
class scratch_manager : public vx_time_recorder_manager
{
public:
    std::string fFolder;
    vx_directory* Directory() override
    {
        if (fFolder.empty())
            return nullptr;
        return new vx_base_directory(dng_string(fFolder.c_str()));
    }
};

class TimeRecorderFileTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { dng_xmp_sdk::InitializeSDK(); }

    void SetUp() override
    {
        char tmpl[] = "/tmp/vx_times_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        fFolder = std::string(tmpl) + "/";
        fManager.fFolder = fFolder;
    }
    void TearDown() override { fs::remove_all(fFolder); }

    std::string FilePath() const { return fFolder + "TimeEstimates.xmp"; }

    void WriteFile(const std::string& text) { std::ofstream(FilePath(), std::ios::binary) << text; }

    // A file of the given items (each the inner XML of one rdf:li).
    static std::string Document(const std::vector<std::string>& items)
    {
        std::string xml =
            "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
            "<rdf:Description rdf:about=\"\" xmlns:vxs=\"" kXMP_NS_VXS "\">"
            "<vxs:Recorders rdf:parseType=\"Resource\"><vxs:RecorderList><rdf:Seq>";
        for (const auto& item : items)
            xml += "<rdf:li rdf:parseType=\"Resource\">" + item + "</rdf:li>";
        xml += "</rdf:Seq></vxs:RecorderList></vxs:Recorders></rdf:Description></rdf:RDF>";
        return xml;
    }

    static std::string Item(const std::string& name, const std::string& maxEntries,
                            const std::vector<std::string>& times)
    {
        std::string xml;
        if (!name.empty())
            xml += "<vxs:name>" + name + "</vxs:name>";
        if (!maxEntries.empty())
            xml += "<vxs:max_entries>" + maxEntries + "</vxs:max_entries>";
        xml += "<vxs:times><rdf:Seq>";
        for (const auto& t : times)
            xml += "<rdf:li>" + t + "</rdf:li>";
        return xml + "</rdf:Seq></vxs:times>";
    }

    std::string fFolder;
    scratch_manager fManager;
};

TEST_F(TimeRecorderFileTest, GetMakesOrFindsRecorders)
{
    EXPECT_EQ(vx_time_recorder::Get(fManager, "expand", false, false), nullptr);
    EXPECT_TRUE(fManager.Recorders().empty());
    auto made = vx_time_recorder::Get(fManager, "expand", true, false);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->MaxEntries(), 5u);
    EXPECT_EQ(vx_time_recorder::Get(fManager, "expand", false, false), made);
    EXPECT_EQ(fManager.Recorders().size(), 1u);
    EXPECT_FALSE(fManager.Loaded());
}

TEST_F(TimeRecorderFileTest, WriteThenReadRoundTrips)
{
    auto a = vx_time_recorder::Get(fManager, "remove_pm", true, false);
    a->AddTime(1.5);
    a->AddTime(0.000123456789012345);
    auto b = vx_time_recorder::Get(fManager, "dereflect_pixel", true, false);
    b->AddTime(12345.25);
    vx_time_recorder::Get(fManager, "unused", true, false);
    fManager.Write();
    ASSERT_TRUE(fs::exists(FilePath()));
    EXPECT_EQ(std::distance(fs::directory_iterator(fFolder), fs::directory_iterator()), 1);

    scratch_manager other;
    other.fFolder = fFolder;
    auto loaded = vx_time_recorder::Get(other, "remove_pm", false, true);
    EXPECT_TRUE(other.Loaded());
    ASSERT_TRUE(loaded);
    EXPECT_NE(loaded, a);
    const std::vector<real64> expected = {0.00012345678901, 1.5};
    const std::vector<real64> got = Values(*loaded);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[0], expected[0], 1e-15);
    EXPECT_EQ(got[1], expected[1]);
    const auto recorders = other.Recorders();
    EXPECT_EQ(recorders.size(), 2u);  // the recorder without times is not kept
    EXPECT_EQ(Values(*recorders.at(dng_string("dereflect_pixel"))), std::vector<real64>{12345.25});
}

TEST_F(TimeRecorderFileTest, ReadKeepsUsableItemsAndValues)
{
    WriteFile(Document({
        Item("zero_max", "0", {"1", "2", "3", "4", "5", "6"}),
        Item("big_max", "80", {"1", "2"}),
        Item("eight", "5", {"1", "2", "3", "4", "5", "6", "7", "8"}),
        Item("no_max", "", {"2.5"}),
        Item("bad_max", "lots", {"4"}),
        Item("mixed", "", {"x", "-1", "3.25", " 7", "nan", "inf", "2e1"}),
        Item("unusable", "", {"-1", "abc"}),
        Item("", "", {"1"}),
    }));
    auto existing = vx_time_recorder::Get(fManager, "eight", true, false);
    auto kept = vx_time_recorder::Get(fManager, "other", true, false);
    fManager.Read();
    EXPECT_TRUE(fManager.Loaded());

    const auto recorders = fManager.Recorders();
    const struct
    {
        const char* name;
        uint32 maxEntries;
        std::vector<real64> times;
    } expected[] = {
        {"zero_max", 5, {2, 3, 4, 5, 6}},
        {"big_max", 50, {1, 2}},
        {"eight", 5, {4, 5, 6, 7, 8}},
        {"no_max", 5, {2.5}},
        {"bad_max", 5, {4}},
        {"mixed", 5, {3.25, 7, 20}},
    };
    EXPECT_EQ(recorders.size(), std::size(expected) + 1);
    for (const auto& e : expected)
    {
        auto found = recorders.find(dng_string(e.name));
        ASSERT_NE(found, recorders.end()) << e.name;
        EXPECT_EQ(found->second->MaxEntries(), e.maxEntries) << e.name;
        EXPECT_EQ(Values(*found->second), e.times) << e.name;
    }
    EXPECT_NE(recorders.at(dng_string("eight")), existing);
    EXPECT_EQ(recorders.at(dng_string("other")), kept);
}

TEST_F(TimeRecorderFileTest, DamagedMissingOrUnreachableFiles)
{
    auto kept = vx_time_recorder::Get(fManager, "kept", true, false);
    kept->AddTime(3);

    // No file: nothing read, not loaded.
    fManager.Read();
    EXPECT_FALSE(fManager.Loaded());

    // Damaged: the map stays, the read still counts as done.
    for (const std::string& text : {std::string("<rdf:RDF><rdf:Description"), std::string(5000, '\xff')})
    {
        WriteFile(text);
        fManager.Read();
        EXPECT_TRUE(fManager.Loaded());
        const auto recorders = fManager.Recorders();
        ASSERT_EQ(recorders.size(), 1u);
        EXPECT_EQ(recorders.at(dng_string("kept")), kept);
    }

    // No folder: neither reading nor writing throws or touches the map.
    scratch_manager nowhere;
    vx_time_recorder::Get(nowhere, "x", true, false)->AddTime(1);
    EXPECT_NO_THROW(nowhere.Read());
    EXPECT_NO_THROW(nowhere.Write());
    EXPECT_FALSE(nowhere.Loaded());
    EXPECT_EQ(nowhere.Recorders().size(), 1u);
}

TEST_F(TimeRecorderFileTest, EmptyManagerWritesNothingToRead)
{
    WriteFile(Document({Item("old", "", {"1"})}));
    fManager.Write();
    scratch_manager other;
    other.fFolder = fFolder;
    other.Read();
    EXPECT_TRUE(other.Loaded());
    EXPECT_TRUE(other.Recorders().empty());
}

TEST_F(TimeRecorderFileTest, FailedWriteKeepsPreviousFile)
{
    const std::string previous = Document({Item("old", "", {"1"})});
    WriteFile(previous);
    vx_time_recorder::Get(fManager, "new", true, false)->AddTime(2);

    // WriteStream reports a device failure instead of claiming success.
    class failing_stream : public dng_stream
    {
    public:
        failing_stream() : dng_stream(nullptr, 64) {}

    protected:
        uint64 DoGetLength() override { return 0; }
        void DoWrite(const void*, uint32, uint64) override { Throw_dng_error(dng_error_write_file); }
        void DoSetLength(uint64) override { Throw_dng_error(dng_error_write_file); }
    };
    failing_stream failing;
    EXPECT_FALSE(fManager.WriteStream(gDefaultDNGMemoryAllocator, failing));

    std::ifstream in(FilePath(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), previous);
}

TEST(TimeRecorderManager, ProcessManagerIsMadeOnceAndDestroyed)
{
    vx_time_recorder_manager& first = vx_time_recorder_manager::Get();
    EXPECT_EQ(&vx_time_recorder_manager::Get(), &first);
    EXPECT_STREQ(first.Name(), "Default");
    EXPECT_STREQ(first.FileName(), "TimeEstimates.xmp");
    auto survivor = vx_time_recorder::Get(first, "blemish_fill", true, false);
    DestroyTimeRecorderManager();
    // A recorder kept by a caller outlives the manager.
    survivor->AddTime(1);
    EXPECT_FALSE(survivor->IsEmpty());
    EXPECT_EQ(vx_time_recorder::Get(vx_time_recorder_manager::Get(), "blemish_fill", false, false),
              nullptr);
    DestroyTimeRecorderManager();
}

}  // namespace
