// SPDX-License-Identifier: LicenseRef-Velvane
// The two node iterators: over an array's items and over a structure's
// fields in key order.

#ifndef VV_XMP_NODE_ITERATOR_IMPL_H
#define VV_XMP_NODE_ITERATOR_IMPL_H

#include "xmp/toolkit/XMPCore/ImplHeaders/TNodeIteratorImpl.h"
#include "xmp/toolkit/XMPCore/source/ArrayNodeImpl.h"
#include "xmp/toolkit/XMPCore/source/StructureNodeImpl.h"

namespace OvexaXMPCore_Int {

struct ArrayItemOf {
    const spINode& operator()(ArrayNodeImpl::Items::const_iterator position) const { return *position; }
};
struct StructureFieldOf {
    const spINode& operator()(StructureNodeImpl::Fields::const_iterator position) const { return position->second; }
};

using ArrayNodeIteratorImpl = TNodeIteratorImpl<ArrayNodeImpl::Items::const_iterator, ArrayItemOf>;
using StructureNodeIteratorImpl = TNodeIteratorImpl<StructureNodeImpl::Fields::const_iterator, StructureFieldOf>;

/// A new iterator standing on `current`; `current` must not be `end`.
spINodeIterator CreateArrayNodeIterator(ArrayNodeImpl::Items::const_iterator current,
                                        ArrayNodeImpl::Items::const_iterator end);
spINodeIterator CreateStructureNodeIterator(StructureNodeImpl::Fields::const_iterator current,
                                            StructureNodeImpl::Fields::const_iterator end);

}  // namespace OvexaXMPCore_Int

#endif
