// SPDX-License-Identifier: LicenseRef-Velvane
// Makers of detached nodes. The concrete node classes belong to the node
// layer, which is not part of the library yet: every maker reports that
// instead of handing out something that only looks like a node.

#include "xmp/toolkit/XMPCore/Interfaces/IArrayNode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IMetadata_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/ISimpleNode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IStructureNode_I.h"
#include "xmp/toolkit/XMPCore/source/InterfaceBoundary_pvt.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCore/source/DOMNodeFactories";
}

spISimpleNode CreateSimpleNode(const char*, sizet, const char*, sizet, const char*, sizet) {
    ThrowNotImplemented("CreateSimpleNode (simple nodes)", kFile, __LINE__);
}

spIArrayNode CreateUnorderedArrayNode(const char*, sizet, const char*, sizet) {
    ThrowNotImplemented("CreateUnorderedArrayNode (array nodes)", kFile, __LINE__);
}

spIArrayNode CreateOrderedArrayNode(const char*, sizet, const char*, sizet) {
    ThrowNotImplemented("CreateOrderedArrayNode (array nodes)", kFile, __LINE__);
}

spIArrayNode CreateAlternativeArrayNode(const char*, sizet, const char*, sizet) {
    ThrowNotImplemented("CreateAlternativeArrayNode (array nodes)", kFile, __LINE__);
}

spIStructureNode CreateStructureNode(const char*, sizet, const char*, sizet) {
    ThrowNotImplemented("CreateStructureNode (structure nodes)", kFile, __LINE__);
}

spIMetadata CreateMetadata() { ThrowNotImplemented("CreateMetadata (the metadata root)", kFile, __LINE__); }

}  // namespace OvexaXMPCore_Int
