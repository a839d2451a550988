// SPDX-License-Identifier: LicenseRef-Velvane
// An array: items addressed by 1-based index, all of one kind. Continues
// ICompositeNode_v1's slot order.

#ifndef VV_XMP_IARRAY_NODE_H
#define VV_XMP_IARRAY_NODE_H

#include "xmp/toolkit/XMPCore/Interfaces/ICompositeNode.h"

namespace OvexaXMPCore {

class IArrayNode_v1 : public virtual ICompositeNode_v1 {
public:
    static constexpr uint64 GetInterfaceID() noexcept { return kIArrayNodeID; }
    static constexpr uint32 GetInterfaceVersion() noexcept { return 1; }

    /// kAFUnordered, kAFOrdered or kAFAlternative.
    virtual eArrayForm GetArrayForm() const = 0;
    /// Kind of the items; kNTAll while the array is empty.
    virtual eNodeType GetChildNodeType() const = 0;
    /// The item at `index` (1-based), or empty when out of range.
    virtual spINode GetNodeAtIndex(sizet index) = 0;
    /// Inserts `node` at `index`; later items move up. Throws for an index
    /// beyond the count plus one or a node of another kind than the items.
    virtual void InsertNodeAtIndex(const spINode& node, sizet index) = 0;
    /// Returns the item that was replaced.
    virtual spINode ReplaceNodeAtIndex(const spINode& node, sizet index) = 0;
    /// Removes and returns the item at `index`; out of range removes nothing.
    virtual spINode RemoveNodeAtIndex(sizet index) = 0;

    virtual pIArrayNode_base GetUnderlyingArrayNode() noexcept = 0;
    virtual OvexaXMPCore_Int::pIArrayNode_I GetInternalArrayNode() noexcept = 0;

    virtual uint32 GetArrayFormSafe(pcIError_base& error) const noexcept = 0;
    virtual uint32 GetChildNodeTypeSafe(pcIError_base& error) const noexcept = 0;
    virtual pINode_base GetNodeAtIndexSafe(sizet index, pcIError_base& error) noexcept = 0;
    virtual void InsertNodeAtIndexSafe(pINode_base node, sizet index, pcIError_base& error) noexcept = 0;
    virtual pINode_base ReplaceNodeAtIndexSafe(pINode_base node, sizet index, pcIError_base& error) noexcept = 0;
    virtual pINode_base RemoveNodeAtIndexSafe(sizet index, pcIError_base& error) noexcept = 0;

protected:
    ~IArrayNode_v1() noexcept override = default;
};

}  // namespace OvexaXMPCore

#endif
