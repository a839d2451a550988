// SPDX-License-Identifier: LicenseRef-Velvane
// Library-side face of an array.

#ifndef VV_XMP_IARRAY_NODE_I_H
#define VV_XMP_IARRAY_NODE_I_H

#include "xmp/toolkit/XMPCore/Interfaces/IArrayNode.h"
#include "xmp/toolkit/XMPCore/Interfaces/ICompositeNode_I.h"

namespace OvexaXMPCore_Int {

class IArrayNode_I : public virtual IArrayNode_v1, public virtual ICompositeNode_I {
public:
    pIArrayNode_base GetUnderlyingArrayNode() noexcept override;
    pIArrayNode_I GetInternalArrayNode() noexcept override;

    uint32 GetArrayFormSafe(pcIError_base& error) const noexcept override;
    uint32 GetChildNodeTypeSafe(pcIError_base& error) const noexcept override;
    pINode_base GetNodeAtIndexSafe(sizet index, pcIError_base& error) noexcept override;
    void InsertNodeAtIndexSafe(pINode_base node, sizet index, pcIError_base& error) noexcept override;
    pINode_base ReplaceNodeAtIndexSafe(pINode_base node, sizet index, pcIError_base& error) noexcept override;
    pINode_base RemoveNodeAtIndexSafe(sizet index, pcIError_base& error) noexcept override;

    /// Answers kIArrayNodeID, then what ICompositeNode_I answers.
    void* FindInterface(uint64 interfaceID, uint32 interfaceVersion) override;
    void* FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept override;
    void* FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel = false);

protected:
    ~IArrayNode_I() noexcept override = default;
};

/// New detached arrays of form 1, 2 and 4. Made by the node layer; until it
/// exists these throw the toolkit's "not implemented" error (domain 1,
/// code 10000).
spIArrayNode CreateUnorderedArrayNode(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                      sizet nameLength);
spIArrayNode CreateOrderedArrayNode(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                    sizet nameLength);
spIArrayNode CreateAlternativeArrayNode(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                        sizet nameLength);

}  // namespace OvexaXMPCore_Int

#endif
