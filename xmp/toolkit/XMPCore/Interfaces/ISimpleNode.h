// SPDX-License-Identifier: LicenseRef-Velvane
// A node holding one text value. Continues INode_v1's slot order.

#ifndef VV_XMP_ISIMPLE_NODE_H
#define VV_XMP_ISIMPLE_NODE_H

#include "xmp/toolkit/XMPCore/Interfaces/INode.h"

namespace OvexaXMPCore {

class ISimpleNode_v1 : public virtual INode_v1 {
public:
    static constexpr uint64 GetInterfaceID() noexcept { return kISimpleNodeID; }
    static constexpr uint32 GetInterfaceVersion() noexcept { return 1; }

    virtual spcIUTF8String GetValue() const = 0;
    /// Replaces the value (`length` kNPos: up to the NUL).
    virtual void SetValue(const char* value, sizet valueLength) = 0;
    /// True when the value is marked as a URI.
    virtual bool IsURIType() const = 0;
    virtual void SetURIType(bool isURI) = 0;

    virtual pISimpleNode_base GetUnderlyingSimpleNode() noexcept = 0;
    virtual OvexaXMPCore_Int::pISimpleNode_I GetInternalSimpleNode() noexcept = 0;

    virtual pcIUTF8String_base GetValueSafe(pcIError_base& error) const noexcept = 0;
    virtual void SetValueSafe(const char* value, sizet valueLength, pcIError_base& error) noexcept = 0;
    virtual uint32 IsURITypeSafe(pcIError_base& error) const noexcept = 0;
    virtual void SetURITypeSafe(uint32 isURI, pcIError_base& error) noexcept = 0;

protected:
    ~ISimpleNode_v1() noexcept override = default;
};

}  // namespace OvexaXMPCore

#endif
