// SPDX-License-Identifier: LicenseRef-Velvane
// An array: items by 1-based position, all of the kind of the first item.

#ifndef VV_XMP_ARRAY_NODE_IMPL_H
#define VV_XMP_ARRAY_NODE_IMPL_H

#include <vector>

#include "xmp/toolkit/XMPCore/Interfaces/IArrayNode_I.h"
#include "xmp/toolkit/XMPCore/source/CompositeNodeImpl.h"

namespace OvexaXMPCore_Int {

class ArrayNodeImpl : public virtual IArrayNode_I, public virtual CompositeNodeImpl {
public:
    using Items = std::vector<spINode, TAllocator<spINode>>;

    ArrayNodeImpl(const char* nameSpace, sizet nameSpaceLength, const char* name, sizet nameLength,
                  eArrayForm form);

    eNodeType GetNodeType() const override;
    bool HasContent() const override;
    spIArrayNode ConvertToArrayNode() override;

    void AppendNode(const spINode& node) override;
    spINodeIterator Iterator() override;
    sizet ChildCount() const noexcept override;

    eArrayForm GetArrayForm() const override;
    eNodeType GetChildNodeType() const override;
    spINode GetNodeAtIndex(sizet index) override;
    /// Valid indexes are 1 to ChildCount() + 1; others throw domain 1 code 5.
    void InsertNodeAtIndex(const spINode& node, sizet index) override;
    /// Throws domain 1 code 5 when there is no item at `index`.
    spINode ReplaceNodeAtIndex(const spINode& node, sizet index) override;
    spINode RemoveNodeAtIndex(sizet index) override;

    void ClearContents() override;
    spINode CloneContents(bool ignoreEmptyNodes, bool ignoreNodesWithOnlyQualifiers,
                          sizet qualifiersCount) const override;
    /// Adds to the common checks: domain 100 code 6 for a node whose kind
    /// differs from the items'.
    bool ValidateNewChild(const spINode& node) override;
    void AcknowledgeChildChanges() const noexcept override;

protected:
    ~ArrayNodeImpl() noexcept override = default;

private:
    eArrayForm fForm;
    Items fItems;
};

/// Internal maker from shared strings.
spIArrayNode CreateArrayNode(const spcIUTF8String& nameSpace, const spcIUTF8String& name, eArrayForm form);

}  // namespace OvexaXMPCore_Int

#endif
