// SPDX-License-Identifier: LicenseRef-Velvane
// Arbitrary bytes as an array text: split into an array (with and without
// commas as separators), joined again and split once more.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"
#include "xmp/toolkit/XMPCore/source/XMPUtils-FileInfo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool initialized = XMPMeta::Initialize();
  if (!initialized) return 0;
  // The text is NUL-terminated at the interface, so it ends at the first NUL.
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (std::uint32_t options : {0u, static_cast<std::uint32_t>(kUtil_AllowCommas)}) {
    XMPMeta meta;
    try {
      XMPUtilsImpl::SeparateArrayItems(&meta, kXMP_NS_DC, "subject", options, text.c_str());
      std::string joined;
      XMPUtilsImpl::CatenateArrayItems(meta, kXMP_NS_DC, "subject", "; ", "\"", options, &joined);
      XMPMeta again;
      XMPUtilsImpl::SeparateArrayItems(&again, kXMP_NS_DC, "subject", options, joined.c_str());
    } catch (const XMP_Error&) {
      // Separated items are always simple and the separator is valid, so a
      // refusal here is a fault.
      std::abort();
    }
  }
  return 0;
}
