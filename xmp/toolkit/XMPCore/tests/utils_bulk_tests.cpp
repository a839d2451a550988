// SPDX-License-Identifier: LicenseRef-Velvane

#include <gtest/gtest.h>

#include <string>

#include "xmp/toolkit/XMPCore/source/XMPUtils-FileInfo.hpp"
#include "xmp/toolkit/XMPCore/tests/entries_support.hpp"

namespace {

using namespace XMPUtilsImpl;
constexpr const char* kDC = kXMP_NS_DC;
constexpr const char* kXMP = kXMP_NS_XMP;

class BulkTest : public ToolkitTest {
 protected:
  static void Subjects(XMPMeta* meta, std::initializer_list<const char*> values) {
    for (const char* v : values) meta->AppendArrayItem(kDC, "subject", kXMP_PropIsArrayValue, v, 0);
  }
  static std::string Lang(const XMPMeta& meta, const char* lang) {
    const char *actual, *value;
    std::uint32_t al, vl;
    if (!meta.GetLocalizedText(kDC, "title", "", lang, &actual, &al, &value, &vl, nullptr)) return "<none>";
    return std::string(actual, al) == lang ? std::string(value, vl) : "<none>";
  }
};

TEST_F(BulkTest, InternalProperties) {
  struct Case {
    const char* ns;
    const char* name;
    bool internal;
  } const cases[] = {
      {kXMP_NS_TIFF, "tiff:Orientation", true},   {kXMP_NS_TIFF, "tiff:Artist", false},
      {kXMP_NS_EXIF, "exif:ExposureTime", true},  {kXMP_NS_EXIF, "exif:UserComment", false},
      {kXMP_NS_VXS, "vxs:Anything", true},        {kDC, "dc:format", true},
      {kDC, "dc:language", true},                 {kDC, "dc:title", false},
      {kXMP_NS_DM, "xmpDM:duration", true},       {kXMP_NS_DM, "xmpDM:artist", false},
      {kXMP_NS_DM, "xmpDM:videoAlphaPremultipleColor", false}, {kXMP_NS_DM, "xmpDM:album", false},
      {kXMP_NS_BWF, "bext:version", true},        {kXMP_NS_BWF, "bext:description", false},
      {kXMP_NS_XMP_MM, "xmpMM:DocumentID", true}, {kXMP, "xmp:ModifyDate", true},
      {kXMP, "xmp:Rating", false},                {kXMP_NS_Host "other/", "o:x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(PropertyIsInternal(c.ns, c.name), c.internal) << c.name;
}

TEST_F(BulkTest, TemplateClearUnnamedKeepsInternal) {
  XMPMeta working, templ;
  working.SetProperty(kDC, "source", "s", 0);
  working.SetProperty(kDC, "rights", "r", 0);
  working.SetProperty(kXMP, "ModifyDate", "2020", 0);
  working.SetProperty(kXMP, "Rating", "1", 0);
  working.SetProperty(kXMP_NS_PDF, "Keywords", "k", 0);
  templ.SetProperty(kDC, "source", "t", 0);
  ApplyTemplate(&working, templ, kTemplate_ClearUnnamed);
  EXPECT_EQ(Prop(working, kDC, "source"), "s");
  EXPECT_EQ(Prop(working, kDC, "rights"), "<none>");
  EXPECT_EQ(Prop(working, kXMP, "ModifyDate"), "2020");
  EXPECT_EQ(Prop(working, kXMP, "Rating"), "<none>");
  EXPECT_EQ(LocateSchemaNode(&working.tree, kXMP_NS_PDF, false), nullptr);
  ApplyTemplate(&working, templ, kTemplate_ClearUnnamed | kUtil_IncludeInternal);
  EXPECT_EQ(Prop(working, kXMP, "ModifyDate"), "<none>");
}

TEST_F(BulkTest, TemplateAddReplaceAndMerge) {
  struct Case {
    std::uint32_t options;
    bool replaced;           // working x-default takes the template's
    const char* frenchTitle; // added from the template
    int subjects;            // working {a, b} merged with template {b, c}
  } const cases[] = {
      {kTemplate_AddNew, false, "fr", 3},
      {kTemplate_ReplaceExisting, true, "fr", 2},
      {kTemplate_ReplaceExisting | kTemplate_AddNew, true, "fr", 3},
  };
  for (const Case& c : cases) {
    XMPMeta working, templ;
    working.SetLocalizedText(kDC, "title", "", "x-default", "old", 0);
    Subjects(&working, {"a", "b"});
    templ.SetLocalizedText(kDC, "title", "", "x-default", "new", 0);
    templ.SetLocalizedText(kDC, "title", "", "fr-FR", "fr", 0);
    Subjects(&templ, {"b", "c"});
    ApplyTemplate(&working, templ, c.options);
    EXPECT_EQ(Lang(working, "x-default"), c.replaced ? Lang(templ, "x-default") : "old") << c.options;
    EXPECT_EQ(Lang(working, "fr-FR"), c.frenchTitle) << c.options;
    EXPECT_EQ(working.CountArrayItems(kDC, "subject"), c.subjects) << c.options;
  }
}

TEST_F(BulkTest, EmptyTemplateValuesDelete) {
  for (std::uint32_t options : {kTemplate_ReplaceDeleteEmpty, kTemplate_ReplaceExisting,
                                kTemplate_ReplaceDeleteEmpty | kTemplate_ClearUnnamed}) {
    XMPMeta working, templ;
    working.SetProperty(kDC, "source", "s", 0);
    templ.SetProperty(kDC, "source", "", 0);
    ApplyTemplate(&working, templ, options);
    EXPECT_EQ(Prop(working, kDC, "source") == "<none>", options == kTemplate_ReplaceDeleteEmpty) << options;
  }
  // The first empty field empties the destination struct, which goes at once.
  XMPMeta working, templ;
  working.SetStructField(kXMP_NS_XMP_MM, "DerivedFrom", kXMP_NS_XMP_ResourceRef, "instanceID", "i", 0);
  templ.SetStructField(kXMP_NS_XMP_MM, "DerivedFrom", kXMP_NS_XMP_ResourceRef, "instanceID", "", 0);
  templ.SetStructField(kXMP_NS_XMP_MM, "DerivedFrom", kXMP_NS_XMP_ResourceRef, "documentID", "d", 0);
  ApplyTemplate(&working, templ, kTemplate_ReplaceDeleteEmpty | kTemplate_AddNew | kUtil_IncludeInternal);
  EXPECT_FALSE(working.DoesPropertyExist(kXMP_NS_XMP_MM, "DerivedFrom"));
}

TEST_F(BulkTest, AppendProperties) {
  XMPMeta source, dest;
  source.SetProperty(kDC, "source", "new", 0);
  Subjects(&source, {"b", "c"});
  source.SetProperty(kXMP_NS_TIFF, "Orientation", "1", 0);
  dest.SetProperty(kDC, "source", "old", 0);
  Subjects(&dest, {"a", "b"});
  AppendProperties(source, &dest, 0);
  EXPECT_EQ(Prop(dest, kDC, "source"), "old");
  EXPECT_EQ(dest.CountArrayItems(kDC, "subject"), 3);
  EXPECT_EQ(LocateSchemaNode(&dest.tree, kXMP_NS_TIFF, false), nullptr);
  AppendProperties(source, &dest, kAppend_ReplaceOld);
  EXPECT_EQ(Prop(dest, kDC, "source"), "new");
  EXPECT_EQ(dest.CountArrayItems(kDC, "subject"), 2);

  XMPMeta empties;
  empties.SetProperty(kDC, "source", "", 0);
  empties.AppendArrayItem(kDC, "subject", kXMP_PropIsArrayValue, nullptr, 0);
  XMPMeta target;
  target.SetProperty(kDC, "source", "x", 0);
  AppendProperties(empties, &target, kAppend_DeleteEmpty);
  EXPECT_EQ(LocateSchemaNode(&target.tree, kDC, false), nullptr);
}

TEST_F(BulkTest, ItemsMatchComparesLanguages) {
  XMPMeta meta;
  meta.AppendArrayItem(kDC, "subject", kXMP_PropIsArrayValue, "v", 0);
  meta.AppendArrayItem(kDC, "subject", 0, "v", 0);
  meta.AppendArrayItem(kDC, "subject", 0, "v", 0);
  meta.SetQualifier(kDC, "subject[2]", kXMP_NS_XML, "lang", "en", 0);
  meta.SetQualifier(kDC, "subject[3]", kXMP_NS_XML, "lang", "de", 0);
  XMP_ExpandedXPath path;
  ParseXPath(kDC, "subject", &path);
  const XMP_Node* array = LocateNode(&meta.tree, path, false);
  EXPECT_FALSE(ItemsMatch(array->children[0], array->children[1]));
  EXPECT_FALSE(ItemsMatch(array->children[1], array->children[2]));
  EXPECT_TRUE(ItemsMatch(array->children[1], array->children[1]));
}

TEST_F(BulkTest, RemoveProperties) {
  XMPMeta meta;
  meta.SetProperty(kDC, "format", "f", 0);
  meta.SetProperty(kXMP, "ModifyDate", "2020", 0);
  meta.SetProperty(kXMP, "CreatorTool", "t", 0);
  meta.SetProperty(kXMP, "Rating", "1", 0);
  meta.SetProperty(kXMP_NS_TIFF, "Artist", "a", 0);
  meta.SetProperty(kXMP_NS_TIFF, "Orientation", "1", 0);

  RemoveProperties(&meta, kDC, "dc:format", 0);
  EXPECT_EQ(Prop(meta, kDC, "format"), "f");
  RemoveProperties(&meta, kXMP, "", 0);
  EXPECT_EQ(Prop(meta, kXMP, "Rating"), "<none>");
  EXPECT_EQ(Prop(meta, kXMP, "CreatorTool"), "t");
  RemoveProperties(&meta, "", "", 0);
  EXPECT_EQ(Prop(meta, kXMP_NS_TIFF, "Artist"), "<none>");
  EXPECT_EQ(Prop(meta, kXMP_NS_TIFF, "Orientation"), "1");
  RemoveProperties(&meta, kDC, "dc:format", kUtil_IncludeInternal);
  EXPECT_EQ(LocateSchemaNode(&meta.tree, kDC, false), nullptr);

  meta.AppendArrayItem(kDC, "subject", kXMP_PropIsArrayValue, "a", 0);
  meta.SetQualifier(kDC, "subject[1]", kXMP_NS_XML, "lang", "en", 0);
  RemoveProperties(&meta, kDC, "subject[1]/?xml:lang", 0);
  std::uint32_t opts = 0;
  ASSERT_TRUE(meta.GetArrayItem(kDC, "subject", 1, nullptr, nullptr, &opts));
  EXPECT_FALSE(opts & (kXMP_PropHasLangQual | kXMP_PropHasQualNodes));
}

TEST_F(BulkTest, DuplicateSubtree) {
  XMPMeta meta;
  meta.SetLocalizedText(kDC, "title", "", "x-default", "t", 0);
  EXPECT_TRUE(ThrowsXMP([&] { DuplicateSubtree(meta, &meta, kDC, "title", kDC, "title", 0); }, 102,
                        "Destination subtree must not exist"));
  DuplicateSubtree(meta, &meta, kDC, "title", kXMP, "Copy/xmp:title", 0);
  EXPECT_TRUE(meta.DoesPropertyExist(kXMP, "Copy/xmp:title[1]"));
  EXPECT_TRUE(ThrowsXMP([&] { DuplicateSubtree(meta, &meta, kXMP, "Copy", kXMP, "Copy/xmp:inner", 0); }, 102,
                        "Destination subtree is within the source subtree"));
  EXPECT_TRUE(ThrowsXMP([&] { DuplicateSubtree(meta, &meta, "*", "", kDC, "x", 0); }, 4,
                        "Can't duplicate tree onto itself"));
  XMPMeta other;
  EXPECT_TRUE(ThrowsXMP([&] { DuplicateSubtree(meta, &other, "*", "", "*", "", 0); }, 4,
                        "Use Clone for full tree to full tree"));

  // A structure spread over a whole tree, and gathered back.
  XMPMeta spread;
  DuplicateSubtree(meta, &spread, kXMP, "Copy", "*", "", 0);
  EXPECT_TRUE(spread.DoesPropertyExist(kXMP, "title[1]"));
  EXPECT_TRUE(ThrowsXMP([&] { DuplicateSubtree(meta, &spread, kXMP, "Copy", "*", "", 0); }, 102,
                        "Destination tree must be empty"));
  XMPMeta gathered;
  gathered.SetProperty(kDC, "all", nullptr, kXMP_PropValueIsStruct);
  DuplicateSubtree(spread, &gathered, "*", "", kDC, "all", 0);
  EXPECT_TRUE(gathered.DoesPropertyExist(kDC, "all/xmp:title[1]"));
  EXPECT_TRUE(ThrowsXMP([&] { DuplicateSubtree(spread, &gathered, "*", "", kDC, "all", 0); }, 102,
                        "Destination must be an empty struct"));
}

}  // namespace
