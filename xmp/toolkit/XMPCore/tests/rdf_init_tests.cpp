// SPDX-License-Identifier: LicenseRef-Velvane
// Toolkit start-up and shut-down and the standard namespace registry.

#include <string>

#include "xmp/toolkit/XMPCore/tests/rdf_support.hpp"

namespace {

std::string PrefixOf(const char* uri) {
  const char* prefix = nullptr;
  std::uint32_t len = 0;
  if (!XMPMeta::GetNamespacePrefix(uri, &prefix, &len)) return "<none>";
  return std::string(prefix, len);
}

// These tests drive the start-up count themselves.
TEST(RdfInitTest, StartUpIsCountedAndRebuildsTheStandardTables) {
  ASSERT_EQ(sXMP_InitCount, 0);
  ASSERT_TRUE(XMPMeta::Initialize());
  ASSERT_TRUE(XMPMeta::Initialize());
  EXPECT_EQ(sUseDOMBackedClasses, 0);
  XMPMeta::RegisterNamespace(kXMP_NS_Host "client/", "client", nullptr, nullptr);
  XMPMeta::Terminate();
  EXPECT_NE(sRegisteredNamespaces, nullptr) << "one Initialize is still open";
  EXPECT_EQ(PrefixOf(kXMP_NS_Host "client/"), "client:");
  XMPMeta::Terminate();
  EXPECT_EQ(sRegisteredNamespaces, nullptr);
  EXPECT_EQ(sRegisteredAliases, nullptr);
  EXPECT_EQ(sXMP_CoreLock, nullptr);

  ASSERT_TRUE(XMPMeta::Initialize());
  EXPECT_EQ(PrefixOf(kXMP_NS_Host "client/"), "<none>") << "client namespaces do not outlive a shut-down";
  EXPECT_EQ(PrefixOf(kXMP_NS_XMP), "xmp:");
  EXPECT_EQ(sRegisteredAliases->size(), 35u);
  XMPMeta::Terminate();
  EXPECT_EQ(sXMP_InitCount, 0);
}

TEST(RdfInitTest, UnbalancedTerminateOnlyDrivesTheCountNegative) {
  XMPMeta::Terminate();
  EXPECT_EQ(sXMP_InitCount, -1);
  EXPECT_EQ(sRegisteredNamespaces, nullptr);
  // A start-up that finds the count at or below zero builds the state.
  ASSERT_TRUE(XMPMeta::Initialize());
  EXPECT_NE(sRegisteredNamespaces, nullptr);
  EXPECT_EQ(sXMP_InitCount, 0);
  ASSERT_TRUE(XMPMeta::Initialize());
  XMPMeta::Terminate();
  EXPECT_EQ(sRegisteredNamespaces, nullptr);
  EXPECT_EQ(sXMP_InitCount, 0);
}

class RdfNamespaceTest : public RdfTest {};

TEST_F(RdfNamespaceTest, StandardNamespacesHaveTheirPrefixes) {
  const std::pair<const char*, const char*> kExpected[] = {
      {kXMP_NS_XML, "xml:"},      {kXMP_NS_RDF, "rdf:"},           {kXMP_NS_DC, "dc:"},
      {kXMP_NS_XMP, "xmp:"},      {kXMP_NS_Album, "album:"},       {kXMP_NS_ExifEX, "exifEX:"},
      {kXMP_NS_VXS, "vxs:"},      {kXMP_NS_IPTCCore, "Iptc4xmpCore:"}, {kXMP_NS_Meta, "x:"},
      {kXMP_NS_VR, "vr:"},        {kXMP_NS_DAM, "dam:"},           {kXMP_NS_XMP_ManifestItem, "stMfs:"},
  };
  for (const auto& [uri, prefix] : kExpected) EXPECT_EQ(PrefixOf(uri), prefix) << uri;

  const char* registered = nullptr;
  std::uint32_t len = 0;
  EXPECT_FALSE(XMPMeta::RegisterNamespace(kXMP_NS_XMP, "other", &registered, &len));
  EXPECT_EQ(std::string(registered, len), "xmp:");
  EXPECT_EQ(len, 4u);

  const char* uri = nullptr;
  ASSERT_TRUE(XMPMeta::GetNamespaceURI("dc", &uri, &len));
  EXPECT_STREQ(uri, kXMP_NS_DC);
  EXPECT_FALSE(XMPMeta::GetNamespaceURI("nosuchprefix", &uri, &len));
}

TEST_F(RdfNamespaceTest, NamespacesDeclaredInPacketsAreRegistered) {
  XMPMeta meta;
  ParseWhole(&meta, "<rdf:RDF xmlns:rdf=\"" kXMP_NS_RDF "\"><rdf:Description xmlns:fresh=\"" kXMP_NS_Host
                    "fresh/\" fresh:A=\"1\"/></rdf:RDF>");
  EXPECT_EQ(PrefixOf(kXMP_NS_Host "fresh/"), "fresh:");
}

}  // namespace
