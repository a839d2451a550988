// SPDX-License-Identifier: LicenseRef-Velvane
// The process-wide registry of DOM parsers and serializers by name. It is
// made on first use with the built-in RDF pair under "rdf" and hands out
// fresh clones, so each caller configures its own object.
//
// Thread rules: the registry takes no lock. Its process-wide pointer and
// its maps are read and changed without synchronisation: make and fill it
// before other threads use it.

#ifndef VV_XMP_DOM_IMPLEMENTATION_REGISTRY_IMPL_H
#define VV_XMP_DOM_IMPLEMENTATION_REGISTRY_IMPL_H

#include <map>

#include "xmp/toolkit/XMPCommon/ImplHeaders/MemoryManagedObject.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedObjectImpl.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IDOMImplementationRegistry_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IDOMParser_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IDOMSerializer_I.h"

namespace OvexaXMPCore_Int {

class DOMImplementationRegistryImpl : public virtual IDOMImplementationRegistry_I,
                                      public virtual SharedObjectImpl,
                                      public MemoryManagedObject {
public:
    using IDOMImplementationRegistry_I::RegisterParser;
    using IDOMImplementationRegistry_I::RegisterSerializer;

    DOMImplementationRegistryImpl() = default;

    /// A fresh clone of the parser registered under `name` (NUL-terminated,
    /// case-sensitive), or empty. Errors of the clone pass through.
    spIDOMParser GetParser(const char* name) const override;
    /// A fresh clone of the serializer registered under `name`, or empty.
    spIDOMSerializer GetSerializer(const char* name) const override;

    /// Enters `parser` under `name`; false (the earlier entry stays) when
    /// the name is taken.
    bool RegisterParser(const char* name, const spIDOMParser_I& parser) override;
    /// Enters `serializer` under `name`; false when the name is taken.
    bool RegisterSerializer(const char* name, const spIDOMSerializer_I& serializer) override;

protected:
    /// Releases the serializers first, then the parsers.
    ~DOMImplementationRegistryImpl() noexcept override;

private:
    template <typename T>
    using NameMap = std::map<spcIUTF8String, T, UTF8StringLess, TAllocator<std::pair<const spcIUTF8String, T>>>;

    NameMap<spIDOMParser_I> fParsers;
    NameMap<spIDOMSerializer_I> fSerializers;
};

/// The process-wide registry, made on first use holding the RDF parser and
/// serializer under "rdf". Not thread-safe (see above).
spIDOMImplementationRegistry_I GetDOMImplementationRegistry();

/// Drops the process's pointer to the registry (toolkit shut-down); it dies
/// with its last holder, and the next GetDOMImplementationRegistry makes a
/// new one. Never throws.
void DestroyDOMImplementationRegistry() noexcept;

}  // namespace OvexaXMPCore_Int

#endif
