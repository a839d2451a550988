// SPDX-License-Identifier: LicenseRef-Velvane
// Boundary twins and lookup of the node interface. The source lines named
// below are part of the errors a client sees, so they are fixed numbers.

#include "xmp/toolkit/XMPCore/Interfaces/INode_I.h"

#include "xmp/toolkit/XMPCore/Interfaces/IArrayNode.h"
#include "xmp/toolkit/XMPCore/Interfaces/IMetadata.h"
#include "xmp/toolkit/XMPCore/Interfaces/INodeIterator.h"
#include "xmp/toolkit/XMPCore/Interfaces/IPath.h"
#include "xmp/toolkit/XMPCore/Interfaces/ISimpleNode.h"
#include "xmp/toolkit/XMPCore/Interfaces/IStructureNode.h"
#include "xmp/toolkit/XMPCore/source/InterfaceBoundary_pvt.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCore/source/INode_I";
}

pINode_base INode_I::GetUnderlyingNode() noexcept { return this; }
pINode_I INode_I::GetInternalNode() noexcept { return this; }

uint32 INode_I::GetParentNodeTypeSafe(pcIError_base& error) const noexcept {
    return SafeCall<uint32>(error, kFile, 64, 0, [&] { return GetParentNodeType(); });
}

pINode_base INode_I::GetParentSafe(pcIError_base& error) noexcept {
    return SafeCall<pINode_base>(error, kFile, 59, nullptr, [&] { return HandOut<INode_v1>(GetParent()); });
}

void INode_I::SetNameSafe(const char* name, sizet nameLength, pcIError_base& error) noexcept {
    SafeCallVoid(error, kFile, 69, [&] { SetName(name, nameLength); });
}

pcIUTF8String_base INode_I::GetNameSafe(pcIError_base& error) const noexcept {
    return SafeCall<pcIUTF8String_base>(error, kFile, 74, nullptr,
                                        [&] { return HandOut<const IUTF8String_v1>(GetName()); });
}

void INode_I::SetNameSpaceSafe(const char* nameSpace, sizet nameSpaceLength, pcIError_base& error) noexcept {
    SafeCallVoid(error, kFile, 79, [&] { SetNameSpace(nameSpace, nameSpaceLength); });
}

pcIUTF8String_base INode_I::GetNameSpaceSafe(pcIError_base& error) const noexcept {
    return SafeCall<pcIUTF8String_base>(error, kFile, 85, nullptr,
                                        [&] { return HandOut<const IUTF8String_v1>(GetNameSpace()); });
}

pIPath_base INode_I::GetPathSafe(pcIError_base& error) const noexcept {
    return SafeCall<pIPath_base>(error, kFile, 90, nullptr, [&] { return HandOut<IPath_v1>(GetPath()); });
}

pINodeIterator_base INode_I::QualifiersIteratorSafe(pcIError_base& error) noexcept {
    return SafeCall<pINodeIterator_base>(error, kFile, 95, nullptr,
                                         [&] { return HandOut<INodeIterator_v1>(QualifiersIterator()); });
}

uint32 INode_I::GetQualifierNodeTypeSafe(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                         sizet nameLength, pcIError_base& error) const noexcept {
    return SafeCall<uint32>(error, kFile, 100, 0,
                            [&] { return GetQualifierNodeType(nameSpace, nameSpaceLength, name, nameLength); });
}

pINode_base INode_I::GetQualifierSafe(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                      sizet nameLength, pcIError_base& error) noexcept {
    return SafeCall<pINode_base>(error, kFile, 107, nullptr, [&] {
        return HandOut<INode_v1>(GetQualifier(nameSpace, nameSpaceLength, name, nameLength));
    });
}

void INode_I::InsertQualifierSafe(pINode_base node, pcIError_base& error) noexcept {
    SafeCallVoid(error, kFile, 111, [&] { InsertQualifier(MakeShared(node)); });
}

pINode_base INode_I::ReplaceQualifierSafe(pINode_base node, pcIError_base& error) noexcept {
    return SafeCall<pINode_base>(error, kFile, 116, nullptr,
                                 [&] { return HandOut<INode_v1>(ReplaceQualifier(MakeShared(node))); });
}

pINode_base INode_I::RemoveQualifierSafe(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                         sizet nameLength, pcIError_base& error) noexcept {
    return SafeCall<pINode_base>(error, kFile, 121, nullptr, [&] {
        return HandOut<INode_v1>(RemoveQualifier(nameSpace, nameSpaceLength, name, nameLength));
    });
}

uint32 INode_I::GetNodeTypeSafe(pcIError_base& error) const noexcept {
    return SafeCall<uint32>(error, kFile, 125, 0, [&] { return GetNodeType(); });
}

uint32 INode_I::IsArrayItemSafe(pcIError_base& error) const noexcept {
    return SafeCall<uint32>(error, kFile, 129, 0, [&] { return IsArrayItem() ? 1u : 0u; });
}

uint32 INode_I::IsQualifierNodeSafe(pcIError_base& error) const noexcept {
    return SafeCall<uint32>(error, kFile, 133, 0, [&] { return IsQualifierNode() ? 1u : 0u; });
}

sizet INode_I::GetIndexSafe(pcIError_base& error) const noexcept {
    return SafeCall<sizet>(error, kFile, 137, 0, [&] { return GetIndex(); });
}

uint32 INode_I::HasQualifiersSafe(pcIError_base& error) const noexcept {
    return SafeCall<uint32>(error, kFile, 141, 0, [&] { return HasQualifiers() ? 1u : 0u; });
}

uint32 INode_I::HasContentSafe(pcIError_base& error) const noexcept {
    return SafeCall<uint32>(error, kFile, 145, 0, [&] { return HasContent() ? 1u : 0u; });
}

uint32 INode_I::IsEmptySafe(pcIError_base& error) const noexcept {
    return SafeCall<uint32>(error, kFile, 149, 0, [&] { return IsEmpty() ? 1u : 0u; });
}

uint32 INode_I::HasChangedSafe(pcIError_base& error) const noexcept {
    return SafeCall<uint32>(error, kFile, 153, 0, [&] { return HasChanged() ? 1u : 0u; });
}

void INode_I::ClearSafe(uint32 contents, uint32 qualifiers, pcIError_base& error) noexcept {
    SafeCallVoid(error, kFile, 157, [&] { Clear(contents != 0, qualifiers != 0); });
}

pINode_base INode_I::CloneSafe(uint32 ignoreEmptyNodes, uint32 ignoreNodesWithOnlyQualifiers,
                               pcIError_base& error) const noexcept {
    return SafeCall<pINode_base>(error, kFile, 162, nullptr, [&] {
        return HandOut<INode_v1>(Clone(ignoreEmptyNodes != 0, ignoreNodesWithOnlyQualifiers != 0));
    });
}

pISimpleNode_base INode_I::ConvertToSimpleNodeSafe(pcIError_base& error) noexcept {
    return SafeCall<pISimpleNode_base>(error, kFile, 167, nullptr,
                                       [&] { return HandOut<ISimpleNode_v1>(ConvertToSimpleNode()); });
}

pIStructureNode_base INode_I::ConvertToStructureNodeSafe(pcIError_base& error) noexcept {
    return SafeCall<pIStructureNode_base>(error, kFile, 172, nullptr,
                                          [&] { return HandOut<IStructureNode_v1>(ConvertToStructureNode()); });
}

pIArrayNode_base INode_I::ConvertToArrayNodeSafe(pcIError_base& error) noexcept {
    return SafeCall<pIArrayNode_base>(error, kFile, 177, nullptr,
                                      [&] { return HandOut<IArrayNode_v1>(ConvertToArrayNode()); });
}

pIMetadata_base INode_I::ConvertToMetadataSafe(pcIError_base& error) noexcept {
    return SafeCall<pIMetadata_base>(error, kFile, 182, nullptr,
                                     [&] { return HandOut<IMetadata_v1>(ConvertToMetadata()); });
}

void* INode_I::FindInterface(uint64 interfaceID, uint32 interfaceVersion) {
    return FindInterfaceInternal(interfaceID, interfaceVersion, true);
}

void* INode_I::FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept {
    return SafeCall<void*>(error, kFile, 31, nullptr, [&] { return FindInterface(interfaceID, interfaceVersion); });
}

void* INode_I::FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel) {
    return LookupInterface<INode_v1>(this, kINodeID, interfaceID, interfaceVersion, isTopLevel, kFile, 47, 53,
                                     []() -> void* { return nullptr; });
}

spINode INode_I::MakeShared(pINode_base node) { return WrapArgument(node); }

}  // namespace OvexaXMPCore_Int
