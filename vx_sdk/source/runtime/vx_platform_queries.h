// What engine start-up and the folder layout ask of the operating system:
// the standard folders of the user and the application, and the size of
// physical memory.

#pragma once

#include <string>

#include "dng/dng_types.h"

/// The nine standard folders, in the order the folder cache takes them.
struct vx_system_folders
{
    std::string fBundleParent;     ///< parent of fResources
    std::string fUserAppSupport;   ///< $XDG_DATA_HOME, else ~/.local/share
    std::string fCaches;           ///< $XDG_CACHE_HOME, else ~/.cache
    std::string fTemporary;        ///< $TMPDIR, else /tmp
    std::string fResources;        ///< folder of the running executable
    std::string fDocuments;        ///< $XDG_DOCUMENTS_DIR, else ~/Documents
    std::string fHome;             ///< $HOME, else the password database
    std::string fLocalAppSupport;  ///< first of $XDG_DATA_DIRS, else /usr/local/share
    std::string fLibrary;          ///< $XDG_CONFIG_HOME, else ~/.config
};

/// Reads the standard folders from the environment (a leading "~" expanded
/// to the home folder), without a trailing "/". Any thread.
vx_system_folders CollectSystemFolders();

/// The resource path cut before the last "/" found among its second to
/// second-last characters; the whole path when there is none.
std::string ParentOfResourceFolder(const std::string& resources);

/// Collects the standard folders and hands them to the folder cache
/// (SetSystemFolders). Engine start-up registers it with
/// SetSystemFoldersQuery, so the cache's getters call it when it is empty.
void QuerySystemFolders();

/// Physical memory in bytes (0 when the system does not say).
uint64 GetPhysicalMemory();
