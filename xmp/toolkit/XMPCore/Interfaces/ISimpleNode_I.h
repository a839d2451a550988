// SPDX-License-Identifier: LicenseRef-Velvane
// Library-side face of a simple node.

#ifndef VV_XMP_ISIMPLE_NODE_I_H
#define VV_XMP_ISIMPLE_NODE_I_H

#include "xmp/toolkit/XMPCore/Interfaces/INode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/ISimpleNode.h"

namespace OvexaXMPCore_Int {

class ISimpleNode_I : public virtual ISimpleNode_v1, public virtual INode_I {
public:
    pISimpleNode_base GetUnderlyingSimpleNode() noexcept override;
    pISimpleNode_I GetInternalSimpleNode() noexcept override;

    pcIUTF8String_base GetValueSafe(pcIError_base& error) const noexcept override;
    void SetValueSafe(const char* value, sizet valueLength, pcIError_base& error) noexcept override;
    uint32 IsURITypeSafe(pcIError_base& error) const noexcept override;
    void SetURITypeSafe(uint32 isURI, pcIError_base& error) noexcept override;

    /// Answers kISimpleNodeID, then what INode_I answers.
    void* FindInterface(uint64 interfaceID, uint32 interfaceVersion) override;
    void* FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept override;
    void* FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel = false);

protected:
    ~ISimpleNode_I() noexcept override = default;
};

/// A new detached simple node (`value` may be null: empty value). Made by
/// the node layer; until it exists this throws the toolkit's "not
/// implemented" error (domain 1, code 10000).
spISimpleNode CreateSimpleNode(const char* nameSpace, sizet nameSpaceLength, const char* name, sizet nameLength,
                               const char* value, sizet valueLength);

}  // namespace OvexaXMPCore_Int

#endif
