// EXIF written by an independent writer (ExifTool) into a small TIFF: our
// parser reads the values back into dng_exif, and the EXIF-to-XMP sync gives
// the matching XMP values. Skipped when exiftool is not installed.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dng/dng_exif.h"
#include "dng/dng_host.h"
#include "dng/dng_info.h"
#include "dng/dng_rational.h"
#include "dng/dng_stream.h"
#include "dng/dng_string.h"
#include "dng/dng_xmp.h"
#include "xmp/toolkit/public/include/XMP_Const.h"

namespace
{

using Bytes = std::vector<uint8>;

// A 2x2 8-bit grey TIFF with one strip, in either byte order.
Bytes SmallTIFF(bool bigEndian)
{
    Bytes out;
    auto u16 = [&](uint32 v) {
        if (bigEndian)
            out.insert(out.end(), {(uint8)(v >> 8), (uint8)v});
        else
            out.insert(out.end(), {(uint8)v, (uint8)(v >> 8)});
    };
    auto u32 = [&](uint32 v) {
        if (bigEndian)
            out.insert(out.end(), {(uint8)(v >> 24), (uint8)(v >> 16), (uint8)(v >> 8), (uint8)v});
        else
            out.insert(out.end(), {(uint8)v, (uint8)(v >> 8), (uint8)(v >> 16), (uint8)(v >> 24)});
    };
    out.insert(out.end(), bigEndian ? "MM" : "II", (bigEndian ? "MM" : "II") + 2);
    u16(42);
    u32(12);
    out.insert(out.end(), {10, 20, 30, 40}); // the strip
    const struct
    {
        uint16 code, type;
        uint32 value;
    } entries[] = {{256, 3, 2}, {257, 3, 2}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
                   {273, 4, 8}, {277, 3, 1}, {278, 3, 2}, {279, 4, 4}};
    u16(std::size(entries));
    for (const auto& e : entries)
    {
        u16(e.code);
        u16(e.type);
        u32(1);
        if (e.type == 3)
        {
            u16(e.value);
            u16(0);
        }
        else
            u32(e.value);
    }
    u32(0);
    return out;
}

bool HaveExifTool() { return std::system("exiftool -ver >/dev/null 2>&1") == 0; }

// Runs exiftool with fixed arguments (no shell) and waits for it.
int RunExifTool(std::vector<std::string> args)
{
    args.insert(args.begin(), "exiftool");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        std::freopen("/dev/null", "w", stdout);
        execvp("exiftool", argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

real64 Degrees(const dng_urational coord[3])
{
    return coord[0].As_real64() + coord[1].As_real64() / 60.0 + coord[2].As_real64() / 3600.0;
}

// "DDD,MM.mmmmK" or "DDD,MM,SSK" as written into XMP: signed degrees.
real64 XMPDegrees(const std::string& text, char& ref)
{
    ref = text.empty() ? 0 : text.back();
    const std::string body = text.substr(0, text.size() - 1);
    real64 parts[3] = {0, 0, 0};
    size_t start = 0;
    for (int i = 0; i < 3 && start <= body.size(); ++i)
    {
        const size_t comma = body.find(',', start);
        parts[i] = std::strtod(body.substr(start, comma - start).c_str(), nullptr);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
}

class ExifToolTest : public ::testing::TestWithParam<bool>
{
};

TEST_P(ExifToolTest, ParsedAndSyncedValuesMatchWhatExifToolWrote)
{
    if (!HaveExifTool())
        GTEST_SKIP() << "exiftool not installed";

    const bool bigEndian = GetParam();
    char path[] = "/tmp/vv_exiftool_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const Bytes tiff = SmallTIFF(bigEndian);
    ASSERT_EQ(write(fd, tiff.data(), tiff.size()), (ssize_t)tiff.size());
    close(fd);

    // Non-ASCII text with a character beyond U+FFFF (a surrogate pair).
    const std::string comment = "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln \xF0\x9F\x93\xB7";
    ASSERT_EQ(RunExifTool({"-overwrite_original", "-ExposureTime=1/250", "-FNumber=2.8",
                           "-DateTimeOriginal=2024:03:15 14:30:45", "-OffsetTimeOriginal=+02:00",
                           "-GPSLatitude=48.8566", "-GPSLatitudeRef=N", "-GPSLongitude=2.3522",
                           "-GPSLongitudeRef=W", "-LensModel=Test Lens 50mm F1.8", "-UserComment=" + comment,
                           path}),
              0);

    Bytes file;
    {
        std::ifstream f(path, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(f), {});
    }
    unlink(path);
    ASSERT_GT(file.size(), tiff.size());

    dng_host host;
    dng_info info;
    dng_stream stream(file.data(), (uint32)file.size());
    info.Parse(host, stream);
    info.PostParse(host);
    ASSERT_TRUE(info.fExif);
    dng_exif& exif = *info.fExif;

    EXPECT_EQ(exif.fExposureTime.n * 250, exif.fExposureTime.d);
    EXPECT_NEAR(exif.fFNumber.As_real64(), 2.8, 1e-9);
    ASSERT_TRUE(exif.fDateTimeOriginal.IsValid());
    const dng_date_time& dt = exif.fDateTimeOriginal.DateTime();
    EXPECT_EQ(dt.fYear, 2024u);
    EXPECT_EQ(dt.fMonth, 3u);
    EXPECT_EQ(dt.fDay, 15u);
    EXPECT_EQ(dt.fHour, 14u);
    EXPECT_EQ(dt.fMinute, 30u);
    EXPECT_EQ(dt.fSecond, 45u);
    EXPECT_EQ(exif.fDateTimeOriginal.TimeZone(), 120);
    EXPECT_EQ(std::string(exif.fGPSLatitudeRef.Get()), "N");
    EXPECT_EQ(std::string(exif.fGPSLongitudeRef.Get()), "W");
    EXPECT_NEAR(Degrees(exif.fGPSLatitude), 48.8566, 1e-6);
    EXPECT_NEAR(Degrees(exif.fGPSLongitude), 2.3522, 1e-6);
    EXPECT_EQ(std::string(exif.fLensName.Get()), "Test Lens 50mm F1.8");
    EXPECT_EQ(std::string(exif.fUserComment.Get()), comment);

    dng_xmp xmp(host.Allocator());
    xmp.SyncWithExif(exif, nullptr, false, false);

    dng_urational r;
    ASSERT_TRUE(xmp.Get_urational(kXMP_NS_EXIF, "ExposureTime", r));
    EXPECT_EQ(r.n * 250, r.d);
    ASSERT_TRUE(xmp.Get_urational(kXMP_NS_EXIF, "FNumber", r));
    EXPECT_NEAR(r.As_real64(), 2.8, 1e-9);
    dng_string s;
    ASSERT_TRUE(xmp.GetString(kXMP_NS_EXIF, "DateTimeOriginal", s));
    EXPECT_EQ(std::string(s.Get()), "2024-03-15T14:30:45+02:00");
    char ref = 0;
    ASSERT_TRUE(xmp.GetString(kXMP_NS_EXIF, "GPSLatitude", s));
    EXPECT_NEAR(XMPDegrees(s.Get(), ref), 48.8566, 1e-6) << s.Get();
    EXPECT_EQ(ref, 'N');
    ASSERT_TRUE(xmp.GetString(kXMP_NS_EXIF, "GPSLongitude", s));
    EXPECT_NEAR(XMPDegrees(s.Get(), ref), 2.3522, 1e-6) << s.Get();
    EXPECT_EQ(ref, 'W');
    ASSERT_TRUE(xmp.GetString(kXMP_NS_ExifEX, "LensModel", s));
    EXPECT_EQ(std::string(s.Get()), "Test Lens 50mm F1.8");
    ASSERT_TRUE(xmp.GetLocalizedText(kXMP_NS_EXIF, "UserComment", s));
    EXPECT_EQ(std::string(s.Get()), comment);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ExifToolTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("BigEndian") : "LittleEndian"; });

} // namespace
