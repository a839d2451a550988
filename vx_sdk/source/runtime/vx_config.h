// The engine configuration: one plain record that the client fills and
// engine start-up copies into the process-wide instance, plus message-key
// localisation, the default mask names and a few process-wide feature flags.

#pragma once

#include <functional>
#include <memory>
#include <string>

#include "dng/dng_string.h"
#include "dng/dng_types.h"

/// The engine version shown by the start-up banner and in dated log names.
constexpr uint32 kVXVersionMajor = 18;
constexpr uint32 kVXVersionMinor = 0;
constexpr uint32 kVXVersionRevision = 0;
constexpr uint32 kVXVersionBuild = 2389;

/// The newest process version this engine knows (15.4).
constexpr uint32 kVXMaxProcessVersion = 0x0F040000;

/// The client's HTTP operations and event handlers for model downloads;
/// defined by the download code.
class vx_download_http_methods;
class vx_download_handlers;

/// A folder that replaces one of the engine's default folders when its path
/// is not empty. The engine sets fUsed whenever it consults the pair, so the
/// client can see afterwards which overrides mattered.
struct vx_folder_override
{
    dng_string fPath;
    bool fUsed = false;
};

class vx_config
{
public:
    /// Turns a message key into localised text: (out text, key).
    using localize_proc = std::function<void(dng_string&, const char*)>;
    using model_callback = std::function<void()>;

    /// Every member takes the default listed with it.
    vx_config() = default;
    vx_config(const vx_config&) = default;
    vx_config& operator=(const vx_config&) = default;

    /// Completes the identity of the engine's instance after the copy:
    /// client name "vx_sdk", platform "Macintosh", description
    /// "<name>[ <version>] (<platform>)", content-credentials client id from
    /// fKISClientID, language "<language>-<country>" (en-US without a client
    /// conversion); only members left empty change.
    void FinalizeIdentity();

    /// 0x0F040000, whatever the record holds.
    static uint32 MaxProcessVersion() { return kVXMaxProcessVersion; }

    /// The HDR-edit default: the setter logs "Setting HDR Edit Default: %s\n"
    /// ("Auto" for 1, else "Off"; information, level 2), stores value != 0
    /// and returns the old value. Any thread (atomic exchange).
    static bool SetHDREditDefault(int32 value);
    static bool GetHDREditDefault();

    /// The AI-profile feature flag; the setter logs "Setting AIProfile
    /// Feature Flag: %s\n" ("enabled"/"disabled", information, level 2).
    static void SetAIProfileFlag(bool value);
    static bool GetAIProfileFlag();

    /// The colour-variance feature flag (true at load); logs like the above
    /// with "Setting Color Variance Feature Flag: %s\n".
    static void SetColorVarianceFlag(bool value);
    static bool GetColorVarianceFlag();

    /// Process-wide switches that nothing in the engine changes: A and B are
    /// false, object detection is true, the object-selection mode is 1.
    static bool GetFeatureSwitchA();
    static bool GetFeatureSwitchB();
    static bool GetObjectDetectionFlag();
    static uint32 GetObjectSelectMode() { return 1; }

    // Identity, client and general switches.
    dng_string fClientName;
    dng_string fClientVersion;
    dng_string fPlatformName;
    dng_string fClientDescription;
    uint32 fClientLevel = 3;
    bool fKeepDisabledAdjustments = false;
    bool fConsumerHost = false;
    bool fSamsungPresetGroup = false;
    /// Null, or (namespace URI, prefix) pairs ended by a null URI.
    const char* const* fExtraXMPNamespaces = nullptr;
    bool fAllowSIMD = true;
    uint32 fMaxSIMDLevel = 4;
    bool fUseNegativeCache = true;
    bool fRawDatabaseOption = false;
    bool fOutputSharpeningVariants = false;
    bool fUseBundledResources = false;

    // Readers.
    bool fReadJPEG = true;
    bool fReadJXL = true;
    bool fReadAVIF = true;
    bool fReadTIFF = true;
    bool fReadPSD = true;
    bool fReadAllPSDKinds = true;
    bool fReadPNG = true;
    bool fReadHEIF = true;
    bool fReadDNG = true;
    bool fDNGReadOption = true;
    bool fReadVendorRaw = true;
    bool fUseBuiltInProfiles = true;

    // Limits, host, process version, log and threading, GPU.
    uint64 fMaxPixels = 512ull * 1024 * 1024;
    dng_string fHostName;
    dng_string fHostVersion;
    uint32 fNewestProcessVersion = kVXMaxProcessVersion;
    uint32 fLogVerbosity = 0;
    bool fLogLatestFiles = false;
    bool fLogDatedFiles = false;
    dng_string fLogName;
    bool fLogShowLocation = false;
    bool fLogShowTimestamp = false;
    bool fLoadRawDefaults = true;
    real32 fWorkerThreadFactor = 1.0f;
    bool fUseMaskCache = true;
    bool fUseDispatch = true;
    bool fLoadDefaultPreferences = true;
    bool fUseImportedSettingsFolder = true;
    bool fUseSharedCameraProfiles = true;
    bool fCoreMLFineProgress = true;
    bool fUseEnhanceModels = true;
    bool fUseCoreMLModels = true;
    bool fGPUSelfTestOption = true;
    bool fGPU3Allowed = true;
    bool fInitGPU = true;
    bool fIgnoreTempGPUMarkers = true;
    bool fDisableHyperThreading = false;
    bool fFileStreamOption = false;
    localize_proc fLocalize;
    dng_string fLanguage;
    bool fCenterLayerContents = false;

    // Cloud model download.
    bool fAllowCloudModelDownload = false;
    bool fCloudModelDownloadMode2 = true;
    bool fAllowVLNTypeOfCloudModelDownload = false;
    bool fAllowVLNTypeOfCloudModelDownloadOnDemand = false;
    uint32 fMaxDownloadTasks = 1;
    dng_string fKISClientID;
    dng_string fKISClientSecret;
    dng_string fKISClientScope;
    std::shared_ptr<vx_download_http_methods> fDownloadHTTPMethods;
    std::shared_ptr<vx_download_handlers> fDownloadHandlers;

    // Formats, content credentials and features.
    bool fReadGainMaps = true;
    bool fHDRProcessing = true;
    bool fSelfCheckProfiles = true;
    bool fUseBigTableCache = false;
    bool fEnableContentCredentials = false;
    dng_string fContentCredentialsLibraryFolder;
    dng_string fContentCredentialsLibraryVersion;
    dng_string fContentCredentialsClientID;
    bool fSkipLibraryVersionCheck = false;
    bool fAllowQuickRemove = true;
    bool fReadOvexaGainMapXMP = true;
    bool fReadAppleGainMapXMP = true;
    bool fGainMapOutputStep = true;
    bool fWriteGainMaps = true;
    bool fReadTmapGainMaps = true;
    bool fGenerativeFillSolidColorFallback = false;
    model_callback fModelCallback1;
    model_callback fModelCallback2;
    bool fPresetStyleTest = true;
    bool fParamsReadOption = false;
    bool fXMPParamsOption = false;

    // Folder overrides.
    vx_folder_override fDefaultSettingsFolder;
    vx_folder_override fSettingsFolder;
    vx_folder_override fImportedSettingsFolder;
    vx_folder_override fCameraProfilesFolder;
    vx_folder_override fLensProfilesFolder;
    vx_folder_override fSharedAppDataFolder;
    vx_folder_override fModelZooFolder;
};

/// The running engine's configuration, or null while the engine is stopped.
/// Written only by start-up and termination (on the thread that starts the
/// engine); read without a lock.
extern vx_config* gVXConfig;

/// The text for a message key. A key that does not begin with "$$$" or
/// holds no "=" comes back unchanged; otherwise the client's conversion
/// (fLocalize) gives the text, or without one the English default after the
/// first "=", with "^[" and "^]" turned into a double quote and "^{" and
/// "^}" into a single quote. Placeholders "^0", "^1" stay.
void LocalizeMessage(dng_string& out, const vx_config& config, const char* key);

/// The override of application-support folder `index` (0 "Settings",
/// 1 "ImportedSettings", 3 "CameraProfiles", 6 "LensProfiles") in gVXConfig:
/// marks the pair used and returns true with its path when that is not
/// empty. False for other indexes and while the engine is stopped. Engine
/// start-up registers it with SetSupportFolderOverrideReader.
bool ReadSupportFolderOverride(uint32 index, std::string& path);

constexpr uint32 kDefaultMaskNameCount = 60;

/// Fills the process-wide default mask names through LocalizeMessage; warns
/// once when the client gave no conversion. Engine start-up only.
void LocalizeDefaultMaskNames(const vx_config& config);

/// Default mask name `index` (0..59), empty until LocalizeDefaultMaskNames;
/// an index out of range throws 100000.
const dng_string& DefaultMaskName(uint32 index);
