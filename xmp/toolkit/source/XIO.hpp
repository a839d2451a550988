// SPDX-License-Identifier: LicenseRef-Velvane
// Utilities over XMP_IO streams (copy, move, whole-text replacement), path
// splitting, folder listing by patterns, and the report-or-throw helper of the
// format handlers.

#ifndef VV_XMP_XIO_HPP
#define VV_XMP_XIO_HPP

#include <string>
#include <vector>

#include "xmp/toolkit/public/include/XMP_IO.hpp"
#include "xmp/toolkit/source/XMLParserAdapter.hpp"

/// Abort check of long copies: true means stop.
using XMP_AbortProc = bool (*)(void* arg);

namespace XIO {

/// Moves the last path component into `leafName` and leaves the folder part
/// in `path` (a single trailing "/" is dropped first; "/" alone and "" give
/// two empty results; a one-character path other than "/" stays as it is).
void SplitLeafName(std::string* path, std::string* leafName);

/// Cuts `path` at its last "." (a "/" does not stop the search) and puts what
/// follows into `extension`, ASCII-lower-cased when asked. No dot: `path`
/// unchanged, `extension` empty.
void SplitFileExtension(std::string* path, std::string* extension, bool lowerCase = true);

/// Replaces the whole content of `textFile` by `newContent`: through a
/// derived temporary with `doSafeUpdate`, else in place (extend with spaces,
/// rewrite from 0, truncate). Content above 0xFFFFFFFF bytes fails the
/// enforcement check (id 7). Stream errors pass through.
void ReplaceTextFile(XMP_IO* textFile, const std::string& newContent, bool doSafeUpdate);

/// Copies `length` bytes from the source's position to the destination's
/// position in pieces of at most 64 KiB (nothing for length <= 0). Before each
/// piece `abortProc` (when given) is asked; true throws 12 "XIO::Copy, user
/// abort". A short source throws the stream's read-all error.
void Copy(XMP_IO* sourceFile, XMP_IO* destFile, XMP_Int64 length, XMP_AbortProc abortProc = nullptr,
          void* abortArg = nullptr);

/// Copies `length` bytes from `sourceOffset` to `destOffset`; the streams may
/// be one and the ranges may overlap. Abort: 12 "XIO::Move - User abort".
void Move(XMP_IO* srcFile, XMP_Int64 srcOffset, XMP_IO* dstFile, XMP_Int64 dstOffset, XMP_Int64 length,
          XMP_AbortProc abortProc = nullptr, void* abortArg = nullptr);

}  // namespace XIO

/// Appends to `matchingChildList` the children of `rootPath` (files and/or
/// folders as asked) whose names match one of `patternList` (simple pattern
/// matcher; "" matches all), in byte order, bare or prefixed with the root
/// path. Hidden names never appear. Listing errors end the listing quietly.
void GetMatchingChildren(std::vector<std::string>& matchingChildList, const std::string& rootPath,
                         const std::vector<std::string>& patternList, bool includeFolders, bool includeFiles,
                         bool prefixRootPath);
/// The same with one pattern.
void GetMatchingChildren(std::vector<std::string>& matchingChildList, const std::string& rootPath,
                         const std::string& pattern, bool includeFolders, bool includeFiles, bool prefixRootPath);

/// Reports `error` to `errorCallback` with `severity` (which throws unless
/// severity 0 is let pass); without a callback, severity 0 is dropped and
/// every other severity throws.
void NotifyClientOrThrow(GenericErrorCallback* errorCallback, XMP_ErrorSeverity severity, XMP_Error& error);

/// Notifies the assertion procedure, if one is installed, with the static
/// message `message`, then throws it as id 7. For the fixed enforcement texts
/// of the file layer.
[[noreturn]] void XMP_ThrowEnforce(XMP_StringPtr message);

#endif  // VV_XMP_XIO_HPP
