// SPDX-License-Identifier: LicenseRef-Velvane
// Library-side face of a structure (and of the metadata root).

#ifndef VV_XMP_ISTRUCTURE_NODE_I_H
#define VV_XMP_ISTRUCTURE_NODE_I_H

#include "xmp/toolkit/XMPCore/Interfaces/ICompositeNode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IStructureNode.h"

namespace OvexaXMPCore_Int {

class IStructureNode_I : public virtual IStructureNode_v1, public virtual ICompositeNode_I {
public:
    using IStructureNode_v1::GetNode;
    using IStructureNode_v1::RemoveNode;

    pIStructureNode_base GetUnderlyingStructureNode() noexcept override;
    pIStructureNode_I GetInternalStructureNode() noexcept override;

    uint32 GetChildNodeTypeSafe(const char* nameSpace, sizet nameSpaceLength, const char* name, sizet nameLength,
                                pcIError_base& error) const noexcept override;
    pINode_base GetNodeSafe(const char* nameSpace, sizet nameSpaceLength, const char* name, sizet nameLength,
                            pcIError_base& error) noexcept override;
    void InsertNodeSafe(pINode_base node, pcIError_base& error) noexcept override;
    pINode_base ReplaceNodeSafe(pINode_base node, pcIError_base& error) noexcept override;
    pINode_base RemoveNodeSafe(const char* nameSpace, sizet nameSpaceLength, const char* name, sizet nameLength,
                               pcIError_base& error) noexcept override;

    virtual spINode GetNode(const spcIUTF8String& nameSpace, const spcIUTF8String& name) = 0;
    virtual spINode RemoveNode(const spcIUTF8String& nameSpace, const spcIUTF8String& name) = 0;

    /// Answers kIStructureNodeID, then what ICompositeNode_I answers.
    void* FindInterface(uint64 interfaceID, uint32 interfaceVersion) override;
    void* FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept override;
    void* FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel = false);

protected:
    ~IStructureNode_I() noexcept override = default;
};

/// A new detached structure. Made by the node layer; until it exists this
/// throws the toolkit's "not implemented" error (domain 1, code 10000).
spIStructureNode CreateStructureNode(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                     sizet nameLength);

}  // namespace OvexaXMPCore_Int

#endif
