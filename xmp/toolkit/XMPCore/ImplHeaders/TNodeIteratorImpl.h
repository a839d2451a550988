// SPDX-License-Identifier: LicenseRef-Velvane
// Forward iterator over the children of one composite, generic over the
// position type of the composite's container.
//
// The iterator holds no reference to the composite and takes no lock: it is
// valid only while the composite lives and is not changed.

#ifndef VV_XMP_TNODE_ITERATOR_IMPL_H
#define VV_XMP_TNODE_ITERATOR_IMPL_H

#include "xmp/toolkit/XMPCommon/ImplHeaders/MemoryManagedObject.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedObjectImpl.h"
#include "xmp/toolkit/XMPCore/Interfaces/INodeIterator_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/INode.h"

namespace OvexaXMPCore_Int {

/// `NodeOf(position)` gives the spINode the position stands on.
template <typename Position, typename NodeOf>
class TNodeIteratorImpl : public virtual INodeIterator_I, public virtual SharedObjectImpl, public MemoryManagedObject {
public:
    TNodeIteratorImpl(Position current, Position end) : fCurrent(current), fEnd(end) {}

    eNodeType GetNodeType() const override {
        if (fCurrent == fEnd) return kNTNone;
        return NodeOf()(fCurrent)->GetNodeType();
    }

    spINode GetNode() override {
        if (fCurrent == fEnd) return spINode();
        return CreateSharedPointer<INode_v1>(NodeOf()(fCurrent).get(), "xmp/toolkit/XMPCore/ImplHeaders/TNodeIteratorImpl",
                                             __LINE__);
    }

    spINodeIterator Next() override {
        if (fCurrent == fEnd) return spINodeIterator();
        ++fCurrent;
        if (fCurrent == fEnd) return spINodeIterator();
        return CreateSharedPointer<INodeIterator_v1>(this, "xmp/toolkit/XMPCore/ImplHeaders/TNodeIteratorImpl",
                                                     __LINE__);
    }

protected:
    ~TNodeIteratorImpl() noexcept override = default;

private:
    Position fCurrent;
    Position fEnd;
};

}  // namespace OvexaXMPCore_Int

#endif
