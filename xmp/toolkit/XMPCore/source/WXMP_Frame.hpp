// SPDX-License-Identifier: LicenseRef-Velvane
// The shared frame of the C-level entries: lock guards, the conversion of
// exceptions into error records and the handling of counted objects.

#ifndef VV_WXMP_FRAME_HPP
#define VV_WXMP_FRAME_HPP

#include <cstdint>

#include "xmp/toolkit/XMPCore/source/XMPCore_Impl.hpp"
#include "xmp/toolkit/public/include/client-glue/WXMP_Common.hpp"

/// Holds one acquired lock and releases it when the frame is left, also by
/// an exception. Guards are destroyed in reverse order of declaration, so
/// two-object entries release in reverse order of taking.
class SharedLockGuard {
 public:
  SharedLockGuard() = default;
  SharedLockGuard(XMP_SharedLock* lock, bool forWriting) { Acquire(lock, forWriting); }
  ~SharedLockGuard() { Release(); }
  SharedLockGuard(const SharedLockGuard&) = delete;
  SharedLockGuard& operator=(const SharedLockGuard&) = delete;

  void Acquire(XMP_SharedLock* lock, bool forWriting) {
    lock->Acquire(forWriting);
    lock_ = lock;
  }
  void Release() noexcept {
    if (lock_ != nullptr) {
      lock_->Release();
      lock_ = nullptr;
    }
  }

 private:
  XMP_SharedLock* lock_ = nullptr;
};

/// Fills `wResult` from the exception being handled. Call only inside a
/// catch block. The message of a standard exception is copied into
/// thread-local storage so that it outlives the exception object.
void WXMP_ReportCurrentException(WXMP_Result* wResult) noexcept;

/// Runs one entry body under the common exception guard.
template <class Body>
void WXMP_Run(WXMP_Result* wResult, Body&& body) noexcept {
  wResult->message = nullptr;
  try {
    body();
  } catch (...) {
    WXMP_ReportCurrentException(wResult);
  }
}

/// Throws XMP_Error(id, message) when `text` is null or empty.
inline void WXMP_CheckText(const char* text, XMP_Int32 id, const char* message) {
  if (text == nullptr || *text == 0) throw XMP_Error(id, message);
}

// The argument checks shared by the entries, in the order they must run.
inline void WXMP_CheckSchema(const char* t) { WXMP_CheckText(t, kXMPErr_BadSchema, "Empty schema namespace URI"); }
inline void WXMP_CheckPropName(const char* t) { WXMP_CheckText(t, kXMPErr_BadXPath, "Empty property name"); }
inline void WXMP_CheckArrayName(const char* t) { WXMP_CheckText(t, kXMPErr_BadXPath, "Empty array name"); }
inline void WXMP_CheckStructName(const char* t) { WXMP_CheckText(t, kXMPErr_BadXPath, "Empty struct name"); }
inline void WXMP_CheckFieldNS(const char* t) { WXMP_CheckText(t, kXMPErr_BadSchema, "Empty field namespace URI"); }
inline void WXMP_CheckFieldName(const char* t) { WXMP_CheckText(t, kXMPErr_BadXPath, "Empty field name"); }
inline void WXMP_CheckQualNS(const char* t) { WXMP_CheckText(t, kXMPErr_BadSchema, "Empty qualifier namespace URI"); }
inline void WXMP_CheckQualName(const char* t) { WXMP_CheckText(t, kXMPErr_BadXPath, "Empty qualifier name"); }
inline void WXMP_CheckSpecificLang(const char* t) { WXMP_CheckText(t, kXMPErr_BadParam, "Empty specific language"); }

/// Null text arguments that the entries accept stand for the empty text.
inline const char* WXMP_OrEmpty(const char* t) { return t != nullptr ? t : ""; }

/// Drops one client reference of a counted object (anything with `lock` and
/// `clientRefs`) and destroys it when none was left; the lock is never held
/// while the object is destroyed.
template <class Counted>
void WXMP_ReleaseCounted(Counted* object) noexcept {
  object->lock.Acquire(true);
  const std::int32_t previous = object->clientRefs;
  object->clientRefs = previous - 1;
  object->lock.Release();
  if (previous <= 1) delete object;
}

/// Passes a text result to the client when it asked for it.
inline void WXMP_SetText(SetClientStringProc setter, void* clientString, const char* text, std::uint32_t len) {
  if (clientString != nullptr) setter(clientString, text, len);
}

#endif  // VV_WXMP_FRAME_HPP
