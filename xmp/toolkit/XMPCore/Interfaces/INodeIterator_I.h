// SPDX-License-Identifier: LicenseRef-Velvane
// Library-side face of a node iterator.

#ifndef VV_XMP_INODE_ITERATOR_I_H
#define VV_XMP_INODE_ITERATOR_I_H

#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/INodeIterator.h"

namespace OvexaXMPCore_Int {

class INodeIterator_I : public virtual INodeIterator_v1, public virtual OvexaXMPCommon_Int::ISharedObject_I {
public:
    pINodeIterator_base GetUnderlyingNodeIterator() noexcept override;
    pINodeIterator_I GetInternalNodeIterator() noexcept override;

    uint32 GetNodeTypeSafe(pcIError_base& error) const noexcept override;
    pINode_base GetNodeSafe(pcIError_base& error) noexcept override;
    pINodeIterator_base NextSafe(pcIError_base& error) noexcept override;

    /// Answers kINodeIteratorID only.
    void* FindInterface(uint64 interfaceID, uint32 interfaceVersion) override;
    void* FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept override;
    void* FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel = false);

protected:
    ~INodeIterator_I() noexcept override = default;
};

}  // namespace OvexaXMPCore_Int

#endif
