// SPDX-License-Identifier: LicenseRef-Velvane
// A serializer written by client code. The toolkit calls these operations
// through their fixed positions in the object's table of virtual operations,
// so the declaration order below is the binary contract and must not change.
// Positions 0 and 1 are the destructor pair; 2, 3, 5 and 6 are reserved and
// never called.
//
// Errors, ownership and thread rules are those of IClientDOMParser_v1:
// every operation is noexcept and reports through `error` (a toolkit error
// whose reference passes to the toolkit; thrown unchanged) or through a
// non-zero `unknownExceptionCaught` (thrown as domain 1 code 200 "Unknown
// Exception caught in the client code"); registering hands the object to
// the toolkit, which calls Dispose exactly once, when the last wrapper
// sharing it goes.

#ifndef VV_XMP_ICLIENT_DOM_SERIALIZER_H
#define VV_XMP_ICLIENT_DOM_SERIALIZER_H

#include "xmp/toolkit/XMPCommon/Interfaces/IConfigurable.h"
#include "xmp/toolkit/XMPCore/Interfaces/XMPCoreFwdDeclarations.h"

namespace OvexaXMPCore {

class IClientDOMSerializer_v1 {
protected:
    /// Positions 0 and 1 (declared first for that reason). The toolkit never
    /// deletes the object: only Dispose ends it.
    virtual ~IClientDOMSerializer_v1() noexcept = default;

public:
    virtual void ReservedSlot2() noexcept {}
    virtual void ReservedSlot3() noexcept {}

    /// Position 4. Ends the object's life; called once.
    virtual void Dispose() noexcept = 0;

    virtual void ReservedSlot5() noexcept {}
    virtual void ReservedSlot6() noexcept {}

    /// Position 7. Writes `node` (null when the caller gave none) into
    /// `output`, a new empty string the toolkit made for this call, using
    /// `map` (never null: the default prefix map, overlaid with the caller's
    /// map when one was given; valid for the call, not to be changed) and
    /// the parameters in `configuration`. Neither `node` nor `map` nor
    /// `output` carries a reference for the client; it takes its own
    /// (Acquire) to keep one beyond the call.
    virtual void Serialize(pINode_base node, pcINameSpacePrefixMap_base map, IConfigurable* configuration,
                           ReportErrorAndContinueFunction reportProc, pIUTF8String_base output, pcIError_base& error,
                           uint32& unknownExceptionCaught) noexcept = 0;

    /// Position 8. Non-zero when the serializer's parameter keys are
    /// case-sensitive. Asked once, when the object is registered.
    virtual uint32 AreKeysCaseSensitive(pcIError_base& error, uint32& unknownExceptionCaught) const noexcept = 0;

    /// Position 9. Lets the serializer declare its parameters in the
    /// wrapper's `configuration`; called once, after position 8.
    virtual void Initialize(IConfigurable* configuration, pcIError_base& error,
                            uint32& unknownExceptionCaught) noexcept = 0;

    /// Position 10. 0 accepts `value` of `dataType` under `key`; any other
    /// value is the configuration error code raised. Called under the
    /// store's exclusive lock: it must not use the configuration.
    virtual uint32 Validate(const uint64& key, eDataType dataType, const CombinedDataValue& value,
                            pcIError_base& error, uint32& unknownExceptionCaught) noexcept = 0;
};

}  // namespace OvexaXMPCore

#endif
