// SPDX-License-Identifier: LicenseRef-Velvane
// The library half of the boundary shared by every DOM interface: running an
// operation so that no exception escapes, handing results out with a pending
// reference, wrapping raw arguments, and the interface lookup chain.

#ifndef VV_XMP_INTERFACE_BOUNDARY_PVT_H
#define VV_XMP_INTERFACE_BOUNDARY_PVT_H

#include <memory>
#include <type_traits>

#include <utility>

#include "xmp/toolkit/XMPCommon/Interfaces/IError_I.h"
#include "xmp/toolkit/XMPCommon/Interfaces/SafeCall.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String.h"
#include "xmp/toolkit/XMPCore/Interfaces/XMPCoreFwdDeclarations.h"

namespace OvexaXMPCore_Int {

// The DOM's twins are written as SafeCall(error, file, line, fallback, body);
// they forward to the common layer's protocol so both halves behave alike.
template <typename R, typename F>
R SafeCall(pcIError_base& error, const char* file, uint64 line, R fallback, F&& body) noexcept {
    return CallSafe<R>(error, fallback, file, line, std::forward<F>(body));
}

template <typename F>
void SafeCallVoid(pcIError_base& error, const char* file, uint64 line, F&& body) noexcept {
    CallSafeVoid(error, file, line, std::forward<F>(body));
}

/// Hands a result across the boundary: null for an empty handle, otherwise
/// the object's `Interface` view carrying one pending reference.
template <typename Interface, typename Held>
Interface* HandOut(const std::shared_ptr<Held>& result) {
    return HandOutObject<Interface>(result);
}

/// Wraps a raw object pointer that came across the boundary: Acquire now,
/// Release when the last copy goes. Null gives an empty handle.
template <typename T>
std::shared_ptr<T> WrapArgument(T* object) {
    return WrapRawArgument(object);
}

/// One link of an interface lookup chain: answers `ownID` with the public
/// (version 1) or internal (kInternalInterfaceVersion) view, else asks
/// `next` (which returns null for a miss). A miss at the top of the chain
/// throws "Requested Interface is not available"; a known identifier with
/// another version "Requested Interface Version is not available".
template <typename Public, typename Internal, typename Next>
void* LookupInterface(Internal* self, uint64 ownID, uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel,
                      const char* file, uint64 versionLine, uint64 interfaceLine, Next&& next) {
    if (interfaceID == ownID) {
        if (interfaceVersion == 1) return static_cast<Public*>(self);
        if (interfaceVersion == kInternalInterfaceVersion) return self;
        throw MakeInterfaceVersionNotAvailableError(ownID, interfaceVersion, file, versionLine);
    }
    void* found = next();
    if (found == nullptr && isTopLevel) throw MakeInterfaceNotAvailableError(ownID, interfaceID, file, interfaceLine);
    return found;
}

/// Raises the toolkit's "not implemented" error (domain 1, code 10000)
/// naming `operation`: shown to the notifier, then thrown.
[[noreturn]] void ThrowNotImplemented(const char* operation, const char* file, uint64 line);

}  // namespace OvexaXMPCore_Int

#endif
