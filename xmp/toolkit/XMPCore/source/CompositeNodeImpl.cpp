// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/CompositeNodeImpl.h"

#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String.h"
#include "xmp/toolkit/XMPCore/Interfaces/IArrayNode.h"
#include "xmp/toolkit/XMPCore/Interfaces/IPath.h"
#include "xmp/toolkit/XMPCore/Interfaces/IPathSegment.h"
#include "xmp/toolkit/XMPCore/Interfaces/ISimpleNode.h"
#include "xmp/toolkit/XMPCore/Interfaces/IStructureNode_I.h"
#include "xmp/toolkit/XMPCore/source/InterfaceBoundary_pvt.h"

namespace OvexaXMPCore_Int {

namespace {

constexpr const char* kFile = "xmp/toolkit/XMPCore/source/CompositeNodeImpl";

// Kinds of path segments.
constexpr eSegmentType kSegmentProperty = 1;
constexpr eSegmentType kSegmentArrayIndex = 2;
constexpr eSegmentType kSegmentQualifier = 4;
constexpr eSegmentType kSegmentQualifierSelector = 8;

bool SameText(const spcIUTF8String& a, const spcIUTF8String& b) {
    return CompareStrings(a, b) == 0;
}

spINode ItemWithQualifierValue(const spIArrayNode& array, const spcIUTF8String& nameSpace,
                               const spcIUTF8String& name, const spcIUTF8String& value) {
    const sizet count = array->ChildCount();
    for (sizet i = 1; i <= count; ++i) {
        spINode item = array->GetNodeAtIndex(i);
        if (!item || !item->HasQualifiers()) continue;
        spINode qualifier = item->GetInternalNode()->GetQualifier(nameSpace, name);
        if (!qualifier) continue;
        spISimpleNode simple = qualifier->ConvertToSimpleNode();
        if (simple && SameText(simple->GetValue(), value)) return item;
    }
    return spINode();
}

}  // namespace

CompositeNodeImpl::CompositeNodeImpl(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                     sizet nameLength)
    : NodeImpl(nameSpace, nameSpaceLength, name, nameLength) {}

spINode CompositeNodeImpl::GetNodeAtPath(const spcIPath& path) {
    if (!path) return spINode();
    spINode current = Share<INode_v1>(this);
    const sizet count = path->Size();
    for (sizet i = 1; i <= count && current; ++i) {
        spcIPathSegment segment = path->GetPathSegment(i);
        if (!segment) return spINode();
        const eSegmentType kind = segment->GetType();
        switch (kind) {
            case kSegmentProperty: {
                const eNodeType nodeKind = current->GetNodeType();
                if (nodeKind == kNTStructure) {
                    spIStructureNode structure = current->ConvertToStructureNode();
                    current = structure->GetInternalStructureNode()->GetNode(segment->GetNameSpace(),
                                                                             segment->GetName());
                } else if (nodeKind != kNTSimple && nodeKind != kNTArray) {
                    current.reset();
                }
                break;
            }
            case kSegmentArrayIndex: {
                spIArrayNode array = current->ConvertToArrayNode();
                current = array ? array->GetNodeAtIndex(segment->GetIndex()) : spINode();
                break;
            }
            case kSegmentQualifier:
                current = current->HasQualifiers()
                              ? current->GetInternalNode()->GetQualifier(segment->GetNameSpace(), segment->GetName())
                              : spINode();
                break;
            case kSegmentQualifierSelector: {
                spIArrayNode array = current->ConvertToArrayNode();
                current = array ? ItemWithQualifierValue(array, segment->GetNameSpace(), segment->GetName(),
                                                         segment->GetValue())
                                : spINode();
                break;
            }
            default: {
                spIError_I error =
                    MakeError(kDomainGeneral, kGECInternalFailure, kSeverityError, kFile, __LINE__,
                              "unhandled situtation occured");
                error->AppendParameter(static_cast<uint32>(kind));
                NotifyAndThrow(error);
            }
        }
    }
    return current;
}

eNodeType CompositeNodeImpl::GetNodeTypeAtPath(const spcIPath& path) const {
    spINode node = const_cast<CompositeNodeImpl*>(this)->GetNodeAtPath(path);
    return node ? node->GetNodeType() : kNTNone;
}

void CompositeNodeImpl::InsertNodeAtPath(const spINode&, const spcIPath&) {
    NotifyAndThrow(MakeError(kDomainGeneral, kGECNotImplemented, kSeverityError, kFile, __LINE__,
                             "InsertNodeAtPath( path ) is not yet implemented"));
}

spINode CompositeNodeImpl::ReplaceNodeAtPath(const spINode&, const spcIPath&) {
    NotifyAndThrow(MakeError(kDomainGeneral, kGECNotImplemented, kSeverityError, kFile, __LINE__,
                             "ReplaceNodeAtPath( path ) is not yet implemented"));
}

spINode CompositeNodeImpl::RemoveNodeAtPath(const spcIPath& path) {
    spINode node = GetNodeAtPath(path);
    if (!node) return spINode();
    pINode_I internal = node->GetInternalNode();
    pINode_I parent = internal->GetRawParentPointer();
    if (parent == nullptr) return spINode();
    if (internal->IsQualifierNode() || !internal->IsArrayItem()) {
        // The qualifier container is a structure too.
        auto* structure = static_cast<pIStructureNode_I>(
            parent->FindInterface(kIStructureNodeID, kInternalInterfaceVersion));
        return structure->RemoveNode(internal->GetNameSpace(), internal->GetName());
    }
    auto* array = static_cast<IArrayNode_v1*>(parent->FindInterface(kIArrayNodeID, 1));
    return array->RemoveNodeAtIndex(internal->GetIndex());
}

bool CompositeNodeImpl::ValidateNewChild(const spINode& node) {
    if (!node) {
        NotifyAndThrow(MakeError(kDomainGeneral, kGECParametersNotAsExpected, kSeverityError, kFile, __LINE__,
                                 "invalid shared pointer"));
    }
    if (node->GetParentNodeType() != kNTNone) {
        NotifyAndThrow(
            MakeError(kDomainDataModel, 3, kSeverityError, kFile, __LINE__, "node is already a part of tree"));
    }
    return true;
}

}  // namespace OvexaXMPCore_Int
