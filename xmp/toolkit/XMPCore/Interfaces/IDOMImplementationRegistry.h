// SPDX-License-Identifier: LicenseRef-Velvane
// The process-wide registry of DOM parsers and serializers by name.

#ifndef VV_XMP_IDOM_IMPLEMENTATION_REGISTRY_H
#define VV_XMP_IDOM_IMPLEMENTATION_REGISTRY_H

#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IVersionable.h"
#include "xmp/toolkit/XMPCore/Interfaces/XMPCoreFwdDeclarations.h"

namespace OvexaXMPCore {

class IDOMImplementationRegistry_v1 : public virtual ISharedObject, public virtual IVersionable {
public:
    static constexpr uint64 GetInterfaceID() noexcept { return kIDOMImplementationRegistryID; }
    static constexpr uint32 GetInterfaceVersion() noexcept { return 1; }

    /// A new copy of the parser registered under `name` (NUL-terminated), or empty.
    virtual spIDOMParser GetParser(const char* name) const = 0;
    /// A new copy of the serializer registered under `name`, or empty.
    virtual spIDOMSerializer GetSerializer(const char* name) const = 0;
    /// Registers a client's parser under `name`; false when the name is taken.
    virtual bool RegisterParser(const char* name, pIClientDOMParser_base parser) = 0;
    /// Registers a client's serializer under `name`; false when the name is taken.
    virtual bool RegisterSerializer(const char* name, pIClientDOMSerializer_base serializer) = 0;

    virtual pIDOMImplementationRegistry_base GetUnderlyingDOMImplementationRegistry() noexcept = 0;
    virtual OvexaXMPCore_Int::pIDOMImplementationRegistry_I GetInternalDOMImplementationRegistry() noexcept = 0;

    virtual pIDOMParser_base GetParserSafe(const char* name, pcIError_base& error) const noexcept = 0;
    virtual pIDOMSerializer_base GetSerializerSafe(const char* name, pcIError_base& error) const noexcept = 0;
    virtual uint32 RegisterParserSafe(const char* name, pIClientDOMParser_base parser,
                                      pcIError_base& error) noexcept = 0;
    virtual uint32 RegisterSerializerSafe(const char* name, pIClientDOMSerializer_base serializer,
                                          pcIError_base& error) noexcept = 0;

protected:
    ~IDOMImplementationRegistry_v1() noexcept override = default;
};

}  // namespace OvexaXMPCore

#endif
