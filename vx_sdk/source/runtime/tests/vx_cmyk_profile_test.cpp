#include "vx_sdk/source/runtime/vx_cmyk_profile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <vector>
#include <cstring>
#include <map>
#include <string>
#include <thread>

namespace {

// A bounds-checked big-endian reader over the profile; any read outside the
// block fails the test instead of reading past it.
class icc_reader
{
public:
    icc_reader() : fData(BuiltInCMYKProfileData()), fSize(BuiltInCMYKProfileSize()) {}

    uint32 U8(uint32 at) const { return Check(at, 1) ? fData[at] : 0; }
    uint32 U16(uint32 at) const { return Check(at, 2) ? (fData[at] << 8) | fData[at + 1] : 0; }
    uint32 U32(uint32 at) const { return Check(at, 4) ? (U16(at) << 16) | U16(at + 2) : 0; }
    std::string Sig(uint32 at) const
    {
        return Check(at, 4) ? std::string(reinterpret_cast<const char*>(fData + at), 4) : "";
    }
    uint32 Size() const { return fSize; }

    struct tag
    {
        uint32 offset, size;
    };
    std::map<std::string, tag> Tags() const
    {
        std::map<std::string, tag> tags;
        uint32 count = U32(128);
        for (uint32 i = 0; i < count && i < 64; ++i)
            tags[Sig(132 + 12 * i)] = {U32(136 + 12 * i), U32(140 + 12 * i)};
        return tags;
    }

private:
    bool Check(uint32 at, uint32 n) const
    {
        bool inside = uint64(at) + n <= fSize;
        EXPECT_TRUE(inside) << "read at " << at;
        return inside;
    }

    const uint8* fData;
    uint32 fSize;
};

struct lab
{
    double L, a, b;
};

// Multilinear interpolation in the 16-bit CMYK-to-Lab table of `t` (whose
// curves are checked to be identity elsewhere), for inks in [0, 1].
lab DeviceToPCS(const icc_reader& r, const icc_reader::tag& t, const double ink[4])
{
    const uint32 grid = r.U8(t.offset + 10);
    const uint32 inEntries = r.U16(t.offset + 48);
    const uint32 clut = t.offset + 52 + 2 * 4 * inEntries;
    uint32 base[4];
    double frac[4];
    for (int i = 0; i < 4; ++i)
    {
        double p = ink[i] * (grid - 1);
        base[i] = std::min<uint32>((uint32)p, grid - 2);
        frac[i] = p - base[i];
    }
    double out[3] = {0, 0, 0};
    for (int corner = 0; corner < 16; ++corner)
    {
        double w = 1.0;
        uint32 index = 0;
        for (int i = 0; i < 4; ++i)
        {
            bool up = corner & (8 >> i);
            w *= up ? frac[i] : 1.0 - frac[i];
            index = index * grid + base[i] + (up ? 1 : 0);
        }
        for (int ch = 0; ch < 3; ++ch)
            out[ch] += w * r.U16(clut + 2 * (index * 3 + ch));
    }
    return {out[0] * 100.0 / 65280.0, out[1] / 256.0 - 128.0, out[2] / 256.0 - 128.0};
}

double DeltaE(const lab& p, const lab& q)
{
    return std::sqrt((p.L - q.L) * (p.L - q.L) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

TEST(BuiltInCMYKProfile, HeaderDescribesAVersion2PrinterProfile)
{
    icc_reader r;
    EXPECT_EQ(BuiltInCMYKProfileSize(), 557168u);
    const struct
    {
        uint32 offset;
        uint32 value;
    } fields[] = {
        {0, 557168},  {8, 0x02100000}, {64, 1},
        // D50 as s15Fixed16.
        {68, 0xF6D6}, {72, 0x10000},   {76, 0xD32D},
    };
    for (const auto& f : fields)
        EXPECT_EQ(r.U32(f.offset), f.value) << "offset " << f.offset;
    EXPECT_EQ(r.Sig(12), "prtr");
    EXPECT_EQ(r.Sig(16), "CMYK");
    EXPECT_EQ(r.Sig(20), "Lab ");
    EXPECT_EQ(r.Sig(36), "acsp");
    EXPECT_EQ(r.U32(0), BuiltInCMYKProfileSize());
}

TEST(BuiltInCMYKProfile, TagTableLiesInsideTheDataAndTypesMatch)
{
    icc_reader r;
    ASSERT_EQ(r.U32(128), 10u);
    auto tags = r.Tags();
    const std::map<std::string, std::string> types = {
        {"desc", "desc"}, {"cprt", "text"}, {"wtpt", "XYZ "}, {"A2B0", "mft2"}, {"A2B1", "mft2"},
        {"A2B2", "mft2"}, {"B2A0", "mft1"}, {"B2A1", "mft1"}, {"B2A2", "mft1"}, {"gamt", "mft1"}};
    ASSERT_EQ(tags.size(), types.size());
    for (const auto& [sig, t] : tags)
    {
        SCOPED_TRACE(sig);
        ASSERT_TRUE(types.count(sig));
        EXPECT_GE(t.offset, 128u + 4 + 12 * 10);
        EXPECT_EQ(t.offset % 4, 0u);
        ASSERT_LE(uint64(t.offset) + t.size, r.Size());
        EXPECT_EQ(r.Sig(t.offset), types.at(sig));
        std::string type = types.at(sig);
        if (type == "mft1" || type == "mft2")
        {
            // The declared channels and grid account for the whole tag.
            uint64 in = r.U8(t.offset + 8), out = r.U8(t.offset + 9), grid = r.U8(t.offset + 10);
            uint64 clut = out;
            for (uint64 i = 0; i < in; ++i)
                clut *= grid;
            uint64 expected = type == "mft1"
                                  ? 48 + 256 * in + clut + 256 * out
                                  : 52 + 2 * (in * r.U16(t.offset + 48) + clut + out * r.U16(t.offset + 50));
            EXPECT_EQ(t.size, expected);
            EXPECT_EQ(in, sig[0] == 'A' ? 4u : 3u);
            EXPECT_EQ(out, sig == "gamt" ? 1u : sig[0] == 'A' ? 3u : 4u);
        }
    }
    // Perceptual and saturation share one device-to-PCS table; the other
    // tags do not overlap.
    EXPECT_EQ(tags["A2B0"].offset, tags["A2B2"].offset);
    EXPECT_EQ(tags["A2B0"].size, tags["A2B2"].size);
    std::map<uint32, uint32> spans;
    for (const auto& [sig, t] : tags)
        if (sig != "A2B2")
            spans[t.offset] = t.offset + t.size;
    uint32 previousEnd = 0;
    for (auto [start, stop] : spans)
    {
        EXPECT_GE(start, previousEnd);
        previousEnd = stop;
    }
    // The text tags are terminated inside their tag.
    EXPECT_EQ(r.U8(tags["cprt"].offset + tags["cprt"].size - 1), 0u);
    uint32 descChars = r.U32(tags["desc"].offset + 8);
    ASSERT_LT(descChars, tags["desc"].size);
    EXPECT_EQ(r.U8(tags["desc"].offset + 12 + descChars - 1), 0u);
}

TEST(BuiltInCMYKProfile, ColorimetryIsThatOfAPress)
{
    icc_reader r;
    auto tags = r.Tags();
    const icc_reader::tag a2b1 = tags["A2B1"];
    // Identity curves, so the grid alone carries the conversion.
    for (uint32 i = 0; i < 256; i += 51)
        EXPECT_NEAR(r.U16(a2b1.offset + 52 + 2 * i), i * 257.0, 1.0);

    // The media white point: a paper somewhat darker than the PCS white.
    double whiteY = r.U32(tags["wtpt"].offset + 12) / 65536.0;
    EXPECT_GT(whiteY, 0.7);
    EXPECT_LT(whiteY, 0.95);

    const struct
    {
        const char* label;
        double ink[4];
        double minL, maxL, minA, maxA, minB, maxB;
    } cases[] = {
        {"paper", {0, 0, 0, 0}, 99.5, 100.1, -0.5, 0.5, -0.5, 0.5},
        {"cyan", {1, 0, 0, 0}, 45, 70, -60, -20, -70, -30},
        {"magenta", {0, 1, 0, 0}, 40, 60, 50, 90, -20, 10},
        {"yellow", {0, 0, 1, 0}, 85, 100, -15, 5, 70, 110},
        {"black", {0, 0, 0, 1}, 10, 30, -3, 3, -3, 3},
        {"all inks", {1, 1, 1, 1}, 0, 12, -5, 5, -5, 5},
        {"half black", {0, 0, 0, 0.5}, 40, 70, -3, 3, -3, 3},
    };
    for (const auto& c : cases)
    {
        lab v = DeviceToPCS(r, a2b1, c.ink);
        EXPECT_TRUE(v.L >= c.minL && v.L <= c.maxL && v.a >= c.minA && v.a <= c.maxA && v.b >= c.minB &&
                    v.b <= c.maxB)
            << c.label << ": " << v.L << " " << v.a << " " << v.b;
    }
    // More ink never makes a colour lighter.
    double ink[4] = {0, 0, 0, 0};
    double previous = 101.0;
    for (int step = 0; step <= 20; ++step)
    {
        ink[0] = ink[3] = step / 20.0;
        double L = DeviceToPCS(r, a2b1, ink).L;
        EXPECT_LE(L, previous + 1e-9);
        previous = L;
    }
}

TEST(BuiltInCMYKProfile, SeparationsReproduceInGamutColours)
{
    icc_reader r;
    auto tags = r.Tags();
    const icc_reader::tag b2a1 = tags["B2A1"], a2b1 = tags["A2B1"], gamt = tags["gamt"];
    const uint32 grid = r.U8(b2a1.offset + 10);
    ASSERT_EQ(grid, 33u);
    const uint32 clut = b2a1.offset + 48 + 3 * 256;
    auto separation = [&](uint32 l, uint32 a, uint32 b, double ink[4]) {
        uint32 index = (l * grid + a) * grid + b;
        for (int i = 0; i < 4; ++i)
            ink[i] = r.U8(clut + 4 * index + i) / 255.0;
    };
    auto nodeLab = [&](uint32 l, uint32 a, uint32 b) {
        double step = 255.0 / (grid - 1);
        return lab{l * step * 100.0 / 255.0, a * step - 128.0, b * step - 128.0};
    };

    // Grid nodes well inside the press gamut (a and b near 0 are node 16).
    const struct
    {
        uint32 l, a, b;
    } inside[] = {{16, 16, 16}, {24, 16, 16}, {12, 16, 16}, {20, 14, 13}, {22, 17, 19}, {18, 18, 15}};
    for (const auto& n : inside)
    {
        double ink[4];
        separation(n.l, n.a, n.b, ink);
        lab back = DeviceToPCS(r, a2b1, ink);
        EXPECT_LT(DeltaE(back, nodeLab(n.l, n.a, n.b)), 4.0) << n.l << " " << n.a << " " << n.b;
        EXPECT_LE(ink[0] + ink[1] + ink[2] + ink[3], 3.0 + 4 / 255.0);
    }

    // White takes no ink; the darkest neutral is built on black.
    double ink[4];
    separation(32, 16, 16, ink);
    EXPECT_LE(ink[0] + ink[1] + ink[2] + ink[3], 2 / 255.0);
    separation(0, 16, 16, ink);
    EXPECT_GT(ink[3], 0.9);

    // The gamut table marks a mid grey inside and an extreme blue outside.
    const uint32 gGrid = r.U8(gamt.offset + 10);
    const uint32 gClut = gamt.offset + 48 + 3 * 256;
    auto gamut = [&](double L, double a, double b) {
        auto node = [&](double v, double lo, double hi) {
            return (uint32)std::lround((v - lo) / (hi - lo) * (gGrid - 1));
        };
        uint32 index = (node(L, 0, 100) * gGrid + node(a, -128, 127)) * gGrid + node(b, -128, 127);
        return r.U8(gClut + index);
    };
    EXPECT_EQ(gamut(60, 0, 0), 0u);
    EXPECT_NE(gamut(40, 127, -128), 0u);
    EXPECT_NE(gamut(100, -128, 127), 0u);
}

// Runs the independent ICC engine's calculator over `input` (one colour per
// line) and answers its output lines' numbers, or nothing when it failed.
std::vector<std::vector<double>> RunTransicc(const std::string& args, const std::string& input)
{
    char inName[] = "/tmp/vv_transicc_in_XXXXXX";
    const int fd = ::mkstemp(inName);
    if (fd < 0)
        return {};
    const bool wrote = ::write(fd, input.data(), input.size()) == (ssize_t)input.size();
    ::close(fd);
    std::vector<std::vector<double>> rows;
    if (wrote)
    {
        const std::string command = "transicc -n " + args + " < " + inName + " 2>/dev/null";
        if (FILE* pipe = ::popen(command.c_str(), "r"))
        {
            char line[512];
            while (std::fgets(line, sizeof line, pipe))
            {
                std::istringstream fields(line);
                std::vector<double> row;
                double v;
                while (fields >> v)
                    row.push_back(v);
                if (!row.empty())
                    rows.push_back(row);
            }
            ::pclose(pipe);
        }
    }
    ::unlink(inName);
    return rows;
}

// Printable colours (every 20 % step of each ink within the 300 % limit,
// 1,226 of them) make the round trip ink -> Lab -> ink -> Lab through the
// media-relative tables of an independent ICC engine within delta E 2.
TEST(BuiltInCMYKProfile, PrintableColoursRoundTripThroughAnIndependentEngine)
{
    if (std::system("command -v transicc >/dev/null 2>&1") != 0)
    {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true")
            FAIL() << "transicc missing (liblcms2-utils; run scripts/install-deps)";
        GTEST_SKIP() << "transicc not installed";
    }
    char name[] = "/tmp/vv_cmyk_profile_XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, BuiltInCMYKProfileData(), BuiltInCMYKProfileSize()), (ssize_t)BuiltInCMYKProfileSize());
    ::close(fd);
    const std::string profile = name;

    std::string cmyk;
    std::vector<std::array<int, 4>> samples;
    for (int c = 0; c <= 100; c += 20)
        for (int m = 0; m <= 100; m += 20)
            for (int y = 0; y <= 100; y += 20)
                for (int k = 0; k <= 100; k += 20)
                    if (c + m + y + k <= 300)
                    {
                        samples.push_back({c, m, y, k});
                        cmyk += std::to_string(c) + " " + std::to_string(m) + " " + std::to_string(y) + " " +
                                std::to_string(k) + "\n";
                    }
    ASSERT_EQ(samples.size(), 1226u);
    auto toText = [](const std::vector<std::vector<double>>& rows) {
        std::ostringstream out;
        out.precision(10);
        for (const auto& row : rows)
        {
            for (double v : row)
                out << v << ' ';
            out << '\n';
        }
        return out.str();
    };
    const auto lab1 = RunTransicc("-t1 -i" + profile + " -o*Lab2", cmyk);
    const auto ink2 = RunTransicc("-t1 -i*Lab2 -o" + profile, toText(lab1));
    const auto lab2 = RunTransicc("-t1 -i" + profile + " -o*Lab2", toText(ink2));
    ::unlink(name);
    ASSERT_EQ(lab1.size(), samples.size());
    ASSERT_EQ(ink2.size(), samples.size());
    ASSERT_EQ(lab2.size(), samples.size());

    int off = 0;
    double worst = 0.0;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        ASSERT_EQ(lab1[i].size(), 3u);
        ASSERT_EQ(lab2[i].size(), 3u);
        const double e = DeltaE({lab1[i][0], lab1[i][1], lab1[i][2]}, {lab2[i][0], lab2[i][1], lab2[i][2]});
        worst = std::max(worst, e);
        if (e > 2.0)
        {
            if (++off <= 10)
                std::cout << "CMYK " << samples[i][0] << "/" << samples[i][1] << "/" << samples[i][2] << "/"
                              << samples[i][3] << " comes back " << e << " off\n";
        }
    }
    // The one exception the 33-node, 8-bit table leaves is a rich dark
    // green (60/0/100/80) just over the line; nothing may come near the
    // errors of a separation that fixes black first (345 samples, up to 10).
    EXPECT_LE(off, 1) << "worst " << worst;
    EXPECT_LT(worst, 2.25);
}

TEST(BuiltInCMYKProfile, EveryThreadSeesTheSameBlock)
{
    const uint8* seen[4] = {};
    std::thread threads[4];
    for (int i = 0; i < 4; ++i)
        threads[i] = std::thread([&seen, i] { seen[i] = BuiltInCMYKProfileData(); });
    for (auto& t : threads)
        t.join();
    for (const uint8* p : seen)
        EXPECT_EQ(p, BuiltInCMYKProfileData());
}

} // namespace
