// SPDX-License-Identifier: LicenseRef-Velvane
// The error record and string setter shared by every C-level entry of the
// XMP toolkit core.

#ifndef VV_WXMP_COMMON_HPP
#define VV_WXMP_COMMON_HPP

#include <cstddef>
#include <cstdint>

#include "xmp/toolkit/public/include/XMP_Const.h"

/// Opaque handles of the counted toolkit objects as clients see them.
struct WXMP_MetaObject;
struct WXMP_IteratorObject;
struct WXMP_DocOpsObject;
using XMPMetaRef = WXMP_MetaObject*;
using XMPIteratorRef = WXMP_IteratorObject*;
using XMPDocOpsRef = WXMP_DocOpsObject*;

/// Outcome of one entry call. The client zeroes it (all 36 leading bytes)
/// before each call.
///
/// `message` null means success. Non-null means failure: `int32Result` holds
/// the error id and `message` its text, which stays readable until the same
/// thread makes its next entry call (it is a static toolkit text or a
/// per-thread copy of a caught exception's text). When the failure was an
/// XMP_Error, `pointerResult` points to the static text "XMP".
struct WXMP_Result {
  XMP_StringPtr message;
  void* pointerResult;
  double floatResult;  ///< written by no entry
  XMP_Int64 int64Result;
  XMP_Uns32 int32Result;
};

/// Client string setter: replace the contents of the client's string object
/// `clientString` with exactly `length` bytes at `bytes` (embedded NULs
/// kept). The bytes are only valid during the call. It may throw; the entry
/// reports std exceptions as id 13.
using SetClientStringProc = void (*)(void* clientString, XMP_StringPtr bytes, XMP_StringLen length);

/// Client error callback trampoline handed to WXMPMeta_SetErrorCallback:
/// (client procedure, client context, severity, error id, message) → true
/// to go on after a recoverable error. Must not throw.
using WXMP_ErrorCallbackWrapper = bool (*)(void* clientProc, void* context, XMP_Uns8 severity,
                                           XMP_Int32 cause, XMP_StringPtr message);

/// Client allocator pair accepted (and not used) by WXMPMeta_Initialize.
using XMP_AllocateProc = void* (*)(std::size_t size);
using XMP_DeleteProc = void (*)(void* ptr);

#endif  // VV_WXMP_COMMON_HPP
