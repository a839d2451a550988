// SPDX-License-Identifier: LicenseRef-Velvane
// The interface every node of the DOM answers. Declaration order is the slot
// order clients are built against: plain operations, the two view getters,
// then the boundary twins.
//
// Errors of the plain operations are thrown as a shared pointer to a const
// IError_v1 (data-model errors of domain 100, argument errors of domain 1).
// Twins never throw: they return 0, false or null and leave the error, with
// one pending reference for the receiver, in their last argument; a node,
// string, path or iterator they return also carries one pending reference.
// Thread rule: a node locks itself once thread safety is enabled for it.

#ifndef VV_XMP_INODE_H
#define VV_XMP_INODE_H

#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IThreadSafe.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IVersionable.h"
#include "xmp/toolkit/XMPCore/Interfaces/XMPCoreFwdDeclarations.h"

namespace OvexaXMPCore {

class INode_v1 : public virtual ISharedObject, public virtual IVersionable, public virtual IThreadSafe {
public:
    static constexpr uint64 GetInterfaceID() noexcept { return kINodeID; }
    static constexpr uint32 GetInterfaceVersion() noexcept { return 1; }

    /// kNTSimple, kNTArray or kNTStructure (a metadata root reports kNTStructure).
    virtual eNodeType GetNodeType() const = 0;
    /// Kind of the parent, kNTNone for a root or detached node.
    virtual eNodeType GetParentNodeType() const = 0;
    /// The parent (for a qualifier: the node it qualifies), or empty.
    virtual spINode GetParent() = 0;
    /// Replaces the local name (`length` kNPos: up to the NUL).
    virtual void SetName(const char* name, sizet nameLength) = 0;
    virtual spcIUTF8String GetName() const = 0;
    /// Replaces the namespace URI (`length` kNPos: up to the NUL).
    virtual void SetNameSpace(const char* nameSpace, sizet nameSpaceLength) = 0;
    virtual spcIUTF8String GetNameSpace() const = 0;
    /// The path from the root to this node.
    virtual spIPath GetPath() const = 0;
    virtual sizet QualifiersCount() const noexcept = 0;
    /// Iterator over the qualifiers in order, empty when there are none.
    virtual spINodeIterator QualifiersIterator() = 0;
    /// Kind of the qualifier with that qualified name, kNTNone when absent.
    virtual eNodeType GetQualifierNodeType(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                           sizet nameLength) const = 0;
    /// The qualifier with that qualified name, or empty.
    virtual spINode GetQualifier(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                 sizet nameLength) = 0;
    /// Adds `node` as a qualifier; throws domain 100 code 4 when one of the
    /// same qualified name exists.
    virtual void InsertQualifier(const spINode& node) = 0;
    /// Puts `node` in the place of the qualifier of the same qualified name
    /// and returns the one replaced.
    virtual spINode ReplaceQualifier(const spINode& node) = 0;
    /// Removes and returns the qualifier with that qualified name, or empty.
    virtual spINode RemoveQualifier(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                    sizet nameLength) = 0;
    virtual bool IsArrayItem() const = 0;
    virtual bool IsQualifierNode() const = 0;
    /// 1-based position in the parent array, 0 when not an array item.
    virtual sizet GetIndex() const = 0;
    virtual bool HasQualifiers() const = 0;
    virtual bool HasContent() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool HasChanged() const = 0;
    virtual void AcknowledgeChanges() const noexcept = 0;
    /// Removes the content and/or the qualifiers.
    virtual void Clear(bool contents = true, bool qualifiers = true) = 0;
    /// This node under the narrower interface when it has that kind, else empty.
    virtual spISimpleNode ConvertToSimpleNode() = 0;
    virtual spIStructureNode ConvertToStructureNode() = 0;
    virtual spIArrayNode ConvertToArrayNode() = 0;
    virtual spIMetadata ConvertToMetadata() = 0;
    /// A detached deep copy; see the node layer for the meaning of the flags.
    virtual spINode Clone(bool ignoreEmptyNodes = false, bool ignoreNodesWithOnlyQualifiers = false) const = 0;

    /// View getters: this object's own pointers; no reference is taken.
    virtual pINode_base GetUnderlyingNode() noexcept = 0;
    virtual OvexaXMPCore_Int::pINode_I GetInternalNode() noexcept = 0;

    // Boundary twins (flags cross as 0 or non-zero, nodes as raw pointers).
    virtual uint32 GetParentNodeTypeSafe(pcIError_base& error) const noexcept = 0;
    virtual pINode_base GetParentSafe(pcIError_base& error) noexcept = 0;
    virtual void SetNameSafe(const char* name, sizet nameLength, pcIError_base& error) noexcept = 0;
    virtual pcIUTF8String_base GetNameSafe(pcIError_base& error) const noexcept = 0;
    virtual void SetNameSpaceSafe(const char* nameSpace, sizet nameSpaceLength, pcIError_base& error) noexcept = 0;
    virtual pcIUTF8String_base GetNameSpaceSafe(pcIError_base& error) const noexcept = 0;
    virtual pIPath_base GetPathSafe(pcIError_base& error) const noexcept = 0;
    virtual pINodeIterator_base QualifiersIteratorSafe(pcIError_base& error) noexcept = 0;
    virtual uint32 GetQualifierNodeTypeSafe(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                            sizet nameLength, pcIError_base& error) const noexcept = 0;
    virtual pINode_base GetQualifierSafe(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                         sizet nameLength, pcIError_base& error) noexcept = 0;
    virtual void InsertQualifierSafe(pINode_base node, pcIError_base& error) noexcept = 0;
    virtual pINode_base ReplaceQualifierSafe(pINode_base node, pcIError_base& error) noexcept = 0;
    virtual pINode_base RemoveQualifierSafe(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                            sizet nameLength, pcIError_base& error) noexcept = 0;
    virtual uint32 GetNodeTypeSafe(pcIError_base& error) const noexcept = 0;
    virtual uint32 IsArrayItemSafe(pcIError_base& error) const noexcept = 0;
    virtual uint32 IsQualifierNodeSafe(pcIError_base& error) const noexcept = 0;
    virtual sizet GetIndexSafe(pcIError_base& error) const noexcept = 0;
    virtual uint32 HasQualifiersSafe(pcIError_base& error) const noexcept = 0;
    virtual uint32 HasContentSafe(pcIError_base& error) const noexcept = 0;
    virtual uint32 IsEmptySafe(pcIError_base& error) const noexcept = 0;
    virtual uint32 HasChangedSafe(pcIError_base& error) const noexcept = 0;
    virtual void ClearSafe(uint32 contents, uint32 qualifiers, pcIError_base& error) noexcept = 0;
    virtual pINode_base CloneSafe(uint32 ignoreEmptyNodes, uint32 ignoreNodesWithOnlyQualifiers,
                                  pcIError_base& error) const noexcept = 0;
    virtual pISimpleNode_base ConvertToSimpleNodeSafe(pcIError_base& error) noexcept = 0;
    virtual pIStructureNode_base ConvertToStructureNodeSafe(pcIError_base& error) noexcept = 0;
    virtual pIArrayNode_base ConvertToArrayNodeSafe(pcIError_base& error) noexcept = 0;
    virtual pIMetadata_base ConvertToMetadataSafe(pcIError_base& error) noexcept = 0;

protected:
    ~INode_v1() noexcept override = default;
};

}  // namespace OvexaXMPCore

#endif
