#include <gtest/gtest.h>

#include <string>

#include "dng/dng_exceptions.h"
#include "vx_sdk/source/runtime/tests/log_test_support.h"
#include "vx_sdk/source/runtime/vx_config.h"
#include "vx_sdk/source/runtime/vx_log.h"

namespace {

TEST(Config, BoolDefaultsMatchTable)
{
    const vx_config c;
    struct row
    {
        const char* name;
        bool value;
        bool expected;
    } rows[] = {
        {"fKeepDisabledAdjustments", c.fKeepDisabledAdjustments, false},
        {"fConsumerHost", c.fConsumerHost, false},
        {"fSamsungPresetGroup", c.fSamsungPresetGroup, false},
        {"fAllowSIMD", c.fAllowSIMD, true},
        {"fUseNegativeCache", c.fUseNegativeCache, true},
        {"fRawDatabaseOption", c.fRawDatabaseOption, false},
        {"fOutputSharpeningVariants", c.fOutputSharpeningVariants, false},
        {"fUseBundledResources", c.fUseBundledResources, false},
        {"fReadJPEG", c.fReadJPEG, true},
        {"fReadJXL", c.fReadJXL, true},
        {"fReadAVIF", c.fReadAVIF, true},
        {"fReadTIFF", c.fReadTIFF, true},
        {"fReadPSD", c.fReadPSD, true},
        {"fReadAllPSDKinds", c.fReadAllPSDKinds, true},
        {"fReadPNG", c.fReadPNG, true},
        {"fReadHEIF", c.fReadHEIF, true},
        {"fReadDNG", c.fReadDNG, true},
        {"fDNGReadOption", c.fDNGReadOption, true},
        {"fReadVendorRaw", c.fReadVendorRaw, true},
        {"fUseBuiltInProfiles", c.fUseBuiltInProfiles, true},
        {"fLogLatestFiles", c.fLogLatestFiles, false},
        {"fLogDatedFiles", c.fLogDatedFiles, false},
        {"fLogShowLocation", c.fLogShowLocation, false},
        {"fLogShowTimestamp", c.fLogShowTimestamp, false},
        {"fLoadRawDefaults", c.fLoadRawDefaults, true},
        {"fUseMaskCache", c.fUseMaskCache, true},
        {"fUseDispatch", c.fUseDispatch, true},
        {"fLoadDefaultPreferences", c.fLoadDefaultPreferences, true},
        {"fUseImportedSettingsFolder", c.fUseImportedSettingsFolder, true},
        {"fUseSharedCameraProfiles", c.fUseSharedCameraProfiles, true},
        {"fCoreMLFineProgress", c.fCoreMLFineProgress, true},
        {"fUseEnhanceModels", c.fUseEnhanceModels, true},
        {"fUseCoreMLModels", c.fUseCoreMLModels, true},
        {"fGPUSelfTestOption", c.fGPUSelfTestOption, true},
        {"fGPU3Allowed", c.fGPU3Allowed, true},
        {"fInitGPU", c.fInitGPU, true},
        {"fIgnoreTempGPUMarkers", c.fIgnoreTempGPUMarkers, true},
        {"fDisableHyperThreading", c.fDisableHyperThreading, false},
        {"fFileStreamOption", c.fFileStreamOption, false},
        {"fCenterLayerContents", c.fCenterLayerContents, false},
        {"fAllowCloudModelDownload", c.fAllowCloudModelDownload, false},
        {"fCloudModelDownloadMode2", c.fCloudModelDownloadMode2, true},
        {"fAllowVLNTypeOfCloudModelDownload", c.fAllowVLNTypeOfCloudModelDownload, false},
        {"fAllowVLNTypeOfCloudModelDownloadOnDemand", c.fAllowVLNTypeOfCloudModelDownloadOnDemand,
         false},
        {"fReadGainMaps", c.fReadGainMaps, true},
        {"fHDRProcessing", c.fHDRProcessing, true},
        {"fSelfCheckProfiles", c.fSelfCheckProfiles, true},
        {"fUseBigTableCache", c.fUseBigTableCache, false},
        {"fEnableContentCredentials", c.fEnableContentCredentials, false},
        {"fSkipLibraryVersionCheck", c.fSkipLibraryVersionCheck, false},
        {"fAllowQuickRemove", c.fAllowQuickRemove, true},
        {"fReadOvexaGainMapXMP", c.fReadOvexaGainMapXMP, true},
        {"fReadAppleGainMapXMP", c.fReadAppleGainMapXMP, true},
        {"fGainMapOutputStep", c.fGainMapOutputStep, true},
        {"fWriteGainMaps", c.fWriteGainMaps, true},
        {"fReadTmapGainMaps", c.fReadTmapGainMaps, true},
        {"fGenerativeFillSolidColorFallback", c.fGenerativeFillSolidColorFallback, false},
        {"fPresetStyleTest", c.fPresetStyleTest, true},
        {"fParamsReadOption", c.fParamsReadOption, false},
        {"fXMPParamsOption", c.fXMPParamsOption, false},
    };
    for (const row& r : rows)
        EXPECT_EQ(r.value, r.expected) << r.name;
}

TEST(Config, NumericStringAndHandleDefaultsMatchTable)
{
    const vx_config c;
    struct row
    {
        const char* name;
        uint64 value;
        uint64 expected;
    } rows[] = {
        {"fClientLevel", c.fClientLevel, 3},
        {"fMaxSIMDLevel", c.fMaxSIMDLevel, 4},
        {"fMaxPixels", c.fMaxPixels, 536870912},
        {"fNewestProcessVersion", c.fNewestProcessVersion, 0x0F040000},
        {"fLogVerbosity", c.fLogVerbosity, 0},
        {"fMaxDownloadTasks", c.fMaxDownloadTasks, 1},
    };
    for (const row& r : rows)
        EXPECT_EQ(r.value, r.expected) << r.name;
    EXPECT_EQ(c.fWorkerThreadFactor, 1.0f);
    EXPECT_EQ(vx_config::MaxProcessVersion(), 0x0F040000u);

    const dng_string* strings[] = {&c.fClientName, &c.fClientVersion, &c.fPlatformName,
                                   &c.fClientDescription, &c.fHostName, &c.fHostVersion,
                                   &c.fLogName, &c.fLanguage, &c.fKISClientID,
                                   &c.fKISClientSecret, &c.fKISClientScope,
                                   &c.fContentCredentialsLibraryFolder,
                                   &c.fContentCredentialsLibraryVersion,
                                   &c.fContentCredentialsClientID};
    for (const dng_string* s : strings)
        EXPECT_TRUE(s->IsEmpty()) << s->Get();
    EXPECT_EQ(c.fExtraXMPNamespaces, nullptr);
    EXPECT_FALSE(c.fLocalize);
    EXPECT_FALSE(c.fModelCallback1);
    EXPECT_FALSE(c.fModelCallback2);
    EXPECT_EQ(c.fDownloadHTTPMethods, nullptr);
    EXPECT_EQ(c.fDownloadHandlers, nullptr);
    const vx_folder_override* overrides[] = {
        &c.fDefaultSettingsFolder, &c.fSettingsFolder,       &c.fImportedSettingsFolder,
        &c.fCameraProfilesFolder,  &c.fLensProfilesFolder,   &c.fSharedAppDataFolder,
        &c.fModelZooFolder};
    for (const vx_folder_override* o : overrides)
    {
        EXPECT_TRUE(o->fPath.IsEmpty());
        EXPECT_FALSE(o->fUsed);
    }
}

TEST(Config, CopySharesHandlesAndCopiesCallables)
{
    vx_config client;
    client.fClientName.Set("client");
    client.fLogVerbosity = 7;
    client.fDownloadHandlers = std::shared_ptr<vx_download_handlers>(
        reinterpret_cast<vx_download_handlers*>(new int(1)),
        [](vx_download_handlers* p) { delete reinterpret_cast<int*>(p); });
    int calls = 0;
    client.fModelCallback1 = [&calls] { ++calls; };

    vx_config engine;
    engine = client;
    EXPECT_STREQ(engine.fClientName.Get(), "client");
    EXPECT_EQ(engine.fLogVerbosity, 7u);
    EXPECT_EQ(engine.fDownloadHandlers, client.fDownloadHandlers);
    EXPECT_EQ(client.fDownloadHandlers.use_count(), 2);
    engine.fModelCallback1();
    EXPECT_EQ(calls, 1);
}

struct identity_case
{
    const char* clientName;
    const char* clientVersion;
    const char* platform;
    const char* expectedName;
    const char* expectedDescription;
};

TEST(Config, FinalizeIdentityCompletesEmptyMembers)
{
    const identity_case cases[] = {
        {"", "", "", "vx_sdk", "vx_sdk (Macintosh)"},
        {"Harness", "1.2", "", "Harness", "Harness 1.2 (Macintosh)"},
        {"Harness", "", "Linux", "Harness", "Harness (Linux)"},
    };
    for (const identity_case& c : cases)
    {
        vx_config config;
        config.fClientName.Set(c.clientName);
        config.fClientVersion.Set(c.clientVersion);
        config.fPlatformName.Set(c.platform);
        config.fKISClientID.Set("kis-id");
        config.FinalizeIdentity();
        EXPECT_STREQ(config.fClientName.Get(), c.expectedName);
        EXPECT_STREQ(config.fClientDescription.Get(), c.expectedDescription);
        EXPECT_STREQ(config.fLanguage.Get(), "en-US");
        EXPECT_STREQ(config.fContentCredentialsClientID.Get(), "kis-id");
    }

    vx_config given;
    given.fClientDescription.Set("kept");
    given.fLanguage.Set("de-DE");
    given.fContentCredentialsClientID.Set("own");
    given.fKISClientID.Set("kis-id");
    given.FinalizeIdentity();
    EXPECT_STREQ(given.fClientDescription.Get(), "kept");
    EXPECT_STREQ(given.fLanguage.Get(), "de-DE");
    EXPECT_STREQ(given.fContentCredentialsClientID.Get(), "own");
}

TEST(Config, FinalizeIdentityAsksClientForLanguage)
{
    vx_config config;
    config.fLocalize = [](dng_string& out, const char* key) {
        out.Set(std::string(key).find("ISO639") != std::string::npos ? "fr" : "CA");
    };
    config.FinalizeIdentity();
    EXPECT_STREQ(config.fLanguage.Get(), "fr-CA");
}

TEST(Config, LocalizeMessage)
{
    struct localize_case
    {
        const char* key;
        bool withClient;
        const char* expected;
    } cases[] = {
        {"plain text=with equals", true, "plain text=with equals"},
        {"$$$/No/Equals", true, "$$$/No/Equals"},
        {"$$$/No/Equals", false, "$$$/No/Equals"},
        {"$$/Two/Dollars=x", false, "$$/Two/Dollars=x"},
        {"$$$/A/B=Say ^[hi^] ^{x^}", false, "Say \"hi\" 'x'"},
        {"$$$/A/B=first=second ^0", false, "first=second ^0"},
        {"$$$/A/B=English", true, "client:$$$/A/B=English"},
    };
    vx_config plain;
    vx_config client;
    client.fLocalize = [](dng_string& out, const char* key) {
        out.Set((std::string("client:") + key).c_str());
    };
    for (const localize_case& c : cases)
    {
        dng_string out;
        LocalizeMessage(out, c.withClient ? client : plain, c.key);
        EXPECT_STREQ(out.Get(), c.expected) << c.key;
    }
}

TEST(Config, SupportFolderOverridesAreReadAndMarkedUsed)
{
    std::string path;
    vx_config* saved = gVXConfig;
    gVXConfig = nullptr;
    EXPECT_FALSE(ReadSupportFolderOverride(0, path));

    vx_config config;
    config.fSettingsFolder.fPath.Set("/custom/settings/");
    config.fLensProfilesFolder.fPath.Set("/custom/lenses/");
    gVXConfig = &config;
    struct override_case
    {
        uint32 index;
        bool found;
        const char* path;
        const vx_folder_override* entry;
    } cases[] = {
        {0, true, "/custom/settings/", &config.fSettingsFolder},
        {1, false, "", &config.fImportedSettingsFolder},
        {3, false, "", &config.fCameraProfilesFolder},
        {6, true, "/custom/lenses/", &config.fLensProfilesFolder},
        {2, false, "", nullptr},
        {8, false, "", nullptr},
    };
    for (const override_case& c : cases)
    {
        path.clear();
        EXPECT_EQ(ReadSupportFolderOverride(c.index, path), c.found) << c.index;
        EXPECT_EQ(path, c.path) << c.index;
        if (c.entry)
        {
            EXPECT_TRUE(c.entry->fUsed) << c.index;
        }
    }
    EXPECT_FALSE(config.fDefaultSettingsFolder.fUsed);
    EXPECT_FALSE(config.fModelZooFolder.fUsed);
    gVXConfig = saved;
}

TEST(Config, DefaultMaskNamesFilledInOrder)
{
    vx_config config;
    testing::internal::CaptureStderr();
    LocalizeDefaultMaskNames(config);
    std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("*** Warning: Client did not provide ZString conversion. Default "
                           "(English only) conversion will be used. ***"),
              std::string::npos);

    struct name_case
    {
        uint32 index;
        const char* expected;
    } cases[] = {
        {0, "Object ^0"},       {11, "Flattened Mask ^0"}, {15, "People"},
        {27, "Clothes ^0"},     {28, "^0 - Facial Skin"},  {39, "^0 - Clothes"},
        {40, "People - Facial Skin"}, {51, "People - Clothes"}, {52, "Architecture ^0"},
        {59, "Snow ^0"},
    };
    for (const name_case& c : cases)
        EXPECT_STREQ(DefaultMaskName(c.index).Get(), c.expected) << c.index;
    for (uint32 i = 0; i < kDefaultMaskNameCount; ++i)
        EXPECT_FALSE(DefaultMaskName(i).IsEmpty()) << i;
    EXPECT_THROW(DefaultMaskName(kDefaultMaskNameCount), dng_exception);

    config.fLocalize = [](dng_string& out, const char*) { out.Set("localised"); };
    testing::internal::CaptureStderr();
    LocalizeDefaultMaskNames(config);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_STREQ(DefaultMaskName(59).Get(), "localised");
}

TEST(Config, FeatureFlagsLogAndExchange)
{
    // Information lines go to a stream of the process's manager at level 2.
    std::shared_ptr<vx_test::captured_device> device;
    std::unique_ptr<dng_stream> stream = vx_test::MakeCaptureStream(device);
    vx_log_manager& log = vx_log_manager::Get();
    log.SetStream(true, stream, 7);
    vx_log_filter filter{true, true, true, 2};
    log.SetStreamFilter(filter, 7);

    EXPECT_FALSE(vx_config::GetHDREditDefault());
    EXPECT_FALSE(vx_config::SetHDREditDefault(1));
    EXPECT_TRUE(vx_config::GetHDREditDefault());
    EXPECT_TRUE(vx_config::SetHDREditDefault(2));
    EXPECT_TRUE(vx_config::GetHDREditDefault());
    EXPECT_TRUE(vx_config::SetHDREditDefault(0));
    EXPECT_FALSE(vx_config::GetHDREditDefault());

    EXPECT_FALSE(vx_config::GetAIProfileFlag());
    vx_config::SetAIProfileFlag(true);
    EXPECT_TRUE(vx_config::GetAIProfileFlag());
    vx_config::SetAIProfileFlag(false);

    EXPECT_TRUE(vx_config::GetColorVarianceFlag());
    vx_config::SetColorVarianceFlag(false);
    EXPECT_FALSE(vx_config::GetColorVarianceFlag());
    vx_config::SetColorVarianceFlag(true);

    log.Flush();
    EXPECT_EQ(device->text,
              "Setting HDR Edit Default: Auto\n"
              "Setting HDR Edit Default: Off\n"
              "Setting HDR Edit Default: Off\n"
              "Setting AIProfile Feature Flag: enabled\n"
              "Setting AIProfile Feature Flag: disabled\n"
              "Setting Color Variance Feature Flag: disabled\n"
              "Setting Color Variance Feature Flag: enabled\n");
    log.SetStreamFilter(vx_log_filter(), 7);

    EXPECT_FALSE(vx_config::GetFeatureSwitchA());
    EXPECT_FALSE(vx_config::GetFeatureSwitchB());
    EXPECT_TRUE(vx_config::GetObjectDetectionFlag());
    EXPECT_EQ(vx_config::GetObjectSelectMode(), 1u);
}

} // namespace
