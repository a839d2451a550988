// The parse driver against files from independent writers (the fixture
// script's builder and tiffcp, checked against tiffdump), hand-made hostile
// files, maker notes, private data and the choice of the special images.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dng/dng_exceptions.h"
#include "dng/dng_exif.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_info.h"
#include "dng/dng_shared.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_codes.h"

namespace
{

// ---------------------------------------------------------------------------
// A small classic-TIFF builder for hand-made files.

struct entry
{
    uint16 code;
    uint16 type;
    uint32 count;
    std::vector<uint8> data; // the value's bytes in the file's order
};

class tiff_builder
{
public:
    explicit tiff_builder(bool big = false, uint16 magic = 42) : fBig(big)
    {
        fBytes = {uint8(big ? 'M' : 'I'), uint8(big ? 'M' : 'I')};
        Put16(magic);
        Put32(0);
    }

    std::vector<uint8> U16(uint32 v) const
    {
        return fBig ? std::vector<uint8>{uint8(v >> 8), uint8(v)}
                    : std::vector<uint8>{uint8(v), uint8(v >> 8)};
    }
    std::vector<uint8> U32(uint32 v) const
    {
        return fBig ? std::vector<uint8>{uint8(v >> 24), uint8(v >> 16), uint8(v >> 8), uint8(v)}
                    : std::vector<uint8>{uint8(v), uint8(v >> 8), uint8(v >> 16), uint8(v >> 24)};
    }
    entry Short(uint16 code, uint32 v) const { return {code, 3, 1, U16(v)}; }
    entry Long(uint16 code, uint32 v) const { return {code, 4, 1, U32(v)}; }
    entry Longs(uint16 code, const std::vector<uint32>& vs) const
    {
        entry e{code, 4, (uint32)vs.size(), {}};
        for (uint32 v : vs)
            Append(e.data, U32(v));
        return e;
    }
    static entry Ascii(uint16 code, const std::string& s)
    {
        entry e{code, 2, (uint32)s.size() + 1, std::vector<uint8>(s.begin(), s.end())};
        e.data.push_back(0);
        return e;
    }
    static entry Undefined(uint16 code, const std::vector<uint8>& bytes)
    {
        return {code, 7, (uint32)bytes.size(), bytes};
    }

    /// Appends a directory (entries in the given order, out-of-line values
    /// right after it) and returns its offset.
    uint32 AddIFD(const std::vector<entry>& entries, uint32 next = 0)
    {
        Align();
        const uint32 at = Size();
        Put16((uint32)entries.size());
        uint32 values = at + 2 + 12 * (uint32)entries.size() + 4;
        std::vector<uint8> extra;
        for (const entry& e : entries)
        {
            Put16(e.code);
            Put16(e.type);
            Put32(e.count);
            if (e.data.size() <= 4)
            {
                Append(fBytes, e.data);
                fBytes.resize(fBytes.size() + 4 - e.data.size());
            }
            else
            {
                Put32(values + (uint32)extra.size());
                Append(extra, e.data);
                if (extra.size() & 1)
                    extra.push_back(0);
            }
        }
        Put32(next);
        Append(fBytes, extra);
        return at;
    }

    /// Raw bytes appended as they are; returns their offset.
    uint32 AddBytes(const std::vector<uint8>& bytes)
    {
        Align();
        const uint32 at = Size();
        Append(fBytes, bytes);
        return at;
    }

    void SetFirstIFD(uint32 offset) { Patch(4, U32(offset)); }
    void SetNext(uint32 ifd, uint32 next)
    {
        Patch(ifd + 2 + 12 * Count(ifd), U32(next));
    }
    /// Overwrites the inline value of entry `index` of the directory.
    void SetInline(uint32 ifd, uint32 index, uint32 value) { Patch(ifd + 2 + 12 * index + 8, U32(value)); }

    uint32 Size() const { return (uint32)fBytes.size(); }
    std::vector<uint8>& Bytes() { return fBytes; }

    static void Append(std::vector<uint8>& to, const std::vector<uint8>& from)
    {
        to.insert(to.end(), from.begin(), from.end());
    }

private:
    void Put16(uint32 v) { Append(fBytes, U16(v)); }
    void Put32(uint32 v) { Append(fBytes, U32(v)); }
    void Align()
    {
        if (fBytes.size() & 1)
            fBytes.push_back(0);
    }
    void Patch(uint32 at, const std::vector<uint8>& b)
    {
        std::copy(b.begin(), b.end(), fBytes.begin() + at);
    }
    uint32 Count(uint32 ifd) const
    {
        return fBig ? (uint32(fBytes[ifd]) << 8 | fBytes[ifd + 1])
                    : (uint32(fBytes[ifd + 1]) << 8 | fBytes[ifd]);
    }

    bool fBig;
    std::vector<uint8> fBytes;
};

// A minimal image directory: NewSubFileType, size, one 8-bit sample; linear
// raw for a main image, else gray.
std::vector<entry> ImageEntries(const tiff_builder& b, uint32 subFileType, uint32 width = 4,
                                uint32 height = 4)
{
    return {b.Long(254, subFileType), b.Long(256, width), b.Long(257, height), b.Short(258, 8),
            b.Short(259, 1),           b.Short(262, subFileType == 0 ? 34892 : 1),
            b.Long(273, 8),            b.Short(277, 1),
            b.Long(278, height),       b.Long(279, width * height)};
}

// Records every entry the walk hands to ParseTag, then lets the base
// class handle it: shows what reaches an overriding subclass.
class recording_info : public dng_info
{
public:
    std::vector<std::pair<uint32, uint32>> fSeen; // parent, code

    void ParseTag(dng_host& host, dng_stream& stream, dng_exif* exif, dng_shared* shared,
                  dng_ifd* ifd, uint32 parentCode, uint32 tagCode, uint32 tagType,
                  uint32 tagCount, uint64 tagOffset, int64 offsetDelta) override
    {
        fSeen.emplace_back(parentCode, tagCode);
        dng_info::ParseTag(host, stream, exif, shared, ifd, parentCode, tagCode, tagType,
                           tagCount, tagOffset, offsetDelta);
    }

    size_t CountParent(uint32 parent) const
    {
        size_t n = 0;
        for (const auto& s : fSeen)
            n += s.first == parent;
        return n;
    }
    bool Saw(uint32 parent, uint32 code) const
    {
        for (const auto& s : fSeen)
            if (s.first == parent && s.second == code)
                return true;
        return false;
    }
};

// Records the parent codes the EXIF object is offered.
class recording_exif : public dng_exif
{
public:
    std::vector<std::pair<uint32, uint32>>* fLog = nullptr;
    bool ParseTag(dng_stream& stream, dng_shared* shared, uint32 parentCode, bool isMainIFD,
                  uint32 tagCode, uint32 tagType, uint32 tagCount, uint64 tagOffset) override
    {
        fLog->emplace_back(parentCode, tagCode);
        return dng_exif::ParseTag(stream, shared, parentCode, isMainIFD, tagCode, tagType,
                                  tagCount, tagOffset);
    }
};

class recording_host : public dng_host
{
public:
    std::vector<std::pair<uint32, uint32>> fExifLog;
    dng_exif* MakeExif() override
    {
        auto* exif = new recording_exif;
        exif->fLog = &fExifLog;
        return exif;
    }
};

void ParseBytes(dng_info& info, const std::vector<uint8>& bytes, dng_host& host,
                uint32 lead = 0)
{
    std::vector<uint8> padded(lead, 0xEE);
    padded.insert(padded.end(), bytes.begin(), bytes.end());
    dng_stream stream(padded.data(), (uint32)padded.size());
    stream.SetReadPosition(lead);
    info.Parse(host, stream);
    info.PostParse(host);
}

void ExpectCode(const std::function<void()>& call, dng_error_code code)
{
    try
    {
        call();
        ADD_FAILURE() << "no exception, expected " << code;
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), code) << e.what();
    }
}

// ---------------------------------------------------------------------------
// Files from independent writers, checked against tiffdump's reading.

std::string DataPath(const std::string& name)
{
    const char* root = std::getenv("VV_SOURCE_DIR");
    return std::string(root ? root : ".") + "/dng/tests/data/parse/" + name;
}

std::vector<uint8> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

// tiffdump prints bytes of UNDEFINED as hex, numbers in decimal, rationals
// as decimals.
double Number(const std::string& text)
{
    return text.rfind("0x", 0) == 0 ? (double)std::strtoul(text.c_str(), nullptr, 16)
                                    : std::strtod(text.c_str(), nullptr);
}

std::string HexToText(const std::string& hex)
{
    std::string s;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
    {
        const char c = (char)std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16);
        if (c == 0)
            break;
        s += c;
    }
    return s;
}

uint32 FourBytes(const std::vector<std::string>& v)
{
    uint32 x = 0;
    for (size_t i = 0; i < 4 && i < v.size(); ++i)
        x = x << 8 | (uint32)Number(v[i]);
    return x;
}

class OracleFiles : public ::testing::TestWithParam<const char*>
{
};

TEST_P(OracleFiles, StructureAndValuesMatchTiffdump)
{
    const std::vector<uint8> file = ReadFile(DataPath(GetParam()));
    std::ifstream expect(DataPath(std::string(GetParam()) + ".expect"));
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(expect.good());

    dng_host host;
    dng_info info;
    ParseBytes(info, file, host);

    // The directory each role names; null when the parser has none there.
    auto directory = [&](std::istringstream& line, std::string& role) -> const dng_ifd* {
        line >> role;
        size_t i = 0, j = 0;
        if (role == "ifd")
        {
            line >> i;
            return i < info.fIFD.size() ? info.fIFD[i].get() : nullptr;
        }
        if (role == "chained")
        {
            line >> i;
            return i < info.fChainedIFD.size() ? info.fChainedIFD[i].get() : nullptr;
        }
        if (role == "chainedsub")
        {
            line >> i >> j;
            return i < info.fChainedSubIFD.size() && j < info.fChainedSubIFD[i].size()
                       ? info.fChainedSubIFD[i][j].get()
                       : nullptr;
        }
        return nullptr;
    };

    size_t ifds = 0, chained = 0, checked = 0;
    std::string text;
    while (std::getline(expect, text))
    {
        std::istringstream line(text);
        std::string kind, role;
        line >> kind;
        if (kind == "dir")
        {
            const dng_ifd* ifd = directory(line, role);
            uint64 offset;
            if (role == "ifd" || role == "chained" || role == "chainedsub")
            {
                line >> offset;
                ASSERT_NE(ifd, nullptr) << text;
                EXPECT_EQ(ifd->fThisIFD, offset) << text;
                ifds += role == "ifd";
                chained += role == "chained";
            }
            continue;
        }
        ASSERT_EQ(kind, "tag");
        const dng_ifd* ifd = directory(line, role);
        uint32 code, type, count;
        line >> code >> type >> count;
        std::vector<std::string> v;
        for (std::string s; line >> s;)
            v.push_back(s);
        ASSERT_FALSE(v.empty()) << text;

        if (ifd)
        {
            const uint32 first = (uint32)Number(v[0]);
            switch (code)
            {
            case 254: EXPECT_EQ(ifd->fNewSubFileType, first) << text; break;
            case 256: EXPECT_EQ(ifd->fImageWidth, first) << text; break;
            case 257: EXPECT_EQ(ifd->fImageLength, first) << text; break;
            case 258:
                for (size_t k = 0; k < v.size(); ++k)
                    EXPECT_EQ(ifd->fBitsPerSample[k], (uint32)Number(v[k])) << text;
                break;
            case 259: EXPECT_EQ(ifd->fCompression, first) << text; break;
            case 262: EXPECT_EQ(ifd->fPhotometricInterpretation, first) << text; break;
            case 277: EXPECT_EQ(ifd->fSamplesPerPixel, first) << text; break;
            case 278:
            case 323: EXPECT_EQ(ifd->fTileLength, first) << text; break;
            case 322: EXPECT_EQ(ifd->fTileWidth, first) << text; break;
            case 284: EXPECT_EQ(ifd->fPlanarConfiguration, first) << text; break;
            case 273:
            case 324:
                EXPECT_EQ(ifd->fTileOffsetsCount, count) << text;
                for (size_t k = 0; k < v.size() && k < dng_ifd::kMaxTileInfo; ++k)
                    EXPECT_EQ(ifd->fTileOffset[k], (uint64)Number(v[k])) << text;
                break;
            case 279:
            case 325:
                EXPECT_EQ(ifd->fTileByteCountsCount, count) << text;
                for (size_t k = 0; k < v.size() && k < dng_ifd::kMaxTileInfo; ++k)
                    EXPECT_EQ(ifd->fTileByteCount[k], (uint64)Number(v[k])) << text;
                break;
            case 330: EXPECT_EQ(ifd->fSubIFDsCount, count) << text; break;
            case 271:
                if (role == "ifd")
                    EXPECT_STREQ(info.fExif->fMake.Get(), HexToText(v[0]).c_str());
                break;
            case 272:
                if (role == "ifd")
                    EXPECT_STREQ(info.fExif->fModel.Get(), HexToText(v[0]).c_str());
                break;
            default: continue;
            }
            ++checked;
            continue;
        }

        const dng_exif& exif = *info.fExif;
        const double first = Number(v[0]);
        if (role == "exif" && code == 33434)
            EXPECT_NEAR(exif.fExposureTime.As_real64(), first, 1e-9);
        else if (role == "exif" && code == 33437)
            EXPECT_NEAR(exif.fFNumber.As_real64(), first, 1e-9);
        else if (role == "exif" && code == 34855)
            EXPECT_EQ(exif.fISOSpeedRatings[0], (uint32)first);
        else if (role == "exif" && code == 36864)
            EXPECT_EQ(exif.fExifVersion, FourBytes(v));
        else if (role == "interop" && code == 1)
            EXPECT_STREQ(exif.fInteroperabilityIndex.Get(), HexToText(v[0]).c_str());
        else if (role == "interop" && code == 2)
            EXPECT_EQ(exif.fInteroperabilityVersion, FourBytes(v));
        else if (role == "gps" && code == 0)
            EXPECT_EQ(exif.fGPSVersionID, FourBytes(v));
        else if (role == "gps" && code == 1)
            EXPECT_STREQ(exif.fGPSLatitudeRef.Get(), HexToText(v[0]).c_str());
        else if (role == "gps" && code == 2)
            for (size_t k = 0; k < 3; ++k)
                EXPECT_NEAR(exif.fGPSLatitude[k].As_real64(), Number(v[k]), 1e-9);
        else
            continue;
        ++checked;
    }

    EXPECT_EQ(info.fIFD.size(), ifds);
    EXPECT_EQ(info.fChainedIFD.size(), chained);
    EXPECT_GT(checked, 20u) << "the oracle file named too few known tags";
}

INSTANTIATE_TEST_SUITE_P(IndependentWriters, OracleFiles,
                         ::testing::Values("tree_le.tif", "tree_be.tif", "tree_bigtiff_be.tif",
                                           "cp_bigtiff.tif", "cp_tiled.tif", "cp_strips_be.tif",
                                           "cp_planar.tif"));

TEST(ParseDriver, FileOrderAndMagicAreRecorded)
{
    struct
    {
        const char* name;
        bool big;
        uint32 magic;
    } cases[] = {{"tree_le.tif", false, 42}, {"tree_be.tif", true, 42},
                 {"tree_bigtiff_be.tif", true, 43}, {"cp_bigtiff.tif", false, 43}};
    for (const auto& c : cases)
    {
        dng_host host;
        dng_info info;
        ParseBytes(info, ReadFile(DataPath(c.name)), host);
        EXPECT_EQ(info.fBigEndian, c.big) << c.name;
        EXPECT_EQ(info.fMagic, c.magic) << c.name;
    }
}

TEST(ParseDriver, HeaderAtAnOffsetShiftsEveryPosition)
{
    const std::vector<uint8> file = ReadFile(DataPath("tree_le.tif"));
    dng_host host;
    dng_info plain, shifted;
    ParseBytes(plain, file, host);
    ParseBytes(shifted, file, host, 100);
    EXPECT_EQ(shifted.fTIFFBlockOffset, 100u);
    ASSERT_EQ(shifted.fIFD.size(), plain.fIFD.size());
    for (size_t i = 0; i < plain.fIFD.size(); ++i)
        EXPECT_EQ(shifted.fIFD[i]->fThisIFD, plain.fIFD[i]->fThisIFD + 100);
    EXPECT_EQ(shifted.fExif->fISOSpeedRatings[0], 200u);
}

// ---------------------------------------------------------------------------
// Directory structure edge cases.

TEST(ParseDriver, SingleEntryFileHasOneIFDAndEmptyExif)
{
    tiff_builder b;
    b.SetFirstIFD(b.AddIFD({b.Long(256, 7)}));
    dng_host host;
    dng_info info;
    ParseBytes(info, b.Bytes(), host);
    ASSERT_EQ(info.fIFD.size(), 1u);
    EXPECT_EQ(info.fIFD[0]->fImageWidth, 7u);
    EXPECT_TRUE(info.fChainedIFD.empty());
    EXPECT_TRUE(info.fExif->fMake.IsEmpty());
    EXPECT_EQ(info.fMainIndex, -1);
}

TEST(ParseDriver, ZeroEntryEndsTheDirectoryAndItsChain)
{
    tiff_builder b;
    const uint32 chained = b.AddIFD(ImageEntries(b, 1));
    const uint32 ifd0 =
        b.AddIFD({b.Long(256, 7), entry{0, 0, 0, {}}, b.Long(257, 9)}, chained);
    b.SetFirstIFD(ifd0);
    dng_host host;
    dng_info info;
    ParseBytes(info, b.Bytes(), host);
    EXPECT_EQ(info.fIFD[0]->fImageWidth, 7u);
    EXPECT_EQ(info.fIFD[0]->fImageLength, 0u);
    EXPECT_TRUE(info.fChainedIFD.empty());
}

TEST(ParseDriver, ChainStopsAtTheLimitAndAtALoop)
{
    tiff_builder b;
    std::vector<uint32> ifds;
    for (int i = 0; i < 13; ++i)
        ifds.push_back(b.AddIFD(ImageEntries(b, i == 0 ? 0 : 1, 4 + i)));
    for (int i = 0; i + 1 < 13; ++i)
        b.SetNext(ifds[i], ifds[i + 1]);
    b.SetFirstIFD(ifds[0]);
    {
        dng_host host;
        dng_info info;
        ParseBytes(info, b.Bytes(), host);
        ASSERT_EQ(info.fChainedIFD.size(), 10u);
        EXPECT_EQ(info.fChainedIFD[9]->fImageWidth, 4u + 10);
        EXPECT_EQ(info.fChainedSubIFD.size(), 10u);
    }
    // IFD 2 links back to IFD 1: each directory is taken once.
    b.SetNext(ifds[2], ifds[1]);
    dng_host host;
    dng_info info;
    ParseBytes(info, b.Bytes(), host);
    EXPECT_EQ(info.fChainedIFD.size(), 2u);
}

TEST(ParseDriver, SubIFDTreeIsCutAtTheListLimit)
{
    // A binary tree of 255 directories, each naming its two children.
    tiff_builder b;
    constexpr int kNodes = 255;
    std::vector<uint32> at(kNodes + 1);
    for (int n = kNodes; n >= 1; --n)
    {
        std::vector<entry> e = ImageEntries(b, n == 1 ? 0 : 1, n);
        if (2 * n + 1 <= kNodes)
            e.push_back(b.Longs(330, {at[2 * n], at[2 * n + 1]}));
        at[n] = b.AddIFD(e);
    }
    b.SetFirstIFD(at[1]);
    recording_info info;
    dng_host host;
    ParseBytes(info, b.Bytes(), host);
    ASSERT_EQ(info.fIFD.size(), 126u);
    // Breadth first: list entry k is tree node k + 1.
    for (size_t k = 0; k < info.fIFD.size(); ++k)
        EXPECT_EQ(info.fIFD[k]->fImageWidth, k + 1);
    EXPECT_TRUE(info.Saw(tcFirstSubIFD + 124, 256));
    EXPECT_FALSE(info.Saw(tcFirstSubIFD + 125, 256));
}

TEST(ParseDriver, SubIFDThatNamesItselfIsTakenOnce)
{
    tiff_builder b;
    std::vector<entry> e = ImageEntries(b, 1);
    e.push_back(b.Longs(330, {0}));
    const uint32 sub = b.AddIFD(e);
    b.SetInline(sub, (uint32)e.size() - 1, sub);
    std::vector<entry> e0 = ImageEntries(b, 0);
    e0.push_back(b.Longs(330, {sub, sub}));
    b.SetFirstIFD(b.AddIFD(e0));
    dng_host host;
    dng_info info;
    ParseBytes(info, b.Bytes(), host);
    EXPECT_EQ(info.fIFD.size(), 2u);
}

TEST(ParseDriver, ChainedIFDTakesAtMost125SubIFDs)
{
    tiff_builder b;
    std::vector<uint32> subs;
    for (int i = 0; i < 200; ++i)
        subs.push_back(b.AddIFD({b.Long(256, 1000 + i)}));
    std::vector<entry> ce = ImageEntries(b, 1);
    ce.push_back(b.Longs(330, subs));
    const uint32 chained = b.AddIFD(ce);
    b.SetFirstIFD(b.AddIFD(ImageEntries(b, 0), chained));
    recording_info info;
    dng_host host;
    ParseBytes(info, b.Bytes(), host);
    ASSERT_EQ(info.fChainedIFD.size(), 1u);
    ASSERT_EQ(info.fChainedSubIFD[0].size(), 125u);
    EXPECT_EQ(info.fChainedSubIFD[0][124]->fImageWidth, 1124u);
    EXPECT_TRUE(info.Saw(tcFirstChainedIFD, 256));
    EXPECT_TRUE(info.Saw(tcFirstSubIFD + 124, 256));
}

TEST(ParseDriver, Magic85RoutesLowCodesOfIFD0AwayFromTheIFD)
{
    tiff_builder b(false, 85);
    b.SetFirstIFD(b.AddIFD({b.Short(2, 3000), b.Long(256, 64), b.Short(281, 4095)}));
    recording_host host;
    dng_info info;
    ParseBytes(info, b.Bytes(), host);
    EXPECT_EQ(info.fIFD[0]->fImageWidth, 64u);
    const std::vector<std::pair<uint32, uint32>> expected = {
        {dng_info::kParentPrivatePano, 2}, {dng_info::kParentPrivatePano, 281}};
    EXPECT_EQ(host.fExifLog, expected);
}

// ---------------------------------------------------------------------------
// Hostile files.

std::vector<uint8> Bytes(std::initializer_list<int> list)
{
    return std::vector<uint8>(list.begin(), list.end());
}

TEST(ParseDriver, HostileFilesThrowTheirCodes)
{
    tiff_builder truncated;
    truncated.SetFirstIFD(truncated.AddIFD({truncated.Long(256, 1), truncated.Long(257, 1)}));
    truncated.Bytes().resize(truncated.Size() - 10);

    tiff_builder pastEnd;
    pastEnd.SetFirstIFD(4000);

    tiff_builder valuePastEnd;
    const uint32 v = valuePastEnd.AddIFD({tiff_builder::Ascii(271, "long enough make")});
    valuePastEnd.SetInline(v, 0, 60000);
    valuePastEnd.SetFirstIFD(v);

    // BigTIFF: an entry of 2^61 LONG8 values wraps its data size.
    const std::vector<uint8> bigOverflow = Bytes({'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0,
                                                  0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x11, 1, 16, 0,
                                                  0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0,
                                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // BigTIFF: a value offset near 2^64 overflows once the block offset is
    // added (the file is parsed 16 bytes into the stream).
    const std::vector<uint8> offsetOverflow = Bytes(
        {'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x0F, 1,
         2, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0,
         0, 0, 0, 0, 0});

    struct
    {
        const char* name;
        std::vector<uint8> bytes;
        dng_error_code code;
        uint32 lead;
    } cases[] = {
        {"byte order", Bytes({'I', 'M', 42, 0, 8, 0, 0, 0}), dng_error_bad_format, 0},
        {"magic", Bytes({'I', 'I', 41, 0, 8, 0, 0, 0}), dng_error_bad_format, 0},
        {"BigTIFF offset size", Bytes({'I', 'I', 43, 0, 4, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0}),
         dng_error_bad_format, 0},
        {"BigTIFF reserved word", Bytes({'M', 'M', 0, 43, 0, 8, 0, 1, 0, 0, 0, 0, 0, 0, 0, 16}),
         dng_error_bad_format, 0},
        {"data size wraps", bigOverflow, dng_error_bad_format, 0},
        {"value offset wraps", offsetOverflow, dng_error_overflow, 16},
        {"truncated directory", truncated.Bytes(), dng_error_end_of_file, 0},
        {"directory past the end", pastEnd.Bytes(), dng_error_end_of_file, 0},
        {"value past the end", valuePastEnd.Bytes(), dng_error_end_of_file, 0},
        {"short header", Bytes({'I', 'I', 42}), dng_error_end_of_file, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_host host;
        dng_info info;
        ExpectCode([&] { ParseBytes(info, c.bytes, host, c.lead); }, c.code);
    }
}

// Files from other programs whose values run past the end of the data: the
// parse ends with the end-of-file error and no field takes bytes from
// around the cut.
TEST(ParseDriver, ValuesRunningPastTheEndSetNoField)
{
    struct past_end_case
    {
        const char* name;
        uint16 code;
        uint16 type;
        uint32 count;
        std::function<bool(const dng_exif&)> untouched;
    };
    const past_end_case cases[] = {
        {"ISO speed ratings", 34855, 3, 8,
         [](const dng_exif& e) { return e.fISOSpeedRatings[0] == 0 && e.fISOSpeedRatings[1] == 0; }},
        {"ISO speed", 34867, 4, 3, [](const dng_exif& e) { return e.fISOSpeed == 0; }},
        {"body serial number", 42033, 2, 20,
         [](const dng_exif& e) { return e.fCameraSerialNumber.IsEmpty(); }},
    };
    for (const past_end_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        tiff_builder b;
        const uint32 ifd0 = b.AddIFD({tiff_builder::Ascii(271, "Maker of cameras"), b.Long(34665, 0)});
        b.SetFirstIFD(ifd0);
        // The value holds recognisable bytes; the file is cut 4 bytes into it.
        std::vector<uint8> value(c.count * (c.type == 3 ? 2 : c.type == 4 ? 4 : 1));
        for (size_t i = 0; i < value.size(); ++i)
            value[i] = (uint8)('1' + i % 9);
        const uint32 exif = b.AddIFD({{c.code, c.type, c.count, value}});
        b.SetInline(ifd0, 1, exif);
        b.Bytes().resize(b.Size() - (value.size() - 4));

        dng_host host;
        dng_info info;
        ExpectCode([&] { ParseBytes(info, b.Bytes(), host); }, dng_error_end_of_file);
        ASSERT_NE(info.fExif, nullptr);
        EXPECT_TRUE(c.untouched(*info.fExif));
    }
}

TEST(ParseDriver, InvalidChainedAndInteropDirectoriesAreSkipped)
{
    tiff_builder b;
    // The chained IFD names a value past the end; the interoperability IFD
    // has no entries.
    const uint32 badChained = b.AddIFD({tiff_builder::Ascii(305, "software name")});
    b.SetInline(badChained, 0, 50000);
    const uint32 interop = b.AddBytes(Bytes({0, 0, 0, 0, 0, 0}));
    const uint32 exif = b.AddIFD({b.Short(34855, 400), b.Long(40965, interop)});
    b.SetFirstIFD(b.AddIFD({b.Long(256, 5), b.Long(34665, exif)}, badChained));
    dng_host host;
    dng_info info;
    ParseBytes(info, b.Bytes(), host);
    EXPECT_TRUE(info.fChainedIFD.empty());
    EXPECT_EQ(info.fExif->fISOSpeedRatings[0], 400u);
}

// ---------------------------------------------------------------------------
// Maker notes.

// IFD 0 with Make and an EXIF directory whose MakerNote is `note`, placed
// at `noteAt` (which the note's own offsets may rely on).
std::vector<uint8> FileWithMakerNote(const std::string& make,
                                     const std::function<std::vector<uint8>(uint32)>& note,
                                     bool big = false)
{
    tiff_builder b(big);
    const uint32 noteAt = 512;
    b.Bytes().resize(noteAt);
    tiff_builder::Append(b.Bytes(), note(noteAt));
    const std::vector<uint8> bytes = note(noteAt);
    const uint32 exif = b.AddIFD({entry{37500, 7, (uint32)bytes.size(), {0, 0, 0, 0}}});
    b.SetInline(exif, 0, noteAt);
    b.SetFirstIFD(b.AddIFD({b.Long(256, 4), tiff_builder::Ascii(271, make), b.Long(34665, exif)}));
    return b.Bytes();
}

// A classic maker-note directory at `at` in file order; offsets relative to
// the start of the file (delta 0).
std::vector<uint8> NoteIFD(const tiff_builder& b, uint32 at,
                           const std::vector<std::pair<uint16, uint32>>& shorts)
{
    std::vector<uint8> out = b.U16((uint32)shorts.size());
    for (const auto& s : shorts)
    {
        tiff_builder::Append(out, b.U16(s.first));
        tiff_builder::Append(out, b.U16(3));
        tiff_builder::Append(out, b.U32(1));
        tiff_builder::Append(out, b.U32(s.second));
    }
    tiff_builder::Append(out, b.U32(0));
    (void)at;
    return out;
}

TEST(MakerNotes, DialectsAreRecognisedByHeaderOrMake)
{
    tiff_builder le(false), be(true);
    struct
    {
        const char* name;
        std::string make;
        bool big;
        std::function<std::vector<uint8>(uint32)> note;
        uint32 parent;
    } cases[] = {
        {"make nikon in lower case", "nikon", false,
         [&](uint32 at) { return NoteIFD(le, at, {{1, 10}, {2, 20}}); },
         dng_info::kParentMakerNoteNikon},
        {"make Canon", "Canon", false, [&](uint32 at) { return NoteIFD(le, at, {{1, 10}}); },
         dng_info::kParentMakerNoteCanon},
        {"OLYMPUS header, big-endian marker in a little-endian file", "X", false,
         [&](uint32 at) {
             std::vector<uint8> n = {'O', 'L', 'Y', 'M', 'P', 'U', 'S', 0, 'M', 'M', 0, 3};
             tiff_builder::Append(n, NoteIFD(be, at, {{0x100, 1}, {0x101, 2}}));
             return n;
         },
         dng_info::kParentMakerNoteOlympus},
        {"Nikon header with its own TIFF block", "X", true,
         [&](uint32 at) {
             std::vector<uint8> n = {'N', 'i', 'k', 'o', 'n', 0, 2, 0x10, 0, 0,
                                     'I', 'I', 42, 0, 8, 0, 0, 0};
             tiff_builder::Append(n, NoteIFD(le, at, {{5, 1}}));
             return n;
         },
         dng_info::kParentMakerNoteNikon},
        {"FUJIFILM header", "X", true,
         [&](uint32 at) {
             std::vector<uint8> n = {'F', 'U', 'J', 'I', 'F', 'I', 'L', 'M', 12, 0, 0, 0};
             tiff_builder::Append(n, NoteIFD(le, at, {{0x1000, 1}}));
             return n;
         },
         dng_info::kParentMakerNoteFuji},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        recording_info info;
        dng_host host;
        ParseBytes(info, FileWithMakerNote(c.make, c.note, c.big), host);
        EXPECT_GT(info.CountParent(c.parent), 0u);
    }
}

TEST(MakerNotes, GarbageIsSkippedAndUnknownMakesIgnored)
{
    struct
    {
        const char* make;
        std::vector<uint8> note;
    } cases[] = {
        {"NIKON", std::vector<uint8>(40, 0xFF)},                 // huge entry count
        {"NIKON", Bytes({3, 0, 1, 0, 99, 0, 1, 0, 0, 0, 0, 0})}, // unknown type
        {"Some Maker", Bytes({1, 0, 1, 0, 3, 0, 1, 0, 0, 0, 5, 0, 0, 0, 0, 0})},
        {"X", Bytes({'P', 'E', 'N', 'T', 'A', 'X', 0, 0, 'I'})}, // 9 bytes: no room for a directory
        {"CANON", Bytes({1, 0, 1, 0, 4, 0, 100, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.make);
        recording_info info;
        dng_host host;
        ParseBytes(info, FileWithMakerNote(c.make, [&](uint32) { return c.note; }), host);
        for (uint32 parent = 0x30000; parent < 0x30020; ++parent)
            EXPECT_EQ(info.CountParent(parent), 0u) << parent;
        EXPECT_STREQ(info.fExif->fMake.Get(), c.make);
    }
}

TEST(MakerNotes, NestedLeicaDirectoriesStopAtElevenLevels)
{
    // Level k is a directory with one UNDEFINED entry (code 0x100 + k) whose
    // value is level k + 1, so each level nests the next.
    constexpr int kLevels = 20;
    tiff_builder le;
    auto note = [&](uint32 at) {
        std::vector<uint8> n = {'L', 'E', 'I', 'C', 'A', 0, 0, 0};
        const uint32 levelBytes = 18;
        for (int k = 0; k < kLevels; ++k)
        {
            const uint32 here = at + 8 + levelBytes * k;
            const uint32 rest = levelBytes * (kLevels - k - 1) + 14;
            tiff_builder::Append(n, le.U16(1));
            tiff_builder::Append(n, le.U16(0x100 + k));
            tiff_builder::Append(n, le.U16(7));
            tiff_builder::Append(n, le.U32(rest));
            tiff_builder::Append(n, le.U32(here + levelBytes - at));
            tiff_builder::Append(n, le.U32(0));
        }
        n.resize(n.size() + 14);
        return n;
    };
    recording_info info;
    dng_host host;
    ParseBytes(info, FileWithMakerNote("LEICA", note), host);
    EXPECT_EQ(info.CountParent(dng_info::kParentMakerNoteLeica),
              (size_t)11);
    EXPECT_TRUE(info.Saw(dng_info::kParentMakerNoteLeica, 0x100 + 10));
    EXPECT_FALSE(info.Saw(dng_info::kParentMakerNoteLeica, 0x100 + 11));
}

TEST(MakerNotes, MamiyaChainEndsAtALoop)
{
    tiff_builder le;
    auto note = [&](uint32 at) {
        // Two directories linked to each other.
        std::vector<uint8> n = NoteIFD(le, at, {{1, 1}, {2, 2}});
        const uint32 second = at + (uint32)n.size();
        n.resize(n.size() - 4);
        tiff_builder::Append(n, le.U32(second));
        std::vector<uint8> m = NoteIFD(le, second, {{3, 3}, {4, 4}});
        m.resize(m.size() - 4);
        tiff_builder::Append(m, le.U32(at));
        tiff_builder::Append(n, m);
        return n;
    };
    recording_info info;
    dng_host host;
    ParseBytes(info, FileWithMakerNote("Mamiya", note), host);
    EXPECT_EQ(info.CountParent(dng_info::kParentMakerNoteMamiya), 4u);
}

// ---------------------------------------------------------------------------
// DNG private data.

std::vector<uint8> Section(const char tag[4], const std::vector<uint8>& data)
{
    std::vector<uint8> s(tag, tag + 4);
    const uint32 n = (uint32)data.size();
    tiff_builder::Append(s, {uint8(n >> 24), uint8(n >> 16), uint8(n >> 8), uint8(n)});
    tiff_builder::Append(s, data);
    if (s.size() & 1)
        s.push_back(0);
    return s;
}

std::vector<uint8> DNGWithPrivateData(const std::vector<uint8>& block)
{
    tiff_builder b;
    std::vector<entry> e = ImageEntries(b, 0);
    e.push_back({50706, 1, 4, {1, 4, 0, 0}});
    e.push_back(tiff_builder::Undefined(50740, block));
    b.SetFirstIFD(b.AddIFD(e));
    return b.Bytes();
}

TEST(PrivateData, SectionsReachTheirParentsAfterOddPadding)
{
    std::vector<uint8> block = {'O', 'v', 'e', 'x', 'a', 0};
    // "Cntx" of odd length: one pad byte follows.
    tiff_builder::Append(block, Section("Cntx", {'M', 'M', 0, 0, 0, 3, 7, 8, 9}));
    tiff_builder::Append(block, Section("Junk", {1, 2, 3}));
    // "MRW ": one entry of code 0x00505244 with 2 bytes.
    tiff_builder::Append(block, Section("MRW ", {'M', 'M', 0, 1, 0, 0x50, 0x52, 0x44, 0, 0, 0, 2,
                                                 0xAA, 0xBB}));
    // "RAF ": runs of 1, 0 and 2 bytes.
    tiff_builder::Append(block, Section("RAF ", {'I', 'I', 0, 0, 0, 1, 5, 0, 0, 0, 0, 0, 0, 0, 2,
                                                 6, 7}));
    // "KDC ": one SHORT entry.
    tiff_builder::Append(block, Section("KDC ", {'I', 'I', 0, 1, 0xFA, 0x0D, 0, 3, 0, 0, 0, 1,
                                                 0x34, 0x12}));
    recording_info info;
    dng_host host;
    ParseBytes(info, DNGWithPrivateData(block), host);
    EXPECT_TRUE(info.Saw(dng_info::kParentPrivateCntx, dng_info::kPrivateCntxTag));
    EXPECT_TRUE(info.Saw(dng_info::kParentPrivateMRW, 0x00505244));
    EXPECT_TRUE(info.Saw(dng_info::kParentPrivateRAF, dng_info::kPrivateRAFTag));
    EXPECT_FALSE(info.Saw(dng_info::kParentPrivateRAF, dng_info::kPrivateRAFTag + 1));
    EXPECT_TRUE(info.Saw(dng_info::kParentPrivateRAF, dng_info::kPrivateRAFTag + 2));
    EXPECT_TRUE(info.Saw(dng_info::kParentKodakKDCIFD, 0xFA0D));
}

TEST(PrivateData, MakerNoteCopyIsParsedWithOriginalOffsets)
{
    // A Canon-make note saved from an original file where it sat at 1000;
    // its out-of-line value offset refers to that original position.
    tiff_builder be(true);
    std::vector<uint8> note = be.U16(1);
    tiff_builder::Append(note, be.U16(0x10));
    tiff_builder::Append(note, be.U16(2)); // ASCII, 8 bytes, out of line
    tiff_builder::Append(note, be.U32(8));
    tiff_builder::Append(note, be.U32(1000 + 18));
    tiff_builder::Append(note, be.U32(0));
    tiff_builder::Append(note, {'c', 'o', 'p', 'i', 'e', 'd', '!', 0});
    std::vector<uint8> data = {'M', 'M', 0, 0, 0x03, 0xE8};
    tiff_builder::Append(data, note);

    std::vector<uint8> block = {'O', 'v', 'e', 'x', 'a', 0};
    tiff_builder::Append(block, Section("MakN", data));

    tiff_builder b;
    std::vector<entry> e = ImageEntries(b, 0);
    e.push_back(tiff_builder::Ascii(271, "Canon"));
    e.push_back({50706, 1, 4, {1, 4, 0, 0}});
    e.push_back(tiff_builder::Undefined(50740, block));
    b.SetFirstIFD(b.AddIFD(e));

    recording_info info;
    dng_host host;
    ParseBytes(info, b.Bytes(), host);
    EXPECT_TRUE(info.Saw(dng_info::kParentMakerNoteCanon, 0x10));
}

TEST(PrivateData, OverflowingSectionSizeThrows)
{
    std::vector<uint8> block = {'O', 'v', 'e', 'x', 'a', 0, 'C', 'n', 't', 'x',
                                0xFF, 0xFF, 0xFF, 0xF9, 0, 0};
    dng_host host;
    dng_info info;
    ExpectCode([&] { ParseBytes(info, DNGWithPrivateData(block), host); }, dng_error_overflow);
}

TEST(PrivateData, IgnoredWithoutDNGVersionOrKnownName)
{
    std::vector<uint8> block = {'O', 'v', 'e', 'x', 'a', 0};
    tiff_builder::Append(block, Section("Cntx", {'M', 'M', 0, 0, 0, 1, 7}));
    for (bool dng : {false, true})
    {
        tiff_builder b;
        std::vector<entry> e = ImageEntries(b, 0);
        if (dng)
            e.push_back({50706, 1, 4, {1, 4, 0, 0}});
        std::vector<uint8> named = block;
        if (dng)
            named[0] = 'X'; // an unknown name
        e.push_back(tiff_builder::Undefined(50740, named));
        b.SetFirstIFD(b.AddIFD(e));
        recording_info info;
        dng_host host;
        ParseBytes(info, b.Bytes(), host);
        EXPECT_EQ(info.CountParent(dng_info::kParentPrivateCntx), 0u);
    }
}

// ---------------------------------------------------------------------------
// Finalisation and the special images of a DNG.

std::vector<uint8> DNGWithSubIFDs(uint32 version, const std::vector<uint32>& subTypes,
                                  uint32 ifd0Type = 1)
{
    tiff_builder b;
    std::vector<uint32> subs;
    for (uint32 t : subTypes)
        subs.push_back(b.AddIFD(ImageEntries(b, t)));
    std::vector<entry> e = ImageEntries(b, ifd0Type);
    e.push_back({50706, 1, 4, {uint8(version >> 24), uint8(version >> 16), 0, 0}});
    if (!subs.empty())
        e.push_back(b.Longs(330, subs));
    b.SetFirstIFD(b.AddIFD(e));
    return b.Bytes();
}

TEST(PostParse, SpecialImagesAreFound)
{
    dng_host host;
    dng_info info;
    ParseBytes(info, DNGWithSubIFDs(0x01040000, {1, 0, 4, 8, 16, 0x10004, 4, 0x10004}), host);
    EXPECT_EQ(info.fMainIndex, 2);
    EXPECT_EQ(info.fMaskIndex, 3);
    EXPECT_EQ(info.fDepthIndex, 4);
    EXPECT_EQ(info.fEnhancedIndex, 5);
    EXPECT_EQ(info.fSemanticMaskIndices, (std::vector<uint32>{6, 8}));
    // Previews with one sample and no PreviewColorSpace get gray gamma 2.2.
    EXPECT_EQ(info.fIFD[0]->fPreviewInfo.fColorSpace, 1);
    EXPECT_EQ(info.fIFD[1]->fPreviewInfo.fColorSpace, 1);
    EXPECT_EQ(info.fIFD[2]->fPreviewInfo.fColorSpace, -1);
    EXPECT_FALSE(info.fIFD[2]->fLosslessJPEGBug16);
}

TEST(PostParse, OnlyDNG10MainImagesGetTheLosslessJPEGFlag)
{
    for (uint32 version : {0x01000000u, 0x01010000u})
    {
        dng_host host;
        dng_info info;
        ParseBytes(info, DNGWithSubIFDs(version, {}, 0), host);
        ASSERT_EQ(info.fMainIndex, 0);
        EXPECT_EQ(info.fIFD[0]->fLosslessJPEGBug16, version == 0x01000000u) << version;
    }
}

TEST(PostParse, PlainTIFFGetsNoSpecialImages)
{
    dng_host host;
    dng_info info;
    ParseBytes(info, ReadFile(DataPath("tree_le.tif")), host);
    EXPECT_EQ(info.fMainIndex, -1);
    EXPECT_EQ(info.fIFD[1]->fPreviewInfo.fColorSpace, -1);
    EXPECT_FALSE(info.IsValidDNG());
}

TEST(PostParse, ValidityDependsOnlyOnTheImagesThatMatter)
{
    // A gray mask (type 4) is unreadable; a gray preview or semantic mask of
    // the wrong kind is merely skipped by readers.
    struct
    {
        const char* name;
        std::vector<uint32> subTypes;
        uint32 ifd0Type;
        bool valid;
    } cases[] = {
        {"main only", {}, 0, true},
        {"no main image", {1}, 1, false},
        {"main in a sub-IFD", {0}, 1, true},
        {"broken semantic mask tolerated", {0x10004}, 0, true},
        {"broken transparency mask", {4}, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_host host;
        dng_info info;
        ParseBytes(info, DNGWithSubIFDs(0x01040000, c.subTypes, c.ifd0Type), host);
        EXPECT_EQ(info.IsValidDNG(), c.valid);
    }
}

// ---------------------------------------------------------------------------
// Host factories.

TEST(HostFactories, EachCallGivesADistinctDefaultObject)
{
    dng_host host;
    std::unique_ptr<dng_ifd> a(host.MakeIFD()), b(host.MakeIFD());
    ASSERT_NE(a.get(), b.get());
    EXPECT_EQ(a->fCompression, 1u);
    EXPECT_EQ(a->fNextIFD, 0u);
    std::unique_ptr<dng_shared> s(host.MakeShared()), t(host.MakeShared());
    ASSERT_NE(s.get(), t.get());
    EXPECT_EQ(s->fDNGVersion, 0u);
    EXPECT_EQ(s->fExifIFD, 0u);
    std::unique_ptr<dng_exif> e(host.MakeExif()), f(host.MakeExif());
    ASSERT_NE(e.get(), f.get());
    EXPECT_TRUE(e->fMake.IsEmpty());
}

} // namespace
