// SPDX-License-Identifier: LicenseRef-Velvane
// What arrays and structures share: navigation by path, appending, removal
// at a path and the check every new child passes.

#ifndef VV_XMP_COMPOSITE_NODE_IMPL_H
#define VV_XMP_COMPOSITE_NODE_IMPL_H

#include "xmp/toolkit/XMPCore/Interfaces/ICompositeNode_I.h"
#include "xmp/toolkit/XMPCore/source/NodeImpl.h"

namespace OvexaXMPCore_Int {

class CompositeNodeImpl : public virtual ICompositeNode_I, public virtual NodeImpl {
public:
    CompositeNodeImpl(const char* nameSpace, sizet nameSpaceLength, const char* name, sizet nameLength);

    eNodeType GetNodeTypeAtPath(const spcIPath& path) const override;
    /// Empty when nothing is there; throws domain 1 code 4 for a segment of
    /// an unknown kind.
    spINode GetNodeAtPath(const spcIPath& path) override;
    /// Always throws the toolkit's "not implemented" error (domain 1 code 10000).
    void InsertNodeAtPath(const spINode& node, const spcIPath& path) override;
    spINode ReplaceNodeAtPath(const spINode& node, const spcIPath& path) override;
    /// Removes the node from whatever parent holds it; a node without a
    /// parent is not removed and the result is empty.
    spINode RemoveNodeAtPath(const spcIPath& path) override;

    /// Throws domain 1 code 1 for an empty handle, domain 100 code 3 for a
    /// node that already has a parent.
    virtual bool ValidateNewChild(const spINode& node);
};

}  // namespace OvexaXMPCore_Int

#endif
