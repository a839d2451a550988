// SPDX-License-Identifier: LicenseRef-Velvane
// Arbitrary bytes as an XMP packet: parsed whole and again fed in pieces
// whose size the first input byte chooses, then serialised.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"

namespace {

bool GoOn(void*, void*, std::uint8_t, std::int32_t, const char*) { return true; }

void Exercise(XMPMeta* meta, const std::uint8_t* data, std::size_t size, std::size_t piece, std::uint32_t options) {
  try {
    if (piece >= size) {
      meta->ParseFromBuffer(reinterpret_cast<const char*>(data), static_cast<std::uint32_t>(size), options);
    } else {
      for (std::size_t pos = 0; pos < size; pos += piece) {
        const std::size_t len = std::min(piece, size - pos);
        meta->ParseFromBuffer(reinterpret_cast<const char*>(data + pos), static_cast<std::uint32_t>(len),
                              options | kXMP_MorePiecesFollow);
      }
      meta->ParseFromBuffer(reinterpret_cast<const char*>(data), 0, options);
    }
    std::string out;
    meta->SerializeToBuffer(&out, kXMP_UseCompactFormat, 0, "", "", 0);
    meta->SerializeToBuffer(&out, kXMP_UseCanonicalFormat | kXMP_EncodeUTF16Little, 0, "", "", 0);
  } catch (const XMP_Error&) {
    // Refused packets and trees RDF cannot express are expected outcomes.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool initialized = XMPMeta::Initialize();
  if (!initialized) return 0;

  std::uint8_t control = 0;
  if (size > 0) {
    control = data[0];
    ++data;
    --size;
  }
  const std::size_t piece = (control & 0x0F) == 0 ? size : (control & 0x0F);
  const std::uint32_t options = (control & 0x10 ? kXMP_InsistOnXMPMetaElement : 0) |
                                (control & 0x20 ? kXMP_CheckAliasedValues : 0);

  XMPMeta whole;
  if (control & 0x40) whole.SetErrorCallback(&GoOn, reinterpret_cast<void*>(&GoOn), nullptr, 0);
  Exercise(&whole, data, size, size, options);

  XMPMeta pieces;
  if (control & 0x40) pieces.SetErrorCallback(&GoOn, reinterpret_cast<void*>(&GoOn), nullptr, 0);
  Exercise(&pieces, data, size, piece, options);
  return 0;
}
