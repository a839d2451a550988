// SPDX-License-Identifier: LicenseRef-Velvane
// Boundary twins and lookup of the node-iterator interface; the source
// lines are part of the errors a client sees.

#include "xmp/toolkit/XMPCore/Interfaces/INodeIterator_I.h"

#include "xmp/toolkit/XMPCore/Interfaces/INode.h"
#include "xmp/toolkit/XMPCore/source/InterfaceBoundary_pvt.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCore/source/INodeIterator_I";
}

pINodeIterator_base INodeIterator_I::GetUnderlyingNodeIterator() noexcept { return this; }
pINodeIterator_I INodeIterator_I::GetInternalNodeIterator() noexcept { return this; }

uint32 INodeIterator_I::GetNodeTypeSafe(pcIError_base& error) const noexcept {
    return SafeCall<uint32>(error, kFile, 60, 0, [&] { return GetNodeType(); });
}

pINode_base INodeIterator_I::GetNodeSafe(pcIError_base& error) noexcept {
    return SafeCall<pINode_base>(error, kFile, 55, nullptr, [&] { return HandOut<INode_v1>(GetNode()); });
}

pINodeIterator_base INodeIterator_I::NextSafe(pcIError_base& error) noexcept {
    return SafeCall<pINodeIterator_base>(error, kFile, 65, nullptr, [&] { return HandOut<INodeIterator_v1>(Next()); });
}

void* INodeIterator_I::FindInterface(uint64 interfaceID, uint32 interfaceVersion) {
    return FindInterfaceInternal(interfaceID, interfaceVersion, true);
}

void* INodeIterator_I::FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion,
                                         pcIError_base& error) noexcept {
    return SafeCall<void*>(error, kFile, 26, nullptr, [&] { return FindInterface(interfaceID, interfaceVersion); });
}

void* INodeIterator_I::FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel) {
    return LookupInterface<INodeIterator_v1>(this, kINodeIteratorID, interfaceID, interfaceVersion, isTopLevel, kFile,
                                             42, 48, []() -> void* { return nullptr; });
}

}  // namespace OvexaXMPCore_Int
