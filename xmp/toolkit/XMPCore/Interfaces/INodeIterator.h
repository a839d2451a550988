// SPDX-License-Identifier: LicenseRef-Velvane
// Forward iterator over the children or qualifiers of a node.

#ifndef VV_XMP_INODE_ITERATOR_H
#define VV_XMP_INODE_ITERATOR_H

#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IVersionable.h"
#include "xmp/toolkit/XMPCore/Interfaces/XMPCoreFwdDeclarations.h"

namespace OvexaXMPCore {

class INodeIterator_v1 : public virtual ISharedObject, public virtual IVersionable {
public:
    static constexpr uint64 GetInterfaceID() noexcept { return kINodeIteratorID; }
    static constexpr uint32 GetInterfaceVersion() noexcept { return 1; }

    /// Kind of the current node, kNTNone at the end.
    virtual eNodeType GetNodeType() const = 0;
    /// The current node, empty at the end.
    virtual spINode GetNode() = 0;
    /// An iterator on the following node, empty after the last one.
    virtual spINodeIterator Next() = 0;

    virtual pINodeIterator_base GetUnderlyingNodeIterator() noexcept = 0;
    virtual OvexaXMPCore_Int::pINodeIterator_I GetInternalNodeIterator() noexcept = 0;

    virtual uint32 GetNodeTypeSafe(pcIError_base& error) const noexcept = 0;
    virtual pINode_base GetNodeSafe(pcIError_base& error) noexcept = 0;
    virtual pINodeIterator_base NextSafe(pcIError_base& error) noexcept = 0;

protected:
    ~INodeIterator_v1() noexcept override = default;
};

}  // namespace OvexaXMPCore

#endif
