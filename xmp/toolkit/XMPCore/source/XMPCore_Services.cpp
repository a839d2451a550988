// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/XMPCore_Services.hpp"

#include "xmp/toolkit/source/UnicodeConversions.hpp"

bool XMP_LookupPrefix(const std::string& nsURI, std::string* prefix) {
  if (sRegisteredNamespaces == nullptr) return false;
  XMP_StringPtr found = nullptr;
  XMP_StringLen len = 0;
  if (!sRegisteredNamespaces->GetPrefix(nsURI.c_str(), &found, &len)) return false;
  if (prefix) prefix->assign(found, len);
  return true;
}

bool XMP_LookupURI(const std::string& prefix, std::string* uri) {
  const char* found = nullptr;
  std::uint32_t len = 0;
  if (!XMP_LookupURIPtr(prefix, &found, &len)) return false;
  if (uri) uri->assign(found, len);
  return true;
}

bool XMP_LookupURIPtr(const std::string& prefix, const char** uri, std::uint32_t* uriLen) {
  if (sRegisteredNamespaces == nullptr) return false;
  return sRegisteredNamespaces->GetURI(prefix.c_str(), uri, uriLen);
}

std::size_t XMP_DecodeUTF8(const char* text, std::size_t available, std::uint32_t* codePoint) {
  UTF32Unit cp = 0;
  std::size_t used = 0;
  CodePointFromUTF8(reinterpret_cast<const UTF8Unit*>(text), available, &cp, &used);
  *codePoint = cp;
  return used;
}
