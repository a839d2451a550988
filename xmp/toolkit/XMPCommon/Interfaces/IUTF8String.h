// SPDX-License-Identifier: LicenseRef-Velvane
// The toolkit's shared, mutable byte string (UTF-8 by convention; nothing is
// decoded or checked). Positions, counts and sizes are bytes. Changing
// operations return the string itself so calls can be chained. Declaration
// order is the slot order clients are built against.
//
// Errors (thrown as a shared pointer to a const IError_v1, notified first;
// the string is unchanged when one is raised):
//   domain 1 code 5  a position above Size, or a source position above the
//                    source's Size (a position equal to the size is fine);
//   domain 1 code 1  Resize to 0xFFFFFFFFFFFFFFF7 or more;
//   domain 2 code 1  Resize or Substr could not get memory.
// A zero count or an empty source makes an operation a no-op without any
// check. Thread rule: no lock; concurrent readers are fine, a writer needs
// the owner's lock.

#ifndef VV_XMP_IUTF8STRING_H
#define VV_XMP_IUTF8STRING_H

#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IVersionable.h"

namespace OvexaXMPCommon {

class IUTF8String_v1 : public virtual ISharedObject, public virtual IVersionable {
public:
    static constexpr uint64 GetInterfaceID() noexcept { return kIUTF8StringID; }

    /// Appends `count` bytes of `buf` (kNPos: up to its NUL); null or 0: no-op.
    virtual spIUTF8String Append(const char* buf, sizet count) = 0;
    /// Appends at most `count` bytes of `src` from `srcPos`.
    virtual spIUTF8String Append(const spcIUTF8String& src, sizet srcPos = 0, sizet count = kNPos) = 0;
    /// Replaces the text by `count` bytes of `buf`; null or 0 clears.
    virtual spIUTF8String Assign(const char* buf, sizet count) = 0;
    /// Replaces the text by at most `count` bytes of `src` from `srcPos`; an
    /// empty source or 0 clears.
    virtual spIUTF8String Assign(const spcIUTF8String& src, sizet srcPos = 0, sizet count = kNPos) = 0;
    /// Inserts `count` bytes of `buf` before `pos`.
    virtual spIUTF8String Insert(sizet pos, const char* buf, sizet count) = 0;
    /// Inserts at most `count` bytes of `src` from `srcPos` before `pos`.
    virtual spIUTF8String Insert(sizet pos, const spcIUTF8String& src, sizet srcPos = 0, sizet count = kNPos) = 0;
    /// Removes at most `count` bytes from `pos`.
    virtual spIUTF8String Erase(sizet pos = 0, sizet count = kNPos) = 0;
    /// Cuts to, or pads with NUL bytes to, `size` bytes.
    virtual void Resize(sizet size) = 0;
    /// Replaces at most `count` bytes from `pos` by `srcCount` bytes of `buf`.
    virtual spIUTF8String Replace(sizet pos, sizet count, const char* buf, sizet srcCount) = 0;
    /// Replaces at most `count` bytes from `pos` by at most `srcCount` bytes
    /// of `src` from `srcPos`.
    virtual spIUTF8String Replace(sizet pos, sizet count, const spcIUTF8String& src, sizet srcPos = 0,
                                  sizet srcCount = kNPos) = 0;
    /// Copies at most `len` bytes from `pos` into `buf` (no NUL added);
    /// returns the number copied. Null buffer or 0 length: 0 without checks.
    virtual sizet Copy(char* buf, sizet len, sizet pos = 0) const = 0;
    /// First position at or after `pos` of `count` bytes of `buf`, or kNPos.
    virtual sizet Find(const char* buf, sizet pos, sizet count) const = 0;
    /// First position at or after `pos` of the first `count` bytes of `src`
    /// (the caller keeps `count` within the source's size).
    virtual sizet Find(const spcIUTF8String& src, sizet pos = 0, sizet count = kNPos) const = 0;
    /// Last position not after `pos` (beyond the end: the end), or kNPos.
    virtual sizet RFind(const char* buf, sizet pos, sizet count) const = 0;
    virtual sizet RFind(const spcIUTF8String& src, sizet pos = kNPos, sizet count = kNPos) const = 0;
    /// Compares at most `len` bytes from `pos` with `count` bytes of `buf`:
    /// negative, 0 or positive; -1 for a null buffer.
    virtual int32 Compare(sizet pos, sizet len, const char* buf, sizet count) const = 0;
    /// As above against `srcCount` bytes of `src` from `srcPos`; -1 for an
    /// empty source. A `srcCount` of kNPos throws std::out_of_range.
    virtual int32 Compare(sizet pos, sizet len, const spcIUTF8String& src, sizet srcPos, sizet srcCount) const = 0;
    /// A new string of at most `count` bytes from `pos`.
    virtual spIUTF8String Substr(sizet pos = 0, sizet count = kNPos) const = 0;
    virtual bool Empty() const = 0;
    /// The NUL-terminated text; valid until the string changes.
    virtual const char* CStr() const noexcept = 0;
    virtual void Clear() noexcept = 0;
    virtual sizet Size() const noexcept = 0;

    /// Boundary: the library-side string behind this object.
    virtual pIUTF8String_base GetUnderlyingString() const noexcept = 0;

    // Safe twins: same arguments (sources as raw pointers), then the error
    // out-parameter; results converted for the boundary. Never throw.
    virtual pIUTF8String_base AssignSafe(const char* buf, sizet count, pcIError_base& error) noexcept = 0;
    virtual pIUTF8String_base AssignSafe(pcIUTF8String_base src, sizet srcPos, sizet count,
                                         pcIError_base& error) noexcept = 0;
    virtual pIUTF8String_base AppendSafe(const char* buf, sizet count, pcIError_base& error) noexcept = 0;
    virtual pIUTF8String_base AppendSafe(pcIUTF8String_base src, sizet srcPos, sizet count,
                                         pcIError_base& error) noexcept = 0;
    virtual pIUTF8String_base InsertSafe(sizet pos, const char* buf, sizet count, pcIError_base& error) noexcept = 0;
    virtual pIUTF8String_base InsertSafe(sizet pos, pcIUTF8String_base src, sizet srcPos, sizet count,
                                         pcIError_base& error) noexcept = 0;
    virtual pIUTF8String_base EraseSafe(sizet pos, sizet count, pcIError_base& error) noexcept = 0;
    virtual void ResizeSafe(sizet size, pcIError_base& error) noexcept = 0;
    virtual pIUTF8String_base ReplaceSafe(sizet pos, sizet count, const char* buf, sizet srcCount,
                                          pcIError_base& error) noexcept = 0;
    virtual pIUTF8String_base ReplaceSafe(sizet pos, sizet count, pcIUTF8String_base src, sizet srcPos,
                                          sizet srcCount, pcIError_base& error) noexcept = 0;
    virtual sizet CopySafe(char* buf, sizet len, sizet pos, pcIError_base& error) const noexcept = 0;
    virtual sizet FindSafe(const char* buf, sizet pos, sizet count, pcIError_base& error) const noexcept = 0;
    virtual sizet FindSafe(pcIUTF8String_base src, sizet pos, sizet count, pcIError_base& error) const noexcept = 0;
    virtual sizet RFindSafe(const char* buf, sizet pos, sizet count, pcIError_base& error) const noexcept = 0;
    virtual sizet RFindSafe(pcIUTF8String_base src, sizet pos, sizet count, pcIError_base& error) const noexcept = 0;
    virtual int32 CompareSafe(sizet pos, sizet len, const char* buf, sizet count,
                              pcIError_base& error) const noexcept = 0;
    virtual int32 CompareSafe(sizet pos, sizet len, pcIUTF8String_base src, sizet srcPos, sizet srcCount,
                              pcIError_base& error) const noexcept = 0;
    virtual pIUTF8String_base SubstrSafe(sizet pos, sizet count, pcIError_base& error) const noexcept = 0;
    virtual uint32 EmptySafe(pcIError_base& error) const noexcept = 0;

protected:
    ~IUTF8String_v1() noexcept override = default;
};

}  // namespace OvexaXMPCommon

#endif
