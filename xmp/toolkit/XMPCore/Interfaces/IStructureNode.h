// SPDX-License-Identifier: LicenseRef-Velvane
// A structure: fields addressed by qualified name. Continues
// ICompositeNode_v1's slot order.

#ifndef VV_XMP_ISTRUCTURE_NODE_H
#define VV_XMP_ISTRUCTURE_NODE_H

#include "xmp/toolkit/XMPCore/Interfaces/ICompositeNode.h"

namespace OvexaXMPCore {

class IStructureNode_v1 : public virtual ICompositeNode_v1 {
public:
    static constexpr uint64 GetInterfaceID() noexcept { return kIStructureNodeID; }
    static constexpr uint32 GetInterfaceVersion() noexcept { return 1; }

    /// Kind of the field with that qualified name, kNTNone when absent.
    virtual eNodeType GetChildNodeType(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                       sizet nameLength) const = 0;
    /// The field with that qualified name, or empty.
    virtual spINode GetNode(const char* nameSpace, sizet nameSpaceLength, const char* name, sizet nameLength) = 0;
    /// Adds a field; throws domain 100 code 4 when one of that name exists.
    virtual void InsertNode(const spINode& node) = 0;
    /// Puts `node` in the place of the field of the same qualified name and
    /// returns the one replaced.
    virtual spINode ReplaceNode(const spINode& node) = 0;
    /// Removes and returns the field with that qualified name, or empty.
    virtual spINode RemoveNode(const char* nameSpace, sizet nameSpaceLength, const char* name, sizet nameLength) = 0;

    virtual pIStructureNode_base GetUnderlyingStructureNode() noexcept = 0;
    virtual OvexaXMPCore_Int::pIStructureNode_I GetInternalStructureNode() noexcept = 0;

    virtual uint32 GetChildNodeTypeSafe(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                        sizet nameLength, pcIError_base& error) const noexcept = 0;
    virtual pINode_base GetNodeSafe(const char* nameSpace, sizet nameSpaceLength, const char* name, sizet nameLength,
                                    pcIError_base& error) noexcept = 0;
    virtual void InsertNodeSafe(pINode_base node, pcIError_base& error) noexcept = 0;
    virtual pINode_base ReplaceNodeSafe(pINode_base node, pcIError_base& error) noexcept = 0;
    virtual pINode_base RemoveNodeSafe(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                       sizet nameLength, pcIError_base& error) noexcept = 0;

protected:
    ~IStructureNode_v1() noexcept override = default;
};

}  // namespace OvexaXMPCore

#endif
