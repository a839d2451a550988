// SPDX-License-Identifier: LicenseRef-Velvane
// The DOM's object factory: the client's way to make maps, paths, nodes and
// metadata and to reach the process-wide registry and configuration. Every
// operation that takes an error out-parameter is itself a boundary
// operation: raw pointers with one pending reference, null on failure, no
// exception.

#ifndef VV_XMP_ICORE_OBJECT_FACTORY_H
#define VV_XMP_ICORE_OBJECT_FACTORY_H

#include "xmp/toolkit/XMPCore/Interfaces/IObjectFactory.h"

namespace OvexaXMPCore {

class ICoreObjectFactory_v1 : public IObjectFactory_v1 {
public:
    static constexpr uint64 GetInterfaceID() noexcept { return kICoreObjectFactoryID; }
    static constexpr uint32 GetInterfaceVersion() noexcept { return 1; }

    virtual pINameSpacePrefixMap_base CreateNameSpacePrefixMap(pcIError_base& error) noexcept = 0;
    virtual pINameSpacePrefixMap_base GetDefaultNameSpacePrefixMap(pcIError_base& error) noexcept = 0;
    virtual pIPathSegment_base CreatePropertyPathSegment(const char* nameSpace, sizet nameSpaceLength,
                                                         const char* name, sizet nameLength,
                                                         pcIError_base& error) noexcept = 0;
    virtual pIPathSegment_base CreateArrayIndexPathSegment(const char* nameSpace, sizet nameSpaceLength, sizet index,
                                                           pcIError_base& error) noexcept = 0;
    virtual pIPathSegment_base CreateQualifierPathSegment(const char* nameSpace, sizet nameSpaceLength,
                                                          const char* name, sizet nameLength,
                                                          pcIError_base& error) noexcept = 0;
    virtual pIPathSegment_base CreateQualifierSelectorPathSegment(const char* nameSpace, sizet nameSpaceLength,
                                                                  const char* name, sizet nameLength,
                                                                  const char* value, sizet valueLength,
                                                                  pcIError_base& error) noexcept = 0;
    virtual pIPath_base CreatePath(pcIError_base& error) noexcept = 0;
    virtual pIPath_base ParsePath(const char* path, sizet pathLength, pcINameSpacePrefixMap_base map,
                                  pcIError_base& error) noexcept = 0;
    virtual pISimpleNode_base CreateSimpleNode(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                               sizet nameLength, const char* value, sizet valueLength,
                                               pcIError_base& error) noexcept = 0;
    virtual pIArrayNode_base CreateArrayNode(uint32 arrayForm, const char* nameSpace, sizet nameSpaceLength,
                                             const char* name, sizet nameLength, pcIError_base& error) noexcept = 0;
    virtual pIStructureNode_base CreateStructureNode(const char* nameSpace, sizet nameSpaceLength, const char* name,
                                                     sizet nameLength, pcIError_base& error) noexcept = 0;
    virtual pIMetadata_base CreateMetadata(pcIError_base& error) noexcept = 0;
    virtual pIDOMImplementationRegistry_base GetDOMImplementationRegistry(pcIError_base& error) noexcept = 0;
    virtual pICoreConfigurationManager_base GetCoreConfigurationManager(pcIError_base& error) noexcept = 0;
    virtual pIMetadata_base ConvertXMPMetaToMetadata(const XMPMeta* xmpMeta, pcIError_base& error) noexcept = 0;
    /// A new classic metadata object owned by the caller.
    virtual XMPMeta* ConvertMetadataToXMPMeta(pIMetadata_base metadata) noexcept = 0;

    virtual pICoreObjectFactory_base GetUnderlyingCoreObjectFactory() noexcept = 0;
    virtual OvexaXMPCore_Int::pICoreObjectFactory_I GetInternalCoreObjectFactory() noexcept = 0;

protected:
    ~ICoreObjectFactory_v1() noexcept override = default;
};

}  // namespace OvexaXMPCore

#endif
