// SPDX-License-Identifier: LicenseRef-Velvane
// Library-side face of every node: interface lookup, the boundary twins of
// INode_v1 and the operations that node implementations call on each other.

#ifndef VV_XMP_INODE_I_H
#define VV_XMP_INODE_I_H

#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject_I.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IThreadSafe_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/INode.h"

namespace OvexaXMPCore_Int {

class INode_I : public virtual INode_v1,
                public virtual OvexaXMPCommon_Int::ISharedObject_I,
                public virtual OvexaXMPCommon_Int::IThreadSafe_I {
public:
    using INode_v1::GetQualifier;
    using INode_v1::RemoveQualifier;

    pINode_base GetUnderlyingNode() noexcept override;
    pINode_I GetInternalNode() noexcept override;

    uint32 GetParentNodeTypeSafe(pcIError_base& error) const noexcept override;
    pINode_base GetParentSafe(pcIError_base& error) noexcept override;
    void SetNameSafe(const char* name, sizet nameLength, pcIError_base& error) noexcept override;
    pcIUTF8String_base GetNameSafe(pcIError_base& error) const noexcept override;
    void SetNameSpaceSafe(const char* nameSpace, sizet nameSpaceLength, pcIError_base& error) noexcept override;
    pcIUTF8String_base GetNameSpaceSafe(pcIError_base& error) const noexcept override;
    pIPath_base GetPathSafe(pcIError_base& error) const noexcept override;
    pINodeIterator_base QualifiersIteratorSafe(pcIError_base& error) noexcept override;
    uint32 GetQualifierNodeTypeSafe(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                    sizet nameLength, pcIError_base& error) const noexcept override;
    pINode_base GetQualifierSafe(const char* nameSpace, sizet nameSpaceLength, const char* name, sizet nameLength,
                                 pcIError_base& error) noexcept override;
    void InsertQualifierSafe(pINode_base node, pcIError_base& error) noexcept override;
    pINode_base ReplaceQualifierSafe(pINode_base node, pcIError_base& error) noexcept override;
    pINode_base RemoveQualifierSafe(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                    sizet nameLength, pcIError_base& error) noexcept override;
    uint32 GetNodeTypeSafe(pcIError_base& error) const noexcept override;
    uint32 IsArrayItemSafe(pcIError_base& error) const noexcept override;
    uint32 IsQualifierNodeSafe(pcIError_base& error) const noexcept override;
    sizet GetIndexSafe(pcIError_base& error) const noexcept override;
    uint32 HasQualifiersSafe(pcIError_base& error) const noexcept override;
    uint32 HasContentSafe(pcIError_base& error) const noexcept override;
    uint32 IsEmptySafe(pcIError_base& error) const noexcept override;
    uint32 HasChangedSafe(pcIError_base& error) const noexcept override;
    void ClearSafe(uint32 contents, uint32 qualifiers, pcIError_base& error) noexcept override;
    pINode_base CloneSafe(uint32 ignoreEmptyNodes, uint32 ignoreNodesWithOnlyQualifiers,
                          pcIError_base& error) const noexcept override;
    pISimpleNode_base ConvertToSimpleNodeSafe(pcIError_base& error) noexcept override;
    pIStructureNode_base ConvertToStructureNodeSafe(pcIError_base& error) noexcept override;
    pIArrayNode_base ConvertToArrayNodeSafe(pcIError_base& error) noexcept override;
    pIMetadata_base ConvertToMetadataSafe(pcIError_base& error) noexcept override;

    // Operations the node implementations call on each other.
    /// Links the node to `parent` (null: detaches it).
    virtual void ChangeParent(pINode_I parent) = 0;
    virtual spINode GetQualifier(const spcIUTF8String& nameSpace, const spcIUTF8String& name) = 0;
    virtual spINode RemoveQualifier(const spcIUTF8String& nameSpace, const spcIUTF8String& name) = 0;
    virtual pINode_I GetRawParentPointer() = 0;

    /// Answers kINodeID (version 1: INode_v1, kInternalInterfaceVersion:
    /// INode_I). Throws a shared pointer to an IError_I: domain 1 code 2 for
    /// another version, code 11 for an identifier the node does not carry.
    void* FindInterface(uint64 interfaceID, uint32 interfaceVersion) override;

    virtual void SetIndex(sizet index) = 0;
    virtual void SetIsQualifierNode(bool isQualifierNode) = 0;
    virtual void RegisterChange() = 0;
    /// Asked by a child before it takes a new qualified name.
    virtual bool UpdateChildQualifiedName(const spcIUTF8String& oldNameSpace, const spcIUTF8String& oldName,
                                          const spcIUTF8String& newNameSpace, const spcIUTF8String& newName) = 0;
    virtual void UnRegisterChange() = 0;
    virtual void SetQualifiers(const spIStructureNode& qualifiers) = 0;

    /// FindInterface by the safe-call protocol; the pointer takes no
    /// reference. Never throws.
    void* FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept override;

    /// The lookup of this class: null for an unknown identifier unless
    /// `isTopLevel`, when it throws like FindInterface.
    void* FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel = false);

    /// Wraps a node pointer handed in across the boundary: Acquire now,
    /// Release when the last copy of the handle goes. Null gives an empty handle.
    static spINode MakeShared(pINode_base node);

protected:
    ~INode_I() noexcept override = default;
};

}  // namespace OvexaXMPCore_Int

#endif
