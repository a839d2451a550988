// SPDX-License-Identifier: LicenseRef-Velvane
// Shared set-up for the entry, iterator, utility and document-operation
// tests: the whole toolkit started through its own start-up.

#ifndef VV_ENTRIES_SUPPORT_HPP
#define VV_ENTRIES_SUPPORT_HPP

#include <gtest/gtest.h>

#include <string>

#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"
#include "xmp/toolkit/XMPCore/tests/classic_support.hpp"

class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(XMPMeta::Initialize()); }
  void TearDown() override { XMPMeta::Terminate(); }
};

/// Client string setter over std::string.
inline void SetStdString(void* client, const char* bytes, std::uint32_t length) {
  static_cast<std::string*>(client)->assign(bytes, length);
}

/// Value of a property, or "<none>".
inline std::string Prop(const XMPMeta& meta, const char* ns, const char* path) {
  const char* value = nullptr;
  std::uint32_t len = 0;
  if (!meta.GetProperty(ns, path, &value, &len, nullptr)) return "<none>";
  return std::string(value, len);
}

#endif  // VV_ENTRIES_SUPPORT_HPP
