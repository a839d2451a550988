// SPDX-License-Identifier: LicenseRef-Velvane
// Boundary twins and lookup of the path-segment interface; the source lines
// are part of the errors a client sees.

#include "xmp/toolkit/XMPCore/Interfaces/IPathSegment_I.h"

#include "xmp/toolkit/XMPCore/source/InterfaceBoundary_pvt.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCore/source/IPathSegment_I";
}

pIPathSegment_base IPathSegment_I::GetUnderlyingPathSegment() noexcept { return this; }
pIPathSegment_I IPathSegment_I::GetInternalPathSegment() noexcept { return this; }

pcIUTF8String_base IPathSegment_I::GetNameSpaceSafe(pcIError_base& error) const noexcept {
    return SafeCall<pcIUTF8String_base>(error, kFile, 54, nullptr,
                                        [&] { return HandOut<const IUTF8String_v1>(GetNameSpace()); });
}

pcIUTF8String_base IPathSegment_I::GetNameSafe(pcIError_base& error) const noexcept {
    return SafeCall<pcIUTF8String_base>(error, kFile, 59, nullptr,
                                        [&] { return HandOut<const IUTF8String_v1>(GetName()); });
}

uint32 IPathSegment_I::GetTypeSafe(pcIError_base& error) const noexcept {
    return SafeCall<uint32>(error, kFile, 64, 0, [&] { return GetType(); });
}

pcIUTF8String_base IPathSegment_I::GetValueSafe(pcIError_base& error) const noexcept {
    return SafeCall<pcIUTF8String_base>(error, kFile, 69, nullptr,
                                        [&] { return HandOut<const IUTF8String_v1>(GetValue()); });
}

void* IPathSegment_I::FindInterface(uint64 interfaceID, uint32 interfaceVersion) {
    return FindInterfaceInternal(interfaceID, interfaceVersion, true);
}

void* IPathSegment_I::FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept {
    return SafeCall<void*>(error, kFile, 26, nullptr, [&] { return FindInterface(interfaceID, interfaceVersion); });
}

void* IPathSegment_I::FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel) {
    return LookupInterface<IPathSegment_v1>(this, kIPathSegmentID, interfaceID, interfaceVersion, isTopLevel, kFile,
                                            42, 48, []() -> void* { return nullptr; });
}

spIPathSegment IPathSegment_I::MakeShared(pIPathSegment_base segment) { return WrapArgument(segment); }
spcIPathSegment IPathSegment_I::MakeShared(pcIPathSegment_base segment) { return WrapArgument(segment); }

}  // namespace OvexaXMPCore_Int
