// SPDX-License-Identifier: LicenseRef-Velvane
// Common face of arrays and structures: nodes with children. Continues
// INode_v1's slot order.

#ifndef VV_XMP_ICOMPOSITE_NODE_H
#define VV_XMP_ICOMPOSITE_NODE_H

#include "xmp/toolkit/XMPCore/Interfaces/INode.h"

namespace OvexaXMPCore {

class ICompositeNode_v1 : public virtual INode_v1 {
public:
    static constexpr uint64 GetInterfaceID() noexcept { return kICompositeNodeID; }
    static constexpr uint32 GetInterfaceVersion() noexcept { return 1; }

    /// Kind of the node at `path` below this one, kNTNone when there is none.
    virtual eNodeType GetNodeTypeAtPath(const spcIPath& path) const = 0;
    /// The node at `path` below this one, or empty.
    virtual spINode GetNodeAtPath(const spcIPath& path) = 0;
    /// An array appends after its last item, a structure adds a field.
    virtual void AppendNode(const spINode& node) = 0;
    virtual void InsertNodeAtPath(const spINode& node, const spcIPath& path) = 0;
    /// Returns the node that was replaced.
    virtual spINode ReplaceNodeAtPath(const spINode& node, const spcIPath& path) = 0;
    /// Removes and returns the node at `path`, or empty.
    virtual spINode RemoveNodeAtPath(const spcIPath& path) = 0;
    /// Iterator on the first child, empty when there are none.
    virtual spINodeIterator Iterator() = 0;
    virtual sizet ChildCount() const noexcept = 0;

    virtual pICompositeNode_base GetUnderlyingCompositeNode() noexcept = 0;
    virtual OvexaXMPCore_Int::pICompositeNode_I GetInternalCompositeNode() noexcept = 0;

    virtual uint32 GetNodeTypeAtPathSafe(pcIPath_base path, pcIError_base& error) const noexcept = 0;
    virtual pINode_base GetNodeAtPathSafe(pcIPath_base path, pcIError_base& error) noexcept = 0;
    virtual void AppendNodeSafe(pINode_base node, pcIError_base& error) noexcept = 0;
    virtual void InsertNodeAtPathSafe(pINode_base node, pcIPath_base path, pcIError_base& error) noexcept = 0;
    virtual pINode_base ReplaceNodeAtPathSafe(pINode_base node, pcIPath_base path, pcIError_base& error) noexcept = 0;
    virtual pINode_base RemoveNodeAtPathSafe(pcIPath_base path, pcIError_base& error) noexcept = 0;
    virtual pINodeIterator_base IteratorSafe(pcIError_base& error) noexcept = 0;

protected:
    ~ICompositeNode_v1() noexcept override = default;
};

}  // namespace OvexaXMPCore

#endif
