// Reconciling EXIF and IPTC records with the XMP object: which side wins
// under each flag, what is written back, and what is stripped.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dng/dng_date_time.h"
#include "dng/dng_exif.h"
#include "dng/dng_iptc.h"
#include "dng/dng_memory.h"
#include "dng/dng_string_list.h"
#include "dng/dng_xmp.h"

namespace
{

const char* const kNone = "<none>";

std::string Prop(const dng_xmp& xmp, const char* ns, const char* path)
{
    dng_string s;
    return xmp.GetString(ns, path, s) ? std::string(s.Get()) : std::string(kNone);
}

std::string Alt(const dng_xmp& xmp, const char* ns, const char* path)
{
    dng_string s;
    return xmp.GetLocalizedText(ns, path, s) ? std::string(s.Get()) : std::string(kNone);
}

std::string Items(const dng_xmp& xmp, const char* ns, const char* path)
{
    dng_string_list list;
    if (!xmp.GetStringList(ns, path, list))
        return kNone;
    std::string out;
    for (uint32 j = 0; j < list.Count(); ++j)
        out += (j ? "|" : "") + std::string(list[j].Get());
    return out;
}

void Fill(dng_string_list& list, std::initializer_list<const char*> items)
{
    list.Clear();
    for (const char* item : items)
        list.Insert(list.Count(), dng_string(item));
}

std::string Str(const dng_string& s) { return s.Get(); }

dng_date_time_info Date(uint32 y, uint32 mo, uint32 d, uint32 h, uint32 mi, uint32 s)
{
    dng_date_time_info info;
    info.SetDateTime(dng_date_time(y, mo, d, h, mi, s));
    return info;
}

// ---------------------------------------------------------------------------
// SyncWithExif: one row per field and situation.

struct ExifCase
{
    const char* name;
    bool updating;
    bool remove;
    std::function<void(dng_exif&, dng_exif& baseline, dng_xmp&)> setup;
    std::function<void(const dng_exif&, const dng_xmp&)> check;
};

class ExifSyncTest : public ::testing::Test
{
protected:
    void Run(const ExifCase& c)
    {
        SCOPED_TRACE(c.name);
        dng_xmp xmp(gDefaultDNGMemoryAllocator);
        dng_exif exif;
        dng_exif baseline;
        c.setup(exif, baseline, xmp);
        xmp.SyncWithExif(exif, &baseline, c.updating, c.remove);
        c.check(exif, xmp);
    }
};

TEST_F(ExifSyncTest, CameraFieldsPreferExifUnlessEmpty)
{
    const ExifCase cases[] = {
        {"EXIF make fills XMP", false, false, [](auto& e, auto&, auto&) { e.fMake.Set("Cam"); },
         [](auto& e, auto& x) {
             EXPECT_EQ(Str(e.fMake), "Cam");
             EXPECT_EQ(Prop(x, kXMP_NS_TIFF, "Make"), "Cam");
         }},
        {"EXIF make overwrites XMP", false, false,
         [](auto& e, auto&, auto& x) {
             e.fMake.Set("Cam");
             x.Set(kXMP_NS_TIFF, "Make", "Other");
         },
         [](auto& e, auto& x) {
             EXPECT_EQ(Str(e.fMake), "Cam");
             EXPECT_EQ(Prop(x, kXMP_NS_TIFF, "Make"), "Cam");
         }},
        {"XMP make fills an empty EXIF", false, false,
         [](auto&, auto&, auto& x) { x.Set(kXMP_NS_TIFF, "Make", "Other"); },
         [](auto& e, auto& x) {
             EXPECT_EQ(Str(e.fMake), "Other");
             EXPECT_EQ(Prop(x, kXMP_NS_TIFF, "Make"), "Other");
         }},
        {"remove strips camera fields", false, true,
         [](auto& e, auto&, auto& x) {
             e.fMake.Set("Cam");
             e.fFocalLength = dng_urational(50, 1);
             e.fExposureProgram = 2;
             x.Set(kXMP_NS_EXIF, "FocalLength", "35/1");
         },
         [](auto& e, auto& x) {
             EXPECT_EQ(Str(e.fMake), "Cam");
             EXPECT_EQ(e.fFocalLength, dng_urational(50, 1));
             EXPECT_EQ(e.fExposureProgram, 2u);
             EXPECT_EQ(Prop(x, kXMP_NS_TIFF, "Make"), kNone);
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF, "FocalLength"), kNone);
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF, "ExposureProgram"), kNone);
         }},
        {"updating keeps camera f-number", true, false,
         [](auto& e, auto& b, auto& x) {
             e.SetFNumber(4.0);
             b.SetFNumber(4.0);
             x.Set(kXMP_NS_EXIF, "FNumber", "28/10");
         },
         [](auto& e, auto& x) {
             EXPECT_EQ(e.fFNumber, dng_urational(4, 1));
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF, "FNumber"), "4/1");
         }},
        {"XMP exposure time reaches the shutter speed", false, false,
         [](auto&, auto&, auto& x) { x.Set(kXMP_NS_EXIF, "ExposureTime", "1/8"); },
         [](auto& e, auto& x) {
             EXPECT_EQ(e.fExposureTime.As_real64(), 0.125);
             EXPECT_NEAR(e.fShutterSpeedValue.As_real64(), 3.0, 1e-6);
             EXPECT_NE(Prop(x, kXMP_NS_EXIF, "ShutterSpeedValue"), kNone);
         }},
        {"unset enumeration read from XMP, unreadable gives 0", false, false,
         [](auto&, auto&, auto& x) {
             x.Set(kXMP_NS_EXIF, "MeteringMode", "5");
             x.Set(kXMP_NS_EXIF, "WhiteBalance", "auto");
         },
         [](auto& e, auto&) {
             EXPECT_EQ(e.fMeteringMode, 5u);
             EXPECT_EQ(e.fWhiteBalance, 0u);
         }},
        {"updating with unset EXIF value removes the XMP one", true, false,
         [](auto&, auto&, auto& x) { x.Set(kXMP_NS_EXIF, "MeteringMode", "5"); },
         [](auto& e, auto& x) {
             EXPECT_EQ(e.fMeteringMode, 0xFFFFFFFFu);
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF, "MeteringMode"), kNone);
         }},
        {"ISO marker takes the XMP value", false, false,
         [](auto& e, auto&, auto& x) {
             e.fISOSpeedRatings[0] = 65535;
             x.AppendArrayItem(kXMP_NS_EXIF, "ISOSpeedRatings", "102400", false);
         },
         [](auto& e, auto& x) {
             EXPECT_EQ(e.fISOSpeedRatings[0], 102400u);
             EXPECT_EQ(Items(x, kXMP_NS_EXIF, "ISOSpeedRatings"), "102400");
         }},
        {"ISO too big for EXIF stays in XMP on remove", false, true,
         [](auto& e, auto&, auto& x) {
             e.fISOSpeedRatings[0] = 65535;
             x.AppendArrayItem(kXMP_NS_EXIF, "ISOSpeedRatings", "102400", false);
         },
         [](auto& e, auto& x) {
             EXPECT_EQ(e.fISOSpeedRatings[0], 102400u);
             EXPECT_EQ(Items(x, kXMP_NS_EXIF, "ISOSpeedRatings"), "102400");
         }},
        {"ISO marker without XMP value is kept", false, false,
         [](auto& e, auto&, auto&) { e.fISOSpeedRatings[0] = 65535; },
         [](auto& e, auto&) { EXPECT_EQ(e.fISOSpeedRatings[0], 65535u); }},
        {"ordinary ISO is removed on remove", false, true,
         [](auto& e, auto&, auto&) { e.fISOSpeedRatings[0] = 100; },
         [](auto& e, auto& x) {
             EXPECT_EQ(e.fISOSpeedRatings[0], 100u);
             EXPECT_EQ(Items(x, kXMP_NS_EXIF, "ISOSpeedRatings"), kNone);
         }},
        {"newer XMP EXIF version wins", false, false,
         [](auto& e, auto&, auto& x) {
             e.fExifVersion = 0x30323231;
             x.Set(kXMP_NS_EXIF, "ExifVersion", "0230");
         },
         [](auto& e, auto& x) {
             EXPECT_EQ(e.fExifVersion, 0x30323330u);
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF, "ExifVersion"), "0230");
         }},
        {"no EXIF version anywhere gives 0231", false, false, [](auto&, auto&, auto&) {},
         [](auto& e, auto& x) {
             EXPECT_EQ(e.fExifVersion, 0x30323331u);
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF, "ExifVersion"), "0231");
         }},
        {"stale native digests go", false, false,
         [](auto&, auto&, auto& x) {
             x.Set(kXMP_NS_EXIF, "NativeDigest", "1,2;ABC");
             x.Set(kXMP_NS_TIFF, "NativeDigest", "1,2;ABC");
         },
         [](auto&, auto& x) {
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF, "NativeDigest"), kNone);
             EXPECT_EQ(Prop(x, kXMP_NS_TIFF, "NativeDigest"), kNone);
         }},
        {"image unique id round trip", false, false,
         [](auto& e, auto&, auto&) {
             for (uint32 j = 0; j < 16; ++j)
                 e.fImageUniqueID.data[j] = uint8(j + 1);
         },
         [](auto& e, auto& x) {
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF, "ImageUniqueID"), "0102030405060708090A0B0C0D0E0F10");
             EXPECT_EQ(e.fImageUniqueID.data[15], 16);
         }},
    };
    for (const ExifCase& c : cases)
        Run(c);
}

TEST_F(ExifSyncTest, UserFieldsPreferXmpAndStayDeleted)
{
    const ExifCase cases[] = {
        {"XMP description wins", false, false,
         [](auto& e, auto&, auto& x) {
             e.fImageDescription.Set("camera");
             x.SetLocalizedText(kXMP_NS_DC, "description", dng_string("user"));
         },
         [](auto& e, auto& x) {
             EXPECT_EQ(Str(e.fImageDescription), "user");
             EXPECT_EQ(Alt(x, kXMP_NS_DC, "description"), "user");
         }},
        {"EXIF description fills XMP", false, false,
         [](auto& e, auto&, auto&) { e.fImageDescription.Set("camera"); },
         [](auto&, auto& x) { EXPECT_EQ(Alt(x, kXMP_NS_DC, "description"), "camera"); }},
        {"description deleted by the user", true, false,
         [](auto& e, auto& b, auto&) {
             e.fImageDescription.Set("camera");
             b.fImageDescription.Set("camera");
         },
         [](auto& e, auto& x) {
             EXPECT_TRUE(e.fImageDescription.IsEmpty());
             EXPECT_EQ(Alt(x, kXMP_NS_DC, "description"), "");
         }},
        {"software never had one", true, false, [](auto&, auto&, auto&) {},
         [](auto& e, auto& x) {
             EXPECT_TRUE(e.fSoftware.IsEmpty());
             EXPECT_EQ(Prop(x, kXMP_NS_XMP, "CreatorTool"), kNone);
         }},
        {"artist split into creators", false, false,
         [](auto& e, auto&, auto&) { e.fArtist.Set("Ann; \"Bo; Jr\"; \"Say \"\"hi\"\"\""); },
         [](auto& e, auto& x) {
             EXPECT_EQ(Items(x, kXMP_NS_DC, "creator"), "Ann|Bo; Jr|Say \"hi\"");
             EXPECT_EQ(Str(e.fArtist), "Ann; \"Bo; Jr\"; \"Say \"\"hi\"\"\"");
         }},
        {"unclosed quote is one creator", false, false,
         [](auto& e, auto&, auto&) { e.fArtist.Set("\"Ann; Bo"); },
         [](auto&, auto& x) { EXPECT_EQ(Items(x, kXMP_NS_DC, "creator"), "\"Ann; Bo"); }},
        {"empty items between separators, empty last item dropped", false, false,
         [](auto& e, auto&, auto&) { e.fArtist.Set("Ann; ; Bo; "); },
         [](auto&, auto& x) { EXPECT_EQ(Items(x, kXMP_NS_DC, "creator"), "Ann||Bo"); }},
        {"creators joined into the artist", false, false,
         [](auto& e, auto&, auto& x) {
             e.fArtist.Set("camera owner");
             dng_string_list list;
             Fill(list, {"Ann", "Bo; Jr"});
             x.SetStringList(kXMP_NS_DC, "creator", list);
         },
         [](auto& e, auto&) { EXPECT_EQ(Str(e.fArtist), "Ann; \"Bo; Jr\""); }},
        {"artist deleted by the user", true, false,
         [](auto& e, auto& b, auto&) {
             e.fArtist.Set("Ann");
             b.fArtist.Set("Ann");
         },
         [](auto& e, auto& x) {
             EXPECT_TRUE(e.fArtist.IsEmpty());
             EXPECT_EQ(Items(x, kXMP_NS_DC, "creator"), "");
         }},
        {"title and owner come from XMP", false, false,
         [](auto& e, auto&, auto& x) {
             e.fTitle.Set("t0");
             e.fOwnerName.Set("o0");
             x.SetLocalizedText(kXMP_NS_DC, "title", dng_string("t1"));
             x.Set(kXMP_NS_EXIF_Aux, "OwnerName", "o1");
         },
         [](auto& e, auto&) {
             EXPECT_EQ(Str(e.fTitle), "t1");
             EXPECT_EQ(Str(e.fOwnerName), "o1");
         }},
        {"user comment stripped on remove", false, true,
         [](auto& e, auto&, auto&) { e.fUserComment.Set("note"); },
         [](auto& e, auto& x) {
             EXPECT_EQ(Str(e.fUserComment), "note");
             EXPECT_EQ(Alt(x, kXMP_NS_EXIF, "UserComment"), kNone);
         }},
    };
    for (const ExifCase& c : cases)
        Run(c);
}

TEST_F(ExifSyncTest, SerialNumbersThatIdentifyNothingAreDropped)
{
    const struct
    {
        const char* serial;
        bool kept;
    } cases[] = {{"0000", false}, {"ABCDEF", false}, {"12\t34", false}, {"   ", false},
                 {"  A123  ", true}, {"0012", true}};
    for (const auto& c : cases)
    {
        Run({c.serial, false, false, [&](auto& e, auto&, auto&) { e.fCameraSerialNumber.Set(c.serial); },
             [&](auto& e, auto& x) {
                 EXPECT_EQ(Str(e.fCameraSerialNumber), c.kept ? c.serial : "");
                 EXPECT_EQ(Prop(x, kXMP_NS_EXIF_Aux, "SerialNumber"), c.kept ? c.serial : kNone);
             }});
    }
}

TEST_F(ExifSyncTest, LensNameFocusDistanceAndFlash)
{
    const ExifCase cases[] = {
        {"lens name from zoom info", false, false,
         [](auto& e, auto&, auto&) {
             e.fLensInfo[0] = dng_urational(24, 1);
             e.fLensInfo[1] = dng_urational(70, 1);
             e.fLensInfo[2] = e.fLensInfo[3] = dng_urational(28, 10);
         },
         [](auto& e, auto& x) {
             EXPECT_EQ(Str(e.fLensName), "24.0-70.0 mm f/2.8");
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF_Aux, "Lens"), "24.0-70.0 mm f/2.8");
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF_Aux, "LensInfo"), "24/1 70/1 28/10 28/10");
         }},
        {"lens name from variable-aperture info replaces f/0.0", false, false,
         [](auto& e, auto&, auto&) {
             e.fLensName.Set("Zoom F/0.0");
             e.fLensInfo[0] = dng_urational(18, 1);
             e.fLensInfo[1] = dng_urational(55, 1);
             e.fLensInfo[2] = dng_urational(35, 10);
             e.fLensInfo[3] = dng_urational(56, 10);
         },
         [](auto& e, auto&) { EXPECT_EQ(Str(e.fLensName), "18.0-55.0 mm f/3.5-5.6"); }},
        {"prime without f-numbers", false, false,
         [](auto& e, auto&, auto&) { e.fLensInfo[0] = e.fLensInfo[1] = dng_urational(50, 1); },
         [](auto& e, auto&) { EXPECT_EQ(Str(e.fLensName), "50.0 mm"); }},
        {"lens info from the CIPA specification", false, false,
         [](auto&, auto&, auto& x) {
             for (const char* item : {"24/1", "70/1", "4/1", "4/1"})
                 x.AppendArrayItem(kXMP_NS_ExifEX, "LensSpecification", item, false);
         },
         [](auto& e, auto&) {
             EXPECT_EQ(e.fLensInfo[1], dng_urational(70, 1));
             EXPECT_EQ(Str(e.fLensName), "24.0-70.0 mm f/4.0");
         }},
        {"CIPA lens model replaces the name", false, false,
         [](auto& e, auto&, auto& x) {
             e.fLensName.Set("maker name");
             x.Set(kXMP_NS_ExifEX, "LensModel", "cipa name");
         },
         [](auto& e, auto& x) {
             EXPECT_EQ(Str(e.fLensName), "cipa name");
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF_Aux, "Lens"), "maker name");
         }},
        {"aux lens names the lens", false, false,
         [](auto& e, auto&, auto& x) {
             e.fLensName.Set("maker name");
             x.Set(kXMP_NS_EXIF_Aux, "Lens", "aux name");
         },
         [](auto& e, auto& x) {
             EXPECT_EQ(Str(e.fLensName), "aux name");
             EXPECT_EQ(Prop(x, kXMP_NS_ExifEX, "LensModel"), "aux name");
         }},
        {"focus distance written", false, false,
         [](auto& e, auto&, auto&) { e.fApproximateFocusDistance = dng_urational(3, 2); },
         [](auto&, auto& x) { EXPECT_EQ(Prop(x, kXMP_NS_EXIF_Aux, "ApproximateFocusDistance"), "3/2"); }},
        {"focus distance read", false, false,
         [](auto&, auto&, auto& x) { x.Set(kXMP_NS_EXIF_Aux, "ApproximateFocusDistance", "5/1"); },
         [](auto& e, auto&) { EXPECT_EQ(e.fApproximateFocusDistance, dng_urational(5, 1)); }},
        {"focus distance ignored while updating", true, false,
         [](auto&, auto&, auto& x) { x.Set(kXMP_NS_EXIF_Aux, "ApproximateFocusDistance", "5/1"); },
         [](auto& e, auto& x) {
             EXPECT_FALSE(e.fApproximateFocusDistance.IsValid());
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF_Aux, "ApproximateFocusDistance"), kNone);
         }},
        {"flash written as a struct", false, false,
         [](auto& e, auto&, auto&) {
             e.fFlash = 0x19;  // fired, compulsory off mode 3
             e.fFlashMask = 0x7F;
         },
         [](auto&, auto& x) {
             dng_string s;
             ASSERT_TRUE(x.GetStructField(kXMP_NS_EXIF, "Flash", kXMP_NS_EXIF, "Fired", s));
             EXPECT_EQ(Str(s), "True");
             ASSERT_TRUE(x.GetStructField(kXMP_NS_EXIF, "Flash", kXMP_NS_EXIF, "Mode", s));
             EXPECT_EQ(Str(s), "3");
         }},
        {"flash read from the struct", false, false,
         [](auto&, auto&, auto& x) {
             x.SetStructField(kXMP_NS_EXIF, "Flash", kXMP_NS_EXIF, "Fired", "True");
             x.SetStructField(kXMP_NS_EXIF, "Flash", kXMP_NS_EXIF, "Return", "2");
         },
         [](auto& e, auto&) {
             EXPECT_EQ(e.fFlash, 0x5u);
             EXPECT_EQ(e.fFlashMask, 0x7u);
         }},
        {"flash stripped on remove", false, true, [](auto& e, auto&, auto&) { e.fFlash = 1; },
         [](auto& e, auto& x) {
             EXPECT_EQ(e.fFlash, 1u);
             EXPECT_FALSE(x.Exists(kXMP_NS_EXIF, "Flash"));
         }},
    };
    for (const ExifCase& c : cases)
        Run(c);
}

TEST_F(ExifSyncTest, GpsComesFromXmp)
{
    const ExifCase cases[] = {
        {"EXIF position written", false, false,
         [](auto& e, auto&, auto&) {
             e.fGPSVersionID = 0x02020000;
             e.fGPSLatitudeRef.Set("N");
             e.fGPSLatitude[0] = dng_urational(48, 1);
             e.fGPSLatitude[1] = dng_urational(51, 1);
             e.fGPSLatitude[2] = dng_urational(24, 1);
             e.fGPSTimeStamp[0] = dng_urational(10, 1);
             e.fGPSTimeStamp[1] = dng_urational(20, 1);
             e.fGPSTimeStamp[2] = dng_urational(55, 10);
             e.fGPSDateStamp.Set("2024:05:06");
         },
         [](auto&, auto& x) {
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF, "GPSVersionID"), "2.2.0.0");
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF, "GPSLatitude"), "48,51,24N");
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF, "GPSTimeStamp"), "2024-05-06T10:20:05.5Z");
         }},
        {"XMP position wins", false, false,
         [](auto& e, auto&, auto& x) {
             e.fGPSLatitudeRef.Set("N");
             e.fGPSLatitude[0] = dng_urational(1, 1);
             e.fGPSLatitude[1] = dng_urational(2, 1);
             e.fGPSLatitude[2] = dng_urational(3, 1);
             x.Set(kXMP_NS_EXIF, "GPSLatitude", "48,51.5S");
             x.Set(kXMP_NS_EXIF, "GPSVersionID", "2.3.0.0");
         },
         [](auto& e, auto&) {
             EXPECT_EQ(Str(e.fGPSLatitudeRef), "S");
             EXPECT_EQ(e.fGPSLatitude[0], dng_urational(48, 1));
             EXPECT_EQ(e.fGPSLatitude[1], dng_urational(515000000, 10000000));
             EXPECT_EQ(e.fGPSVersionID, 0x02030000u);
         }},
        {"negative altitude repaired", false, false,
         [](auto& e, auto&, auto&) {
             e.fGPSAltitude = dng_urational(uint32(-100), 1);
             e.fGPSAltitudeRef = 0;
         },
         [](auto& e, auto& x) {
             EXPECT_EQ(e.fGPSAltitude, dng_urational(100, 1));
             EXPECT_EQ(e.fGPSAltitudeRef, 1u);
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF, "GPSAltitudeRef"), "1");
         }},
        {"large denominator is not a signed altitude", false, false,
         [](auto& e, auto&, auto&) {
             e.fGPSAltitude = dng_urational(uint32(-100), 10);
             e.fGPSAltitudeRef = 0;
         },
         [](auto& e, auto&) {
             EXPECT_EQ(e.fGPSAltitude, dng_urational(uint32(-100), 10));
             EXPECT_EQ(e.fGPSAltitudeRef, 0u);
         }},
        {"position deleted by the user", true, false,
         [](auto& e, auto& b, auto&) {
             for (dng_exif* r : {&e, &b})
             {
                 r->fGPSLatitudeRef.Set("N");
                 r->fGPSLatitude[0] = dng_urational(48, 1);
                 r->fGPSLatitude[1] = dng_urational(51, 1);
                 r->fGPSLatitude[2] = dng_urational(24, 1);
             }
             e.fGPSMapDatum.Set("WGS-84");
         },
         [](auto& e, auto& x) {
             EXPECT_TRUE(e.fGPSLatitudeRef.IsEmpty());
             EXPECT_FALSE(e.fGPSLatitude[0].IsValid());
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF, "GPSLatitude"), "");
             EXPECT_TRUE(e.fGPSMapDatum.IsEmpty()) << "EXIF GPS is reset when updating";
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF, "GPSMapDatum"), kNone) << "baseline had none";
         }},
        {"updating takes XMP GPS", true, false,
         [](auto&, auto&, auto& x) { x.Set(kXMP_NS_EXIF, "GPSMapDatum", "WGS-84"); },
         [](auto& e, auto&) { EXPECT_EQ(Str(e.fGPSMapDatum), "WGS-84"); }},
        {"remove strips GPS", false, true,
         [](auto& e, auto&, auto& x) {
             e.fGPSMapDatum.Set("WGS-84");
             x.Set(kXMP_NS_EXIF, "GPSSatellites", "7");
         },
         [](auto& e, auto& x) {
             EXPECT_EQ(Str(e.fGPSSatellites), "7");
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF, "GPSSatellites"), kNone);
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF, "GPSMapDatum"), kNone);
         }},
    };
    for (const ExifCase& c : cases)
        Run(c);
}

TEST_F(ExifSyncTest, DatesKeepSubsecondsAndZones)
{
    const ExifCase cases[] = {
        {"XMP date with fraction and zone replaces EXIF", false, false,
         [](auto& e, auto&, auto& x) {
             e.fDateTimeOriginal = Date(2020, 1, 1, 0, 0, 0);
             x.Set(kXMP_NS_EXIF, "DateTimeOriginal", "2024-05-06T07:08:09.25+02:00");
         },
         [](auto& e, auto& x) {
             EXPECT_TRUE(e.fDateTimeOriginal.DateTime() == dng_date_time(2024, 5, 6, 7, 8, 9));
             EXPECT_EQ(Str(e.fDateTimeOriginal.Subseconds()), "25");
             EXPECT_EQ(e.fDateTimeOriginal.TimeZone(), 120);
             EXPECT_EQ(Prop(x, kXMP_NS_Tessary, "DateCreated"), "2024-05-06T07:08:09.25+02:00");
         }},
        {"same moment without zone keeps the EXIF zone", false, false,
         [](auto& e, auto&, auto& x) {
             e.fDateTimeOriginal = Date(2024, 5, 6, 7, 8, 9);
             e.fDateTimeOriginal.SetZone(-300);
             x.Set(kXMP_NS_EXIF, "DateTimeOriginal", "2024-05-06T07:08:09");
         },
         [](auto& e, auto& x) {
             EXPECT_EQ(e.fDateTimeOriginal.TimeZone(), -300);
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF, "DateTimeOriginal"), "2024-05-06T07:08:09-05:00");
         }},
        {"date-only XMP keeps the EXIF time", false, false,
         [](auto& e, auto&, auto& x) {
             e.fDateTime = Date(2024, 5, 6, 7, 8, 9);
             x.Set(kXMP_NS_TIFF, "DateTime", "2020-01-01");
         },
         [](auto& e, auto& x) {
             EXPECT_TRUE(e.fDateTime.DateTime() == dng_date_time(2024, 5, 6, 7, 8, 9));
             EXPECT_EQ(Prop(x, kXMP_NS_TIFF, "DateTime"), "2024-05-06T07:08:09");
         }},
        // Days that do not exist in their month are still dates: they must
        // reach XMP, come back from it, and never be deleted from it.
        {"EXIF 29 February of a common year reaches XMP", false, false,
         [](auto& e, auto&, auto&) { e.fDateTimeOriginal = Date(2023, 2, 29, 10, 0, 0); },
         [](auto& e, auto& x) {
             EXPECT_TRUE(e.fDateTimeOriginal.DateTime() == dng_date_time(2023, 2, 29, 10, 0, 0));
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF, "DateTimeOriginal"), "2023-02-29T10:00:00");
             EXPECT_EQ(Prop(x, kXMP_NS_Tessary, "DateCreated"), "2023-02-29T10:00:00");
         }},
        {"XMP 30 February is kept and read into EXIF", false, false,
         [](auto&, auto&, auto& x) {
             x.Set(kXMP_NS_EXIF, "DateTimeOriginal", "2023-02-30T10:00:00");
             x.Set(kXMP_NS_TIFF, "DateTime", "2023-02-29");
         },
         [](auto& e, auto& x) {
             EXPECT_TRUE(e.fDateTimeOriginal.DateTime() == dng_date_time(2023, 2, 30, 10, 0, 0));
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF, "DateTimeOriginal"), "2023-02-30T10:00:00");
             EXPECT_TRUE(e.fDateTime.DateTime() == dng_date_time(2023, 2, 29, 0, 0, 0));
             EXPECT_EQ(Prop(x, kXMP_NS_TIFF, "DateTime"), "2023-02-29");
         }},
        {"existing DateCreated is left alone; original removable", false, true,
         [](auto& e, auto&, auto& x) {
             e.fDateTimeOriginal = Date(2024, 5, 6, 7, 8, 9);
             e.fDateTimeDigitized = Date(2024, 5, 6, 7, 8, 10);
             x.Set(kXMP_NS_Tessary, "DateCreated", "1999-01-01");
         },
         [](auto&, auto& x) {
             EXPECT_EQ(Prop(x, kXMP_NS_Tessary, "DateCreated"), "1999-01-01");
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF, "DateTimeOriginal"), kNone);
             EXPECT_EQ(Prop(x, kXMP_NS_EXIF, "DateTimeDigitized"), "2024-05-06T07:08:10");
         }},
    };
    for (const ExifCase& c : cases)
        Run(c);
}

// ---------------------------------------------------------------------------
// IPTC

void FillIPTC(dng_iptc& iptc)
{
    iptc.fTitle.Set("Title");
    iptc.fUrgency = 3;
    iptc.fCategory.Set("CAT");
    Fill(iptc.fSupplementalCategories, {"sup1", "sup2"});
    Fill(iptc.fKeywords, {"alpha", "beta"});
    iptc.fInstructions.Set("Do not crop");
    iptc.fDateTimeCreated = Date(2024, 5, 6, 7, 8, 9);
    iptc.fDateTimeCreated.SetZone(60);
    iptc.fDigitalCreationDateTime = Date(2024, 5, 6, 7, 8, 10);
    Fill(iptc.fAuthors, {"Ann", "Bo"});
    iptc.fAuthorsPosition.Set("Staff");
    iptc.fCity.Set("Oslo");
    iptc.fState.Set("Oslo county");
    iptc.fCountry.Set("Norway");
    iptc.fCountryCode.Set("NOR");
    iptc.fLocation.Set("Harbour");
    iptc.fTransmissionReference.Set("TR-1");
    iptc.fHeadline.Set("Headline");
    iptc.fCredit.Set("Credit");
    iptc.fSource.Set("Source");
    iptc.fCopyrightNotice.Set("(c) Ann");
    iptc.fDescription.Set("Boats");
    iptc.fCaptionWriter.Set("Bo");
}

std::string Joined(const dng_string_list& list)
{
    std::string out;
    for (uint32 j = 0; j < list.Count(); ++j)
        out += (j ? "|" : "") + std::string(list[j].Get());
    return out;
}

TEST(IPTCSync, RoundTripThroughXmp)
{
    dng_xmp xmp(gDefaultDNGMemoryAllocator);
    dng_iptc original;
    FillIPTC(original);
    xmp.SyncWithIPTC(original, dng_xmp::syncOtherPreferred);

    EXPECT_EQ(Alt(xmp, kXMP_NS_DC, "title"), "Title");
    EXPECT_EQ(Prop(xmp, kXMP_NS_Tessary, "Urgency"), "3");
    EXPECT_EQ(Items(xmp, kXMP_NS_Tessary, "Keywords"), "alpha|beta");
    EXPECT_EQ(Items(xmp, kXMP_NS_DC, "creator"), "Ann|Bo");
    EXPECT_EQ(Prop(xmp, kXMP_NS_IPTCCore, "CountryCode"), "NOR");
    EXPECT_EQ(Prop(xmp, kXMP_NS_Tessary, "DateCreated"), "2024-05-06T07:08:09+01:00");
    EXPECT_EQ(Prop(xmp, kXMP_NS_EXIF, "DateTimeDigitized"), "2024-05-06T07:08:10");

    dng_iptc copy;
    xmp.SyncWithIPTC(copy, dng_xmp::syncXMPPreferred);
    EXPECT_EQ(Str(copy.fTitle), "Title");
    EXPECT_EQ(copy.fUrgency, 3);
    EXPECT_EQ(Str(copy.fCategory), "CAT");
    EXPECT_EQ(Joined(copy.fSupplementalCategories), "sup1|sup2");
    EXPECT_EQ(Joined(copy.fKeywords), "alpha|beta");
    EXPECT_EQ(Str(copy.fInstructions), "Do not crop");
    EXPECT_TRUE(copy.fDateTimeCreated.DateTime() == original.fDateTimeCreated.DateTime());
    EXPECT_EQ(copy.fDateTimeCreated.TimeZone(), 60);
    EXPECT_TRUE(copy.fDigitalCreationDateTime.DateTime() == original.fDigitalCreationDateTime.DateTime());
    EXPECT_EQ(Joined(copy.fAuthors), "Ann|Bo");
    for (auto [got, want] : {std::pair{&copy.fAuthorsPosition, "Staff"}, {&copy.fCity, "Oslo"},
                             {&copy.fState, "Oslo county"}, {&copy.fCountry, "Norway"},
                             {&copy.fCountryCode, "NOR"}, {&copy.fLocation, "Harbour"},
                             {&copy.fTransmissionReference, "TR-1"}, {&copy.fHeadline, "Headline"},
                             {&copy.fCredit, "Credit"}, {&copy.fSource, "Source"},
                             {&copy.fCopyrightNotice, "(c) Ann"}, {&copy.fDescription, "Boats"},
                             {&copy.fCaptionWriter, "Bo"}})
        EXPECT_EQ(Str(*got), want);
}

TEST(IPTCSync, WhichSideWinsAndUrgencyRange)
{
    const struct
    {
        const char* name;
        uint32 options;
        bool iptcKeywords, xmpKeywords;
        const char* keywords;  // IPTC keywords afterwards
        const char* xmpUrgency;
        int32 urgency;
    } cases[] = {
        {"XMP wins when present", dng_xmp::syncXMPPreferred, true, true, "x1", "3", 3},
        {"IPTC fills a gap", dng_xmp::syncXMPPreferred, true, false, "i1|i2", kNone, -1},
        {"edited IPTC wins", dng_xmp::syncOtherPreferred, true, true, "i1|i2", "12", -1},
        {"urgency above 9 is ignored", dng_xmp::syncXMPPreferred, false, false, "", "12", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_xmp xmp(gDefaultDNGMemoryAllocator);
        dng_iptc iptc;
        if (c.iptcKeywords)
            Fill(iptc.fKeywords, {"i1", "i2"});
        if (c.xmpKeywords)
        {
            dng_string_list list;
            Fill(list, {"x1"});
            xmp.SetStringList(kXMP_NS_Tessary, "Keywords", list, true);
        }
        if (std::string(c.xmpUrgency) != kNone)
            xmp.Set(kXMP_NS_Tessary, "Urgency", c.xmpUrgency);
        xmp.SyncWithIPTC(iptc, c.options);
        EXPECT_EQ(Joined(iptc.fKeywords), c.keywords);
        EXPECT_EQ(iptc.fUrgency, c.urgency);
        EXPECT_EQ(Items(xmp, kXMP_NS_Tessary, "Keywords"), std::string(c.keywords).empty() ? kNone : c.keywords);
    }
}

} // namespace
