// SPDX-License-Identifier: LicenseRef-Velvane
// Boundary twins and lookup of the array interface; the source lines are
// part of the errors a client sees.

#include "xmp/toolkit/XMPCore/Interfaces/IArrayNode_I.h"

#include "xmp/toolkit/XMPCore/source/InterfaceBoundary_pvt.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCore/source/IArrayNode_I";
}

pIArrayNode_base IArrayNode_I::GetUnderlyingArrayNode() noexcept { return this; }
pIArrayNode_I IArrayNode_I::GetInternalArrayNode() noexcept { return this; }

uint32 IArrayNode_I::GetArrayFormSafe(pcIError_base& error) const noexcept {
    return SafeCall<uint32>(error, kFile, 57, 0, [&] { return GetArrayForm(); });
}

uint32 IArrayNode_I::GetChildNodeTypeSafe(pcIError_base& error) const noexcept {
    return SafeCall<uint32>(error, kFile, 62, 0, [&] { return GetChildNodeType(); });
}

pINode_base IArrayNode_I::GetNodeAtIndexSafe(sizet index, pcIError_base& error) noexcept {
    return SafeCall<pINode_base>(error, kFile, 69, nullptr, [&] { return HandOut<INode_v1>(GetNodeAtIndex(index)); });
}

void IArrayNode_I::InsertNodeAtIndexSafe(pINode_base node, sizet index, pcIError_base& error) noexcept {
    SafeCallVoid(error, kFile, 74, [&] { InsertNodeAtIndex(INode_I::MakeShared(node), index); });
}

pINode_base IArrayNode_I::ReplaceNodeAtIndexSafe(pINode_base node, sizet index, pcIError_base& error) noexcept {
    return SafeCall<pINode_base>(error, kFile, 84, nullptr, [&] {
        return HandOut<INode_v1>(ReplaceNodeAtIndex(INode_I::MakeShared(node), index));
    });
}

pINode_base IArrayNode_I::RemoveNodeAtIndexSafe(sizet index, pcIError_base& error) noexcept {
    return SafeCall<pINode_base>(error, kFile, 79, nullptr,
                                 [&] { return HandOut<INode_v1>(RemoveNodeAtIndex(index)); });
}

void* IArrayNode_I::FindInterface(uint64 interfaceID, uint32 interfaceVersion) {
    return FindInterfaceInternal(interfaceID, interfaceVersion, true);
}

void* IArrayNode_I::FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept {
    return SafeCall<void*>(error, kFile, 25, nullptr, [&] { return FindInterface(interfaceID, interfaceVersion); });
}

void* IArrayNode_I::FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel) {
    return LookupInterface<IArrayNode_v1>(this, kIArrayNodeID, interfaceID, interfaceVersion, isTopLevel, kFile, 41,
                                          51, [&] {
                                              return ICompositeNode_I::FindInterfaceInternal(interfaceID,
                                                                                             interfaceVersion, false);
                                          });
}

}  // namespace OvexaXMPCore_Int
