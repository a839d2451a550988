// SPDX-License-Identifier: LicenseRef-Velvane
// A serializer that writes a DOM node as text. Configured through its
// IConfigurable face. The slots continue those of IConfigurable.

#ifndef VV_XMP_IDOM_SERIALIZER_H
#define VV_XMP_IDOM_SERIALIZER_H

#include "xmp/toolkit/XMPCommon/Interfaces/IConfigurable.h"
#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IVersionable.h"
#include "xmp/toolkit/XMPCore/Interfaces/XMPCoreFwdDeclarations.h"

namespace OvexaXMPCore {

class IDOMSerializer_v1 : public virtual IConfigurable, public virtual ISharedObject, public virtual IVersionable {
public:
    static constexpr uint64 GetInterfaceID() noexcept { return kIDOMSerializerID; }
    static constexpr uint32 GetInterfaceVersion() noexcept { return 1; }

    /// The text of `node`, namespaces shown with the prefixes of `map` (or empty).
    virtual spIUTF8String Serialize(const spINode& node,
                                    const spcINameSpacePrefixMap& map = spcINameSpacePrefixMap()) = 0;
    /// A new serializer of the same kind with the same configuration.
    virtual spIDOMSerializer Clone() const = 0;

    virtual pIDOMSerializer_base GetUnderlyingDOMSerializer() noexcept = 0;
    virtual OvexaXMPCore_Int::pIDOMSerializer_I GetInternalDOMSerializer() noexcept = 0;

    virtual pIUTF8String_base SerializeSafe(pINode_base node, pcINameSpacePrefixMap_base map,
                                            pcIError_base& error) noexcept = 0;
    virtual pIDOMSerializer_base CloneSafe(pcIError_base& error) const noexcept = 0;

protected:
    ~IDOMSerializer_v1() noexcept override = default;
};

}  // namespace OvexaXMPCore

#endif
