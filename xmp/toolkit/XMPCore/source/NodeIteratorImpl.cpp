// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/NodeIteratorImpl.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCore/source/NodeIteratorImpl";
}

template class TNodeIteratorImpl<ArrayNodeImpl::Items::const_iterator, ArrayItemOf>;
template class TNodeIteratorImpl<StructureNodeImpl::Fields::const_iterator, StructureFieldOf>;

spINodeIterator CreateArrayNodeIterator(ArrayNodeImpl::Items::const_iterator current,
                                        ArrayNodeImpl::Items::const_iterator end) {
    return CreateSharedPointer<INodeIterator_v1>(new ArrayNodeIteratorImpl(current, end), kFile, __LINE__);
}

spINodeIterator CreateStructureNodeIterator(StructureNodeImpl::Fields::const_iterator current,
                                            StructureNodeImpl::Fields::const_iterator end) {
    return CreateSharedPointer<INodeIterator_v1>(new StructureNodeIteratorImpl(current, end), kFile, __LINE__);
}

}  // namespace OvexaXMPCore_Int
