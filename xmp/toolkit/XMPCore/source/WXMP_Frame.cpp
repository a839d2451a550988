// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/WXMP_Frame.hpp"

#include <exception>
#include <string>

void WXMP_ReportCurrentException(WXMP_Result* wResult) noexcept {
  try {
    throw;
  } catch (const XMP_Error& error) {
    wResult->int32Result = static_cast<XMP_Uns32>(error.GetID());
    wResult->pointerResult = const_cast<char*>("XMP");
    wResult->message = error.GetErrMsg() != nullptr ? error.GetErrMsg() : "";
  } catch (const std::exception& error) {
    wResult->int32Result = kXMPErr_StdException;
    // The exception dies with this handler; the client reads the text later.
    thread_local std::string lastMessage;
    try {
      const char* what = error.what();
      lastMessage = what != nullptr ? what : "";
      wResult->message = lastMessage.c_str();
    } catch (...) {
      wResult->message = "std::exception";
    }
  } catch (...) {
    wResult->int32Result = kXMPErr_UnknownException;
    wResult->message = "Caught unknown exception";
  }
}
