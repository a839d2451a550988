// SPDX-License-Identifier: LicenseRef-Velvane

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "xmp/toolkit/XMPCore/source/XMPDocOps.hpp"
#include "xmp/toolkit/XMPCore/tests/entries_support.hpp"
#include "xmp/toolkit/public/include/client-glue/WXMPDocOps.hpp"
#include "xmp/toolkit/public/include/client-glue/WXMPMeta.hpp"

namespace {

constexpr const char* kMM = kXMP_NS_XMP_MM;
constexpr const char* kEvt = kXMP_NS_XMP_ResourceEvent;

XMP_DateTimeRecord Date(int year, int month, int day) {
  XMP_DateTimeRecord d{};
  d.year = year;
  d.month = month;
  d.day = day;
  d.hour = 12;
  d.hasDate = d.hasTime = d.hasZone = 1;
  return d;
}

class DocOpsTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    meta_ = new XMPMeta;
    meta_->clientRefs = 1;
    docOps_ = new XMPDocOps;
  }
  void TearDown() override {
    delete docOps_;  // drops its hold on meta_
    if (meta_->clientRefs == 1) delete meta_;
    ToolkitTest::TearDown();
  }
  std::int32_t HistoryCount() const { return meta_->CountArrayItems(kMM, "History"); }
  std::string Event(int index, const char* field) const {
    return Prop(*meta_, kMM, ("History[" + std::to_string(index) + "]/stEvt:" + field).c_str());
  }
  XMPMeta* meta_ = nullptr;
  XMPDocOps* docOps_ = nullptr;
};

TEST_F(DocOpsTest, SaveWritesRandomIdentifiersAndOneEvent) {
  const XMP_DateTimeRecord when = Date(2026, 3, 4);
  docOps_->OpenXMP(meta_, "image/tiff", "/a.tif", nullptr);
  const char* parts[] = {"/metadata"};
  docOps_->NoteChangedParts(parts, 1);
  docOps_->PrepareForSave("image/tiff", "/a.tif", &when, 0);

  const std::string iid = Prop(*meta_, kMM, "InstanceID");
  const std::regex uuid4("xmp\\.iid:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  EXPECT_TRUE(std::regex_match(iid, uuid4)) << iid;
  EXPECT_EQ(Prop(*meta_, kMM, "DocumentID"), "xmp.did:" + iid.substr(8));
  EXPECT_EQ(Prop(*meta_, kMM, "OriginalDocumentID"), Prop(*meta_, kMM, "DocumentID"));
  ASSERT_EQ(HistoryCount(), 1);
  EXPECT_EQ(Event(1, "action"), "saved");
  EXPECT_EQ(Event(1, "instanceID"), iid);
  EXPECT_EQ(Event(1, "changed"), "/metadata");
  EXPECT_EQ(Event(1, "when"), Prop(*meta_, kXMP_NS_XMP, "MetadataDate"));
  EXPECT_EQ(Prop(*meta_, kXMP_NS_XMP, "ModifyDate"), "<none>");  // only metadata changed

  // A second save gets fresh digits, never the previous identifier.
  docOps_->NoteChangedParts(parts, 1);
  docOps_->PrepareForSave("image/tiff", "/a.tif", &when, 0);
  EXPECT_NE(Prop(*meta_, kMM, "InstanceID"), iid);
  EXPECT_EQ(HistoryCount(), 2);
}

TEST_F(DocOpsTest, NothingNotedMeansNothingWritten) {
  docOps_->OpenXMP(meta_, "image/tiff", "/a.tif", nullptr);
  docOps_->PrepareForSave("image/tiff", "/a.tif", nullptr, 0);
  EXPECT_TRUE(meta_->tree.children.empty());
}

TEST_F(DocOpsTest, ConversionAndNewLocationAreRecorded) {
  meta_->SetProperty(kXMP_NS_DC, "format", "image/tiff", 0);
  meta_->SetProperty(kMM, "InstanceID", "xmp.iid:0000", 0);
  docOps_->OpenXMP(meta_, "image/jpeg", "/a.jpg", nullptr);
  ASSERT_EQ(HistoryCount(), 1);
  EXPECT_EQ(Event(1, "action"), "converted");
  EXPECT_EQ(Event(1, "parameters"), "from image/tiff to image/jpeg");
  EXPECT_EQ(Event(1, "instanceID"), "<none>");

  docOps_->PrepareForSave("image/jpeg", "/b.jpg", nullptr, 0);
  ASSERT_EQ(HistoryCount(), 3);
  EXPECT_EQ(Event(2, "action"), "derived");
  EXPECT_EQ(Event(2, "parameters"), "saved to new location");
  EXPECT_EQ(Event(3, "action"), "saved");
  EXPECT_EQ(Prop(*meta_, kXMP_NS_DC, "format"), "image/jpeg");
  EXPECT_EQ(Prop(*meta_, kMM, "DerivedFrom/stRef:instanceID"), "xmp.iid:0000");
  EXPECT_EQ(Prop(*meta_, kMM, "OriginalDocumentID"), "xmp.did:0000");
  const std::string iid = Prop(*meta_, kMM, "InstanceID");
  EXPECT_EQ(Prop(*meta_, kMM, "DocumentID"), "xmp.did:" + iid.substr(8));
}

TEST_F(DocOpsTest, ChangedPartsAreNormalisedAndMerged) {
  struct Case {
    std::vector<const char*> notes;
    const char* changed;
    bool modifyDate;
  } const cases[] = {
      {{"/content/layer 2"}, "/content", true},
      {{"/metadata"}, "/metadata", false},
      {{"/content", "/content/a"}, "/content", true},
      {{"/content/a", "/content/b", "/content"}, "/content", true},
      {{"/metadata", "/", "/content"}, "/", true},
      {{"meta data/"}, "/", true},  // cut back to the root, which means everything
  };
  for (const Case& c : cases) {
    XMPMeta meta;
    meta.clientRefs = 1;
    {
      XMPDocOps ops;
      ops.OpenXMP(&meta, "", "", nullptr);
      for (const char* note : c.notes) ops.NoteChangedParts(&note, 1);
      const XMP_DateTimeRecord when = Date(2026, 1, 1);
      ops.PrepareForSave("", "", &when, 0);
    }
    EXPECT_EQ(Prop(meta, kMM, "History[1]/stEvt:changed"), c.changed) << c.changed;
    EXPECT_EQ(Prop(meta, kXMP_NS_XMP, "ModifyDate") != "<none>", c.modifyDate) << c.changed;
  }
}

TEST_F(DocOpsTest, OutsideModificationNewerThanLastSave) {
  meta_->AppendArrayItem(kMM, "History", kXMP_PropArrayOrdered, nullptr, kXMP_PropValueIsStruct);
  meta_->SetStructField(kMM, "History[1]", kEvt, "action", "saved", 0);
  meta_->SetStructField(kMM, "History[1]", kEvt, "when", "2020-01-01T00:00:00Z", 0);
  const XMP_DateTimeRecord older = Date(2019, 1, 1);
  docOps_->OpenXMP(meta_, "", "", &older);
  EXPECT_EQ(HistoryCount(), 1);
  const XMP_DateTimeRecord newer = Date(2021, 1, 1);
  docOps_->OpenXMP(meta_, "", "", &newer);
  ASSERT_EQ(HistoryCount(), 2);
  EXPECT_EQ(Event(2, "parameters"), "unknown modifications");
}

TEST_F(DocOpsTest, RunsOfEqualSavesAreCompacted) {
  docOps_->OpenXMP(meta_, "", "", nullptr);
  const char* parts[] = {"/metadata"};
  for (int i = 0; i < 3; ++i) {
    docOps_->NoteChangedParts(parts, 1);
    docOps_->PrepareForSave("", "", nullptr, 0);
    EXPECT_EQ(HistoryCount(), i < 2 ? i + 1 : 2) << i;
  }
  const std::string newest = Prop(*meta_, kMM, "InstanceID");
  EXPECT_EQ(Event(2, "instanceID"), newest);
  EXPECT_EQ(docOps_->PartChangedSince(newest.c_str(), parts, 1), 0);
  const char* content[] = {"/content"};
  const std::string oldest = Event(1, "instanceID");
  EXPECT_EQ(docOps_->PartChangedSince(oldest.c_str(), content, 1), 0);
  EXPECT_EQ(docOps_->PartChangedSince(oldest.c_str(), parts, 1), 1);
}

struct EventRow {
  const char* action;
  const char* instanceID;
  const char* changed;
};

void AddEvents(XMPMeta* meta, std::initializer_list<EventRow> events) {
  for (const EventRow& e : events) {
    meta->AppendArrayItem(kMM, "History", kXMP_PropArrayOrdered, nullptr, kXMP_PropValueIsStruct);
    meta->SetStructField(kMM, "History[last()]", kEvt, "action", e.action, 0);
    if (e.instanceID) meta->SetStructField(kMM, "History[last()]", kEvt, "instanceID", e.instanceID, 0);
    if (e.changed) meta->SetStructField(kMM, "History[last()]", kEvt, "changed", e.changed, 0);
  }
}

TEST_F(DocOpsTest, HistoryQueries) {
  const char* metadata[] = {"/metadata"};
  struct Case {
    const char* name;
    std::initializer_list<EventRow> events;
    std::int8_t changedSinceA;       // PartChangedSince("A", /metadata)
    const char* lastChangedIn;  // FindPartChangeInstance(/metadata)
  } const cases[] = {
      {"newest save is A", {{"created", "C", nullptr}, {"saved", "A", "/content"}}, 0, "C"},
      {"modified after A", {{"saved", "A", "/content"}, {"modified", nullptr, nullptr}}, -1, "<none>"},
      {"converted after A", {{"saved", "A", "/content"}, {"converted", nullptr, nullptr}}, 1, "<none>"},
      {"metadata saved after A", {{"saved", "A", "/content"}, {"saved", "B", "/metadata;/content"}}, 1, "B"},
      {"content saved after A", {{"created", "C", nullptr}, {"saved", "A", "/content"}, {"saved", "B", "/content/x"}},
       0, "C"},
      {"everything saved after A", {{"saved", "A", "/metadata"}, {"saved", "B", "/"}}, 1, "B"},
  };
  for (const Case& c : cases) {
    XMPMeta meta;
    meta.clientRefs = 1;
    AddEvents(&meta, c.events);
    XMPDocOps ops;
    ops.OpenXMP(&meta, "", "", nullptr);
    EXPECT_EQ(ops.PartChangedSince("A", metadata, 1), c.changedSinceA) << c.name;
    const char* id = nullptr;
    std::uint32_t len = 0;
    const std::string found = ops.FindPartChangeInstance(metadata, 1, &id, &len) ? std::string(id, len) : "<none>";
    EXPECT_EQ(found, c.lastChangedIn) << c.name;
  }
}

TEST_F(DocOpsTest, LongJpegHistoryIsSimplifiedOnFirstSave) {
  for (const char* format : {"image/jpeg", "image/tiff"}) {
    XMPMeta meta;
    meta.clientRefs = 1;
    meta.SetProperty(kXMP_NS_DC, "format", format, 0);
    for (int i = 0; i < 50; ++i) AddEvents(&meta, {{"saved", "x", "/a"}, {"saved", "y", "/b;/;/c"}});
    {
      XMPDocOps ops;
      ops.OpenXMP(&meta, format, "", nullptr);
      const char* parts[] = {"/a"};
      ops.NoteChangedParts(parts, 1);
      ops.PrepareForSave(format, "", nullptr, 0);
    }
    const bool jpeg = std::string(format) == "image/jpeg";
    // JPEG: every "/b;/;/c" became "/", and the alternating run collapses no
    // further than equal neighbours allow; others keep all 101 events.
    EXPECT_EQ(Prop(meta, kMM, "History[2]/stEvt:changed"), jpeg ? "/" : "/b;/;/c") << format;
    EXPECT_EQ(meta.CountArrayItems(kMM, "History"), 101) << format;
  }
}

TEST_F(DocOpsTest, OperationsBeforeOpenFail) {
  const char* parts[] = {"/"};
  const char* id = nullptr;
  std::uint32_t len = 0;
  EXPECT_TRUE(ThrowsXMP([&] { docOps_->NoteChangedParts(parts, 1); }, 3, "Must call NewXMP or OpenXMP first"));
  EXPECT_TRUE(ThrowsXMP([&] { docOps_->PrepareForSave("", "", nullptr, 0); }, 3, "Must call NewXMP or OpenXMP first"));
  EXPECT_TRUE(ThrowsXMP([&] { docOps_->PartChangedSince("x", parts, 1); }, 3, "Must call NewXMP or OpenXMP first"));
  EXPECT_TRUE(
      ThrowsXMP([&] { docOps_->FindPartChangeInstance(parts, 1, &id, &len); }, 3, "Must call NewXMP or OpenXMP first"));
  EXPECT_TRUE(ThrowsXMP([&] { docOps_->OpenXMP(nullptr, "", "", nullptr); }, 4, "XMPDocOps object needs non-null XMPMeta"));
}

// Through the entries: the document-operations object keeps the metadata
// object alive after the client let go of it.
TEST_F(DocOpsTest, EntriesHoldTheMetadataObject) {
  WXMP_Result r{};
  WXMPDocOps_Create(&r);
  ASSERT_EQ(r.message, nullptr);
  auto docRef = static_cast<XMPDocOpsRef>(r.pointerResult);
  WXMPMeta_Create(&r);
  auto metaRef = static_cast<XMPMetaRef>(r.pointerResult);

  r = WXMP_Result{};
  WXMPDocOps_PrepareForSave(docRef, nullptr, nullptr, nullptr, 0, &r);
  EXPECT_EQ(r.int32Result, 3u);
  r = WXMP_Result{};
  WXMPDocOps_OpenXMP(docRef, nullptr, "", "", nullptr, 0, &r);
  EXPECT_STREQ(r.message, "Must pass SXMPMeta pointer");
  r = WXMP_Result{};
  WXMPDocOps_NoteChangedParts(docRef, nullptr, 1, &r);
  EXPECT_STREQ(r.message, "Null parts pointer");

  r = WXMP_Result{};
  WXMPDocOps_OpenXMP(docRef, metaRef, nullptr, nullptr, nullptr, 0, &r);
  ASSERT_EQ(r.message, nullptr);
  WXMPMeta_Release(metaRef);  // the document-operations object still holds it
  const char* parts[] = {"/"};
  WXMPDocOps_NoteChangedParts(docRef, parts, 1, &r);
  WXMPDocOps_PrepareForSave(docRef, "image/tiff", "/x.tif", nullptr, 0, &r);
  EXPECT_EQ(r.message, nullptr);
  EXPECT_EQ(Prop(*reinterpret_cast<XMPMeta*>(metaRef), kMM, "History[1]/stEvt:action"), "saved");
  WXMPDocOps_Release(docRef);  // frees both; the sanitizer build checks it
}

}  // namespace
