// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/DOMImplementationRegistryImpl.h"

#include "xmp/toolkit/XMPCore/source/RDFDOMParserImpl.h"
#include "xmp/toolkit/XMPCore/source/RDFDOMSerializerImpl.h"

namespace OvexaXMPCore_Int {

namespace {

constexpr const char* kFile = "xmp/toolkit/XMPCore/source/DOMImplementationRegistryImpl";

spIDOMImplementationRegistry_I& Registry() {
    static spIDOMImplementationRegistry_I registry;
    return registry;
}

template <typename Map>
auto FindEntry(const Map& map, const char* name) {
    return map.find(CreateUTF8String(name, kNPos));
}

}  // namespace

DOMImplementationRegistryImpl::~DOMImplementationRegistryImpl() noexcept {
    fSerializers.clear();
    fParsers.clear();
}

spIDOMParser DOMImplementationRegistryImpl::GetParser(const char* name) const {
    auto entry = FindEntry(fParsers, name);
    return entry == fParsers.end() ? spIDOMParser() : entry->second->Clone();
}

spIDOMSerializer DOMImplementationRegistryImpl::GetSerializer(const char* name) const {
    auto entry = FindEntry(fSerializers, name);
    return entry == fSerializers.end() ? spIDOMSerializer() : entry->second->Clone();
}

bool DOMImplementationRegistryImpl::RegisterParser(const char* name, const spIDOMParser_I& parser) {
    return fParsers.emplace(CreateUTF8String(name, kNPos), parser).second;
}

bool DOMImplementationRegistryImpl::RegisterSerializer(const char* name, const spIDOMSerializer_I& serializer) {
    return fSerializers.emplace(CreateUTF8String(name, kNPos), serializer).second;
}

spIDOMImplementationRegistry_I GetDOMImplementationRegistry() {
    spIDOMImplementationRegistry_I& registry = Registry();
    if (!registry) {
        spIDOMImplementationRegistry_I made =
            CreateSharedPointer<IDOMImplementationRegistry_I>(new DOMImplementationRegistryImpl(), kFile, __LINE__);
        made->RegisterParser("rdf", CreateSharedPointer<IDOMParser_I>(new RDFDOMParserImpl(), kFile, __LINE__));
        made->RegisterSerializer("rdf",
                                 CreateSharedPointer<IDOMSerializer_I>(new RDFDOMSerializerImpl(), kFile, __LINE__));
        registry = made;
    }
    return registry;
}

void DestroyDOMImplementationRegistry() noexcept { Registry().reset(); }

}  // namespace OvexaXMPCore_Int
