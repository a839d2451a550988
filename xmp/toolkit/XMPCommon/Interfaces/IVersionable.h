// SPDX-License-Identifier: LicenseRef-Velvane
// Lookup of one object's other interfaces by identifier and version.

#ifndef VV_XMP_IVERSIONABLE_H
#define VV_XMP_IVERSIONABLE_H

#include "xmp/toolkit/XMPCommon/Interfaces/XMPCommonFwdDeclarations.h"

namespace OvexaXMPCommon {

class IVersionable {
protected:
    virtual ~IVersionable() noexcept = default;

public:
    /// Returns this object seen through the interface `interfaceID` in
    /// version `interfaceVersion` (1: the public interface,
    /// kInternalInterfaceVersion: the internal one), as a raw pointer to be
    /// cast to that interface. Throws a shared pointer to an IError_I
    /// (domain 1, code 11) for an interface the object does not offer and
    /// (code 2) for a version that does not exist; neither is notified.
    virtual void* FindInterface(uint64 interfaceID, uint32 interfaceVersion) = 0;

    /// FindInterface by the safe-call protocol: null and an error in `error`
    /// on failure (the lookup's own errors arrive as code 200). Never throws.
    virtual void* FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion,
                                    pcIError_base& error) noexcept = 0;
};

}  // namespace OvexaXMPCommon

#endif
