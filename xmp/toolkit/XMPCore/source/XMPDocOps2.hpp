// SPDX-License-Identifier: LicenseRef-Velvane
// Document operations over a DOM-backed metadata object.

#ifndef VV_XMPDOCOPS2_HPP
#define VV_XMPDOCOPS2_HPP

#include <cstdint>

#include "xmp/toolkit/XMPCore/source/XMPDocOps.hpp"

/// The document-operations object made while the DOM-backed class switch
/// is on: it reads and thins the change history of an attached XMPMeta2.
/// The stEvt:changed field is handled as a simple value only.
///
/// Thread rules: as XMPDocOps.
class XMPDocOps2 : public XMPDocOps {
 public:
  XMPDocOps2() = default;
  ~XMPDocOps2() override;

  /// Throws 3 "Must call NewXMP or OpenXMP first" unless an XMPMeta2 is
  /// attached.
  std::int8_t PartChangedSince(const char* instanceID, const char* const* parts,
                               std::uint32_t count) const override;
  /// Throws 3 "Must call NewXMP or OpenXMP first" unless an XMPMeta2 is
  /// attached. The text points into the metadata object.
  bool FindPartChangeInstance(const char* const* parts, std::uint32_t count, const char** instanceID,
                              std::uint32_t* idLen) const override;
  void CompactHistory() override;
};

/// Time of the newest "saved" or "created" history event of an XMPMeta2;
/// false when there is none or its date does not parse.
bool GetLastSaveTime2(const XMPMeta* meta, XMP_DateTimeRecord* when);

#endif  // VV_XMPDOCOPS2_HPP
