// SPDX-License-Identifier: LicenseRef-Velvane
// Shared set-up for the classic core tests: a fresh process-wide state with
// the few namespaces and aliases the tests use.

#ifndef VV_CLASSIC_SUPPORT_HPP
#define VV_CLASSIC_SUPPORT_HPP

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "xmp/toolkit/XMPCore/source/XMPCore_Impl.hpp"
#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"
#include "xmp/toolkit/XMPCore/source/XMPUtils.hpp"

#define kTestNS kXMP_NS_Host "test/ns/"
#define kOtherNS kXMP_NS_Host "test/other/"

class ClassicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XMP_CreateCoreState();
    XMPUtils::Initialize();
    for (const auto& [uri, prefix] : std::vector<std::pair<const char*, const char*>>{
             {kXMP_NS_XML, "xml"}, {kXMP_NS_RDF, "rdf"}, {kXMP_NS_DC, "dc"}, {kXMP_NS_XMP, "xmp"},
             {kXMP_NS_PDF, "pdf"}, {kTestNS, "ns"}, {kOtherNS, "other"}}) {
      sRegisteredNamespaces->Define(uri, prefix);
    }
    XMPMeta::RegisterAlias(kXMP_NS_XMP, "Author", kXMP_NS_DC, "creator", kXMP_PropArrayOrdered);
    XMPMeta::RegisterAlias(kXMP_NS_XMP, "Authors", kXMP_NS_DC, "creator", 0);
    XMPMeta::RegisterAlias(kXMP_NS_PDF, "Title", kXMP_NS_DC, "title", kXMP_PropArrayLangAlt);
  }
  void TearDown() override {
    XMPUtils::Terminate();
    XMP_DestroyCoreState();
  }
};

/// Runs `f` and checks that it throws XMP_Error with exactly this id and message.
template <typename F>
::testing::AssertionResult ThrowsXMP(F&& f, XMP_Int32 id, const std::string& message) {
  try {
    f();
  } catch (const XMP_Error& e) {
    const std::string got = e.GetErrMsg() ? e.GetErrMsg() : "";
    if (e.GetID() == id && got == message) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "threw " << e.GetID() << " \"" << got << "\", expected " << id << " \""
                                         << message << "\"";
  }
  return ::testing::AssertionFailure() << "did not throw; expected " << id << " \"" << message << "\"";
}

/// A compact picture of a subtree: names, values and nesting, for comparing
/// whole trees before and after an operation.
inline std::string Picture(const XMP_Node* node) {
  std::string s;
  s.append(node->name).append("=").append(node->value).append("#").append(std::to_string(node->options)).append("{");
  for (const XMP_Node* q : node->qualifiers) s.append("?").append(Picture(q));
  for (const XMP_Node* c : node->children) s.append(Picture(c));
  return s.append("}");
}

#endif  // VV_CLASSIC_SUPPORT_HPP
