// SPDX-License-Identifier: LicenseRef-Velvane
// A parser that reads serialized metadata into a DOM. Configured through its
// IConfigurable face (keys and values are the concrete parser's). The slots
// continue those of IConfigurable.

#ifndef VV_XMP_IDOM_PARSER_H
#define VV_XMP_IDOM_PARSER_H

#include "xmp/toolkit/XMPCommon/Interfaces/IConfigurable.h"
#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IVersionable.h"
#include "xmp/toolkit/XMPCore/Interfaces/XMPCoreFwdDeclarations.h"

namespace OvexaXMPCore {

class IDOMParser_v1 : public virtual IConfigurable, public virtual ISharedObject, public virtual IVersionable {
public:
    static constexpr uint64 GetInterfaceID() noexcept { return kIDOMParserID; }
    static constexpr uint32 GetInterfaceVersion() noexcept { return 1; }

    /// A new metadata root holding what `buffer` describes.
    virtual spIMetadata Parse(const char* buffer, sizet bufferLength) = 0;
    /// Parses `buffer` and places the result relative to `node` as
    /// `actionType` says. The handle is the caller's: the replace action (5)
    /// sets it to the parsed node, so it is passed by modifiable reference.
    virtual void ParseWithAction(const char* buffer, sizet bufferLength, eActionType actionType,
                                 spINode& node) = 0;
    /// A new parser of the same kind with the same configuration.
    virtual spIDOMParser Clone() const = 0;

    virtual pIDOMParser_base GetUnderlyingDOMParser() noexcept = 0;
    virtual OvexaXMPCore_Int::pIDOMParser_I GetInternalDOMParser() noexcept = 0;

    virtual pIMetadata_base ParseSafe(const char* buffer, sizet bufferLength, pcIError_base& error) noexcept = 0;
    virtual void ParseWithActionSafe(const char* buffer, sizet bufferLength, uint32 actionType, pINode_base node,
                                     pcIError_base& error) noexcept = 0;
    virtual pIDOMParser_base CloneSafe(pcIError_base& error) const noexcept = 0;

protected:
    ~IDOMParser_v1() noexcept override = default;
};

}  // namespace OvexaXMPCore

#endif
