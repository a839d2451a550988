// SPDX-License-Identifier: LicenseRef-Velvane
// The library half of the safe-call protocol: how a twin runs its operation
// so that no exception crosses the toolkit's binary boundary.
//
// A twin sets its error out-parameter to null, runs the operation and
// converts the result (bool to 0/1, a shared pointer to a raw public-interface
// pointer carrying one pending reference). A thrown shared pointer to a const
// IError_v1 is handed out as that very error object; anything else becomes a
// new "Unknown Exception Caught" error (domain 1, code 200) located at the
// twin's position. The notifier is not consulted.

#ifndef VV_XMP_SAFE_CALL_H
#define VV_XMP_SAFE_CALL_H

#include <type_traits>
#include <utility>

#include "xmp/toolkit/XMPCommon/Interfaces/IError_I.h"

namespace OvexaXMPCore_Int {

/// The library-side object behind `error`, with one pending reference for
/// the receiver (null for an empty pointer).
pcIError_base HandOutError(const spcIError& error) noexcept;

/// A new "Unknown Exception Caught" error located at (fileName, line),
/// with one pending reference; null only when not even that can be made.
pcIError_base HandOutUnknownExceptionError(const char* fileName, uint64 line) noexcept;

/// Hands `object` across the boundary as a raw `Interface` pointer with one
/// pending reference; null for an empty pointer.
template <typename Interface, typename T>
Interface* HandOutObject(const std::shared_ptr<T>& object) {
    if (!object) return nullptr;
    auto* mutableObject = const_cast<std::remove_const_t<T>*>(object.get());
    auto* result = static_cast<Interface*>(mutableObject->FindInterface(Interface::GetInterfaceID(), 1));
    mutableObject->GetInternalSharedObject()->AcquireInternal();
    return result;
}

/// Holds a raw object received across the boundary for the length of a
/// library call: takes a reference now (Acquire) and gives it back when the
/// last copy goes (Release). Null gives an empty pointer.
template <typename T>
std::shared_ptr<T> WrapRawArgument(T* raw) {
    if (raw == nullptr) return std::shared_ptr<T>();
    raw->Acquire();
    return std::shared_ptr<T>(raw, [](T* p) { p->Release(); });
}

/// Runs `operation` under the protocol; `defaultResult` is returned on
/// failure. The operation's own result is returned as it is.
template <typename Result, typename Operation>
Result CallSafe(pcIError_base& error, Result defaultResult, const char* fileName, uint64 line,
                Operation&& operation) noexcept {
    error = nullptr;
    try {
        return operation();
    } catch (const spcIError& thrown) {
        error = thrown ? HandOutError(thrown) : HandOutUnknownExceptionError(fileName, line);
    } catch (...) {
        error = HandOutUnknownExceptionError(fileName, line);
    }
    return defaultResult;
}

/// For operations without a result.
template <typename Operation>
void CallSafeVoid(pcIError_base& error, const char* fileName, uint64 line, Operation&& operation) noexcept {
    CallSafe<int>(error, 0, fileName, line, [&]() -> int {
        operation();
        return 0;
    });
}

/// For operations answering bool: 0 or 1.
template <typename Operation>
uint32 CallSafeBool(pcIError_base& error, const char* fileName, uint64 line, Operation&& operation) noexcept {
    return CallSafe<uint32>(error, 0, fileName, line,
                            [&]() -> uint32 { return operation() ? 1u : 0u; });
}

/// For operations answering a shared pointer to a toolkit object: the raw
/// `Interface` pointer with one pending reference, null for an empty one.
/// The conversion runs inside the same protection as the call.
template <typename Interface, typename Operation>
Interface* CallSafeReturningObject(pcIError_base& error, const char* fileName, uint64 line,
                                   Operation&& operation) noexcept {
    return CallSafe<Interface*>(error, nullptr, fileName, line,
                                [&]() -> Interface* { return HandOutObject<Interface>(operation()); });
}

}  // namespace OvexaXMPCore_Int

#endif
