#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "vx_sdk/source/runtime/tests/log_test_support.h"
#include "vx_sdk/source/runtime/vx_config.h"
#include "vx_sdk/source/runtime/vx_log.h"
#include "vx_sdk/source/runtime/vx_utils_misc.h"

namespace {

template <typename F>
int32 CodeOf(F f)
{
    try
    {
        f();
    }
    catch (const dng_exception& e)
    {
        return e.ErrorCode();
    }
    return 0;
}

// Routes the process's log into a string for the life of the fixture.
class captured_log
{
public:
    captured_log()
    {
        std::unique_ptr<dng_stream> stream = vx_test::MakeCaptureStream(fDevice);
        vx_log_manager::Get().SetStream(true, stream, 7);
        vx_log_filter all;
        all.fInfo = all.fWarning = all.fError = true;
        all.fThreshold = 3;
        vx_log_manager::Get().SetStreamFilter(all, 7);
    }
    ~captured_log() { vx_log_manager::Get().SetStreamFilter(vx_log_filter(), 7); }

    std::string Text()
    {
        vx_log_manager::Get().Flush();
        return fDevice->text;
    }

private:
    std::shared_ptr<vx_test::captured_device> fDevice;
};

} // namespace

TEST(UtilsMisc, ErrorCodeMessageKeys)
{
    struct key_case
    {
        int32 code;
        const char* expected;
    };
    const char* unknown = "$$$/Qvan/Error/Unknown=There was an unknown error.";
    const char* cannotRead = "$$$/Qvan/Error/CannotRead=There was an error parsing the file.";
    const key_case cases[] = {
        {0, ""},
        {100002, ""},
        {100003, ""},
        {200019, ""},
        {100000, unknown},
        {100001, unknown},
        {100016, unknown},
        {200017, unknown},
        {200069, unknown},
        {-5, unknown},
        {100006, cannotRead},
        {200006, cannotRead},
        {100005, "$$$/Qvan/Error/MemoryFull=There was not enough memory."},
        {200011, "$$$/Qvan/Error/OpenFile=There was an error opening the file."},
        {200012, "$$$/Qvan/Error/DirectoryNotFound=The directory could not be found."},
        {200018, "$$$/Qvan/Error/NoVelvaneInXmp=There were no Velvane settings in the selected "
                 "^[.xmp^] metadata file."},
        {200068, "$$$/Qvan/Error/UnsupportedFilter=Unsupported AI Settings."},
    };
    for (const key_case& c : cases)
        EXPECT_STREQ(ErrorCodeMessageKey(c.code).Get(), c.expected) << c.code;
}

TEST(UtilsMisc, CheckRequestedAreaReportsOnlyUncoveredAreas)
{
    captured_log log;
    CheckRequestedArea(dng_rect(0, 0, 10, 10), dng_rect(-5, -5, 20, 20), "covered");
    EXPECT_EQ(log.Text(), "");

    CheckRequestedArea(dng_rect(0, 0, 10, 10), dng_rect(0, 0, 9, 10), "Stage called with too small an area");
    const std::string text = log.Text();
    EXPECT_NE(text.find("*** Warning: Stage called with too small an area ***\n"), std::string::npos);
    EXPECT_NE(text.find("    dstArea: t=   0, l=   0, b=  10, r=  10 (  10 x   10)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("    union requested: t=   0, l=   0, b=   9, r=  10 (  10 x    9)\n"),
              std::string::npos)
        << text;

    // A reversed requested area prints a zero side.
    CheckRequestedArea(dng_rect(0, 0, 10, 10), dng_rect(5, 0, 2, 10), "reversed");
    EXPECT_NE(log.Text().find("union requested: t=   5, l=   0, b=   2, r=  10 (  10 x    0)"),
              std::string::npos);
}

TEST(UtilsMisc, CheckImageSizeLimits)
{
    vx_config* saved = gVXConfig;
    gVXConfig = nullptr;
    const int32 code = 200003;
    EXPECT_EQ(CodeOf([&] { CheckImageSizeLimits(65001, 10, code, "too big"); }), code);
    EXPECT_EQ(CodeOf([&] { CheckImageSizeLimits(0, 10, code, "too small"); }), code);
    EXPECT_EQ(CodeOf([&] { CheckImageSizeLimits(10, 0, code, "too small"); }), code);
    EXPECT_EQ(CodeOf([&] { CheckImageSizeLimits(65000, 1, code, "ok"); }), 0);
    EXPECT_EQ(CodeOf([&] { CheckImageSizeLimits(65000, 65000, code, "ok"); }), 0);

    vx_config config;
    config.fMaxPixels = 536870912;
    gVXConfig = &config;
    EXPECT_EQ(CodeOf([&] { CheckImageSizeLimits(65000, 8260, code, "pixels"); }), code);
    EXPECT_EQ(CodeOf([&] { CheckImageSizeLimits(65000, 8259, code, "pixels"); }), 0);
    gVXConfig = saved;
}

TEST(UtilsMisc, EnsureNonEmptyRect)
{
    struct rect_case
    {
        dng_rect in, out;
    };
    const rect_case cases[] = {
        {{10, 20, 10, 25}, {10, 20, 11, 25}},
        {{10, 20, 5, 18}, {10, 20, 11, 21}},
        {{1, 2, 3, 4}, {1, 2, 3, 4}},
        {{0, 0, 0, 0}, {0, 0, 1, 1}},
    };
    for (const rect_case& c : cases)
    {
        dng_rect r = c.in;
        EXPECT_EQ(EnsureNonEmptyRect(r), c.out);
        EXPECT_EQ(r, c.out);
    }
}

TEST(UtilsMisc, FindHistogramLevels)
{
    std::vector<uint32> counts(65536, 0);
    counts[1000] = 100;
    counts[60000] = 100;
    uint32 low = 0, high = 0;
    FindHistogramLevels(counts.data(), 200, low, high, 0.01, 0.01);
    EXPECT_EQ(low, 1000u);
    EXPECT_EQ(high, 60000u);

    // A fraction of 0 still needs one count.
    counts[5] = 1;
    counts[65000] = 1;
    FindHistogramLevels(counts.data(), 202, low, high, 0.0, 0.0);
    EXPECT_EQ(low, 5u);
    EXPECT_EQ(high, 65000u);

    // Targets never reached stop at the ends.
    FindHistogramLevels(counts.data(), 202, low, high, 10.0, 10.0);
    EXPECT_EQ(low, 65535u);
    EXPECT_EQ(high, 0u);

    EXPECT_EQ(CodeOf([&] { FindHistogramLevels(counts.data(), 1e10, low, high, 1.0, 0.0); }),
              dng_error_unknown);
}

TEST(UtilsMisc, RoundingFollowsPrintedDecimals)
{
    struct round_case
    {
        int32 decimals;
        real64 value, expected;
    };
    const round_case cases[] = {
        {2, 0.125, 0.12}, {2, 2.675, 2.67}, {1, 0.05, 0.1}, {0, 2.5, 2},
        {3, -1.23456, -1.235}, {2, 1e300, 1e300}, {-1, 0.1234567, 0.123457},
    };
    for (const round_case& c : cases)
        EXPECT_EQ(RoundToDecimals(c.decimals, c.value), c.expected) << c.value;

    const real64 negZero = RoundToDecimals(0, -0.5);
    EXPECT_EQ(negZero, 0.0);
    EXPECT_TRUE(std::signbit(negZero));

    EXPECT_EQ(RoundFloatToDecimals(2, 1.005f), 1.0f);  // 1.005f is just below 1.005
    EXPECT_EQ(RoundFloatToDecimals(1, 0.25f), 0.2f);

    const dng_point_real64 p = RoundPointToDecimals(dng_point_real64(1.26, -3.14159), 1);
    EXPECT_EQ(p.v, 1.3);
    EXPECT_EQ(p.h, -3.1);

    char buffer[8];
    EXPECT_EQ(FormatFixed(buffer, sizeof buffer, 3, 12.34567), 6);
    EXPECT_STREQ(buffer, "12.346");
    EXPECT_EQ(FormatFixed(buffer, 4, 3, 12.34567), 6);
    EXPECT_STREQ(buffer, "12.");
}

TEST(UtilsMisc, YCbCrMatrices)
{
    const dng_matrix rec709 = YCbCrMatrixFromLumaWeights(0.2126, 0.0722);
    for (uint32 code : {1u, 2u, 8u, 100u})
        EXPECT_TRUE(YCbCrMatrixForMatrixCoefficients(code) == rec709) << code;

    struct weights_case
    {
        uint32 code;
        real64 Kr, Kb;
    };
    const weights_case cases[] = {{4, 0.30, 0.11}, {5, 0.299, 0.114}, {6, 0.299, 0.114},
                                  {7, 0.212, 0.087}, {9, 0.2627, 0.0593}};
    for (const weights_case& c : cases)
    {
        const dng_matrix m = YCbCrMatrixForMatrixCoefficients(c.code);
        EXPECT_DOUBLE_EQ(m[0][0], c.Kr) << c.code;
        EXPECT_DOUBLE_EQ(m[0][2], c.Kb) << c.code;
        // White has luma 1 and no chroma.
        for (uint32 row = 0; row < 3; ++row)
            EXPECT_NEAR(m[row][0] + m[row][1] + m[row][2], row == 0 ? 1.0 : 0.0, 1e-15);
        // Pure blue gives Cb = 0.5, pure red Cr = 0.5.
        EXPECT_DOUBLE_EQ(m[1][2], 0.5);
        EXPECT_DOUBLE_EQ(m[2][0], 0.5);
    }

    const dng_matrix identity = YCbCrMatrixForMatrixCoefficients(0);
    const real64 expected[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    for (uint32 r = 0; r < 3; ++r)
        for (uint32 c = 0; c < 3; ++c)
            EXPECT_EQ(identity[r][c], expected[r][c]);
}

TEST(UtilsMisc, HostPriority)
{
    dng_host bare;
    EXPECT_EQ(HostPriority(bare), 2u);
    struct quiet_sniffer : dng_abort_sniffer
    {
        void Sniff() override {}
    } sniffer;
    sniffer.SetPriority(4);
    dng_host withSniffer(nullptr, &sniffer);
    EXPECT_EQ(HostPriority(withSniffer), 4u);
}

TEST(UtilsMisc, RectList)
{
    const vx_rect_list empty;
    EXPECT_FALSE(empty.Intersects(dng_rect_real64(-1e9, -1e9, 1e9, 1e9)));

    vx_rect_list list(dng_rect_real64(0, 0, 10, 10));
    EXPECT_TRUE(list.Intersects(dng_rect_real64(5, 5, 15, 15)));
    EXPECT_FALSE(list.Intersects(dng_rect_real64(10, 0, 20, 10)));  // touching edge only

    list.fBounds = dng_rect_real64(0, 0, 100, 100);
    list.fRects.push_back(dng_rect_real64(50, 50, 100, 100));
    EXPECT_TRUE(list.Intersects(dng_rect_real64(60, 60, 70, 70)));
    EXPECT_FALSE(list.Intersects(dng_rect_real64(20, 20, 40, 40)));  // inside bounds, no member
    EXPECT_FALSE(list.Intersects(dng_rect_real64(200, 200, 300, 300)));
}

TEST(UtilsMisc, TextHelpers)
{
    struct leaf_case
    {
        const char* path;
        const char* leaf;
    };
    const leaf_case leaves[] = {{"/a/b/c.dng", "c.dng"}, {"c.dng", "c.dng"}, {"/", ""},
                                {"", ""},                {"a/b/", ""}};
    for (const leaf_case& c : leaves)
        EXPECT_STREQ(PathLeafName(c.path).Get(), c.leaf) << c.path;

    std::string text = " \t\v\f\r\n a b \n";
    TrimWhitespace(text);
    EXPECT_EQ(text, "a b");
    text = " \t ";
    TrimWhitespace(text);
    EXPECT_EQ(text, "");

    using list = std::vector<std::string>;
    struct split_case
    {
        std::string text, delimiter;
        bool trim;
        list expected;
    };
    const split_case splits[] = {
        {" a , b ", ",", true, {"a", "b"}},
        {" a , b ", ",", false, {" a ", " b "}},
        {"a,,b", ",", false, {"a", "", "b"}},
        {"a,", ",", false, {"a", ""}},
        {",", ",", false, {"", ""}},
        {"", ",", false, {}},
        {"one::two", "::", false, {"one", "two"}},
        {std::string("a,b\0,c", 6), ",", false, {"a", "b"}},
    };
    for (const split_case& c : splits)
        EXPECT_EQ(SplitString(c.text, c.delimiter, c.trim), c.expected) << c.text;
    EXPECT_EQ(CodeOf([] { SplitString("a,b", "", false); }), dng_error_unknown);

    EXPECT_EQ(StdStringFromDngString(dng_string("caf\xC3\xA9")), "caf\xC3\xA9");
    EXPECT_EQ(UTF8PathString("/tmp/\xC3\xA9t\xC3\xA9/\xF0\x9F\x93\xB7.dng"),
              "/tmp/\xC3\xA9t\xC3\xA9/\xF0\x9F\x93\xB7.dng");
}

TEST(UtilsMisc, OpenInputFileStream)
{
    char path[] = "/tmp/vx_utils_misc_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    {
        std::FILE* f = fdopen(fd, "wb");
        std::fputs("abc\n", f);
        std::fclose(f);
    }
    std::ifstream in;
    OpenInputFileStream(in, path, std::ios_base::binary);
    ASSERT_TRUE(in.is_open());
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "abc");
    in.close();
    std::remove(path);

    std::ifstream missing;
    OpenInputFileStream(missing, "/nonexistent/folder/file", std::ios_base::binary);
    EXPECT_FALSE(missing.is_open());
    EXPECT_TRUE(missing.fail());
}
