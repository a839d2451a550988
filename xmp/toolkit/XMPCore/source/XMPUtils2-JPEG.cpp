// SPDX-License-Identifier: LicenseRef-Velvane
// Splitting a DOM-backed metadata object into a standard and an extended
// packet for JPEG files.

#include <algorithm>
#include <string>
#include <vector>

#include "xmp/toolkit/XMPCore/Interfaces/INameSpacePrefixMap_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IStructureNode.h"
#include "xmp/toolkit/XMPCore/source/XMPMeta2.hpp"
#include "xmp/toolkit/XMPCore/source/XMPUtils-JPEG.hpp"
#include "xmp/toolkit/XMPCore/source/XMPUtils2.hpp"
#include "xmp/toolkit/XMPFiles/source/FormatSupport/MD5.h"
#include "xmp/toolkit/public/include/XMP_PacketOptions.h"

using namespace OvexaXMPCore;
using namespace XMPUtilsJPEG;

namespace {

// A name counts as prefix, colon and local name.
std::uint64_t NameLength(const DomNode& node) {
  const std::string ns = DomNameSpace(node);
  const std::string prefix = DomText(OvexaXMPCore_Int::GetDefaultNameSpacePrefixMap()->GetPrefix(ns.data(), ns.size()));
  return prefix.size() + 1 + DomLocalName(node).size();
}

std::uint64_t EstimateDomSize(const DomNode& node, bool named) {
  const std::uint64_t nameLen = named ? NameLength(node) : 0;
  const eNodeType kind = node->GetNodeType();
  if (kind == kNTSimple) return DomText(DomSimpleValue(node)).size() + (named ? nameLen + 3 : 0);
  std::uint64_t size = 0;
  if (kind == kNTArray) {
    size = 17 * static_cast<std::uint64_t>(DomChildCount(node)) + (named ? 2 * nameLen + 24 : 19);
  } else {
    size = named ? 2 * nameLen + 30 : 25;
  }
  for (spINodeIterator it = DomChildIterator(node); it; it = it->Next()) {
    size += EstimateDomSize(it->GetNode(), kind != kNTArray);
  }
  return size;
}

}  // namespace

namespace XMPUtilsImpl {

bool MoveOneProperty2(XMPMeta* stdXMP, XMPMeta* extXMP, const char* schemaURI, const char* localName) {
  auto& stdMeta = dynamic_cast<XMPMeta2&>(*stdXMP);
  auto& extMeta = dynamic_cast<XMPMeta2&>(*extXMP);
  const std::string ns(schemaURI);
  const std::string local(localName);
  DomNode prop = stdMeta.metadata->GetNode(ns.data(), ns.size(), local.data(), local.size());
  if (!prop) return false;
  DomNode clone = prop->Clone(false, false);
  extMeta.metadata->RemoveNode(ns.data(), ns.size(), local.data(), local.size());
  extMeta.metadata->InsertNode(clone);
  stdMeta.metadata->RemoveNode(ns.data(), ns.size(), local.data(), local.size());
  return true;
}

void PackageForJPEG2(const XMPMeta& xmpObj, std::string* standardXMP, std::string* extendedXMP,
                     std::string* extendedDigest) {
  const auto& source = dynamic_cast<const XMPMeta2&>(xmpObj);
  standardXMP->clear();
  extendedXMP->clear();
  extendedDigest->clear();

  std::string packet;
  SerializeStandard(source, &packet);
  XMPMeta2 stdXMP;
  XMPMeta2 extXMP;
  bool moved = false;

  if (packet.size() > kStdPacketLimit) {
    stdXMP.metadata = source.metadata->Clone(false, false)->ConvertToMetadata();
    if (stdXMP.DoesPropertyExist(kXMP_NS_XMP, "Thumbnails")) {
      stdXMP.DeleteProperty(kXMP_NS_XMP, "Thumbnails");
      SerializeStandard(stdXMP, &packet);
    }
  }

  if (packet.size() > kStdPacketLimit) {
    stdXMP.SetProperty(kXMP_NS_XMP_Note, "HasExtendedXMP", kDigestPlaceholder, 0);
    std::vector<std::string> settings;
    for (spINodeIterator it = stdXMP.metadata->Iterator(); it; it = it->Next()) {
      if (DomNameSpace(it->GetNode()) == kXMP_NS_VXS) settings.push_back(DomLocalName(it->GetNode()));
    }
    for (const std::string& local : settings) {
      if (MoveOneProperty2(&stdXMP, &extXMP, kXMP_NS_VXS, local.c_str())) moved = true;
    }
    if (!settings.empty()) SerializeStandard(stdXMP, &packet);
  }

  if (packet.size() > kStdPacketLimit && MoveOneProperty2(&stdXMP, &extXMP, kXMP_NS_Tessary, "History")) {
    moved = true;
    SerializeStandard(stdXMP, &packet);
  }

  if (packet.size() > kStdPacketLimit) {
    std::vector<MoveCandidate> candidates;
    for (spINodeIterator it = stdXMP.metadata->Iterator(); it; it = it->Next()) {
      DomNode prop = it->GetNode();
      const std::string ns = DomNameSpace(prop);
      const std::string local = DomLocalName(prop);
      if (ns == kXMP_NS_XMP_Note && local == "HasExtendedXMP") continue;
      candidates.push_back({EstimateDomSize(prop, true), ns, local});
    }
    // Among equal estimates the one iterated last moves first.
    if (MoveLargestUntilFits(std::move(candidates), stdXMP, &packet, [&](const MoveCandidate& c) {
          return MoveOneProperty2(&stdXMP, &extXMP, c.schemaURI.c_str(), c.propName.c_str());
        }))
      moved = true;
  }

  FinishJPEGPackets(stdXMP, extXMP, moved, &packet, standardXMP, extendedXMP, extendedDigest);
}

}  // namespace XMPUtilsImpl
