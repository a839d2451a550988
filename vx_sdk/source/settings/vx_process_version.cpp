// Process versions: the supported table, snapping under the engine
// configuration, reading, writing and guessing the version key.

#include <cstdio>
#include <cstring>

#include "dng/dng_exceptions.h"
#include "dng/dng_md5.h"
#include "dng/dng_string.h"
#include "vx_sdk/source/runtime/vx_config.h"
#include "vx_sdk/source/runtime/vx_utils.h"
#include "vx_sdk/source/settings/vx_params.h"
#include "vx_sdk/source/settings/vx_params_io.h"

static const uint32 kSupported[6] = {kPV_5_0, kPV_5_7, kPV_6_7, kPV_10_0, kPV_11_0, kPV_15_4};

uint32 vx_params::CurrentProcessVersion(uint32& version)
{
    version = gVXConfig ? gVXConfig->fNewestProcessVersion : kPV_15_4;
    return version;
}

void vx_params::SetCurrent(uint32& version)
{
    if (!gVXConfig)
        ThrowProgramError("Bad VX config in SetCurrent");
    version = gVXConfig->fNewestProcessVersion;
}

bool vx_params::IsCurrent(uint32 version)
{
    if (!gVXConfig)
        ThrowProgramError("Bad VX config in IsCurrent");
    return version == gVXConfig->fNewestProcessVersion;
}

bool vx_params::IsCurrentOrNewer(uint32 version)
{
    if (!gVXConfig)
        ThrowProgramError("Bad VX config in IsCurrentOrNewer");
    if (version == kVersionUnset)
        return false;
    return version >= gVXConfig->fNewestProcessVersion;
}

bool vx_params::IsSupportedProcessVersion(uint32 version)
{
    for (uint32 v : kSupported)
        if (v == version)
            return true;
    return false;
}

uint32 vx_params::MakeSupportedVersion(uint32 version)
{
    if (!gVXConfig)
        ThrowProgramError("MakeSupportedVersion called without VX config");
    if (version == kVersionUnset)
        return kPV_5_0;
    const uint32 v =
        version < vx_config::MaxProcessVersion() ? version : vx_config::MaxProcessVersion();
    if (v > 0x0F03FFFF)
        return kPV_15_4;
    if (v > 0x0AFFFFFF)
        return kPV_11_0;
    if (v > 0x09FFFFFF)
        return kPV_10_0;
    if (v > 0x0606FFFF)
        return kPV_6_7;
    if (v > 0x0506FFFF)
        return kPV_5_7;
    return kPV_5_0;
}

void vx_params::SupportedVersionOrSame(uint32& out, uint32 version, bool makeSupported)
{
    out = makeSupported ? MakeSupportedVersion(version) : version;
}

std::vector<uint32> vx_params::SupportedProcessVersions()
{
    std::vector<uint32> list;
    for (uint32 v : kSupported)
        list.push_back(MakeSupportedVersion(v));
    return list;
}

uint32 vx_params::ProcessGeneration(uint32 version)
{
    const uint32 v1 = version + 1; // wraps the unset version to 0
    if (v1 < 0x05070001)
        return 1;
    if (version < kPV_6_7)
        return 2;
    if (version < kPV_10_0)
        return 3;
    if (version < kPV_11_0)
        return 4;
    if (version < kPV_15_4)
        return 5;
    return 6;
}

void vx_params::SetProcessGeneration(uint32& version, uint32 generation)
{
    version = (generation >= 1 && generation <= 5) ? kSupported[generation - 1] : kPV_15_4;
}

uint32 vx_params::ProcessVersionYear(uint32 version)
{
    static const uint32 kYears[6] = {2003, 2010, 2012, 2017, 2018, 2023};
    return kYears[ProcessGeneration(version) - 1];
}

void vx_params::SetProcessVersionFromYear(uint32& version, uint32 year)
{
    if (year < 2010)
        version = kPV_5_0;
    else if (year < 2012)
        version = kPV_5_7;
    else if (year < 2017)
        version = kPV_6_7;
    else if (year < 2018)
        version = kPV_10_0;
    else if (year < 2023)
        version = kPV_11_0;
    else
        version = kPV_15_4;
}

void vx_params::CheckInternalTable()
{
    if (!gVXConfig)
        ThrowProgramError("Called CheckInternalTable without valid VX config");
    if (gVXConfig->fNewestProcessVersion < kPV_5_0)
        ThrowProgramError("Invalid ordering of oldest/current process versions.");
}

uint32 vx_params::ParseVersionText(const char* text)
{
    unsigned p[5] = {0, 0, 0, 0, 0};
    char tail = 0;
    const int n =
        std::sscanf(text ? text : "", "%u.%u.%u.%u.%u%c", &p[0], &p[1], &p[2], &p[3], &p[4], &tail);
    if (n < 1 || n > 4)
        return kVersionUnset;
    uint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= (uint32)(p[i] > 255 ? 255 : p[i]) << (24 - 8 * i);
    return v;
}

bool vx_params::ReadProcessVersion(uint32& version, const vx_params_reader& reader,
                                   bool setWhenMissing, bool makeSupported)
{
    dng_string text;
    if (!reader.GetString("ProcessVersion", text) && !reader.GetString("RenderVersion", text))
    {
        if (setWhenMissing)
            version = kPV_5_0;
        return false;
    }
    try
    {
        text.TrimLeadingBlanks();
        text.TrimTrailingBlanks();
        if (text.IsEmpty() || text.Length() == 0)
            ThrowBadFormat("empty process version");
        uint32 v = ParseVersionText(text.Get());
        if (v == kVersionUnset)
            ThrowBadFormat("malformed process version");
        if (v == 0x06060000)
            v = kPV_6_7;
        if (makeSupported)
            v = MakeSupportedVersion(v);
        version = v;
    }
    catch (const dng_exception&)
    {
        SetCurrent(version);
    }
    return true;
}

void vx_params::WriteProcessVersion(uint32 version, vx_params_writer& writer)
{
    if (version == kVersionUnset)
    {
        writer.Remove("ProcessVersion");
        return;
    }
    const unsigned a = version >> 24, b = (version >> 16) & 0xFF, c = (version >> 8) & 0xFF,
                   d = version & 0xFF;
    char buf[32];
    if (d)
        std::snprintf(buf, sizeof(buf), "%u.%u.%u.%u", a, b, c, d);
    else if (c)
        std::snprintf(buf, sizeof(buf), "%u.%u.%u", a, b, c);
    else
        std::snprintf(buf, sizeof(buf), "%u.%u", a, b);
    writer.Set_cstring("ProcessVersion", buf);
}

uint32 vx_params::GuessProcessVersionFromKeys(const vx_params_reader& reader)
{
    static const uint32 kOlderThan57[] = {25, 26, 27, 28, 29, 32, 2, 1};
    int32 dummy = 0;
    for (uint32 code : kOlderThan57)
        if (reader.Get_int32(vx_adjust_params::AdjustKeyName(code), dummy))
            return kPV_5_0;
    if (reader.Get_int32(vx_adjust_params::AdjustKeyName(0), dummy))
        return kPV_5_7;
    return kPV_15_4;
}

void vx_params::PrintProcessVersion(uint32 version, dng_md5_printer& printer)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%s %u", "ProcessVersion",
                  (unsigned)MakeSupportedVersion(version));
    printer.Process(buf, (uint32)std::strlen(buf));
}

void vx_params::WriteSettingsVersion(vx_params_writer& writer, const char* key)
{
    const uint32 v = CurrentSettingsVersion();
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%u.%u", (unsigned)(v >> 24), (unsigned)((v >> 16) & 0xFF));
    writer.Set_cstring(key, buf);
}

bool vx_params::HasAdjustKeys(const vx_params_reader& reader)
{
    if (reader.Exists("WhiteBalance"))
        return true;
    if (reader.Exists("Temperature") && reader.Exists("Tint"))
        return true;
    if (reader.Exists("IncrementalTemperature") && reader.Exists("IncrementalTint"))
        return true;
    for (uint32 c = 0; c < kAdjustCodeCount; ++c)
    {
        if (reader.Exists(vx_adjust_params::AdjustKeyName(c)))
            return true;
        const int32 a = vx_adjust_params::LegacyAutoIndex(c);
        static const char* const kAutoKeys[4] = {"AutoExposure", "AutoShadows", "AutoBrightness",
                                                 "AutoContrast"};
        if (a >= 0 && reader.Exists(kAutoKeys[a]))
            return true;
    }
    for (uint32 f = 0; f < kFlagCount; ++f)
        if (reader.Exists(AdjustFlagKeyName(f)))
            return true;
    static const char* const kOther[] = {"ToneCurve",
                                         "ToneCurveRed",
                                         "ToneCurveGreen",
                                         "ToneCurveBlue",
                                         "ToneCurvePV2012",
                                         "ToneCurvePV2012Red",
                                         "ToneCurvePV2012Green",
                                         "ToneCurvePV2012Blue",
                                         "PointColors",
                                         "ColorVariance",
                                         "ProcessVersion",
                                         "CameraProfile",
                                         "RedEyeInfo",
                                         "LensBlur",
                                         "RetouchInfo",
                                         "RetouchAreas",
                                         "RemoveAreas",
                                         "PaintBasedCorrections",
                                         "GradientBasedCorrections",
                                         "CircularGradientBasedCorrections",
                                         "MaskGroupBasedCorrections",
                                         "LensProfileSetup",
                                         "LensProfileName",
                                         "LookTable",
                                         "RGBTable",
                                         "Look",
                                         "FilterList"};
    for (const char* k : kOther)
        if (reader.Exists(k))
            return true;
    return false;
}
