// SPDX-License-Identifier: LicenseRef-Velvane
// The file-backed XMP_IO of the file layer, with the temporary-copy protocol
// on which the safe update of a file rests.

#ifndef VV_XMPFILES_IO_HPP
#define VV_XMPFILES_IO_HPP

#include <string>

#include "xmp/toolkit/public/include/XMP_IO.hpp"
#include "xmp/toolkit/source/Host_IO.hpp"
#include "xmp/toolkit/source/XMLParserAdapter.hpp"
#include "xmp/toolkit/source/XMP_ProgressTracker.hpp"

/// A stream over one open file. It keeps position and length itself, so
/// Length and the bounds check of Read make no system call. Errors go through
/// the error callback (severity 2, which throws) when one is attached, else
/// they are thrown unchanged. Not locked: the owning file object serialises it.
class XMPFiles_IO : public XMP_IO {
public:
    /// Opens the existing file at `filePath` at offset 0. Returns null when
    /// the file does not exist (a recoverable notice 111 "New_XMPFiles_IO,
    /// file does not exist" first goes to `errorCallback`, which throws when
    /// the client answers false). Throws 117 "New_XMPFiles_IO, path must be a
    /// file or not exist" and the Host_IO::Open errors.
    static XMPFiles_IO* New_XMPFiles_IO(const char* filePath, bool readOnly,
                                        GenericErrorCallback* errorCallback = nullptr,
                                        XMP_ProgressTracker* progressTracker = nullptr);

    /// Deletes a derived temporary, closes the file, deletes the file of a
    /// temporary. Never throws (problems become recoverable notices).
    ~XMPFiles_IO() override;

    /// With `readAll`, asking more than remains throws 7 "XMPFiles_IO::Read,
    /// not enough data"; otherwise the count is cut to what remains.
    XMP_Uns32 Read(void* buffer, XMP_Uns32 count, bool readAll = false) override;
    /// Throws 112 "New_XMPFiles_IO, write not permitted on read only file".
    /// Every write counts as work done on the attached tracker.
    void Write(const void* buffer, XMP_Uns32 count) override;
    /// Seeking past the end extends a read-write file; a read-only one throws
    /// 7 "XMPFiles_IO::Seek, read-only seek beyond EOF". A negative target
    /// fails the enforcement check (7).
    XMP_Int64 Seek(XMP_Int64 offset, XMP_SeekMode mode) override;
    XMP_Int64 Length() override;
    /// Only shortens (a longer length fails the enforcement check, 7). Throws
    /// 112 "New_XMPFiles_IO, truncate not permitted on read only file".
    void Truncate(XMP_Int64 length) override;
    /// A new empty file beside this one (claimed exclusively, same permission
    /// bits as this file) as a read-write stream. Throws 9
    /// "XMPFiles_IO::DeriveTemp, can't derive from read-only" and 9
    /// "XMPFiles_IO::DeriveTemp, can't open temp file".
    XMP_IO* DeriveTemp() override;
    /// Swaps the temporary's file in under this path, deletes the old content
    /// and reopens at offset 0. Throws 9 "XMPFiles_IO::AbsorbTemp, no temp to absorb".
    void AbsorbTemp() override;
    /// Closes and deletes the temporary; nothing without one.
    void DeleteTemp() override;

    /// Closes the descriptor (the object stays, without a file).
    void Close();

    void SetProgressTracker(XMP_ProgressTracker* tracker) { progressTracker = tracker; }
    const std::string& GetFilePath() const { return filePath; }
    bool IsReadOnly() const { return readOnly; }

private:
    XMPFiles_IO(Host_IO::FileRef fileRef, const char* filePath, bool readOnly, GenericErrorCallback* errorCallback,
                XMP_ProgressTracker* progressTracker);

    [[noreturn]] void Report(XMP_Error& error, const std::string& path);

    bool readOnly;
    std::string filePath;
    Host_IO::FileRef fileRef;
    XMP_Int64 currOffset;
    XMP_Int64 currLength;
    bool isTemp;
    XMPFiles_IO* derivedTemp;
    XMP_ProgressTracker* progressTracker;
    GenericErrorCallback* errorCallback;
};

#endif  // VV_XMPFILES_IO_HPP
