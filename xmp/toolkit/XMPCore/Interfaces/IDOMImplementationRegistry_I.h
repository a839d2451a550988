// SPDX-License-Identifier: LicenseRef-Velvane
// Library-side face of the parser and serializer registry.

#ifndef VV_XMP_IDOM_IMPLEMENTATION_REGISTRY_I_H
#define VV_XMP_IDOM_IMPLEMENTATION_REGISTRY_I_H

#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IDOMImplementationRegistry.h"

namespace OvexaXMPCore_Int {

class IDOMImplementationRegistry_I : public virtual IDOMImplementationRegistry_v1,
                                     public virtual OvexaXMPCommon_Int::ISharedObject_I {
public:
    using IDOMImplementationRegistry_v1::RegisterParser;
    using IDOMImplementationRegistry_v1::RegisterSerializer;

    /// Wrap the client's object and register the wrapper; false when the
    /// name is taken (the object is then disposed). A null object is refused
    /// with the general "parameters not as expected" error.
    bool RegisterParser(const char* name, pIClientDOMParser_base parser) override;
    bool RegisterSerializer(const char* name, pIClientDOMSerializer_base serializer) override;

    pIDOMImplementationRegistry_base GetUnderlyingDOMImplementationRegistry() noexcept override;
    pIDOMImplementationRegistry_I GetInternalDOMImplementationRegistry() noexcept override;

    pIDOMParser_base GetParserSafe(const char* name, pcIError_base& error) const noexcept override;
    pIDOMSerializer_base GetSerializerSafe(const char* name, pcIError_base& error) const noexcept override;
    uint32 RegisterParserSafe(const char* name, pIClientDOMParser_base parser, pcIError_base& error) noexcept override;
    uint32 RegisterSerializerSafe(const char* name, pIClientDOMSerializer_base serializer,
                                  pcIError_base& error) noexcept override;

    /// Enter a library parser or serializer under `name`; false when taken.
    virtual bool RegisterParser(const char* name, const spIDOMParser_I& parser) = 0;
    virtual bool RegisterSerializer(const char* name, const spIDOMSerializer_I& serializer) = 0;

    /// Answers kIDOMImplementationRegistryID only.
    void* FindInterface(uint64 interfaceID, uint32 interfaceVersion) override;
    void* FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept override;
    void* FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel = false);

protected:
    ~IDOMImplementationRegistry_I() noexcept override = default;
};

}  // namespace OvexaXMPCore_Int

#endif
