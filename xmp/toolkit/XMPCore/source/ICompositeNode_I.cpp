// SPDX-License-Identifier: LicenseRef-Velvane
// Boundary twins and lookup of the composite-node interface; the source
// lines are part of the errors a client sees.

#include "xmp/toolkit/XMPCore/Interfaces/ICompositeNode_I.h"

#include "xmp/toolkit/XMPCore/Interfaces/INodeIterator.h"
#include "xmp/toolkit/XMPCore/Interfaces/IPath_I.h"
#include "xmp/toolkit/XMPCore/source/InterfaceBoundary_pvt.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCore/source/ICompositeNode_I";
}

pICompositeNode_base ICompositeNode_I::GetUnderlyingCompositeNode() noexcept { return this; }
pICompositeNode_I ICompositeNode_I::GetInternalCompositeNode() noexcept { return this; }

uint32 ICompositeNode_I::GetNodeTypeAtPathSafe(pcIPath_base path, pcIError_base& error) const noexcept {
    return SafeCall<uint32>(error, kFile, 59, 0, [&] { return GetNodeTypeAtPath(IPath_I::MakeShared(path)); });
}

pINode_base ICompositeNode_I::GetNodeAtPathSafe(pcIPath_base path, pcIError_base& error) noexcept {
    return SafeCall<pINode_base>(error, kFile, 66, nullptr,
                                 [&] { return HandOut<INode_v1>(GetNodeAtPath(IPath_I::MakeShared(path))); });
}

void ICompositeNode_I::AppendNodeSafe(pINode_base node, pcIError_base& error) noexcept {
    SafeCallVoid(error, kFile, 71, [&] { AppendNode(INode_I::MakeShared(node)); });
}

void ICompositeNode_I::InsertNodeAtPathSafe(pINode_base node, pcIPath_base path, pcIError_base& error) noexcept {
    SafeCallVoid(error, kFile, 76, [&] { InsertNodeAtPath(INode_I::MakeShared(node), IPath_I::MakeShared(path)); });
}

pINode_base ICompositeNode_I::ReplaceNodeAtPathSafe(pINode_base node, pcIPath_base path,
                                                    pcIError_base& error) noexcept {
    return SafeCall<pINode_base>(error, kFile, 81, nullptr, [&] {
        return HandOut<INode_v1>(ReplaceNodeAtPath(INode_I::MakeShared(node), IPath_I::MakeShared(path)));
    });
}

pINode_base ICompositeNode_I::RemoveNodeAtPathSafe(pcIPath_base path, pcIError_base& error) noexcept {
    return SafeCall<pINode_base>(error, kFile, 86, nullptr,
                                 [&] { return HandOut<INode_v1>(RemoveNodeAtPath(IPath_I::MakeShared(path))); });
}

pINodeIterator_base ICompositeNode_I::IteratorSafe(pcIError_base& error) noexcept {
    return SafeCall<pINodeIterator_base>(error, kFile, 91, nullptr,
                                         [&] { return HandOut<INodeIterator_v1>(Iterator()); });
}

void* ICompositeNode_I::FindInterface(uint64 interfaceID, uint32 interfaceVersion) {
    return FindInterfaceInternal(interfaceID, interfaceVersion, true);
}

void* ICompositeNode_I::FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion,
                                          pcIError_base& error) noexcept {
    return SafeCall<void*>(error, kFile, 27, nullptr, [&] { return FindInterface(interfaceID, interfaceVersion); });
}

void* ICompositeNode_I::FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel) {
    return LookupInterface<ICompositeNode_v1>(this, kICompositeNodeID, interfaceID, interfaceVersion, isTopLevel,
                                              kFile, 43, 53, [&] {
                                                  return INode_I::FindInterfaceInternal(interfaceID,
                                                                                        interfaceVersion, false);
                                              });
}

}  // namespace OvexaXMPCore_Int
