// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/CoreObjectFactoryImpl.h"

#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String_I.h"
#include "xmp/toolkit/XMPCommon/Interfaces/SafeCall.h"
#include "xmp/toolkit/XMPCore/Interfaces/IArrayNode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/ICoreConfigurationManager.h"
#include "xmp/toolkit/XMPCore/Interfaces/IDOMImplementationRegistry.h"
#include "xmp/toolkit/XMPCore/Interfaces/IMetadata_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/INameSpacePrefixMap_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/ISimpleNode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IStructureNode_I.h"
#include "xmp/toolkit/XMPCore/source/CoreConfigurationManagerImpl.h"
#include "xmp/toolkit/XMPCore/source/DOMImplementationRegistryImpl.h"
#include "xmp/toolkit/XMPCore/source/MetadataConverterUtilsImpl.h"
#include "xmp/toolkit/XMPCore/source/PathImpl.h"
#include "xmp/toolkit/XMPCore/source/PathSegmentImpl.h"
#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"

namespace OvexaXMPCore_Int {

namespace {

constexpr const char* kFile = "xmp/toolkit/XMPCore/source/CoreObjectFactoryImpl";

// Every creation entry: run the creator under the safe-call protocol and
// hand its result out with one pending reference.
template <typename Interface, typename Creator>
Interface* Create(pcIError_base& error, uint64 line, Creator&& creator) noexcept {
    return CallSafeReturningObject<Interface>(error, kFile, line, std::forward<Creator>(creator));
}

}  // namespace

pIUTF8String_base CoreObjectFactoryImpl::CreateUTF8String(const char* buf, sizet count,
                                                          pcIError_base& error) noexcept {
    return Create<IUTF8String_v1>(error, __LINE__, [&] { return OvexaXMPCore_Int::CreateUTF8String(buf, count); });
}

pIError_base CoreObjectFactoryImpl::CreateError(uint32 domain, uint32 code, uint32 severity,
                                                pcIError_base& error) noexcept {
    return Create<IError_v1>(error, __LINE__, [&] { return OvexaXMPCore_Int::CreateError(domain, code, severity); });
}

pINameSpacePrefixMap_base CoreObjectFactoryImpl::CreateNameSpacePrefixMap(pcIError_base& error) noexcept {
    return Create<INameSpacePrefixMap_v1>(error, __LINE__, [] { return OvexaXMPCore_Int::CreateNameSpacePrefixMap(); });
}

pINameSpacePrefixMap_base CoreObjectFactoryImpl::GetDefaultNameSpacePrefixMap(pcIError_base& error) noexcept {
    return Create<INameSpacePrefixMap_v1>(error, __LINE__,
                                          [] { return OvexaXMPCore_Int::GetDefaultNameSpacePrefixMap(); });
}

pIPathSegment_base CoreObjectFactoryImpl::CreatePropertyPathSegment(const char* nameSpace, sizet nameSpaceLength,
                                                                    const char* name, sizet nameLength,
                                                                    pcIError_base& error) noexcept {
    return Create<IPathSegment_v1>(error, __LINE__, [&] {
        return OvexaXMPCore_Int::CreatePropertyPathSegment(nameSpace, nameSpaceLength, name, nameLength);
    });
}

pIPathSegment_base CoreObjectFactoryImpl::CreateArrayIndexPathSegment(const char* nameSpace, sizet nameSpaceLength,
                                                                      sizet index, pcIError_base& error) noexcept {
    return Create<IPathSegment_v1>(error, __LINE__, [&] {
        return OvexaXMPCore_Int::CreateArrayIndexPathSegment(nameSpace, nameSpaceLength, index);
    });
}

pIPathSegment_base CoreObjectFactoryImpl::CreateQualifierPathSegment(const char* nameSpace, sizet nameSpaceLength,
                                                                     const char* name, sizet nameLength,
                                                                     pcIError_base& error) noexcept {
    return Create<IPathSegment_v1>(error, __LINE__, [&] {
        return OvexaXMPCore_Int::CreateQualifierPathSegment(nameSpace, nameSpaceLength, name, nameLength);
    });
}

pIPathSegment_base CoreObjectFactoryImpl::CreateQualifierSelectorPathSegment(
    const char* nameSpace, sizet nameSpaceLength, const char* name, sizet nameLength, const char* value,
    sizet valueLength, pcIError_base& error) noexcept {
    return Create<IPathSegment_v1>(error, __LINE__, [&] {
        return OvexaXMPCore_Int::CreateQualifierSelectorPathSegment(nameSpace, nameSpaceLength, name, nameLength,
                                                                    value, valueLength);
    });
}

pIPath_base CoreObjectFactoryImpl::CreatePath(pcIError_base& error) noexcept {
    return Create<IPath_v1>(error, __LINE__, [] { return OvexaXMPCore_Int::CreatePath(); });
}

pIPath_base CoreObjectFactoryImpl::ParsePath(const char* path, sizet pathLength, pcINameSpacePrefixMap_base map,
                                             pcIError_base& error) noexcept {
    spcINameSpacePrefixMap shared;
    try {
        shared = INameSpacePrefixMap_I::MakeShared(map);
    } catch (...) {
        error = HandOutUnknownExceptionError(kFile, __LINE__);
        return nullptr;
    }
    return Create<IPath_v1>(error, __LINE__, [&] { return OvexaXMPCore_Int::ParsePath(path, pathLength, shared); });
}

pISimpleNode_base CoreObjectFactoryImpl::CreateSimpleNode(const char* nameSpace, sizet nameSpaceLength,
                                                          const char* name, sizet nameLength, const char* value,
                                                          sizet valueLength, pcIError_base& error) noexcept {
    return Create<ISimpleNode_v1>(error, __LINE__, [&] {
        return OvexaXMPCore_Int::CreateSimpleNode(nameSpace, nameSpaceLength, name, nameLength, value, valueLength);
    });
}

pIArrayNode_base CoreObjectFactoryImpl::CreateArrayNode(uint32 arrayForm, const char* nameSpace,
                                                        sizet nameSpaceLength, const char* name, sizet nameLength,
                                                        pcIError_base& error) noexcept {
    spIArrayNode (*creator)(const char*, sizet, const char*, sizet) = nullptr;
    switch (arrayForm) {
        case kAFUnordered:
            creator = &OvexaXMPCore_Int::CreateUnorderedArrayNode;
            break;
        case kAFOrdered:
            creator = &OvexaXMPCore_Int::CreateOrderedArrayNode;
            break;
        case kAFAlternative:
            creator = &OvexaXMPCore_Int::CreateAlternativeArrayNode;
            break;
        default:
            return nullptr;
    }
    return Create<IArrayNode_v1>(error, __LINE__,
                                 [&] { return creator(nameSpace, nameSpaceLength, name, nameLength); });
}

pIStructureNode_base CoreObjectFactoryImpl::CreateStructureNode(const char* nameSpace, sizet nameSpaceLength,
                                                                const char* name, sizet nameLength,
                                                                pcIError_base& error) noexcept {
    return Create<IStructureNode_v1>(error, __LINE__, [&] {
        return OvexaXMPCore_Int::CreateStructureNode(nameSpace, nameSpaceLength, name, nameLength);
    });
}

pIMetadata_base CoreObjectFactoryImpl::CreateMetadata(pcIError_base& error) noexcept {
    return Create<IMetadata_v1>(error, __LINE__, [] { return OvexaXMPCore_Int::CreateMetadata(); });
}

pIDOMImplementationRegistry_base CoreObjectFactoryImpl::GetDOMImplementationRegistry(pcIError_base& error) noexcept {
    return Create<IDOMImplementationRegistry_v1>(error, __LINE__,
                                                 [] { return OvexaXMPCore_Int::GetDOMImplementationRegistry(); });
}

pICoreConfigurationManager_base CoreObjectFactoryImpl::GetCoreConfigurationManager(pcIError_base& error) noexcept {
    return Create<ICoreConfigurationManager_v1>(error, __LINE__,
                                                [] { return OvexaXMPCore_Int::GetCoreConfigurationManager(); });
}

pIMetadata_base CoreObjectFactoryImpl::ConvertXMPMetaToMetadata(const XMPMeta* xmpMeta,
                                                                pcIError_base& error) noexcept {
    // The entry is a boundary operation: a conversion failure must come back
    // in the out-parameter, since an exception here would end the process.
    return Create<IMetadata_v1>(error, __LINE__, [&] { return OvexaXMPCore_Int::ConvertXMPMetaToMetadata(xmpMeta); });
}

XMPMeta* CoreObjectFactoryImpl::ConvertMetadataToXMPMeta(pIMetadata_base metadata) noexcept {
    try {
        spIMetadata shared = IMetadata_I::MakeShared(metadata);
        return OvexaXMPCore_Int::ConvertMetadataToXMPMeta(shared).release();
    } catch (...) {
        // No error out-parameter to report through: null is the failure.
        return nullptr;
    }
}

pICoreObjectFactory_I GetCoreObjectFactory() noexcept {
    static CoreObjectFactoryImpl factory;
    return &factory;
}

void DestroyCoreObjectFactory() noexcept { (void)GetCoreObjectFactory(); }

}  // namespace OvexaXMPCore_Int
