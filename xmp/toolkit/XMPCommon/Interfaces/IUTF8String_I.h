// SPDX-License-Identifier: LicenseRef-Velvane
// Library-side face of the UTF-8 string, its maker and its map ordering.

#ifndef VV_XMP_IUTF8STRING_I_H
#define VV_XMP_IUTF8STRING_I_H

#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String.h"
#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject_I.h"

namespace OvexaXMPCore_Int {

class IUTF8String_I : public virtual IUTF8String_v1, public virtual OvexaXMPCommon_Int::ISharedObject_I {
public:
    // Lookup: kIUTF8StringID version 1 or kInternalInterfaceVersion.
    void* FindInterface(uint64 interfaceID, uint32 interfaceVersion) override;
    void* FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept override;
    void* FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel = false);

    pIUTF8String_base GetUnderlyingString() const noexcept override;

    pIUTF8String_base AssignSafe(const char* buf, sizet count, pcIError_base& error) noexcept override;
    pIUTF8String_base AssignSafe(pcIUTF8String_base src, sizet srcPos, sizet count,
                                 pcIError_base& error) noexcept override;
    pIUTF8String_base AppendSafe(const char* buf, sizet count, pcIError_base& error) noexcept override;
    pIUTF8String_base AppendSafe(pcIUTF8String_base src, sizet srcPos, sizet count,
                                 pcIError_base& error) noexcept override;
    pIUTF8String_base InsertSafe(sizet pos, const char* buf, sizet count, pcIError_base& error) noexcept override;
    pIUTF8String_base InsertSafe(sizet pos, pcIUTF8String_base src, sizet srcPos, sizet count,
                                 pcIError_base& error) noexcept override;
    pIUTF8String_base EraseSafe(sizet pos, sizet count, pcIError_base& error) noexcept override;
    void ResizeSafe(sizet size, pcIError_base& error) noexcept override;
    pIUTF8String_base ReplaceSafe(sizet pos, sizet count, const char* buf, sizet srcCount,
                                  pcIError_base& error) noexcept override;
    pIUTF8String_base ReplaceSafe(sizet pos, sizet count, pcIUTF8String_base src, sizet srcPos, sizet srcCount,
                                  pcIError_base& error) noexcept override;
    sizet CopySafe(char* buf, sizet len, sizet pos, pcIError_base& error) const noexcept override;
    sizet FindSafe(const char* buf, sizet pos, sizet count, pcIError_base& error) const noexcept override;
    sizet FindSafe(pcIUTF8String_base src, sizet pos, sizet count, pcIError_base& error) const noexcept override;
    sizet RFindSafe(const char* buf, sizet pos, sizet count, pcIError_base& error) const noexcept override;
    sizet RFindSafe(pcIUTF8String_base src, sizet pos, sizet count, pcIError_base& error) const noexcept override;
    int32 CompareSafe(sizet pos, sizet len, const char* buf, sizet count, pcIError_base& error) const noexcept override;
    int32 CompareSafe(sizet pos, sizet len, pcIUTF8String_base src, sizet srcPos, sizet srcCount,
                      pcIError_base& error) const noexcept override;
    pIUTF8String_base SubstrSafe(sizet pos, sizet count, pcIError_base& error) const noexcept override;
    uint32 EmptySafe(pcIError_base& error) const noexcept override;

protected:
    ~IUTF8String_I() noexcept override = default;
};

/// A new string holding `count` bytes of `buf` (kNPos: up to the NUL; null
/// or 0: empty). Throws std::bad_alloc when no memory is left.
spIUTF8String CreateUTF8String(const char* buf = nullptr, sizet count = kNPos);

/// Ordering of string pointers for maps keyed by strings: the common length
/// compared byte by byte (bytes as unsigned, NUL included), then the shorter
/// first. Empty pointers sort first.
struct UTF8StringLess {
    bool operator()(const spcIUTF8String& a, const spcIUTF8String& b) const noexcept;
};

}  // namespace OvexaXMPCore_Int

#endif
