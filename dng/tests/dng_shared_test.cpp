// File-wide tags: which entries are taken and how, the clean-up after the
// parse, and the DNG validity verdict.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dng/dng_exceptions.h"
#include "dng/dng_exif.h"
#include "dng/dng_host.h"
#include "dng/dng_shared.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_types.h"
#include "dng/tests/dng_expect_error.h"

namespace
{

using dng_test::ExpectDngError;
using Bytes = std::vector<uint8>;

Bytes U16(uint16 v) { return {uint8(v), uint8(v >> 8)}; }
Bytes U32(uint32 v) { return {uint8(v), uint8(v >> 8), uint8(v >> 16), uint8(v >> 24)}; }
Bytes U64(uint64 v)
{
    Bytes b = U32(uint32(v));
    Bytes h = U32(uint32(v >> 32));
    b.insert(b.end(), h.begin(), h.end());
    return b;
}
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes Rat(uint32 n, uint32 d) { return Cat({U32(n), U32(d)}); }
Bytes SRat(int32 n, int32 d) { return Rat(uint32(n), uint32(d)); }
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes Repeat(const Bytes& b, int n)
{
    Bytes out;
    for (int j = 0; j < n; ++j)
        out.insert(out.end(), b.begin(), b.end());
    return out;
}
Bytes Digest(uint8 fill) { return Bytes(16, fill); }

// Values sit behind a few leading bytes so that recorded positions are not
// trivially 0.
constexpr uint32 kValueAt = 8;

struct Entry
{
    uint32 code;
    uint32 type;
    uint32 count;
    Bytes value;
    uint32 parent = 0;
};

bool Offer(dng_shared& shared, const Entry& e, const Bytes& trailer = {})
{
    Bytes file(kValueAt, 0xEE);
    file.insert(file.end(), e.value.begin(), e.value.end());
    file.insert(file.end(), trailer.begin(), trailer.end());
    dng_stream stream(file.data(), uint32(file.size()));
    TempLittleEndian littleEndian(stream);
    stream.SetReadPosition(kValueAt);
    dng_exif exif;
    return shared.ParseTag(stream, exif, e.parent, true, e.code, e.type, e.count, kValueAt, 0);
}

dng_fingerprint Print(uint8 fill)
{
    dng_fingerprint p;
    for (auto& b : p.data)
        b = fill;
    return p;
}

// ---------------------------------------------------------------------------
// ParseTag: one row per entry, with the check of what it left behind.

TEST(SharedParseTag, TakesConvertsOrRefusesEachTag)
{
    struct Case
    {
        const char* name;
        uint32 planes;  // colour planes of the profile before the entry
        Entry entry;
        bool taken;
        std::function<bool(const dng_shared&)> check;
    };
    const Case cases[] = {
        {"version bytes", 3, {50706, ttByte, 4, {1, 4, 0, 0}}, true,
         [](auto& s) { return s.fDNGVersion == 0x01040000u; }},
        {"version as SHORT still read as bytes", 3, {50707, ttShort, 4, {1, 2, 3, 4}}, true,
         [](auto& s) { return s.fDNGBackwardVersion == 0x01020304u; }},
        {"camera model loses trailing blanks", 3, {50708, ttAscii, 8, Cat({Text("Cam X  "), {0}})}, true,
         [](auto& s) { return std::string(s.fUniqueCameraModel.Get()) == "Cam X"; }},
        {"XMP location", 3, {700, ttByte, 5, Text("<x/>!")}, true,
         [](auto& s) { return s.fXMP.fCount == 5 && s.fXMP.fOffset == kValueAt; }},
        {"empty XMP has no position", 3, {700, ttUndefined, 0, {}}, true,
         [](auto& s) { return s.fXMP.fCount == 0 && s.fXMP.fOffset == 0; }},
        {"IPTC length is count times field size", 3, {33723, ttLong, 3, Bytes(12, 0)}, true,
         [](auto& s) { return s.fIPTC.fCount == 12 && s.fIPTC.fOffset == kValueAt; }},
        {"EXIF link in LONG8", 3, {34665, ttLong8, 1, U64(0x123456789ull)}, true,
         [](auto& s) { return s.fExifIFD == 0x123456789ull; }},
        {"GPS link in LONG", 3, {34853, ttLong, 1, U32(0x200)}, true,
         [](auto& s) { return s.fGPSInfo == 0x200u; }},
        {"baseline exposure sets its flag", 3, {50730, ttSRational, 1, SRat(-1, 2)}, true,
         [](auto& s) { return s.fHasBaselineExposure && s.fBaselineExposure == dng_srational(-1, 2); }},
        {"shadow scale sets its flag", 3, {50739, ttRational, 1, Rat(3, 4)}, true,
         [](auto& s) { return s.fHasShadowScale && s.fShadowScale == dng_urational(3, 4); }},
        {"short value from LONG", 3, {50879, ttLong, 1, U32(2)}, true,
         [](auto& s) { return s.fColorimetricReference == 2; }},
        {"digest", 3, {50781, ttByte, 16, Digest(0xAB)}, true,
         [](auto& s) { return s.fRawDataUniqueID == Print(0xAB); }},
        {"digest needs BYTE", 3, {50972, ttUndefined, 16, Digest(0xAB)}, false,
         [](auto& s) { return s.fRawImageDigest.IsNull(); }},
        {"digest needs 16 bytes", 3, {51111, ttByte, 15, Digest(0xAB)}, false,
         [](auto& s) { return s.fNewRawImageDigest.IsNull(); }},
        {"final size is horizontal then vertical", 3, {51089, ttShort, 2, Cat({U16(4000), U16(3000)})}, true,
         [](auto& s) { return s.fOriginalDefaultFinalSize == dng_point(3000, 4000); }},
        {"final size needs two values", 3, {51090, ttLong, 3, Cat({U32(1), U32(2), U32(3)})}, false,
         [](auto& s) { return s.fOriginalBestQualityFinalSize == dng_point(); }},
        {"crop size from LONG", 3, {51091, ttLong, 2, Cat({U32(40), U32(30)})}, true,
         [](auto& s) {
             return s.fOriginalDefaultCropSizeH == dng_urational(40, 1) &&
                    s.fOriginalDefaultCropSizeV == dng_urational(30, 1);
         }},
        {"calibration of the plane count", 3, {50723, ttSRational, 9, Repeat(SRat(1, 1), 9)}, true,
         [](auto& s) { return s.fCameraCalibration1.Rows() == 3 && s.fCameraCalibration1.Cols() == 3; }},
        {"calibration of the wrong size", 3, {50724, ttSRational, 4, Repeat(SRat(1, 1), 4)}, false,
         [](auto& s) { return s.fCameraCalibration2.IsEmpty(); }},
        {"calibration needs colour", 1, {52530, ttSRational, 1, SRat(1, 1)}, false,
         [](auto& s) { return s.fCameraCalibration3.IsEmpty(); }},
        {"white xy", 3, {50729, ttRational, 2, Cat({Rat(1, 4), Rat(1, 2)})}, true,
         [](auto& s) { return s.fAsShotWhiteXY.x == 0.25 && s.fAsShotWhiteXY.y == 0.5; }},
        {"white xy needs two values", 3, {50729, ttRational, 3, Repeat(Rat(1, 4), 3)}, false,
         [](auto& s) { return s.fAsShotWhiteXY.x == 0.0; }},
        {"pre-profile matrix with three rows", 4, {50832, ttSRational, 12, Repeat(SRat(1, 2), 12)}, true,
         [](auto& s) { return s.fAsShotPreProfileMatrix.Rows() == 3 && s.fAsShotPreProfileMatrix.Cols() == 4; }},
        {"pre-profile matrix square", 2, {50834, ttSRational, 4, Repeat(SRat(1, 2), 4)}, true,
         [](auto& s) { return s.fCurrentPreProfileMatrix.Rows() == 2 && s.fCurrentPreProfileMatrix.Cols() == 2; }},
        {"ICC profile location", 3, {50831, ttUndefined, 7, Bytes(7, 1)}, true,
         [](auto& s) { return s.fAsShotICCProfile.fCount == 7 && s.fAsShotICCProfile.fOffset == kValueAt; }},
        {"maker note in IFD 0", 3, {37500, ttUndefined, 6, Bytes(6, 0)}, true,
         [](auto& s) { return s.fMakerNote.fCount == 6 && s.fMakerNote.fOffset == kValueAt; }},
        {"interoperability link from the EXIF directory", 3, {40965, ttLong, 1, U32(0x300), 34665}, true,
         [](auto& s) { return s.fInteroperabilityIFD == 0x300u; }},
        {"file-wide tags only in IFD 0", 3, {50706, ttByte, 4, {1, 4, 0, 0}, 34665}, false,
         [](auto& s) { return s.fDNGVersion == 0; }},
        {"nothing from the GPS directory", 3, {37500, ttUndefined, 6, Bytes(6, 0), 34853}, false,
         [](auto& s) { return s.fMakerNote.fCount == 0; }},
        {"profile tags go to the profile", 3, {50778, ttShort, 1, U16(21)}, true,
         [](auto& s) { return s.fCameraProfile.fCalibrationIlluminant1 == 21; }},
        {"unknown tags are refused", 3, {12345, ttShort, 1, U16(1)}, false, [](auto&) { return true; }},
        {"image sequence", 3,
         {52548, ttUndefined, 24, Cat({Text("seqid"), {0}, Text("burst"), {0}, {0}, {0, 0, 0, 7}, {0, 0, 0, 9}, {1}})},
         true,
         [](auto& s) {
             const auto& i = s.fImageSequenceInfo;
             return std::string(i.fSequenceID.Get()) == "seqid" && std::string(i.fSequenceType.Get()) == "burst" &&
                    i.fFrameInfo.IsEmpty() && i.fIndex == 7 && i.fCount == 9 && i.fFinal == 1;
         }},
        {"image sequence too short", 3, {52548, ttUndefined, 20, Bytes(20, 0)}, false,
         [](auto& s) { return s.fImageSequenceInfo.fFinal == 2; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_shared shared;
        shared.fCameraProfile.fColorPlanes = c.planes;
        try
        {
            EXPECT_EQ(Offer(shared, c.entry), c.taken);
        }
        catch (const dng_exception& e)
        {
            ADD_FAILURE() << "threw " << e.what();
            continue;
        }
        EXPECT_TRUE(c.check(shared));
    }
}

TEST(SharedParseTag, WhiteBalanceSetsThePlaneCountOfAPlainTIFF)
{
    dng_shared tiff;
    ASSERT_TRUE(Offer(tiff, {50728, ttRational, 3, Repeat(Rat(1, 2), 3)}));
    EXPECT_EQ(tiff.fCameraProfile.fColorPlanes, 3u);
    EXPECT_EQ(tiff.fAsShotNeutral.Count(), 3u);

    // A DNG says its plane count through the profile; without it the
    // balance is refused.
    dng_shared dng;
    dng.fDNGVersion = 0x01040000;
    EXPECT_FALSE(Offer(dng, {50727, ttRational, 3, Repeat(Rat(1, 2), 3)}));
    EXPECT_TRUE(dng.fAnalogBalance.IsEmpty());
}

TEST(SharedParseTag, OverflowingIPTCLengthThrows)
{
    dng_shared shared;
    ExpectDngError([&] { Offer(shared, {33723, ttLong, 0x40000001u, Bytes(4, 0)}); }, dng_error_overflow,
                   "Arithmetic overflow in SafeUnsignedMult");
}

TEST(SharedParseTag, BigTableIndex)
{
    // Stream: 8 lead bytes + value + trailer; the table lies in the trailer.
    const Bytes trailer(64, 0);

    dng_shared shared;
    ASSERT_TRUE(Offer(shared, {52540, ttByte, 32, Cat({Digest(1), Digest(2)})}, trailer));
    ASSERT_EQ(shared.fBigTableDigests.size(), 2u);
    EXPECT_EQ(shared.fBigTableDigests[1], Print(2));
    EXPECT_EQ(shared.fBigTableOffsets, std::vector<uint64>(2, 0));

    // Each offer is its own stream: 8 lead bytes, the value, 64 bytes.
    EXPECT_FALSE(Offer(shared, {52541, ttLong, 3, Cat({U32(30), U32(40), U32(50)})}, trailer))
        << "count must match the digests";
    ASSERT_TRUE(Offer(shared, {52541, ttLong8, 2, Cat({U64(30), U64(40)})}, trailer));
    EXPECT_EQ(shared.fBigTableOffsets, (std::vector<uint64>{30, 40}));

    ASSERT_TRUE(Offer(shared, {52542, ttLong8, 2, Cat({U64(0x100000000ull), U64(8)})}, trailer));
    EXPECT_EQ(shared.fBigTableByteCounts, (std::vector<uint32>{0, 8})) << "counts of 2^32 or more are skipped";

    // A table running past the end of the stream invalidates the index.
    EXPECT_FALSE(Offer(shared, {52542, ttLong, 2, Cat({U32(1), U32(1000)})}, trailer));
    EXPECT_TRUE(shared.fBigTableDigests.empty());
    EXPECT_TRUE(shared.fBigTableOffsets.empty());
    EXPECT_TRUE(shared.fBigTableByteCounts.empty());

    // So does an offset at the stream's length.
    dng_shared atEnd;
    ASSERT_TRUE(Offer(atEnd, {52540, ttByte, 16, Digest(1)}, trailer));
    EXPECT_FALSE(Offer(atEnd, {52541, ttLong, 1, U32(8 + 4 + 64)}, trailer));
    EXPECT_TRUE(atEnd.fBigTableDigests.empty());

    // A digest list longer than the stream is an end-of-file error before
    // anything is allocated.
    dng_shared huge;
    ExpectDngError([&] { Offer(huge, {52540, ttByte, 0xFFFFFFF0u, Digest(1)}); }, dng_error_end_of_file,
                   "big-table list runs past the end of the stream");
}

TEST(SharedParseTag, DigestPairsKeepTheFirstTableOfAKey)
{
    dng_shared shared;
    shared.fBigTableGroupIndex[Print(9)] = Print(9);
    ASSERT_TRUE(Offer(shared, {52556, ttByte, 96,
                               Cat({Digest(1), Digest(2), Digest(1), Digest(3), Digest(4), Digest(5)})}));
    ASSERT_EQ(shared.fBigTableGroupIndex.size(), 2u) << "the map is replaced";
    EXPECT_EQ(shared.fBigTableGroupIndex[Print(1)], Print(2));
    EXPECT_EQ(shared.fBigTableGroupIndex[Print(4)], Print(5));
}

// ---------------------------------------------------------------------------
// PostParse

TEST(SharedPostParse, Versions)
{
    struct Case
    {
        uint32 version, backward;
        uint32 wantVersion, wantBackward;
    };
    const Case cases[] = {
        {0x01040000, 0, 0x01040000, 0x01040000},
        {0x01070100, 0, 0x01070100, 0x01070000},
        {0x01070100, 0x01010000, 0x01070100, 0x01010000},
        {0x01070100, 0x02000000, 0x01070100, 0x01070100},
        {0x01040000, 0x00090000, 0x01040000, 0x01000000},
        {0x00090000, 0, 0x01000000, 0x01000000},
    };
    dng_host host;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.version << " / " << c.backward);
        dng_shared shared;
        dng_exif exif;
        shared.fDNGVersion = c.version;
        shared.fDNGBackwardVersion = c.backward;
        shared.PostParse(host, exif);
        EXPECT_EQ(shared.fDNGVersion, c.wantVersion);
        EXPECT_EQ(shared.fDNGBackwardVersion, c.wantBackward);
    }
}

TEST(SharedPostParse, EarlyDNGGetsStandardIlluminantsAndDefaults)
{
    dng_host host;
    dng_exif exif;
    dng_shared shared;
    shared.fDNGVersion = 0x00090000;
    shared.fLinearResponseLimit = dng_urational(4, 10);
    shared.fBaselineNoise = dng_urational(0, 1);
    shared.fShadowScale = dng_urational(0, 0);
    shared.PostParse(host, exif);
    EXPECT_EQ(shared.fCameraProfile.fCalibrationIlluminant1, 17u);
    EXPECT_EQ(shared.fCameraProfile.fCalibrationIlluminant2, 21u);
    EXPECT_EQ(shared.fCameraProfile.fCalibrationIlluminant3, 0u) << "no third matrix";
    EXPECT_STREQ(shared.fUniqueCameraModel.Get(), "Digital Negative");
    EXPECT_EQ(shared.fCameraProfile.fColorPlanes, 1u);
    EXPECT_EQ(shared.fLinearResponseLimit, dng_urational(1, 1));
    EXPECT_EQ(shared.fBaselineNoise, dng_urational(1, 1));
    EXPECT_EQ(shared.fShadowScale, dng_urational(1, 1));

    // A plain TIFF is left alone.
    dng_shared tiff;
    tiff.fLinearResponseLimit = dng_urational(4, 10);
    tiff.PostParse(host, exif);
    EXPECT_TRUE(tiff.fUniqueCameraModel.IsEmpty());
    EXPECT_EQ(tiff.fLinearResponseLimit, dng_urational(4, 10));
}

class SharedColourPostParse : public ::testing::Test
{
protected:
    SharedColourPostParse()
    {
        shared.fDNGVersion = 0x01040000;
        auto& p = shared.fCameraProfile;
        p.fColorPlanes = 3;
        p.fCalibrationIlluminant1 = 17;
        p.fCalibrationIlluminant2 = 21;
        p.fColorMatrix1 = dng_matrix(3, 3);
        p.fColorMatrix2 = dng_matrix(3, 3);
        shared.fAsShotNeutral = dng_vector(3);
        shared.fAsShotWhiteXY = dng_xy_point(0.3, 0.3);
    }
    void Run() { shared.PostParse(host, exif); }

    dng_host host;
    dng_exif exif;
    dng_shared shared;
};

TEST_F(SharedColourPostParse, NeutralWinsOverWhiteXYUnlessColorimetric)
{
    Run();
    EXPECT_EQ(shared.fAsShotNeutral.Count(), 3u);
    EXPECT_EQ(shared.fAsShotWhiteXY.x, 0.0);
    EXPECT_FALSE(shared.fCameraProfile.fColorMatrix2.IsEmpty());

    dng_shared colorimetric;
    colorimetric.fDNGVersion = 0x01040000;
    colorimetric.fCameraProfile.fColorPlanes = 3;
    colorimetric.fColorimetricReference = 1;
    colorimetric.fAsShotNeutral = dng_vector(3);
    colorimetric.PostParse(host, exif);
    EXPECT_TRUE(colorimetric.fAsShotNeutral.IsEmpty());
    EXPECT_EQ(colorimetric.fAsShotWhiteXY.x, 0.3457);
    EXPECT_EQ(colorimetric.fAsShotWhiteXY.y, 0.3585);
}

TEST_F(SharedColourPostParse, SecondMatrixNeedsADifferentIlluminant)
{
    const struct
    {
        uint32 ill1, ill2;
        bool kept;
    } cases[] = {{17, 21, true}, {0, 21, false}, {17, 0, false}, {21, 21, false}, {255, 255, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.ill1 << "/" << c.ill2);
        dng_shared s;
        s.fDNGVersion = 0x01040000;
        s.fCameraProfile.fColorPlanes = 3;
        s.fCameraProfile.fCalibrationIlluminant1 = c.ill1;
        s.fCameraProfile.fCalibrationIlluminant2 = c.ill2;
        s.fCameraProfile.fColorMatrix2 = dng_matrix(3, 3);
        if (c.ill1 == 255)
        {
            s.fCameraProfile.fIlluminantData1.SetWhiteXY(dng_urational(3, 10), dng_urational(3, 10));
            s.fCameraProfile.fIlluminantData2.SetWhiteXY(dng_urational(4, 10), dng_urational(3, 10));
        }
        s.PostParse(host, exif);
        EXPECT_EQ(s.fCameraProfile.fColorMatrix2.NotEmpty(), c.kept);
    }

    // Two "other" illuminants with the same white are one light.
    dng_shared same;
    same.fDNGVersion = 0x01040000;
    same.fCameraProfile.fColorPlanes = 3;
    same.fCameraProfile.fCalibrationIlluminant1 = 255;
    same.fCameraProfile.fCalibrationIlluminant2 = 255;
    same.fCameraProfile.fColorMatrix2 = dng_matrix(3, 3);
    same.fCameraProfile.fIlluminantData1.SetWhiteXY(dng_urational(3, 10), dng_urational(3, 10));
    same.fCameraProfile.fIlluminantData2 = same.fCameraProfile.fIlluminantData1;
    same.PostParse(host, exif);
    EXPECT_TRUE(same.fCameraProfile.fColorMatrix2.IsEmpty());
}

TEST_F(SharedColourPostParse, MakerCalibrationSignatureForTwoStandardCalibrations)
{
    shared.fCameraCalibration1 = dng_matrix(3, 3);
    shared.fCameraCalibration2 = dng_matrix(3, 3);
    Run();
    EXPECT_STREQ(shared.fCameraCalibrationSignature.Get(), kDNGMakerCalibrationSignature);
    EXPECT_STREQ(shared.fCameraProfile.fProfileCalibrationSignature.Get(), kDNGMakerCalibrationSignature);

    // An existing signature means somebody else calibrated.
    dng_shared other;
    other.fDNGVersion = 0x01040000;
    other.fCameraProfile.fColorPlanes = 3;
    other.fCameraProfile.fCalibrationIlluminant1 = 17;
    other.fCameraProfile.fCalibrationIlluminant2 = 21;
    other.fCameraCalibration1 = dng_matrix(3, 3);
    other.fCameraCalibration2 = dng_matrix(3, 3);
    other.fCameraProfile.fProfileCalibrationSignature.Set("studio");
    other.PostParse(host, exif);
    EXPECT_TRUE(other.fCameraCalibrationSignature.IsEmpty());
}

TEST_F(SharedColourPostParse, ThirdIlluminantNeedsItsMatrix)
{
    shared.fCameraProfile.fCalibrationIlluminant3 = 23;
    shared.fCameraProfile.fForwardMatrix3 = dng_matrix(3, 3);
    shared.fCameraProfile.fHueSatDeltas3 = {100, 10};
    Run();
    EXPECT_EQ(shared.fCameraProfile.fCalibrationIlluminant3, 0u);
    EXPECT_TRUE(shared.fCameraProfile.fForwardMatrix3.IsEmpty());
    EXPECT_EQ(shared.fCameraProfile.fHueSatDeltas3.fCount, 0u);
}

// ---------------------------------------------------------------------------
// IsValidDNG

TEST(SharedIsValidDNG, VersionsAndInvertibility)
{
    dng_shared shared;
    EXPECT_FALSE(shared.IsValidDNG()) << "no version";

    shared.fDNGVersion = 0x01070100;
    shared.fDNGBackwardVersion = 0x01070000;
    EXPECT_TRUE(shared.IsValidDNG());
    shared.fDNGBackwardVersion = 0x01070001;
    ExpectDngError([&] { shared.IsValidDNG(); }, dng_error_unsupported_dng, "the file needs a newer DNG reader");
    shared.fDNGBackwardVersion = 0x01040000;

    shared.fCameraProfile.fColorPlanes = 3;
    dng_matrix identity(3, 3);
    for (uint32 j = 0; j < 3; ++j)
        identity[j][j] = 1.0;
    shared.fCameraCalibration1 = identity;
    EXPECT_TRUE(shared.IsValidDNG());

    shared.fCameraCalibration2 = dng_matrix(3, 3);  // all zero: singular
    EXPECT_FALSE(shared.IsValidDNG());
    shared.fCameraCalibration2 = dng_matrix(2, 2);
    EXPECT_FALSE(shared.IsValidDNG()) << "wrong size";
    shared.fCameraCalibration2.Clear();

    shared.fAnalogBalance = dng_vector(3);
    shared.fAnalogBalance[0] = shared.fAnalogBalance[1] = 1.0;
    EXPECT_FALSE(shared.IsValidDNG()) << "a zero balance";
    shared.fAnalogBalance[2] = 1.0;
    EXPECT_TRUE(shared.IsValidDNG());
}

TEST(SharedHost, FactoryMakesTheBaseClass)
{
    dng_host host;
    std::unique_ptr<dng_shared> shared(host.MakeShared());
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->fDNGVersion, 0u);
}

} // namespace
