// SPDX-License-Identifier: LicenseRef-Velvane
// Splitting metadata into a standard and an extended packet for JPEG files.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "xmp/toolkit/XMPCore/source/XMPUtils-JPEG.hpp"
#include "xmp/toolkit/XMPCore/source/XMPCore_Services.hpp"
#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"
#include "xmp/toolkit/XMPCore/source/XMPUtils-FileInfo.hpp"
#include "xmp/toolkit/XMPCore/source/XMPUtils2.hpp"
#include "xmp/toolkit/XMPFiles/source/FormatSupport/MD5.h"
#include "xmp/toolkit/public/include/XMP_PacketOptions.h"

namespace XMPUtilsJPEG {

void SerializeStandard(const XMPMeta& meta, std::string* out) { meta.SerializeToBuffer(out, kStdOptions, 1, "", "", 0); }

std::string DigestText(const std::string& bytes) {
  MD5_CTX context;
  MD5Init(&context);
  // Feed in pieces: the packet length is a size_t, the digest takes 32 bits.
  constexpr std::size_t kPiece = 1u << 30;
  for (std::size_t pos = 0; pos < bytes.size(); pos += kPiece) {
    const std::size_t n = std::min(kPiece, bytes.size() - pos);
    MD5Update(&context, bytes.data() + pos, static_cast<std::uint32_t>(n));
  }
  std::uint8_t digest[16];
  MD5Final(digest, &context);
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t byte : digest) {
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

bool MoveLargestUntilFits(std::vector<MoveCandidate> candidates, const XMPMeta& stdXMP, std::string* packet,
                          const std::function<bool(const MoveCandidate&)>& move) {
  bool moved = false;
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const MoveCandidate& a, const MoveCandidate& b) { return a.size < b.size; });
  while (packet->size() > kStdPacketLimit && !candidates.empty()) {
    std::uint64_t running = packet->size();
    while (running > kStdPacketLimit && !candidates.empty()) {
      const MoveCandidate& largest = candidates.back();
      if (move(largest)) moved = true;
      running = running > largest.size ? running - largest.size : 0;
      candidates.pop_back();
    }
    SerializeStandard(stdXMP, packet);
  }
  return moved;
}

void FinishJPEGPackets(XMPMeta& stdXMP, const XMPMeta& extXMP, bool moved, std::string* packet,
                       std::string* standardXMP, std::string* extendedXMP, std::string* extendedDigest) {
  if (packet->size() > kStdPacketLimit) XMP_ThrowError(kXMPErr_TooLargeForJPEG, "Can't reduce XMP enough for JPEG file");

  std::string extPacket;
  std::string digest;
  if (moved) {
    extXMP.SerializeToBuffer(&extPacket, kExtOptions, 0, "", "", 0);
    digest = DigestText(extPacket);
    stdXMP.SetProperty(kXMP_NS_XMP_Note, "HasExtendedXMP", digest.c_str(), 0);
    SerializeStandard(stdXMP, packet);
  }

  const std::size_t length = packet->size();
  if (length >= kTrailerLen && packet->compare(length - kTrailerLen, kTrailerLen, kTrailer) == 0) {
    const std::size_t padding = std::min(kStdPacketLimit - length, kMaxFinalPadding);
    packet->resize(length - kTrailerLen);
    packet->append(padding, ' ');
    *packet += kTrailer;
  }

  standardXMP->swap(*packet);
  extendedXMP->swap(extPacket);
  extendedDigest->swap(digest);
}

}  // namespace XMPUtilsJPEG

using namespace XMPUtilsJPEG;

namespace XMPUtilsImpl {

namespace {

}  // namespace

std::uint64_t EstimateSerializedSize(const XMP_Node* node) {
  const bool named = node->parent == nullptr || !(node->parent->options & kXMP_PropIsArrayValue);
  const std::uint64_t nameLen = node->name.size();
  if (!(node->options & kXMP_CompositeBits)) return node->value.size() + (named ? nameLen + 3 : 0);
  std::uint64_t size = 0;
  if (node->options & kXMP_PropIsArrayValue) {
    size = 17 * static_cast<std::uint64_t>(node->children.size()) + (named ? 2 * nameLen + 24 : 19);
  } else {
    size = named ? 2 * nameLen + 30 : 25;
  }
  for (const XMP_Node* child : node->children) size += EstimateSerializedSize(child);
  return size;
}

bool MoveOneProperty(XMPMeta* stdXMP, XMPMeta* extXMP, const char* schemaURI, const char* propName) {
  XMP_Node* stdSchema = LocateSchemaNode(&stdXMP->tree, schemaURI, false);
  if (stdSchema == nullptr) return false;
  XMP_NodePtrPos propPos;
  XMP_Node* prop = LocateChildNode(stdSchema, propName, false, &propPos);
  if (prop == nullptr) return false;
  XMP_Node* extSchema = LocateSchemaNode(&extXMP->tree, schemaURI, true);
  extSchema->options &= ~kXMP_NodeNewImplicit;
  extSchema->children.push_back(prop);
  stdSchema->children.erase(propPos);
  prop->parent = extSchema;
  DropEmptySchema(stdSchema);
  return true;
}

void PackageForJPEG(const XMPMeta& xmpObj, std::string* standardXMP, std::string* extendedXMP,
                    std::string* extendedDigest) {
  if (sUseDOMBackedClasses) {
    PackageForJPEG2(xmpObj, standardXMP, extendedXMP, extendedDigest);
    return;
  }
  standardXMP->clear();
  extendedXMP->clear();
  extendedDigest->clear();

  std::string packet;
  SerializeStandard(xmpObj, &packet);
  XMPMeta stdXMP;
  XMPMeta extXMP;
  bool moved = false;

  if (packet.size() > kStdPacketLimit) {
    stdXMP.tree.options = xmpObj.tree.options;
    stdXMP.tree.name = xmpObj.tree.name;
    stdXMP.tree.value = xmpObj.tree.value;
    CopyNodeContents(&xmpObj.tree, &stdXMP.tree, false);
    if (stdXMP.DoesPropertyExist(kXMP_NS_XMP, "Thumbnails")) {
      stdXMP.DeleteProperty(kXMP_NS_XMP, "Thumbnails");
      SerializeStandard(stdXMP, &packet);
    }
  }

  if (packet.size() > kStdPacketLimit) {
    stdXMP.SetProperty(kXMP_NS_XMP_Note, "HasExtendedXMP", kDigestPlaceholder, 0);
    XMP_NodePtrPos settingsPos;
    XMP_Node* settings = LocateSchemaNode(&stdXMP.tree, kXMP_NS_VXS, false, &settingsPos);
    if (settings != nullptr) {
      extXMP.tree.children.push_back(settings);
      stdXMP.tree.children.erase(settingsPos);
      settings->parent = &extXMP.tree;
      moved = true;
      SerializeStandard(stdXMP, &packet);
    }
  }

  if (packet.size() > kStdPacketLimit && MoveOneProperty(&stdXMP, &extXMP, kXMP_NS_Tessary, "tessary:History")) {
    moved = true;
    SerializeStandard(stdXMP, &packet);
  }

  if (packet.size() > kStdPacketLimit) {
    std::vector<MoveCandidate> candidates;
    for (std::size_t s = stdXMP.tree.children.size(); s-- > 0;) {
      const XMP_Node* schema = stdXMP.tree.children[s];
      for (std::size_t p = schema->children.size(); p-- > 0;) {
        const XMP_Node* prop = schema->children[p];
        if (schema->name == kXMP_NS_XMP_Note && prop->name == "xmpNote:HasExtendedXMP") continue;
        candidates.push_back({EstimateSerializedSize(prop), schema->name, prop->name});
      }
    }
    // Among equal estimates the one listed last (nearest the start of the
    // tree) is moved first.
    if (MoveLargestUntilFits(std::move(candidates), stdXMP, &packet, [&](const MoveCandidate& c) {
          return MoveOneProperty(&stdXMP, &extXMP, c.schemaURI.c_str(), c.propName.c_str());
        }))
      moved = true;
  }

  FinishJPEGPackets(stdXMP, extXMP, moved, &packet, standardXMP, extendedXMP, extendedDigest);
}

void MergeFromJPEG(XMPMeta* fullXMP, const XMPMeta& extendedXMP) {
  ApplyTemplate(fullXMP, extendedXMP, kUtil_IncludeInternal | kTemplate_ReplaceExisting);
  fullXMP->DeleteProperty(kXMP_NS_XMP_Note, "HasExtendedXMP");
}

}  // namespace XMPUtilsImpl
