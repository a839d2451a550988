// SPDX-License-Identifier: LicenseRef-Velvane
// A parser written by client code. The toolkit never sees the client's
// class: it calls these operations through their fixed positions in the
// object's table of virtual operations, so the declaration order below is
// the binary contract and must not change. Positions 0 and 1 are the
// destructor pair; 2, 3, 5 and 6 are reserved and never called.
//
// Every operation is noexcept: a client catches its own exceptions. It
// reports a problem either as an error in `error` (a toolkit error object,
// usually the one ReportErrorAndContinueFunction gave it, carrying one
// reference that passes to the toolkit) or, for an exception it could not
// turn into an error, by setting `unknownExceptionCaught` non-zero. The
// toolkit throws the client's error unchanged (without showing it to the
// notifier) and the flag as domain 1 code 200 "Unknown Exception caught in
// the client code".
//
// Ownership: registering the object (IDOMImplementationRegistry_v1::
// RegisterParser) hands it to the toolkit, whatever the outcome. The
// toolkit's wrapper and every copy made from it (the registry hands out
// copies) share the object; Dispose is called exactly once, when the last
// of them goes - at once when the registration is refused or fails.
//
// Thread rules: the toolkit calls an object from whichever thread uses a
// parser sharing it, without locking; an object used by several threads at
// once must lock itself.

#ifndef VV_XMP_ICLIENT_DOM_PARSER_H
#define VV_XMP_ICLIENT_DOM_PARSER_H

#include "xmp/toolkit/XMPCommon/Interfaces/IConfigurable.h"
#include "xmp/toolkit/XMPCore/Interfaces/XMPCoreFwdDeclarations.h"

namespace OvexaXMPCore {

class IClientDOMParser_v1 {
protected:
    /// Positions 0 and 1 (declared first for that reason). The toolkit never
    /// deletes the object: only Dispose ends it.
    virtual ~IClientDOMParser_v1() noexcept = default;

public:
    virtual void ReservedSlot2() noexcept {}
    virtual void ReservedSlot3() noexcept {}

    /// Position 4. Ends the object's life; called once (see above).
    virtual void Dispose() noexcept = 0;

    virtual void ReservedSlot5() noexcept {}
    virtual void ReservedSlot6() noexcept {}

    /// Position 7. Parses `bufferLength` bytes of `buffer` (kNPos: up to the
    /// first NUL) with the parameters in `configuration` (the wrapper's, valid
    /// for the call). Returns the node read, handed out with one pending
    /// reference that passes to the toolkit (as the toolkit's own boundary
    /// operations hand objects out), or null when the text holds nothing.
    virtual pINode_base Parse(const char* buffer, sizet bufferLength, IConfigurable* configuration,
                              ReportErrorAndContinueFunction reportProc, pcIError_base& error,
                              uint32& unknownExceptionCaught) noexcept = 0;

    /// Position 8. Non-zero when the parser's parameter keys are
    /// case-sensitive; zero makes the wrapper fold ASCII capitals in keys.
    /// Asked once, when the object is registered.
    virtual uint32 AreKeysCaseSensitive(pcIError_base& error, uint32& unknownExceptionCaught) const noexcept = 0;

    /// Position 9. Lets the parser declare its parameters (for instance set
    /// their defaults) in the wrapper's `configuration`. Called once, when
    /// the object is registered, after position 8.
    virtual void Initialize(IConfigurable* configuration, pcIError_base& error,
                            uint32& unknownExceptionCaught) noexcept = 0;

    /// Position 10. Decides whether `value` of `dataType` may be stored
    /// under `key`: 0 accepts, any other value is the configuration error
    /// code the store then raises (domain 3). Called under the store's
    /// exclusive lock: it must not use the configuration.
    virtual uint32 Validate(const uint64& key, eDataType dataType, const CombinedDataValue& value,
                            pcIError_base& error, uint32& unknownExceptionCaught) noexcept = 0;
};

}  // namespace OvexaXMPCore

#endif
