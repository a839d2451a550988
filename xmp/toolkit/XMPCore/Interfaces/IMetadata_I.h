// SPDX-License-Identifier: LicenseRef-Velvane
// Library-side face of the metadata root.

#ifndef VV_XMP_IMETADATA_I_H
#define VV_XMP_IMETADATA_I_H

#include "xmp/toolkit/XMPCore/Interfaces/IMetadata.h"
#include "xmp/toolkit/XMPCore/Interfaces/IStructureNode_I.h"

namespace OvexaXMPCore_Int {

class IMetadata_I : public virtual IMetadata_v1, public virtual IStructureNode_I {
public:
    pIMetadata_base GetUnderlyingMetadata() noexcept override;
    pIMetadata_I GetInternalMetadata() noexcept override;

    pcIUTF8String_base GetAboutURISafe(pcIError_base& error) const noexcept override;

    /// Answers kIMetadataID, then what IStructureNode_I answers.
    void* FindInterface(uint64 interfaceID, uint32 interfaceVersion) override;
    void* FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept override;
    void* FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel = false);

    /// Wraps a metadata pointer handed in across the boundary: Acquire now,
    /// Release when the last copy of the handle goes. Null gives an empty
    /// handle. Throws only std::bad_alloc (then nothing is held).
    static spIMetadata MakeShared(pIMetadata_base metadata) {
        if (metadata == nullptr) return spIMetadata();
        metadata->Acquire();
        // Should the handle's control block fail, the deleter runs at once.
        return spIMetadata(metadata, [](IMetadata_v1* held) { held->Release(); });
    }

protected:
    ~IMetadata_I() noexcept override = default;
};

/// A new empty metadata root. Made by the node layer; until it exists this
/// throws the toolkit's "not implemented" error (domain 1, code 10000).
spIMetadata CreateMetadata();

}  // namespace OvexaXMPCore_Int

#endif
