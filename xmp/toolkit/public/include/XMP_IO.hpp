// SPDX-License-Identifier: LicenseRef-Velvane
// The toolkit's abstract byte stream, through which the file layer and its
// format handlers read and rewrite files, and which clients implement to hand
// the file layer a stream of their own.

#ifndef VV_XMP_IO_HPP
#define VV_XMP_IO_HPP

#include "xmp/toolkit/public/include/XMP_Const.h"

/// Seek modes of XMP_IO::Seek (and of the host file calls).
using XMP_SeekMode = XMP_Uns8;
inline constexpr XMP_SeekMode kXMP_SeekFromStart = 0;
inline constexpr XMP_SeekMode kXMP_SeekFromCurrent = 1;
inline constexpr XMP_SeekMode kXMP_SeekFromEnd = 2;

/// A byte stream with a current position. Failures are XMP_Errors.
/// A stream belongs to one thread at a time.
class XMP_IO {
public:
    XMP_IO() = default;
    XMP_IO(const XMP_IO&) = delete;
    XMP_IO& operator=(const XMP_IO&) = delete;

    /// Reads at most `count` bytes at the position and advances it; returns
    /// the bytes read (0 at the end). With `readAll` a short read throws.
    virtual XMP_Uns32 Read(void* buffer, XMP_Uns32 count, bool readAll = false) = 0;
    /// Writes all `count` bytes at the position, extending the stream when
    /// needed. A read-only stream throws.
    virtual void Write(const void* buffer, XMP_Uns32 count) = 0;
    /// Moves the position (mode kXMP_SeekFrom...) and returns it.
    virtual XMP_Int64 Seek(XMP_Int64 offset, XMP_SeekMode mode) = 0;
    /// The stream length in bytes.
    virtual XMP_Int64 Length() = 0;
    /// Cuts the stream to `length` bytes.
    virtual void Truncate(XMP_Int64 length) = 0;
    /// A temporary stream beside this one, owned by this one; asking again
    /// before AbsorbTemp or DeleteTemp returns the same temporary.
    virtual XMP_IO* DeriveTemp() = 0;
    /// Replaces this stream's content by the temporary's and ends the temporary.
    virtual void AbsorbTemp() = 0;
    /// Discards the temporary, if any.
    virtual void DeleteTemp() = 0;
    virtual ~XMP_IO() = default;

    /// The current position.
    XMP_Int64 Offset() { return Seek(0, kXMP_SeekFromCurrent); }
};

#endif  // VV_XMP_IO_HPP
