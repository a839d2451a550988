// SPDX-License-Identifier: LicenseRef-Velvane
// Boundary twins and lookup of the structure interface (a metadata root
// uses the same twins); the source lines are part of the errors a client sees.

#include "xmp/toolkit/XMPCore/Interfaces/IStructureNode_I.h"

#include "xmp/toolkit/XMPCore/source/InterfaceBoundary_pvt.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCore/source/IStructureNode_I";
}

pIStructureNode_base IStructureNode_I::GetUnderlyingStructureNode() noexcept { return this; }
pIStructureNode_I IStructureNode_I::GetInternalStructureNode() noexcept { return this; }

uint32 IStructureNode_I::GetChildNodeTypeSafe(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                              sizet nameLength, pcIError_base& error) const noexcept {
    return SafeCall<uint32>(error, kFile, 62, 0,
                            [&] { return GetChildNodeType(nameSpace, nameSpaceLength, name, nameLength); });
}

pINode_base IStructureNode_I::GetNodeSafe(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                          sizet nameLength, pcIError_base& error) noexcept {
    return SafeCall<pINode_base>(error, kFile, 57, nullptr, [&] {
        return HandOut<INode_v1>(GetNode(nameSpace, nameSpaceLength, name, nameLength));
    });
}

void IStructureNode_I::InsertNodeSafe(pINode_base node, pcIError_base& error) noexcept {
    SafeCallVoid(error, kFile, 67, [&] { InsertNode(INode_I::MakeShared(node)); });
}

pINode_base IStructureNode_I::ReplaceNodeSafe(pINode_base node, pcIError_base& error) noexcept {
    return SafeCall<pINode_base>(error, kFile, 77, nullptr,
                                 [&] { return HandOut<INode_v1>(ReplaceNode(INode_I::MakeShared(node))); });
}

pINode_base IStructureNode_I::RemoveNodeSafe(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                             sizet nameLength, pcIError_base& error) noexcept {
    return SafeCall<pINode_base>(error, kFile, 72, nullptr, [&] {
        return HandOut<INode_v1>(RemoveNode(nameSpace, nameSpaceLength, name, nameLength));
    });
}

void* IStructureNode_I::FindInterface(uint64 interfaceID, uint32 interfaceVersion) {
    return FindInterfaceInternal(interfaceID, interfaceVersion, true);
}

void* IStructureNode_I::FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion,
                                          pcIError_base& error) noexcept {
    return SafeCall<void*>(error, kFile, 25, nullptr, [&] { return FindInterface(interfaceID, interfaceVersion); });
}

void* IStructureNode_I::FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel) {
    return LookupInterface<IStructureNode_v1>(this, kIStructureNodeID, interfaceID, interfaceVersion, isTopLevel,
                                              kFile, 41, 51, [&] {
                                                  return ICompositeNode_I::FindInterfaceInternal(
                                                      interfaceID, interfaceVersion, false);
                                              });
}

}  // namespace OvexaXMPCore_Int
