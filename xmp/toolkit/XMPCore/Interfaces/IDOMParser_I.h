// SPDX-License-Identifier: LicenseRef-Velvane
// Library-side face of a DOM parser.

#ifndef VV_XMP_IDOM_PARSER_I_H
#define VV_XMP_IDOM_PARSER_I_H

#include "xmp/toolkit/XMPCommon/Interfaces/IConfigurable_I.h"
#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IDOMParser.h"

namespace OvexaXMPCore_Int {

class IDOMParser_I : public virtual IDOMParser_v1,
                     public virtual IConfigurable_I,
                     public virtual OvexaXMPCommon_Int::ISharedObject_I {
public:
    pIDOMParser_base GetUnderlyingDOMParser() noexcept override;
    pIDOMParser_I GetInternalDOMParser() noexcept override;

    pIMetadata_base ParseSafe(const char* buffer, sizet bufferLength, pcIError_base& error) noexcept override;
    void ParseWithActionSafe(const char* buffer, sizet bufferLength, uint32 actionType, pINode_base node,
                             pcIError_base& error) noexcept override;
    pIDOMParser_base CloneSafe(pcIError_base& error) const noexcept override;

    /// The kind-specific parse: the node `buffer` describes, or empty.
    virtual spINode ParseToNode(const char* buffer, sizet bufferLength) = 0;

    /// Answers kIDOMParserID only (its configurable face has no identifier).
    void* FindInterface(uint64 interfaceID, uint32 interfaceVersion) override;

    /// Where the parse reports recoverable problems: the classic core's
    /// error-callback record (opaque here), or null.
    virtual void SetErrorCallbackInfo(void* errorCallbackInfo) = 0;

    void* FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept override;
    void* FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel = false);

protected:
    ~IDOMParser_I() noexcept override = default;
};

}  // namespace OvexaXMPCore_Int

#endif
