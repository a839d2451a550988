// Standard folders of the user and the application, and the product's
// application-support folders below them.
//
// This library sits below the engine runtime, so it hands folders around as
// text paths; the runtime's file system turns them into folder objects.

#pragma once

#include <string>

#include "dng/dng_types.h"

/// Index of a support folder directly below the product root.
enum vx_support_folder : uint32
{
    kSupportSettings = 0,
    kSupportImportedSettings = 1,
    kSupportCurves = 2,
    kSupportCameraProfiles = 3,
    kSupportGPU = 4,
    kSupportLocalCorrections = 5,
    kSupportLensProfiles = 6,
    kSupportLensProfileDefaults = 7,
    kSupportLogs = 8,
    kSupportModelSupport = 9,
    kSupportWorkflow = 10,
    kSupportSaveOptions = 11,
    kSupportUI = 12,
    kSupportGenAI = 13,
    kSupportSkinBlemish = 14,
    kSupportModelZoo = 15,
    kSupportFolderCount = 16
};

/// Name of the environment variable that, when set to a non-empty path,
/// replaces the user-domain product root (tests point it at a scratch folder).
inline constexpr const char* kAppSupportRootEnv = "VELVANE_APP_SUPPORT";

/// Stores the nine system folders, in this order: bundle contents, user
/// application support, user caches, temporary, bundle resources, documents,
/// home, machine application support, user library. Null counts as empty.
/// Every stored path ends with "/"; an empty one becomes "/". Replaces what
/// the cache held. Not synchronised with the getters: call it during start-up
/// (or in tests) while no other thread reads folders.
void SetSystemFolders(const char* bundleContents,
                      const char* userAppSupport,
                      const char* caches,
                      const char* temporary,
                      const char* resources,
                      const char* documents,
                      const char* home,
                      const char* localAppSupport,
                      const char* library);

/// Empties the folder cache, so the next getter fills it again.
void ClearSystemFolders();

/// A function that gathers the system folders and hands them to
/// SetSystemFolders. The engine runtime registers its platform query here;
/// with none registered the cache fills itself from the XDG environment
/// ($XDG_DATA_HOME, $XDG_CACHE_HOME, $XDG_CONFIG_HOME, $TMPDIR, $HOME, the
/// first of $XDG_DATA_DIRS and the executable's folder).
using vx_system_folders_query = void (*)();

/// Registers the query the getters call while the cache is empty (null
/// restores the built-in XDG query). Call before any getter runs.
void SetSystemFoldersQuery(vx_system_folders_query query);

/// Getters of the folder cache. Each fills the cache first when it is empty
/// (the temporary folder is the "filled" marker) and returns a path ending
/// with "/". The pointer stays valid until the cache is set again.
const char* TemporaryFolder();
const char* CachesFolder();
const char* HomeFolder();
const char* LibraryFolder();          ///< user library (XDG config home)
const char* UserAppSupportFolder();   ///< user application support (XDG data home)
const char* LocalAppSupportFolder();  ///< machine-wide application support
const char* ResourcesFolder();        ///< the application's resource folder

/// Reads the engine configuration's override path of a support folder index
/// (0, 1, 3 and 6 have one); returns true with a non-empty path when set.
using vx_support_override_reader = bool (*)(uint32 index, std::string& path);

/// Registers the override reader (the engine runtime does, once its
/// configuration exists); null means no overrides.
void SetSupportFolderOverrideReader(vx_support_override_reader reader);

/// Name of a support folder ("Settings", "GPU", "Logs", ...); null above 15.
const char* SupportFolderName(uint32 index);

/// The product root: "Ovexa/Velvane/" inside the user's application-support
/// folder (userDomain) or the machine-wide one. For the user domain a
/// non-empty $VELVANE_APP_SUPPORT is the root itself. With create the
/// missing levels are made (mode 0775); without it a missing level gives "".
/// Returns the path ending with "/", or "" when it cannot be had. Never
/// throws. Any thread.
std::string GetAppSupportRoot(bool create, bool userDomain);

/// The support folder of `index` below the product root, made when create is
/// set; "" when the index is above 15, the folder is missing without create,
/// or it cannot be made. When ignoreOverride is false, userDomain is true and
/// the registered override reader has a path for the index, that path is the
/// folder itself (nothing is made): it must be an existing folder, else
/// throws dng_exception 200010 "Directory not found". Any thread.
std::string GetAppSupportFolder(uint32 index, bool create, bool userDomain, bool ignoreOverride);
