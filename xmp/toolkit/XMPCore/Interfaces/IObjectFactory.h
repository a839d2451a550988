// SPDX-License-Identifier: LicenseRef-Velvane
// The common layer's part of the object factory through which clients make
// toolkit objects. Every operation is a boundary operation: it returns a raw
// pointer carrying one pending reference (null on failure) and reports
// failures in its last argument; none throws.

#ifndef VV_XMP_IOBJECT_FACTORY_H
#define VV_XMP_IOBJECT_FACTORY_H

#include "xmp/toolkit/XMPCommon/Interfaces/IVersionable.h"
#include "xmp/toolkit/XMPCore/Interfaces/XMPCoreFwdDeclarations.h"

namespace OvexaXMPCommon {

class IObjectFactory_v1 : public IVersionable {
public:
    static constexpr uint64 GetInterfaceID() noexcept { return kIObjectFactoryID; }
    static constexpr uint32 GetInterfaceVersion() noexcept { return 1; }

    /// A new string of `count` bytes of `buf` (kNPos: up to the NUL).
    virtual pIUTF8String_base CreateUTF8String(const char* buf, sizet count, pcIError_base& error) noexcept = 0;
    /// A new error without message, location or parameters.
    virtual pIError_base CreateError(uint32 domain, uint32 code, uint32 severity, pcIError_base& error) noexcept = 0;

protected:
    ~IObjectFactory_v1() noexcept override = default;
};

}  // namespace OvexaXMPCommon

#endif
