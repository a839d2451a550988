// SPDX-License-Identifier: LicenseRef-Velvane
// Process-wide values of the classic core.

#include <new>
#include <string>

#include "xmp/toolkit/XMPCore/source/XMPCore_Impl.hpp"
#include "xmp/toolkit/XMPCore/source/XMPCore_Services.hpp"

std::int32_t sXMP_InitCount = 0;
XMP_SharedLock* sXMP_CoreLock = nullptr;
std::uint8_t sUseDOMBackedClasses = 0;
std::string* sXDefaultText = nullptr;
XMP_AliasMap* sRegisteredAliases = nullptr;
XMP_Node* sDummySchema = nullptr;
std::string* sWhitespaceSet = nullptr;
XMP_AssertNotifyPair sXMP_AssertNotify;

// Overrides the library utilities' weak default, which knows no procedure.
void XMP_GetAssertNotify(XMP_AssertNotifyProc* proc, void** context) {
  *proc = sXMP_AssertNotify.proc;
  *context = sXMP_AssertNotify.context;
}

void XMP_CreateCoreState() {
  if (sXMP_CoreLock == nullptr) sXMP_CoreLock = new XMP_SharedLock();
  sUseDOMBackedClasses = 0;
  if (sXDefaultText == nullptr) sXDefaultText = new std::string("x-default");
  if (sRegisteredNamespaces == nullptr) sRegisteredNamespaces = new XMP_NamespaceTable();
  if (sRegisteredAliases == nullptr) sRegisteredAliases = new XMP_AliasMap();
}

void XMP_DestroyCoreState() {
  delete sXMP_CoreLock;
  sXMP_CoreLock = nullptr;
  sUseDOMBackedClasses = 0;
  delete sRegisteredNamespaces;
  sRegisteredNamespaces = nullptr;
  delete sRegisteredAliases;
  sRegisteredAliases = nullptr;
  delete sXDefaultText;
  sXDefaultText = nullptr;
  sXMP_AssertNotify = XMP_AssertNotifyPair();
}

void XMP_ThrowUnimplemented(const char* operation) { throw XMP_Error(kXMPErr_Unimplemented, operation); }
