// SPDX-License-Identifier: LicenseRef-Velvane

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "xmp/toolkit/XMPCore/source/XMPUtils-FileInfo.hpp"
#include "xmp/toolkit/XMPCore/tests/entries_support.hpp"
#include "xmp/toolkit/XMPFiles/source/FormatSupport/MD5.h"
#include "xmp/toolkit/public/include/XMP_PacketOptions.h"
#include "xmp/toolkit/public/include/client-glue/WXMPMeta.hpp"
#include "xmp/toolkit/public/include/client-glue/WXMPUtils.hpp"

namespace {

using namespace XMPUtilsImpl;

std::string UpperHexMD5(const std::string& bytes) {
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  std::uint8_t d[16];
  MD5Final(d, &ctx);
  char hex[33];
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02X", d[i]);
  return hex;
}

std::string Serialized(const XMPMeta& meta) {
  std::string s;
  meta.SerializeToBuffer(&s, kXMP_OmitAllFormatting | kXMP_UseCompactFormat | kXMP_OmitPacketWrapper, 0, "", "", 0);
  return s;
}

const std::string kTrailer = "<?xpacket end=\"w\"?>";

class JpegTest : public ToolkitTest {};

TEST_F(JpegTest, SmallMetadataFitsWithFinalPadding) {
  XMPMeta meta;
  meta.SetProperty(kXMP_NS_XMP, "Rating", "3", 0);
  std::string stdPkt, extPkt, digest;
  PackageForJPEG(meta, &stdPkt, &extPkt, &digest);
  EXPECT_TRUE(extPkt.empty());
  EXPECT_TRUE(digest.empty());
  std::string plain;
  meta.SerializeToBuffer(&plain, kXMP_OmitAllFormatting | kXMP_UseCompactFormat, 1, "", "", 0);
  ASSERT_EQ(stdPkt.size(), plain.size() + 2047);
  EXPECT_EQ(stdPkt.substr(0, plain.size() - kTrailer.size()), plain.substr(0, plain.size() - kTrailer.size()));
  EXPECT_EQ(stdPkt.substr(stdPkt.size() - kTrailer.size() - 2047, 2047), std::string(2047, ' '));
  EXPECT_EQ(stdPkt.substr(stdPkt.size() - kTrailer.size()), kTrailer);
}

TEST_F(JpegTest, ThumbnailsAreDroppedBeforeAnythingMoves) {
  XMPMeta meta;
  meta.SetProperty(kXMP_NS_XMP, "Rating", "3", 0);
  meta.SetProperty(kXMP_NS_XMP, "Thumbnails", std::string(70000, 'T').c_str(), 0);
  std::string stdPkt, extPkt, digest;
  PackageForJPEG(meta, &stdPkt, &extPkt, &digest);
  EXPECT_TRUE(extPkt.empty());
  EXPECT_EQ(stdPkt.find("Thumbnails"), std::string::npos);
  EXPECT_EQ(stdPkt.find("HasExtendedXMP"), std::string::npos);
  EXPECT_EQ(Prop(meta, kXMP_NS_XMP, "Thumbnails").size(), 70000u);  // the given object is untouched
}

TEST_F(JpegTest, LargeMetadataSplitsAndMergesBack) {
  XMPMeta meta;
  meta.SetProperty(kXMP_NS_DC, "format", "image/jpeg", 0);
  meta.SetProperty(kXMP_NS_XMP, "Rating", "3", 0);
  meta.SetProperty(kXMP_NS_VXS, "Exposure", "+0.5", 0);
  meta.SetProperty(kXMP_NS_VXS, "Curve", std::string(5000, 'c').c_str(), 0);
  meta.SetProperty(kXMP_NS_Tessary, "History", std::string(5000, 'h').c_str(), 0);
  meta.SetProperty(kXMP_NS_XMP, "Nickname", std::string(40000, 'd').c_str(), 0);
  meta.SetProperty(kXMP_NS_DC, "source", std::string(25000, 's').c_str(), 0);
  const std::string before = Serialized(meta);

  std::string stdPkt, extPkt, digest;
  PackageForJPEG(meta, &stdPkt, &extPkt, &digest);
  EXPECT_LE(stdPkt.size(), 65000u);
  EXPECT_EQ(stdPkt.substr(stdPkt.size() - kTrailer.size()), kTrailer);
  ASSERT_EQ(digest.size(), 32u);
  EXPECT_EQ(digest, UpperHexMD5(extPkt));
  EXPECT_TRUE(Serialized(meta) == before);

  XMPMeta standard;
  standard.ParseFromBuffer(stdPkt.data(), static_cast<std::uint32_t>(stdPkt.size()), 0);
  XMPMeta extended;
  extended.ParseFromBuffer(extPkt.data(), static_cast<std::uint32_t>(extPkt.size()), 0);
  EXPECT_EQ(Prop(standard, kXMP_NS_XMP_Note, "HasExtendedXMP"), digest);
  // Settings first, then the editor history, then the largest remaining
  // property; the rest stays in the standard packet.
  EXPECT_FALSE(standard.DoesPropertyExist(kXMP_NS_VXS, "Exposure"));
  EXPECT_FALSE(standard.DoesPropertyExist(kXMP_NS_Tessary, "History"));
  EXPECT_FALSE(standard.DoesPropertyExist(kXMP_NS_XMP, "Nickname"));
  EXPECT_TRUE(standard.DoesPropertyExist(kXMP_NS_DC, "source"));
  EXPECT_TRUE(standard.DoesPropertyExist(kXMP_NS_XMP, "Rating"));

  MergeFromJPEG(&standard, extended);
  EXPECT_FALSE(standard.DoesPropertyExist(kXMP_NS_XMP_Note, "HasExtendedXMP"));
  standard.Sort();
  meta.Sort();
  const std::string merged = Serialized(standard);
  const std::string original = Serialized(meta);
  const auto diff = std::mismatch(merged.begin(), merged.end(), original.begin(), original.end());
  EXPECT_TRUE(merged == original) << "first difference at " << (diff.first - merged.begin()) << ": "
                                  << merged.substr(diff.first - merged.begin(), 80) << " vs "
                                  << original.substr(diff.second - original.begin(), 80);
}

TEST_F(JpegTest, OneHugePropertyIsMovedAlone) {
  XMPMeta meta;
  meta.SetProperty(kXMP_NS_DC, "format", "image/jpeg", 0);
  meta.SetProperty(kXMP_NS_DC, "description", std::string(80000, 'd').c_str(), 0);
  std::string stdPkt, extPkt, digest;
  PackageForJPEG(meta, &stdPkt, &extPkt, &digest);
  EXPECT_NE(stdPkt.find("image/jpeg"), std::string::npos);
  EXPECT_EQ(stdPkt.find("ddd"), std::string::npos);
  EXPECT_NE(extPkt.find(std::string(80000, 'd')), std::string::npos);
}

TEST_F(JpegTest, EntriesReportTooLargeAndPointerErrors) {
  WXMP_Result r{};
  WXMPMeta_Create(&r);
  auto ref = static_cast<XMPMetaRef>(r.pointerResult);
  // Only the digest property may not move, so one that cannot fit fails.
  XMPMeta* meta = reinterpret_cast<XMPMeta*>(ref);
  meta->SetProperty(kXMP_NS_XMP_Note, "HasExtendedXMP", std::string(70000, 'x').c_str(), 0);
  std::string stdPkt = "old", extPkt = "old", digest = "old";
  r = WXMP_Result{};
  WXMPUtils_PackageForJPEG(ref, &stdPkt, &extPkt, &digest, SetStdString, &r);
  EXPECT_EQ(r.int32Result, 110u);
  EXPECT_STREQ(r.message, "Can't reduce XMP enough for JPEG file");
  EXPECT_EQ(stdPkt, "old");  // no setter call on failure

  r = WXMP_Result{};
  WXMPUtils_MergeFromJPEG(nullptr, ref, &r);
  EXPECT_STREQ(r.message, "Output XMP pointer is null");
  r = WXMP_Result{};
  WXMPUtils_MergeFromJPEG(ref, ref, &r);
  EXPECT_STREQ(r.message, "Full and extended XMP pointers match");
  WXMPMeta_Release(ref);
}

TEST_F(JpegTest, SizeEstimates) {
  XMPMeta meta;
  meta.SetProperty(kXMP_NS_DC, "source", "abcd", 0);                              // 4 + 9 + 3
  meta.AppendArrayItem(kXMP_NS_DC, "subject", kXMP_PropIsArrayValue, "ab", 0);   // 17 + 20 + 24 + 2
  meta.SetStructField(kXMP_NS_XMP_MM, "DerivedFrom", kXMP_NS_XMP_ResourceRef, "documentID", "x", 0);
  const XMP_Node* dc = LocateSchemaNode(&meta.tree, kXMP_NS_DC, false);
  EXPECT_EQ(EstimateSerializedSize(LocateChildNode(const_cast<XMP_Node*>(dc), "dc:source", false)), 16u);
  EXPECT_EQ(EstimateSerializedSize(LocateChildNode(const_cast<XMP_Node*>(dc), "dc:subject", false)), 63u);
  const XMP_Node* mm = LocateSchemaNode(&meta.tree, kXMP_NS_XMP_MM, false);
  // struct: 2*17 + 30, field: 1 + 16 + 3
  EXPECT_EQ(EstimateSerializedSize(mm->children[0]), 84u);
}

}  // namespace
