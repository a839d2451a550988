// SPDX-License-Identifier: LicenseRef-Velvane
// The root of a DOM: a structure without parent that also holds an about URI
// and named feature switches. Continues IStructureNode_v1's slot order.

#ifndef VV_XMP_IMETADATA_H
#define VV_XMP_IMETADATA_H

#include "xmp/toolkit/XMPCore/Interfaces/IStructureNode.h"

namespace OvexaXMPCore {

class IMetadata_v1 : public virtual IStructureNode_v1 {
public:
    static constexpr uint64 GetInterfaceID() noexcept { return kIMetadataID; }
    static constexpr uint32 GetInterfaceVersion() noexcept { return 1; }

    virtual spcIUTF8String GetAboutURI() const = 0;
    /// Replaces the about URI (`length` kNPos: up to the NUL).
    virtual void SetAboutURI(const char* uri, sizet uriLength) noexcept = 0;
    /// "alias" switches alias handling on or off; other names change nothing.
    virtual void EnableFeature(const char* key, sizet keyLength) const noexcept = 0;
    virtual void DisableFeature(const char* key, sizet keyLength) const noexcept = 0;

    virtual pIMetadata_base GetUnderlyingMetadata() noexcept = 0;
    virtual OvexaXMPCore_Int::pIMetadata_I GetInternalMetadata() noexcept = 0;

    virtual pcIUTF8String_base GetAboutURISafe(pcIError_base& error) const noexcept = 0;

protected:
    ~IMetadata_v1() noexcept override = default;
};

}  // namespace OvexaXMPCore

#endif
