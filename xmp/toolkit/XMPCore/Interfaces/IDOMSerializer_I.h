// SPDX-License-Identifier: LicenseRef-Velvane
// Library-side face of a DOM serializer.

#ifndef VV_XMP_IDOM_SERIALIZER_I_H
#define VV_XMP_IDOM_SERIALIZER_I_H

#include "xmp/toolkit/XMPCommon/Interfaces/IConfigurable_I.h"
#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IDOMSerializer.h"

namespace OvexaXMPCore_Int {

class IDOMSerializer_I : public virtual IDOMSerializer_v1,
                         public virtual IConfigurable_I,
                         public virtual OvexaXMPCommon_Int::ISharedObject_I {
public:
    pIDOMSerializer_base GetUnderlyingDOMSerializer() noexcept override;
    pIDOMSerializer_I GetInternalDOMSerializer() noexcept override;

    pIUTF8String_base SerializeSafe(pINode_base node, pcINameSpacePrefixMap_base map,
                                    pcIError_base& error) noexcept override;
    pIDOMSerializer_base CloneSafe(pcIError_base& error) const noexcept override;

    /// Answers kIDOMSerializerID only.
    void* FindInterface(uint64 interfaceID, uint32 interfaceVersion) override;

    /// Serializes with the classic core's options, padding, newline and
    /// indent texts and base indent.
    virtual spIUTF8String SerializeWithOptions(const spINode& node, uint32 options, uint32 padding,
                                               const char* newline, const char* indent, int32 baseIndent,
                                               const spcINameSpacePrefixMap& map) const = 0;

    void* FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept override;
    void* FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel = false);

protected:
    ~IDOMSerializer_I() noexcept override = default;
};

}  // namespace OvexaXMPCore_Int

#endif
