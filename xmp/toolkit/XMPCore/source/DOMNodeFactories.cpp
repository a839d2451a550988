// SPDX-License-Identifier: LicenseRef-Velvane
// Makers of detached nodes: every node a client or the library creates is
// born here, with its namespace and name already checked.

#include "xmp/toolkit/XMPCore/source/ArrayNodeImpl.h"
#include "xmp/toolkit/XMPCore/source/MetadataImpl.h"
#include "xmp/toolkit/XMPCore/source/SimpleNodeImpl.h"
#include "xmp/toolkit/XMPCore/source/StructureNodeImpl.h"

namespace OvexaXMPCore_Int {

namespace {

constexpr const char* kFile = "xmp/toolkit/XMPCore/source/DOMNodeFactories";

spIArrayNode MakeArray(const char* nameSpace, sizet nameSpaceLength, const char* name, sizet nameLength,
                       eArrayForm form) {
    return CreateSharedPointer<IArrayNode_v1>(new ArrayNodeImpl(nameSpace, nameSpaceLength, name, nameLength, form),
                                              kFile, __LINE__);
}

}  // namespace

spISimpleNode CreateSimpleNode(const char* nameSpace, sizet nameSpaceLength, const char* name, sizet nameLength,
                               const char* value, sizet valueLength) {
    return CreateSharedPointer<ISimpleNode_v1>(
        new SimpleNodeImpl(nameSpace, nameSpaceLength, name, nameLength, value, valueLength), kFile, __LINE__);
}

spIArrayNode CreateUnorderedArrayNode(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                      sizet nameLength) {
    return MakeArray(nameSpace, nameSpaceLength, name, nameLength, kAFUnordered);
}

spIArrayNode CreateOrderedArrayNode(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                    sizet nameLength) {
    return MakeArray(nameSpace, nameSpaceLength, name, nameLength, kAFOrdered);
}

spIArrayNode CreateAlternativeArrayNode(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                        sizet nameLength) {
    return MakeArray(nameSpace, nameSpaceLength, name, nameLength, kAFAlternative);
}

spIStructureNode CreateStructureNode(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                     sizet nameLength) {
    return CreateSharedPointer<IStructureNode_v1>(new StructureNodeImpl(nameSpace, nameSpaceLength, name, nameLength),
                                                  kFile, __LINE__);
}

spIMetadata CreateMetadata() { return CreateSharedPointer<IMetadata_v1>(new MetadataImpl(), kFile, __LINE__); }

}  // namespace OvexaXMPCore_Int
