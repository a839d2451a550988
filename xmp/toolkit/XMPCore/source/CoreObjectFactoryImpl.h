// SPDX-License-Identifier: LicenseRef-Velvane
// The one core object factory of the process: the client's way to make DOM
// objects and reach the registry and configuration manager across the
// toolkit's boundary. Each creation entry returns a raw pointer carrying one
// pending reference (null on failure, with the error, also carrying one, in
// its out-parameter) and never throws.
//
// Thread rules: the factory has no state; its one-time construction is
// guarded by the language's static initialisation.

#ifndef VV_XMP_CORE_OBJECT_FACTORY_IMPL_H
#define VV_XMP_CORE_OBJECT_FACTORY_IMPL_H

#include "xmp/toolkit/XMPCore/Interfaces/ICoreObjectFactory_I.h"

namespace OvexaXMPCore_Int {

class CoreObjectFactoryImpl : public ICoreObjectFactory_I {
public:
    CoreObjectFactoryImpl() noexcept = default;
    ~CoreObjectFactoryImpl() noexcept override = default;

    pIUTF8String_base CreateUTF8String(const char* buf, sizet count, pcIError_base& error) noexcept override;
    pIError_base CreateError(uint32 domain, uint32 code, uint32 severity, pcIError_base& error) noexcept override;
    pINameSpacePrefixMap_base CreateNameSpacePrefixMap(pcIError_base& error) noexcept override;
    pINameSpacePrefixMap_base GetDefaultNameSpacePrefixMap(pcIError_base& error) noexcept override;
    pIPathSegment_base CreatePropertyPathSegment(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                                 sizet nameLength, pcIError_base& error) noexcept override;
    pIPathSegment_base CreateArrayIndexPathSegment(const char* nameSpace, sizet nameSpaceLength, sizet index,
                                                   pcIError_base& error) noexcept override;
    pIPathSegment_base CreateQualifierPathSegment(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                                  sizet nameLength, pcIError_base& error) noexcept override;
    pIPathSegment_base CreateQualifierSelectorPathSegment(const char* nameSpace, sizet nameSpaceLength,
                                                          const char* name, sizet nameLength, const char* value,
                                                          sizet valueLength, pcIError_base& error) noexcept override;
    pIPath_base CreatePath(pcIError_base& error) noexcept override;
    /// Always null with the path layer's "not implemented" error: paths are
    /// not read from text.
    pIPath_base ParsePath(const char* path, sizet pathLength, pcINameSpacePrefixMap_base map,
                          pcIError_base& error) noexcept override;
    pISimpleNode_base CreateSimpleNode(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                       sizet nameLength, const char* value, sizet valueLength,
                                       pcIError_base& error) noexcept override;
    /// `arrayForm` 1 unordered, 2 ordered, 4 alternative; any other form
    /// returns null at once and leaves `error` as it was.
    pIArrayNode_base CreateArrayNode(uint32 arrayForm, const char* nameSpace, sizet nameSpaceLength,
                                     const char* name, sizet nameLength, pcIError_base& error) noexcept override;
    pIStructureNode_base CreateStructureNode(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                             sizet nameLength, pcIError_base& error) noexcept override;
    pIMetadata_base CreateMetadata(pcIError_base& error) noexcept override;
    pIDOMImplementationRegistry_base GetDOMImplementationRegistry(pcIError_base& error) noexcept override;
    pICoreConfigurationManager_base GetCoreConfigurationManager(pcIError_base& error) noexcept override;
    /// A new metadata root converted from `xmpMeta` (null: empty root).
    /// Conversion failures come back in `error` (the entry may not throw).
    pIMetadata_base ConvertXMPMetaToMetadata(const XMPMeta* xmpMeta, pcIError_base& error) noexcept override;
    /// A new classic object converted from `metadata` (null: empty object),
    /// owned by the caller; null when the conversion fails (the entry has no
    /// error out-parameter and may not throw).
    XMPMeta* ConvertMetadataToXMPMeta(pIMetadata_base metadata) noexcept override;
};

/// The process-wide factory, built on first use and kept to the end of the
/// process.
pICoreObjectFactory_I GetCoreObjectFactory() noexcept;

/// The factory's part of toolkit shut-down: only makes sure the factory
/// exists; nothing is released.
void DestroyCoreObjectFactory() noexcept;

}  // namespace OvexaXMPCore_Int

#endif
