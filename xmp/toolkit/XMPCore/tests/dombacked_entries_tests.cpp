// SPDX-License-Identifier: LicenseRef-Velvane
// The C-level entry tests once more with the DOM-backed class switch on,
// and what the DOM-backed objects do differently at the entries.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "xmp/toolkit/XMPCore/source/XMPDocOps2.hpp"
#include "xmp/toolkit/XMPCore/source/XMPIterator2.hpp"
#include "xmp/toolkit/XMPCore/source/XMPMeta2.hpp"
#include "xmp/toolkit/XMPCore/tests/entries_support.hpp"
#include "xmp/toolkit/public/include/client-glue/WXMPDocOps.hpp"
#include "xmp/toolkit/public/include/client-glue/WXMPIterator.hpp"
#include "xmp/toolkit/public/include/client-glue/WXMPMeta.hpp"
#include "xmp/toolkit/public/include/client-glue/WXMPUtils.hpp"

INSTANTIATE_TEST_SUITE_P(DomBacked, EntriesTest, ::testing::Values(true));

namespace {

constexpr const char* kDC = kXMP_NS_DC;

int gRefusals = 0;
// A client callback that stops every parse at its first problem.
bool RefusingWrapper(void*, void*, XMP_Uns8, XMP_Int32, const char*) {
  ++gRefusals;
  return false;
}

// One object made through the entries with the switch on, holding
// dc:format, dc:subject (one item), an empty ordered dc:type and a dc:title
// whose x-default item follows its French item.
class DomEntriesTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    sUseDOMBackedClasses = 1;
    WXMP_Result r{};
    WXMPMeta_Create(&r);
    ASSERT_EQ(r.message, nullptr);
    meta_ = static_cast<XMPMetaRef>(r.pointerResult);
    XMPMeta* meta = reinterpret_cast<XMPMeta*>(meta_);
    meta->SetProperty(kDC, "format", "image/jpeg", 0);
    meta->AppendArrayItem(kDC, "subject", kXMP_PropIsArrayValue, "a", 0);
    meta->SetProperty(kDC, "type", nullptr, kXMP_PropArrayOrdered);
    meta->AppendArrayItem(kDC, "title", kXMP_PropArrayAlternative, "bonjour", 0);
    meta->SetQualifier(kDC, "title[1]", kXMP_NS_XML, "lang", "fr", 0);
    meta->AppendArrayItem(kDC, "title", 0, "hello", 0);
    meta->SetQualifier(kDC, "title[2]", kXMP_NS_XML, "lang", "x-default", 0);
  }
  void TearDown() override {
    WXMPMeta_Release(meta_);
    ToolkitTest::TearDown();
  }
  XMPMetaRef meta_ = nullptr;
};

TEST_F(DomEntriesTest, EntriesMakeDomBackedObjects) {
  EXPECT_NE(dynamic_cast<XMPMeta2*>(reinterpret_cast<XMPMeta*>(meta_)), nullptr);

  WXMP_Result r{};
  WXMPMeta_Clone(meta_, 0, &r);
  ASSERT_EQ(r.message, nullptr);
  auto* clone = reinterpret_cast<XMPMeta*>(r.pointerResult);
  EXPECT_NE(dynamic_cast<XMPMeta2*>(clone), nullptr);
  WXMPMeta_Release(static_cast<XMPMetaRef>(r.pointerResult));

  r = WXMP_Result{};
  WXMPIterator_Create(meta_, kDC, nullptr, 0, &r);
  ASSERT_EQ(r.message, nullptr);
  auto* iter = reinterpret_cast<XMPIterator*>(r.pointerResult);
  EXPECT_NE(dynamic_cast<XMPIterator2*>(iter), nullptr);
  WXMPIterator_Release(static_cast<XMPIteratorRef>(r.pointerResult));

  r = WXMP_Result{};
  WXMPDocOps_Create(&r);
  ASSERT_EQ(r.message, nullptr);
  EXPECT_NE(dynamic_cast<XMPDocOps2*>(reinterpret_cast<XMPDocOps*>(r.pointerResult)), nullptr);
  WXMPDocOps_Release(static_cast<XMPDocOpsRef>(r.pointerResult));

  r = WXMP_Result{};
  WXMPMeta_GetDOMMetadata(meta_, &r);
  EXPECT_EQ(r.message, nullptr);
  EXPECT_EQ(r.pointerResult, dynamic_cast<XMPMeta2*>(reinterpret_cast<XMPMeta*>(meta_))->metadata.get());

  // A classic object made before the switch went on has no DOM to hand out.
  sUseDOMBackedClasses = 0;
  r = WXMP_Result{};
  WXMPMeta_Create(&r);
  auto classic = static_cast<XMPMetaRef>(r.pointerResult);
  sUseDOMBackedClasses = 1;
  r = WXMP_Result{};
  WXMPMeta_GetDOMMetadata(classic, &r);
  EXPECT_STREQ(r.message, "Not Available");
  EXPECT_EQ(r.pointerResult, nullptr);
  WXMPMeta_Release(classic);
}

// The observable differences of the DOM-backed objects, as the client sees
// them through the entries.
TEST_F(DomEntriesTest, DifferencesFromTheClassicObject) {
  std::string out;
  // Malformed XML is a recoverable problem: only a client that refuses to go
  // on, reached through the record the object hands to its parser, stops it.
  const char* const badPacket = "<rdf:RDF xmlns:rdf='" kXMP_NS_RDF "'><a>1</b></rdf:RDF>";
  WXMP_Result setUp{};
  WXMPMeta_SetErrorCallback(meta_, RefusingWrapper, reinterpret_cast<void*>(&RefusingWrapper), nullptr, 0, &setUp);
  ASSERT_EQ(setUp.message, nullptr);
  gRefusals = 0;
  struct Case {
    const char* name;
    std::function<void(WXMP_Result*)> call;
    XMP_Uns32 id;  // 0: no error
    const char* message;
  } const cases[] = {
      {"index 0", [&](WXMP_Result* r) { WXMPMeta_GetProperty(meta_, kDC, "subject[0]", &out, nullptr, SetStdString, r); },
       102, "Array index must be larger than one"},
      {"inherited item read keeps its text",
       [&](WXMP_Result* r) { WXMPMeta_GetArrayItem(meta_, kDC, "subject", 0, &out, nullptr, SetStdString, r); }, 102,
       "Array index must be larger than zero"},
      {"last item of an empty array",
       [&](WXMP_Result* r) { WXMPMeta_GetProperty(meta_, kDC, "type[last()]", &out, nullptr, SetStdString, r); }, 102,
       "Array index overflow"},
      {"index step on a simple property reads as missing",
       [&](WXMP_Result* r) { WXMPMeta_GetProperty(meta_, kDC, "format[1]", &out, nullptr, SetStdString, r); }, 0,
       nullptr},
      {"index step on a simple property fails elsewhere",
       [&](WXMP_Result* r) { WXMPMeta_DoesPropertyExist(meta_, kDC, "format[1]", r); }, 102,
       "Indexes allowed for arrays only"},
      {"parse failure", [&](WXMP_Result* r) { WXMPMeta_ParseFromBuffer(meta_, badPacket, kXMP_UseNullTermination, 0, r); },
       14, "Caught unknown exception"},
      {"null parse buffer", [&](WXMP_Result* r) { WXMPMeta_ParseFromBuffer(meta_, nullptr, 10, kXMP_MorePiecesFollow, r); },
       0, nullptr},
      {"x-default stays in place",
       [&](WXMP_Result* r) { WXMPMeta_SetLocalizedText(meta_, kDC, "title", nullptr, "x-default", "hi", 0, r); }, 0,
       nullptr},
  };
  for (const Case& c : cases) {
    WXMP_Result r{};
    c.call(&r);
    if (c.id == 0) {
      EXPECT_EQ(r.message, nullptr) << c.name << ": " << (r.message ? r.message : "");
      continue;
    }
    ASSERT_NE(r.message, nullptr) << c.name;
    EXPECT_EQ(r.int32Result, c.id) << c.name;
    if (c.message != nullptr) {
      EXPECT_STREQ(r.message, c.message) << c.name;
    }
  }

  // The x-default item was updated where it stands: second, after fr.
  XMPMeta* meta = reinterpret_cast<XMPMeta*>(meta_);
  EXPECT_EQ(Prop(*meta, kDC, "title[2]"), "hi");
  EXPECT_EQ(Prop(*meta, kDC, "title[1]"), "bonjour");
  EXPECT_EQ(gRefusals, 1);
  // The failed parse left the properties alone.
  EXPECT_EQ(Prop(*meta, kDC, "format"), "image/jpeg");
}

}  // namespace
