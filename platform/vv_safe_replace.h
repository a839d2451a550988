// Replacing a user's file with a freshly written one, safely.
//
// Every writer of a user's file (images, sidecars, settings) writes a
// temporary beside the target and then lets it take the target's place.
// The rules that keep the user's data whole live here, once:
//   - the temporary's bytes and its folder entry reach the disk before the
//     temporary replaces anything (a crash cannot leave an empty file under
//     the target's name);
//   - the target is replaced by one rename, so its path names the complete
//     old file or the complete new file at every moment, never nothing;
//   - a symbolic link stays a link: the file it names is what is replaced.
//
// The functions answer an errno value (0 on success) so that each layer can
// raise its own error type.

#pragma once

#include <functional>
#include <string>

/// The steps of a commit, in the order they run. Tests stop or fail a
/// commit at any of them.
enum class vv_replace_step
{
    kSyncTemporary,   // fsync of the temporary's data
    kSyncFolderBefore,// fsync of the folder holding the temporary's entry
    kRename,          // the one rename onto the target
    kSyncFolderAfter  // fsync of the folder so the rename itself is durable
};

/// Test hook: called before each step of every commit in the process. A
/// non-zero answer fails that step as if the system call had returned that
/// errno; the hook may also end the process to model a crash. Pass an empty
/// function to remove it. Not for production use; not thread-safe to change
/// while commits run.
void vv_SetReplaceStepHook(std::function<int(vv_replace_step)> hook);

/// Follows symbolic links from `path` to the file they finally name, which
/// need not exist yet (a link to a file about to be created). A path that is
/// not a link comes back unchanged. Relative link contents are taken against
/// the link's own folder. Answers ELOOP after 40 links, or the errno of a
/// failed readlink.
int vv_ResolveReplaceTarget(const std::string& path, std::string& resolved);

/// The folder part of `path` ("." when it has none, "/" for a root entry).
std::string vv_FolderOf(const std::string& path);

/// fsync of an open descriptor, retried on EINTR.
int vv_SyncDescriptor(int fd);

/// fsync of the folder `folder`, so entries created, renamed or removed in
/// it are durable. File systems that cannot sync a folder (EINVAL) count as
/// success.
int vv_SyncFolder(const std::string& folder);

/// Makes the written temporary at `temporary` the file at `target` (already
/// resolved through links, in the same folder or at least the same file
/// system): syncs the temporary's data, then its folder, renames it onto
/// the target in one step and syncs the target's folder. On failure before
/// the rename the target is untouched and the temporary is left for the
/// caller to delete; a failure of the last sync leaves the new file in place
/// and is still reported.
int vv_CommitReplacement(const std::string& temporary, const std::string& target);
