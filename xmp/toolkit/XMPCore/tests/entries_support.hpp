// SPDX-License-Identifier: LicenseRef-Velvane
// Shared set-up for the entry, iterator, utility and document-operation
// tests: the whole toolkit started through its own start-up.

#ifndef VV_ENTRIES_SUPPORT_HPP
#define VV_ENTRIES_SUPPORT_HPP

#include <gtest/gtest.h>

#include <string>

#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"
#include "xmp/toolkit/XMPCore/tests/classic_support.hpp"
#include "xmp/toolkit/public/include/client-glue/WXMPMeta.hpp"

class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(XMPMeta::Initialize()); }
  void TearDown() override { XMPMeta::Terminate(); }
};

/// Client string setter over std::string.
inline void SetStdString(void* client, const char* bytes, std::uint32_t length) {
  static_cast<std::string*>(client)->assign(bytes, length);
}

/// Client string setter that counts its calls.
inline int gSetterCalls = 0;
inline void CountingSetter(void* client, const char* bytes, std::uint32_t length) {
  ++gSetterCalls;
  SetStdString(client, bytes, length);
}

/// The entry tests over one object holding dc:format and a one-item
/// dc:subject. The parameter is the DOM-backed class switch, set after the
/// toolkit start-up (which clears it) so that every object the entries make
/// is of the class it selects.
class EntriesTest : public ToolkitTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    sUseDOMBackedClasses = GetParam() ? 1 : 0;
    WXMP_Result r{};
    WXMPMeta_Create(&r);
    ASSERT_EQ(r.message, nullptr);
    meta_ = static_cast<XMPMetaRef>(r.pointerResult);
    WXMPMeta_SetProperty(meta_, kXMP_NS_DC, "format", "image/jpeg", 0, &r);
    WXMPMeta_AppendArrayItem(meta_, kXMP_NS_DC, "subject", kXMP_PropIsArrayValue, "a", 0, &r);
    ASSERT_EQ(r.message, nullptr);
    gSetterCalls = 0;
  }
  void TearDown() override {
    WXMPMeta_Release(meta_);
    ToolkitTest::TearDown();
  }
  XMPMetaRef meta_ = nullptr;
};

/// Value of a property, or "<none>".
inline std::string Prop(const XMPMeta& meta, const char* ns, const char* path) {
  const char* value = nullptr;
  std::uint32_t len = 0;
  if (!meta.GetProperty(ns, path, &value, &len, nullptr)) return "<none>";
  return std::string(value, len);
}

#endif  // VV_ENTRIES_SUPPORT_HPP
