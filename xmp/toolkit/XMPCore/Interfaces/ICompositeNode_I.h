// SPDX-License-Identifier: LicenseRef-Velvane
// Library-side face of arrays and structures.

#ifndef VV_XMP_ICOMPOSITE_NODE_I_H
#define VV_XMP_ICOMPOSITE_NODE_I_H

#include "xmp/toolkit/XMPCore/Interfaces/ICompositeNode.h"
#include "xmp/toolkit/XMPCore/Interfaces/INode_I.h"

namespace OvexaXMPCore_Int {

class ICompositeNode_I : public virtual ICompositeNode_v1, public virtual INode_I {
public:
    pICompositeNode_base GetUnderlyingCompositeNode() noexcept override;
    pICompositeNode_I GetInternalCompositeNode() noexcept override;

    uint32 GetNodeTypeAtPathSafe(pcIPath_base path, pcIError_base& error) const noexcept override;
    pINode_base GetNodeAtPathSafe(pcIPath_base path, pcIError_base& error) noexcept override;
    void AppendNodeSafe(pINode_base node, pcIError_base& error) noexcept override;
    void InsertNodeAtPathSafe(pINode_base node, pcIPath_base path, pcIError_base& error) noexcept override;
    pINode_base ReplaceNodeAtPathSafe(pINode_base node, pcIPath_base path, pcIError_base& error) noexcept override;
    pINode_base RemoveNodeAtPathSafe(pcIPath_base path, pcIError_base& error) noexcept override;
    pINodeIterator_base IteratorSafe(pcIError_base& error) noexcept override;

    /// Answers kICompositeNodeID, then what INode_I answers.
    void* FindInterface(uint64 interfaceID, uint32 interfaceVersion) override;
    void* FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept override;
    void* FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel = false);

protected:
    ~ICompositeNode_I() noexcept override = default;
};

}  // namespace OvexaXMPCore_Int

#endif
