// SPDX-License-Identifier: LicenseRef-Velvane
// The library utilities the classic core stands on (errors, the namespace
// registry, UTF-8 decoding, clear-text output), reached through one narrow
// set of helpers so the core's algorithms stay independent of their shape.

#ifndef VV_XMPCORE_SERVICES_HPP
#define VV_XMPCORE_SERVICES_HPP

#include <cstddef>
#include <cstdint>
#include <string>

#include "xmp/toolkit/public/include/XMP_Const.h"
#include "xmp/toolkit/source/XMP_LibUtils.hpp"

/// Throws XMP_Error(id, message); `message` must be a static text.
[[noreturn]] inline void XMP_ThrowError(XMP_Int32 id, const char* message) { throw XMP_Error(id, message); }

/// Reports a broken internal condition: calls the assertion-notification
/// procedure when one is set, then throws error 7 "XMP_Enforce failed: (...".
[[noreturn]] inline void XMP_ThrowEnforce(const char* condition, const char* file, int line) {
  XMP_EnforceFailed(condition, file, line);
}

/// Registered prefix (with its colon) of a namespace URI; false when the URI
/// is not registered or no registry exists.
bool XMP_LookupPrefix(const std::string& nsURI, std::string* prefix);

/// URI registered for a prefix (colon optional); `uri` may be null.
bool XMP_LookupURI(const std::string& prefix, std::string* uri);

/// As XMP_LookupURI, handing out a pointer into the registry.
bool XMP_LookupURIPtr(const std::string& prefix, const char** uri, std::uint32_t* uriLen);

/// Decodes one UTF-8 character of at most `available` bytes. Returns the
/// bytes used, or 0 when the sequence is cut off by the end of the text.
/// Throws XMP_Error 4 for a malformed sequence.
std::size_t XMP_DecodeUTF8(const char* text, std::size_t available, std::uint32_t* codePoint);

#endif  // VV_XMPCORE_SERVICES_HPP
