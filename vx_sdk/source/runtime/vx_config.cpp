#include "vx_sdk/source/runtime/vx_config.h"

#include <atomic>
#include <cstring>
#include <string>

#include "dng/dng_exceptions.h"
#include "vx_sdk/source/runtime/vx_log.h"

vx_config* gVXConfig = nullptr;

namespace {

std::atomic<bool> gHDREditDefault{false};
std::atomic<bool> gAIProfileFlag{false};
std::atomic<bool> gColorVarianceFlag{true};

// Fixed at load; kept as variables because clients of other builds flip them.
bool gObjectDetectionFlag = true;
bool gFeatureSwitchA = false;
bool gFeatureSwitchB = false;

dng_string gDefaultMaskNames[kDefaultMaskNameCount];

#define VX_MASK_KEY(tail) "$$$/Qvan/Masking/DefaultName/" tail

const char* const kDefaultMaskNameKeys[kDefaultMaskNameCount] = {
    VX_MASK_KEY("SmartSelect/Object=Object ^0"),
    VX_MASK_KEY("SmartSelect/Subject=Subject ^0"),
    VX_MASK_KEY("SmartSelect/Background=Background ^0"),
    VX_MASK_KEY("SmartSelect/Sky=Sky ^0"),
    VX_MASK_KEY("SmartSelect/External=External ^0"),
    VX_MASK_KEY("Brush=Brush ^0"),
    VX_MASK_KEY("Linear=Linear Gradient ^0"),
    VX_MASK_KEY("Radial=Radial Gradient ^0"),
    VX_MASK_KEY("ColRange=Color Range ^0"),
    VX_MASK_KEY("LumRange=Luminance Range ^0"),
    VX_MASK_KEY("DepthRange=Depth Range ^0"),
    "$$$/private/Qvan/Masking/DefaultName/Flattened Mask=Flattened Mask ^0",
    VX_MASK_KEY("Group=Mask ^0"),
    VX_MASK_KEY("Component=Component ^0"),
    VX_MASK_KEY("People/Person=Person ^0"),
    VX_MASK_KEY("People/People=People"),
    VX_MASK_KEY("People/FaceSkin=Facial Skin ^0"),
    VX_MASK_KEY("People/BodySkin=Body Skin ^0"),
    VX_MASK_KEY("People/Eyebrows=Eyebrows ^0"),
    VX_MASK_KEY("People/EyeSclera=Eye Sclera ^0"),
    VX_MASK_KEY("People/IrisAndPupil=Iris and Pupil ^0"),
    VX_MASK_KEY("People/Eyes=Eyes ^0"),
    VX_MASK_KEY("People/Lips=Lips ^0"),
    VX_MASK_KEY("People/Teeth=Teeth ^0"),
    VX_MASK_KEY("People/Hair=Hair ^0"),
    VX_MASK_KEY("People/Ears=Ears ^0"),
    VX_MASK_KEY("People/Beard=Facial Hair ^0"),
    VX_MASK_KEY("People/Clothe=Clothes ^0"),
    VX_MASK_KEY("People/Instanced/FaceSkin=^0 - Facial Skin"),
    VX_MASK_KEY("People/Instanced/BodySkin=^0 - Body Skin"),
    VX_MASK_KEY("People/Instanced/Eyebrows=^0 - Eyebrows"),
    VX_MASK_KEY("People/Instanced/EyeSclera=^0 - Eye Sclera"),
    VX_MASK_KEY("People/Instanced/IrisAndPupil=^0 - Iris and Pupil"),
    VX_MASK_KEY("People/Instanced/Eyes=^0 - Eyes"),
    VX_MASK_KEY("People/Instanced/Lips=^0 - Lips"),
    VX_MASK_KEY("People/Instanced/Teeth=^0 - Teeth"),
    VX_MASK_KEY("People/Instanced/Hair=^0 - Hair"),
    VX_MASK_KEY("People/Instanced/Ears=^0 - Ears"),
    VX_MASK_KEY("People/Instanced/Beard=^0 - Facial Hair"),
    VX_MASK_KEY("People/Instanced/Clothe=^0 - Clothes"),
    VX_MASK_KEY("People/NonInstanced/FaceSkin=People - Facial Skin"),
    VX_MASK_KEY("People/NonInstanced/BodySkin=People - Body Skin"),
    VX_MASK_KEY("People/NonInstanced/Eyebrows=People - Eyebrows"),
    VX_MASK_KEY("People/NonInstanced/EyeSclera=People - Eye Sclera"),
    VX_MASK_KEY("People/NonInstanced/IrisAndPupil=People - Iris and Pupil"),
    VX_MASK_KEY("People/NonInstanced/Eyes=People - Eyes"),
    VX_MASK_KEY("People/NonInstanced/Lips=People - Lips"),
    VX_MASK_KEY("People/NonInstanced/Teeth=People - Teeth"),
    VX_MASK_KEY("People/NonInstanced/Hair=People - Hair"),
    VX_MASK_KEY("People/NonInstanced/Ears=People - Ears"),
    VX_MASK_KEY("People/NonInstanced/Beard=People - Facial Hair"),
    VX_MASK_KEY("People/NonInstanced/Clothe=People - Clothes"),
    VX_MASK_KEY("Background/Stuff/Architecture=Architecture ^0"),
    VX_MASK_KEY("Background/Stuff/Mountains=Mountains ^0"),
    VX_MASK_KEY("Background/Stuff/ArtificialGround=Artificial Ground ^0"),
    VX_MASK_KEY("Background/Stuff/NaturalGround=Natural Ground ^0"),
    VX_MASK_KEY("Background/Stuff/Vegetation=Vegetation ^0"),
    VX_MASK_KEY("Background/Stuff/Sky=Sky ^0"),
    VX_MASK_KEY("Background/Stuff/Water=Water ^0"),
    VX_MASK_KEY("Background/Stuff/Snow=Snow ^0"),
};

#undef VX_MASK_KEY

void ReplaceAll(std::string& text, const char* from, const char* to)
{
    size_t fromLength = std::strlen(from);
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
    {
        text.replace(at, fromLength, to);
        at += std::strlen(to);
    }
}

} // namespace

void vx_config::FinalizeIdentity()
{
    if (fClientName.IsEmpty())
        fClientName.Set("vx_sdk");
    if (fPlatformName.IsEmpty())
        fPlatformName.Set("Macintosh");
    if (fClientDescription.IsEmpty())
    {
        std::string description = fClientName.Get();
        if (!fClientVersion.IsEmpty())
        {
            description += " ";
            description += fClientVersion.Get();
        }
        description += " (";
        description += fPlatformName.Get();
        description += ")";
        fClientDescription.Set(description.c_str());
    }
    if (fContentCredentialsClientID.IsEmpty())
        fContentCredentialsClientID = fKISClientID;
    if (fLanguage.IsEmpty())
    {
        dng_string language;
        dng_string country;
        LocalizeMessage(language, *this, "$$$/ISO639/LanguageCode=en");
        LocalizeMessage(country, *this, "$$$/ISO3166/CountryCode=US");
        std::string text = language.Get();
        text += "-";
        text += country.Get();
        fLanguage.Set(text.c_str());
    }
}

bool vx_config::SetHDREditDefault(int32 value)
{
    LogInfo(kLogCategoryEngine, 2, "Setting HDR Edit Default: %s\n", value == 1 ? "Auto" : "Off");
    return gHDREditDefault.exchange(value != 0);
}

bool vx_config::GetHDREditDefault() { return gHDREditDefault.load(); }

void vx_config::SetAIProfileFlag(bool value)
{
    LogInfo(kLogCategoryEngine, 2, "Setting AIProfile Feature Flag: %s\n",
            value ? "enabled" : "disabled");
    gAIProfileFlag.exchange(value);
}

bool vx_config::GetAIProfileFlag() { return gAIProfileFlag.load(); }

void vx_config::SetColorVarianceFlag(bool value)
{
    LogInfo(kLogCategoryEngine, 2, "Setting Color Variance Feature Flag: %s\n",
            value ? "enabled" : "disabled");
    gColorVarianceFlag.exchange(value);
}

bool vx_config::GetColorVarianceFlag() { return gColorVarianceFlag.load(); }

bool vx_config::GetFeatureSwitchA() { return gFeatureSwitchA; }

bool vx_config::GetFeatureSwitchB() { return gFeatureSwitchB; }

bool vx_config::GetObjectDetectionFlag() { return gObjectDetectionFlag; }

void LocalizeMessage(dng_string& out, const vx_config& config, const char* key)
{
    if (!key)
    {
        out.Clear();
        return;
    }
    const char* equals = std::strchr(key, '=');
    if (std::strncmp(key, "$$$", 3) != 0 || !equals)
    {
        out.Set(key);
        return;
    }
    if (config.fLocalize)
    {
        config.fLocalize(out, key);
        return;
    }
    std::string text(equals + 1);
    ReplaceAll(text, "^[", "\"");
    ReplaceAll(text, "^]", "\"");
    ReplaceAll(text, "^}", "'");
    ReplaceAll(text, "^{", "'");
    out.Set(text.c_str());
}

bool ReadSupportFolderOverride(uint32 index, std::string& path)
{
    if (!gVXConfig)
        return false;
    vx_folder_override* entry = index == 0   ? &gVXConfig->fSettingsFolder
                                : index == 1 ? &gVXConfig->fImportedSettingsFolder
                                : index == 3 ? &gVXConfig->fCameraProfilesFolder
                                : index == 6 ? &gVXConfig->fLensProfilesFolder
                                             : nullptr;
    if (!entry)
        return false;
    entry->fUsed = true;
    if (entry->fPath.IsEmpty())
        return false;
    path = entry->fPath.Get();
    return true;
}

void LocalizeDefaultMaskNames(const vx_config& config)
{
    if (!config.fLocalize)
        LogEngineWarning(__FILE__, __LINE__, "LocalizeDefaultMaskNames",
                         "Client did not provide ZString conversion. Default (English only) "
                         "conversion will be used.");
    for (uint32 i = 0; i < kDefaultMaskNameCount; ++i)
        LocalizeMessage(gDefaultMaskNames[i], config, kDefaultMaskNameKeys[i]);
}

const dng_string& DefaultMaskName(uint32 index)
{
    if (index >= kDefaultMaskNameCount)
        Throw_dng_error(dng_error_unknown, "DefaultMaskName index out of range");
    return gDefaultMaskNames[index];
}
