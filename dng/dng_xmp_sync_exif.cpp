// SPDX-License-Identifier: LicenseRef-Velvane
// Reconciling an EXIF record with the XMP object, property by property.

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "dng/dng_exif.h"
#include "dng/dng_string_list.h"
#include "dng/dng_xmp.h"

#include "dng/dng_text_scanner_pvt.h"

namespace {

constexpr uint32 kUnset = 0xFFFFFFFF;


// Four "n/d" pairs separated by blanks, all readable.
bool ReadURationals(const char* text, dng_urational r[4])
{
    dng_text_scanner reader(text);
    dng_urational parsed[4];
    for (auto& x : parsed)
        if (!reader.Uns(x.n) || !reader.Literal('/') || !reader.Uns(x.d))
            return false;
    for (int j = 0; j < 4; ++j)
        r[j] = parsed[j];
    return true;
}

bool ReadSRationals(const char* text, dng_srational r[4])
{
    dng_text_scanner reader(text);
    dng_srational parsed[4];
    for (auto& x : parsed)
        if (!reader.Int(x.n) || !reader.Literal('/') || !reader.Int(x.d))
            return false;
    for (int j = 0; j < 4; ++j)
        r[j] = parsed[j];
    return true;
}

std::string Format(const char* format, auto... values)
{
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), format, values...);
    return buffer;
}

// "%.1f" without the locale's decimal point.
std::string OneDecimal(real64 x)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), x, std::chars_format::fixed, 1);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

// The four-character version text of a packed four-byte version whose bytes
// are all digit characters; empty otherwise.
std::string VersionDigits(uint32 code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const char c = static_cast<char>((code >> shift) & 0xFF);
        if (c < '0' || c > '9')
            return {};
        text.push_back(c);
    }
    return text;
}

// Items joined by "; "; an item that would be misread when split again is
// quoted with its quotes doubled.
dng_string JoinCreators(const dng_string_list& list)
{
    std::string text;
    for (uint32 j = 0; j < list.Count(); ++j)
    {
        if (j > 0)
            text += "; ";
        const std::string item = list[j].Get();
        if (item.find("; ") != std::string::npos || (!item.empty() && item[0] == '"'))
        {
            text += '"';
            for (char c : item)
            {
                if (c == '"')
                    text += '"';
                text += c;
            }
            text += '"';
        }
        else
        {
            text += item;
        }
    }
    dng_string s;
    s.Set(text.c_str());
    return s;
}

// Inverse of JoinCreators. A text that breaks the quoting rules is one item.
void SplitCreators(const dng_string& artist, dng_string_list& list)
{
    const std::string text = artist.Get();
    const std::size_t n = text.size();
    std::vector<std::string> items;
    bool wellFormed = true;
    std::size_t pos = 0;

    while (pos < n)
    {
        if (text[pos] == '"')
        {
            std::string item;
            std::size_t i = pos + 1;
            bool closed = false;
            while (i < n)
            {
                if (text[i] == '"')
                {
                    if (i + 1 < n && text[i + 1] == '"')
                    {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                item += text[i++];
            }
            if (!closed || (i < n && text.compare(i, 2, "; ") != 0))
            {
                wellFormed = false;
                break;
            }
            items.push_back(item);
            pos = i < n ? i + 2 : n;
        }
        else
        {
            const std::size_t sep = text.find("; ", pos);
            if (sep == std::string::npos)
            {
                items.push_back(text.substr(pos));
                pos = n;
            }
            else
            {
                items.push_back(text.substr(pos, sep - pos));
                pos = sep + 2;
            }
        }
    }

    list.Clear();
    if (!wellFormed)
    {
        list.Insert(0, artist);
        return;
    }
    for (const std::string& item : items)
    {
        dng_string s;
        s.Set(item.c_str());
        list.Insert(list.Count(), s);
    }
}

// A serial number only identifies a camera when it has a digit, is not all
// zeros and is plain printable ASCII.
bool IsUsableSerial(const dng_string& serial)
{
    dng_string trimmed(serial);
    trimmed.TrimLeadingBlanks();
    trimmed.TrimTrailingBlanks();
    const char* s = trimmed.Get();
    if (*s == '\0')
        return false;
    bool hasDigit = false;
    bool allZero = true;
    for (const char* p = s; *p != '\0'; ++p)
    {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c >= 0x80)
            return false;
        if (c >= '0' && c <= '9')
            hasDigit = true;
        if (c != '0')
            allZero = false;
    }
    return hasDigit && !allZero;
}

std::string GPSVersionText(uint32 version)
{
    if (version == 0)
        return {};
    for (int shift = 0; shift < 32; shift += 8)
        if (((version >> shift) & 0xFF) > 9)
            return {};
    return Format("%u.%u.%u.%u", version >> 24, (version >> 16) & 0xFF, (version >> 8) & 0xFF, version & 0xFF);
}

uint32 ParseGPSVersionText(const dng_string& s)
{
    if (s.Length() != 7)
        return 0;
    dng_text_scanner reader(s.Get());
    uint32 v[4] = {};
    if (!reader.Uns(v[0]) || !reader.Literal('.') || !reader.Uns(v[1]) || !reader.Literal('.') ||
        !reader.Uns(v[2]) || !reader.Literal('.') || !reader.Uns(v[3]))
        return 0;
    return (v[0] << 24) | ((v[1] & 0xFF) << 16) | ((v[2] & 0xFF) << 8) | (v[3] & 0xFF);
}

} // namespace

void dng_xmp::SyncFocusDistance(dng_exif& exif, uint32 options)
{
    Sync_urational(kXMP_NS_EXIF_Aux, "ApproximateFocusDistance", exif.fApproximateFocusDistance, options);
}

void dng_xmp::SyncLensName(dng_exif& exif)
{
    dng_string s;
    if (GetString(kXMP_NS_EXIF_Aux, "Lens", s))
        exif.fLensName = s;
    else if (!exif.fLensName.IsEmpty())
        SetString(kXMP_NS_EXIF_Aux, "Lens", exif.fLensName);

    if (GetString(kXMP_NS_ExifEX, "LensModel", s))
        exif.fLensName = s;
    else if (!exif.fLensName.IsEmpty())
        SetString(kXMP_NS_ExifEX, "LensModel", exif.fLensName);

    MakeLensNameFromInfo(exif);
}

void dng_xmp::MakeLensNameFromInfo(dng_exif& exif)
{
    // Some cameras write "f/0.0" when the lens reported no aperture; the
    // lens info makes a better name then.
    if (!exif.fLensName.IsEmpty() && !exif.fLensName.EndsWith("f/0.0", false))
        return;
    if (exif.fLensInfo[0].d == 0)
        return;

    const std::string a = OneDecimal(exif.fLensInfo[0].As_real64());
    const std::string b = OneDecimal(exif.fLensInfo[1].As_real64());
    const real64 aValue = exif.fLensInfo[0].As_real64();
    const real64 bValue = exif.fLensInfo[1].As_real64();

    std::string name;
    if (exif.fLensInfo[2].d != 0)
    {
        const std::string c = OneDecimal(exif.fLensInfo[2].As_real64());
        const std::string d = OneDecimal(exif.fLensInfo[3].As_real64());
        if (aValue == bValue)
            name = a + " mm f/" + c;
        else if (exif.fLensInfo[2].As_real64() != exif.fLensInfo[3].As_real64())
            name = a + "-" + b + " mm f/" + c + "-" + d;
        else
            name = a + "-" + b + " mm f/" + c;
    }
    else
    {
        name = aValue != bValue ? a + "-" + b + " mm" : a + " mm";
    }

    exif.fLensName.Set(name.c_str());
    SetString(kXMP_NS_EXIF_Aux, "Lens", exif.fLensName);
}

void dng_xmp::SyncExifDates(dng_exif& exif, bool removeFromXMP)
{
    SyncDateTimeProperty(kXMP_NS_TIFF, "DateTime", exif.fDateTime, false, removeFromXMP);
    SyncDateTimeProperty(kXMP_NS_EXIF, "DateTimeOriginal", exif.fDateTimeOriginal, true, removeFromXMP);
    if (exif.fDateTimeOriginal.IsValid() && !Exists(kXMP_NS_Tessary, "DateCreated"))
        SetString(kXMP_NS_Tessary, "DateCreated", exif.fDateTimeOriginal.Encode_ISO_8601());
    SyncDateTimeProperty(kXMP_NS_EXIF, "DateTimeDigitized", exif.fDateTimeDigitized, false, removeFromXMP);
}

void dng_xmp::SyncWithExif(dng_exif& exif, const dng_exif* baselineExif, bool updatingFromXMP,
                           bool removeFromXMP)
{
    // Without a baseline every baseline field counts as unset, so nothing
    // the user cleared is written back as an empty value.
    const dng_exif noBaseline;
    const dng_exif& baseline = baselineExif != nullptr ? *baselineExif : noBaseline;

    const uint32 R = updatingFromXMP ? uint32(syncXMPIgnored) : uint32(syncOtherPreferred);
    const uint32 D = removeFromXMP ? uint32(syncRemoveXMP) : 0u;
    const uint32 G = syncXMPPreferred | D;
    auto K = [updatingFromXMP](bool baselineSet) -> uint32 {
        return updatingFromXMP && baselineSet ? uint32(syncKeepEmpty) : 0u;
    };

    SyncString(kXMP_NS_TIFF, "Make", exif.fMake, R | D);
    SyncString(kXMP_NS_TIFF, "Model", exif.fModel, R | D);

    // ExifVersion: the newer of the two sides, "0231" when neither says.
    {
        uint32 fromXMP = 0;
        dng_string s;
        if (GetString(kXMP_NS_EXIF, "ExifVersion", s))
        {
            dng_text_scanner reader(s.Get());
            uint32 d[4] = {};
            if (reader.Digit(d[0]) && reader.Digit(d[1]) && reader.Digit(d[2]) && reader.Digit(d[3]))
                fromXMP = ((0x30 + d[0]) << 24) | ((0x30 + d[1]) << 16) | ((0x30 + d[2]) << 8) | (0x30 + d[3]);
        }
        if (fromXMP > exif.fExifVersion)
            exif.fExifVersion = fromXMP;
        if (exif.fExifVersion == 0)
            exif.SetExifVersion0231();
        const std::string text = VersionDigits(exif.fExifVersion);
        if (removeFromXMP || text.empty())
            Remove(kXMP_NS_EXIF, "ExifVersion");
        else
            Set(kXMP_NS_EXIF, "ExifVersion", text.c_str());
    }

    // Each pair runs twice so that a value read from XMP for either member
    // reaches the other.
    for (int pass = 0; pass < 2; ++pass)
    {
        dng_urational et = exif.fExposureTime;
        Sync_urational(kXMP_NS_EXIF, "ExposureTime", et, R);
        if (et.d != 0)
            exif.SetExposureTime(et.As_real64(), false);
        dng_srational ss = exif.fShutterSpeedValue;
        Sync_srational(kXMP_NS_EXIF, "ShutterSpeedValue", ss, R);
        if (ss.d != 0)
            exif.SetShutterSpeedValue(ss.As_real64());
    }
    if (D)
    {
        Remove(kXMP_NS_EXIF, "ExposureTime");
        Remove(kXMP_NS_EXIF, "ShutterSpeedValue");
    }

    for (int pass = 0; pass < 2; ++pass)
    {
        dng_urational fs = exif.fFNumber;
        Sync_urational(kXMP_NS_EXIF, "FNumber", fs, R);
        if (fs.d != 0)
            exif.SetFNumber(fs.As_real64());
        dng_urational av = exif.fApertureValue;
        Sync_urational(kXMP_NS_EXIF, "ApertureValue", av, R);
        if (av.d != 0)
            exif.SetApertureValue(av.As_real64());
    }
    if (D)
    {
        Remove(kXMP_NS_EXIF, "FNumber");
        Remove(kXMP_NS_EXIF, "ApertureValue");
    }

    Sync_uint32(kXMP_NS_EXIF, "ExposureProgram", exif.fExposureProgram, exif.fExposureProgram == kUnset, R | D);

    // ISO: 65535 marks a sensitivity too high for the 16-bit EXIF field, so
    // XMP (which can hold it) wins then.
    {
        uint32 count = 0;
        while (count < 3 && exif.fISOSpeedRatings[count] != 0)
            ++count;
        bool marker = false;
        for (uint32 j = 0; j < count; ++j)
            marker = marker || exif.fISOSpeedRatings[j] == 65535;
        uint32 saved[3] = {exif.fISOSpeedRatings[0], exif.fISOSpeedRatings[1], exif.fISOSpeedRatings[2]};
        uint32 options = R;
        if (marker)
        {
            count = 0;
            options = syncXMPPreferred;
        }
        Sync_uint32_array(kXMP_NS_EXIF, "ISOSpeedRatings", exif.fISOSpeedRatings, count, 3, options);
        if (marker && count == 0)
            for (int j = 0; j < 3; ++j)
                exif.fISOSpeedRatings[j] = saved[j];
        if (D)
        {
            uint32 combined = 0;
            for (uint32 j = 0; j < 3 && exif.fISOSpeedRatings[j] != 0; ++j)
                combined |= exif.fISOSpeedRatings[j];
            if (exif.fISOSpeedRatings[0] == 0 || combined <= 65535)
                Remove(kXMP_NS_EXIF, "ISOSpeedRatings");
        }
    }

    {
        const struct
        {
            const char* name;
            uint32& value;
        } sensitivities[] = {{"SensitivityType", exif.fSensitivityType},
                             {"StandardOutputSensitivity", exif.fStandardOutputSensitivity},
                             {"RecommendedExposureIndex", exif.fRecommendedExposureIndex},
                             {"ISOSpeed", exif.fISOSpeed},
                             {"ISOSpeedLatitudeyyy", exif.fISOSpeedLatitudeyyy},
                             {"ISOSpeedLatitudezzz", exif.fISOSpeedLatitudezzz}};
        for (const auto& s : sensitivities)
            Sync_uint32(kXMP_NS_EXIF, s.name, s.value, s.value == 0, R | D);
    }

    Sync_urational(kXMP_NS_EXIF, "ExposureIndex", exif.fExposureIndex, R | D);
    Sync_srational(kXMP_NS_EXIF, "BrightnessValue", exif.fBrightnessValue, R | D);
    Sync_srational(kXMP_NS_EXIF, "ExposureBiasValue", exif.fExposureBiasValue, R | D);
    Sync_urational(kXMP_NS_EXIF, "MaxApertureValue", exif.fMaxApertureValue, R | D);
    Sync_urational(kXMP_NS_EXIF, "SubjectDistance", exif.fSubjectDistance, R | D);
    Sync_uint32(kXMP_NS_EXIF, "MeteringMode", exif.fMeteringMode, exif.fMeteringMode == kUnset, R | D);
    Sync_uint32(kXMP_NS_EXIF, "LightSource", exif.fLightSource, exif.fLightSource > 65535, R | D);

    SyncFlashStruct(exif.fFlash, exif.fFlashMask, R);
    if (D)
        Remove(kXMP_NS_EXIF, "Flash");

    Sync_urational(kXMP_NS_EXIF, "FocalLength", exif.fFocalLength, R | D);
    Sync_uint32(kXMP_NS_EXIF, "SensingMethod", exif.fSensingMethod, exif.fSensingMethod > 65535, R | D);
    Sync_uint32(kXMP_NS_EXIF, "FileSource", exif.fFileSource, exif.fFileSource > 255, R | D);
    Sync_uint32(kXMP_NS_EXIF, "SceneType", exif.fSceneType, exif.fSceneType > 255, R | D);
    Sync_uint32(kXMP_NS_EXIF, "FocalLengthIn35mmFilm", exif.fFocalLengthIn35mmFilm,
                exif.fFocalLengthIn35mmFilm == 0, R | D);

    {
        const struct
        {
            const char* name;
            uint32& value;
        } shortEnums[] = {{"CustomRendered", exif.fCustomRendered},
                          {"ExposureMode", exif.fExposureMode},
                          {"WhiteBalance", exif.fWhiteBalance},
                          {"SceneCaptureType", exif.fSceneCaptureType},
                          {"GainControl", exif.fGainControl},
                          {"Contrast", exif.fContrast},
                          {"Saturation", exif.fSaturation},
                          {"Sharpness", exif.fSharpness},
                          {"SubjectDistanceRange", exif.fSubjectDistanceRange}};
        for (const auto& e : shortEnums)
            Sync_uint32(kXMP_NS_EXIF, e.name, e.value, e.value > 65535, R | D);
    }

    Sync_uint32_array(kXMP_NS_EXIF, "SubjectArea", exif.fSubjectArea, exif.fSubjectAreaCount, 4, R);
    if (D)
        Remove(kXMP_NS_EXIF, "SubjectArea");

    Sync_urational(kXMP_NS_EXIF, "DigitalZoomRatio", exif.fDigitalZoomRatio, R | D);
    Sync_urational(kXMP_NS_EXIF, "FocalPlaneXResolution", exif.fFocalPlaneXResolution, R | D);
    Sync_urational(kXMP_NS_EXIF, "FocalPlaneYResolution", exif.fFocalPlaneYResolution, R | D);
    Sync_uint32(kXMP_NS_EXIF, "FocalPlaneResolutionUnit", exif.fFocalPlaneResolutionUnit,
                exif.fFocalPlaneResolutionUnit > 65535, R | D);

    // User-editable texts: XMP holds the user's edits, so an existing XMP
    // value always wins, and a value the user deleted stays deleted.
    auto userText = [&](const char* ns, const char* path, bool alternative, dng_string& field,
                        const dng_string& baselineField) {
        dng_string s;
        const bool exists = alternative ? GetLocalizedText(ns, path, s) : GetString(ns, path, s);
        if (exists)
        {
            field = s;
        }
        else if (updatingFromXMP)
        {
            field.Clear();
            if (!baselineField.IsEmpty())
            {
                if (alternative)
                    SetLocalizedText(ns, path, dng_string());
                else
                    Set(ns, path, "");
            }
        }
        else if (!field.IsEmpty())
        {
            if (alternative)
                SetLocalizedText(ns, path, field);
            else
                SetString(ns, path, field);
        }
    };

    userText(kXMP_NS_DC, "description", true, exif.fImageDescription, baseline.fImageDescription);

    {
        dng_string_list creators;
        if (GetStringList(kXMP_NS_DC, "creator", creators))
        {
            exif.fArtist.Clear();
            if (creators.Count() > 0)
                exif.fArtist = JoinCreators(creators);
        }
        else if (updatingFromXMP)
        {
            exif.fArtist.Clear();
            if (!baseline.fArtist.IsEmpty())
            {
                dng_string_list one;
                one.Insert(0, dng_string());
                SetStringList(kXMP_NS_DC, "creator", one, false);
            }
        }
        else if (!exif.fArtist.IsEmpty())
        {
            SplitCreators(exif.fArtist, creators);
            SetStringList(kXMP_NS_DC, "creator", creators, false);
        }
    }

    userText(kXMP_NS_XMP, "CreatorTool", false, exif.fSoftware, baseline.fSoftware);
    userText(kXMP_NS_DC, "rights", true, exif.fCopyright, baseline.fCopyright);

    SyncString(kXMP_NS_EXIF_Aux, "SerialNumber", exif.fCameraSerialNumber, R);
    if (!exif.fCameraSerialNumber.IsEmpty() && !IsUsableSerial(exif.fCameraSerialNumber))
    {
        exif.fCameraSerialNumber.Clear();
        Remove(kXMP_NS_EXIF_Aux, "SerialNumber");
    }

    {
        dng_string text;
        if (exif.fLensInfo[0].d != 0)
            text.Set(Format("%u/%u %u/%u %u/%u %u/%u", exif.fLensInfo[0].n, exif.fLensInfo[0].d,
                            exif.fLensInfo[1].n, exif.fLensInfo[1].d, exif.fLensInfo[2].n, exif.fLensInfo[2].d,
                            exif.fLensInfo[3].n, exif.fLensInfo[3].d)
                         .c_str());
        SyncString(kXMP_NS_EXIF_Aux, "LensInfo", text, R);
        if (!text.IsEmpty())
        {
            ReadURationals(text.Get(), exif.fLensInfo);
        }
        else
        {
            dng_string_list items;
            SyncStringList(kXMP_NS_ExifEX, "LensSpecification", items, false, R);
            if (items.Count() == 4)
            {
                dng_urational r[4];
                bool ok = true;
                for (uint32 j = 0; j < 4 && ok; ++j)
                {
                    dng_text_scanner reader(items[j].Get());
                    ok = reader.Uns(r[j].n) && reader.Literal('/') && reader.Uns(r[j].d);
                }
                if (ok)
                    for (int j = 0; j < 4; ++j)
                        exif.fLensInfo[j] = r[j];
            }
        }
    }

    SyncLensName(exif);

    SyncString(kXMP_NS_EXIF_Aux, "LensID", exif.fLensID, R);

    if (!SyncString(kXMP_NS_EXIF, "LensMake", exif.fLensMake, R | D))
        SyncString(kXMP_NS_ExifEX, "LensMake", exif.fLensMake, R | D);

    SyncString(kXMP_NS_EXIF_Aux, "LensSerialNumber", exif.fLensSerialNumber, R);

    if (Exists(kXMP_NS_EXIF_Aux, "ImageNumber"))
    {
        if (!Get_uint32(kXMP_NS_EXIF_Aux, "ImageNumber", exif.fImageNumber))
            exif.fImageNumber = 0;
    }
    else if (exif.fImageNumber != kUnset)
    {
        Set_uint32(kXMP_NS_EXIF_Aux, "ImageNumber", exif.fImageNumber);
    }

    {
        if (exif.fUserComment.IsEmpty())
        {
            dng_string s;
            if (GetLocalizedText(kXMP_NS_EXIF, "UserComment", s))
                exif.fUserComment = s;
        }
        else
        {
            SetLocalizedText(kXMP_NS_EXIF, "UserComment", exif.fUserComment);
        }
        if (D)
            Remove(kXMP_NS_EXIF, "UserComment");
    }

    SyncFocusDistance(exif, R);

    {
        dng_string text;
        const dng_srational* l = exif.fLensDistortInfo;
        if (l[0].d != 0 && l[1].d != 0 && l[2].d != 0 && l[3].d != 0)
            text.Set(Format("%d/%d %d/%d %d/%d %d/%d", l[0].n, l[0].d, l[1].n, l[1].d, l[2].n, l[2].d, l[3].n,
                            l[3].d)
                         .c_str());
        SyncString(kXMP_NS_EXIF_Aux, "LensDistortInfo", text, R);
        if (!text.IsEmpty())
            ReadSRationals(text.Get(), exif.fLensDistortInfo);
    }

    Sync_srational(kXMP_NS_EXIF_Aux, "FlashCompensation", exif.fFlashCompensation, R);

    {
        dng_string s;
        if (GetString(kXMP_NS_EXIF_Aux, "OwnerName", s))
            exif.fOwnerName = s;
        else if (!exif.fOwnerName.IsEmpty())
            SetString(kXMP_NS_EXIF_Aux, "OwnerName", exif.fOwnerName);
    }

    SyncString(kXMP_NS_EXIF_Aux, "Firmware", exif.fFirmware, R);

    {
        dng_string text = EncodeFingerprint(exif.fImageUniqueID, false);
        SyncString(kXMP_NS_EXIF, "ImageUniqueID", text, R | D);
        exif.fImageUniqueID = text.Length() == 32 ? DecodeFingerprint(text) : dng_fingerprint();
    }

    // GPS: while updating, XMP alone says where the picture was taken.
    if (updatingFromXMP)
        exif.CopyGPSFrom(dng_exif());

    {
        dng_string text(GPSVersionText(exif.fGPSVersionID).c_str());
        if (SyncString(kXMP_NS_EXIF, "GPSVersionID", text, G | K(baseline.fGPSVersionID != 0)))
            exif.fGPSVersionID = ParseGPSVersionText(text);
    }

    auto coordinate = [&](const char* path, dng_string& ref, dng_urational coord[3], const dng_string& baseRef,
                          const dng_urational baseCoord[3]) {
        dng_string text = FormatGPSCoordinate(ref, coord);
        const bool baseSet = !FormatGPSCoordinate(baseRef, baseCoord).IsEmpty();
        if (SyncString(kXMP_NS_EXIF, path, text, G | K(baseSet)))
            ParseGPSCoordinate(text, ref, coord);
    };
    auto text = [&](const char* path, dng_string& value, const dng_string& baseValue) {
        SyncString(kXMP_NS_EXIF, path, value, G | K(!baseValue.IsEmpty()));
    };
    auto rational = [&](const char* path, dng_urational& value, const dng_urational& baseValue) {
        Sync_urational(kXMP_NS_EXIF, path, value, G | K(baseValue.d != 0));
    };

    coordinate("GPSLatitude", exif.fGPSLatitudeRef, exif.fGPSLatitude, baseline.fGPSLatitudeRef,
               baseline.fGPSLatitude);
    coordinate("GPSLongitude", exif.fGPSLongitudeRef, exif.fGPSLongitude, baseline.fGPSLongitudeRef,
               baseline.fGPSLongitude);

    // Some writers store a negative altitude as a signed numerator instead
    // of setting the below-sea-level reference.
    if (exif.fGPSAltitude.d != 0 && exif.fGPSAltitude.d < 7 &&
        (exif.fGPSAltitudeRef == 0 || exif.fGPSAltitudeRef == kUnset) &&
        static_cast<int32>(exif.fGPSAltitude.n) < 0)
    {
        exif.fGPSAltitude.n = static_cast<uint32>(-static_cast<int64>(static_cast<int32>(exif.fGPSAltitude.n)));
        exif.fGPSAltitudeRef = 1;
    }
    Sync_uint32(kXMP_NS_EXIF, "GPSAltitudeRef", exif.fGPSAltitudeRef, exif.fGPSAltitudeRef == kUnset,
                G | K(baseline.fGPSAltitudeRef != kUnset), kUnset);
    rational("GPSAltitude", exif.fGPSAltitude, baseline.fGPSAltitude);

    {
        dng_string stamp = FormatGPSDateTime(exif.fGPSDateStamp, exif.fGPSTimeStamp);
        const bool baseSet = !FormatGPSDateTime(baseline.fGPSDateStamp, baseline.fGPSTimeStamp).IsEmpty();
        if (SyncString(kXMP_NS_EXIF, "GPSTimeStamp", stamp, G | K(baseSet)))
            ParseGPSDateTime(stamp, exif.fGPSDateStamp, exif.fGPSTimeStamp);
    }

    text("GPSSatellites", exif.fGPSSatellites, baseline.fGPSSatellites);
    text("GPSStatus", exif.fGPSStatus, baseline.fGPSStatus);
    text("GPSMeasureMode", exif.fGPSMeasureMode, baseline.fGPSMeasureMode);
    rational("GPSDOP", exif.fGPSDOP, baseline.fGPSDOP);
    text("GPSSpeedRef", exif.fGPSSpeedRef, baseline.fGPSSpeedRef);
    rational("GPSSpeed", exif.fGPSSpeed, baseline.fGPSSpeed);
    text("GPSTrackRef", exif.fGPSTrackRef, baseline.fGPSTrackRef);
    rational("GPSTrack", exif.fGPSTrack, baseline.fGPSTrack);
    text("GPSImgDirectionRef", exif.fGPSImgDirectionRef, baseline.fGPSImgDirectionRef);
    rational("GPSImgDirection", exif.fGPSImgDirection, baseline.fGPSImgDirection);
    text("GPSMapDatum", exif.fGPSMapDatum, baseline.fGPSMapDatum);
    coordinate("GPSDestLatitude", exif.fGPSDestLatitudeRef, exif.fGPSDestLatitude, baseline.fGPSDestLatitudeRef,
               baseline.fGPSDestLatitude);
    coordinate("GPSDestLongitude", exif.fGPSDestLongitudeRef, exif.fGPSDestLongitude,
               baseline.fGPSDestLongitudeRef, baseline.fGPSDestLongitude);
    text("GPSDestBearingRef", exif.fGPSDestBearingRef, baseline.fGPSDestBearingRef);
    rational("GPSDestBearing", exif.fGPSDestBearing, baseline.fGPSDestBearing);
    text("GPSDestDistanceRef", exif.fGPSDestDistanceRef, baseline.fGPSDestDistanceRef);
    rational("GPSDestDistance", exif.fGPSDestDistance, baseline.fGPSDestDistance);
    text("GPSProcessingMethod", exif.fGPSProcessingMethod, baseline.fGPSProcessingMethod);
    text("GPSAreaInformation", exif.fGPSAreaInformation, baseline.fGPSAreaInformation);
    Sync_uint32(kXMP_NS_EXIF, "GPSDifferential", exif.fGPSDifferential, exif.fGPSDifferential == kUnset,
                G | K(baseline.fGPSDifferential != kUnset), kUnset);
    rational("GPSHPositioningError", exif.fGPSHPositioningError, baseline.fGPSHPositioningError);

    SyncExifDates(exif, removeFromXMP);

    Sync_srational(kXMP_NS_ExifEX, "Temperature", exif.fTemperature, R | D);
    Sync_urational(kXMP_NS_ExifEX, "Humidity", exif.fHumidity, R | D);
    Sync_urational(kXMP_NS_ExifEX, "Pressure", exif.fPressure, R | D);
    Sync_srational(kXMP_NS_ExifEX, "WaterDepth", exif.fWaterDepth, R | D);
    Sync_urational(kXMP_NS_ExifEX, "Acceleration", exif.fAcceleration, R | D);
    Sync_srational(kXMP_NS_ExifEX, "CameraElevationAngle", exif.fCameraElevationAngle, R | D);
    Sync_urational(kXMP_NS_EXIF_Aux, "NeutralDensityFactor", exif.fNeutralDensityFactor, R);

    // Digests of an earlier writer's native values are stale once the
    // values have been reconciled.
    Remove(kXMP_NS_EXIF, "NativeDigest");
    Remove(kXMP_NS_TIFF, "NativeDigest");

    {
        dng_string s;
        if (GetLocalizedText(kXMP_NS_DC, "title", s))
            exif.fTitle = s;
        else if (!exif.fTitle.IsEmpty())
            SetLocalizedText(kXMP_NS_DC, "title", exif.fTitle);
    }
}
