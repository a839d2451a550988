// SPDX-License-Identifier: LicenseRef-Velvane
// Reading packets written by other programs (lenient reading, strict
// writing), stable compact round trips, invalid UTF-8, iteration over a tree
// that changes between steps, and removals that keep alt-text valid.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "xmp/toolkit/XMPCore/source/XMPIterator.hpp"
#include "xmp/toolkit/XMPCore/source/XMPUtils-FileInfo.hpp"
#include "xmp/toolkit/XMPCore/tests/rdf_support.hpp"

namespace {

#define kT kXMP_NS_Host "test/rdf/"

class ReadingTest : public RdfTest {
 protected:
  void SetUp() override {
    RdfTest::SetUp();
    const char* prefix = nullptr;
    std::uint32_t length = 0;
    XMPMeta::RegisterNamespace(kT, "t", &prefix, &length);
  }
};

std::string Prop(const XMPMeta& meta, const char* ns, const char* path) {
  const char* value = nullptr;
  std::uint32_t size = 0, options = 0;
  if (!meta.GetProperty(ns, path, &value, &size, &options)) return "<none>";
  return std::string(value, size);
}

std::string Localized(const XMPMeta& meta, const char* ns, const char* name, const char* lang) {
  const char *actualLang = nullptr, *value = nullptr;
  std::uint32_t langLen = 0, valueLen = 0, options = 0;
  if (!meta.GetLocalizedText(ns, name, "", lang, &actualLang, &langLen, &value, &valueLen, &options)) return "<none>";
  return std::string(value, valueLen);
}

// A packet as another program writes it: its own wrapper namespace and
// toolkit attribute, its own prefixes.
std::string ForeignPacket(const std::string& wrapperPrefix, const std::string& wrapperNS) {
  return "<?xpacket begin='\xEF\xBB\xBF' id='" VV_XMP_PACKET_ID "'?>\n<" + wrapperPrefix + ":xmpmeta xmlns:" +
         wrapperPrefix + "='" + wrapperNS + "' " + wrapperPrefix +
         ":xmptk='Another Program 1.0'>\n"
         "<rdf:RDF xmlns:rdf='" kXMP_NS_RDF "'>\n"
         " <rdf:Description rdf:about='' xmlns:dc='" kXMP_NS_DC "'>\n"
         "  <dc:title><rdf:Alt><rdf:li xml:lang='x-default'>t</rdf:li></rdf:Alt></dc:title>\n"
         "  <dc:subject><rdf:Bag><rdf:li>one</rdf:li><rdf:li>two</rdf:li></rdf:Bag></dc:subject>\n"
         " </rdf:Description>\n"
         " <rdf:Description rdf:about='' xmlns:t='" kT "' t:Note='kept'/>\n"
         "</rdf:RDF>\n</" +
         wrapperPrefix + ":xmpmeta>\n<?xpacket end='w'?>";
}

// ---- foreign wrappers --------------------------------------------------------------

TEST_F(ReadingTest, AWrapperInAnotherNamespaceCountsAsTheWrapper) {
  const std::pair<std::string, std::string> wrappers[] = {
      {"x", "urn:another-program:ns:meta/"},  // prefix x taken by ours: renamed in the namespace table
      {"meta", "urn:yet-another:meta"},
      {"x", kXMP_NS_Meta},
  };
  for (const auto& [prefix, ns] : wrappers) {
    SCOPED_TRACE(prefix + " = " + ns);
    for (std::uint32_t options : {0u, static_cast<std::uint32_t>(kXMP_InsistOnXMPMetaElement)}) {
      XMPMeta meta;
      ParseWhole(&meta, ForeignPacket(prefix, ns), options);
      EXPECT_EQ(Localized(meta, kXMP_NS_DC, "title", "x-default"), "t") << options;
      EXPECT_EQ(Prop(meta, kXMP_NS_DC, "subject[2]"), "two") << options;
      EXPECT_EQ(Prop(meta, kT, "Note"), "kept") << options;

      // Writing is strict: our wrapper, whatever the packet came in.
      const std::string written = Serialize(meta, 0);
      EXPECT_NE(written.find("<x:xmpmeta xmlns:x=\"" kXMP_NS_Meta "\""), std::string::npos);
      if (ns != kXMP_NS_Meta) EXPECT_EQ(written.find(ns), std::string::npos);
    }
  }
}

TEST_F(ReadingTest, InsistingStillNeedsAWrapperElement) {
  const std::string bare = "<rdf:RDF xmlns:rdf='" kXMP_NS_RDF "'><rdf:Description rdf:about='' xmlns:t='" kT
                           "' t:Note='n'/></rdf:RDF>";
  XMPMeta meta;
  ParseWhole(&meta, bare, kXMP_InsistOnXMPMetaElement);
  EXPECT_TRUE(meta.tree.children.empty());
  ParseWhole(&meta, "<o:other xmlns:o='urn:o'>" + bare + "</o:other>", kXMP_InsistOnXMPMetaElement);
  EXPECT_TRUE(meta.tree.children.empty()) << "only the local name xmpmeta (or xapmeta) is the wrapper";
  ParseWhole(&meta, "<o:xapmeta xmlns:o='urn:o'>" + bare + "</o:xapmeta>", kXMP_InsistOnXMPMetaElement);
  EXPECT_EQ(Prop(meta, kT, "Note"), "n");
  ParseWhole(&meta, bare, 0);
  EXPECT_EQ(Prop(meta, kT, "Note"), "n");
}

// ---- compact round trips -------------------------------------------------------------

// Schemas in an order the compact form does not keep: one whose properties are
// all elements before one with attribute properties. One round settles it.
TEST_F(ReadingTest, CompactOutputIsStableAfterOneRound) {
  const std::string packet =
      "<x:xmpmeta xmlns:x='" kXMP_NS_Meta "'><rdf:RDF xmlns:rdf='" kXMP_NS_RDF "'>"
      "<rdf:Description rdf:about='' xmlns:dc='" kXMP_NS_DC "' xmlns:xmp='" kXMP_NS_XMP "' xmlns:t='" kT "'>"
      "<dc:subject><rdf:Bag><rdf:li>s</rdf:li></rdf:Bag></dc:subject>"
      "<t:Struct rdf:parseType='Resource'><t:Field>f</t:Field></t:Struct>"
      "<xmp:Rating>3</xmp:Rating>"
      "<t:Simple>v</t:Simple>"
      "<xmp:Label>red</xmp:Label>"
      "<t:List><rdf:Seq><rdf:li>1</rdf:li></rdf:Seq></t:List>"
      "</rdf:Description></rdf:RDF></x:xmpmeta>";
  for (std::uint32_t options : {static_cast<std::uint32_t>(kXMP_UseCompactFormat),
                                static_cast<std::uint32_t>(kXMP_UseCompactFormat | kXMP_OmitAllFormatting), 0u,
                                static_cast<std::uint32_t>(kXMP_UseCanonicalFormat)}) {
    SCOPED_TRACE(options);
    XMPMeta first;
    ParseWhole(&first, packet);
    const std::string once = Serialize(first, options);
    XMPMeta second;
    ParseWhole(&second, once);
    EXPECT_EQ(Serialize(second, options), once);
  }
}

TEST_F(ReadingTest, CompactOutputOfAnyTreeReadsBackInTheSameOrder) {
  XMPMeta meta;
  meta.SetProperty(kT, "Struct/t:Field", "f", 0);
  meta.SetProperty(kXMP_NS_XMP, "Rating", "3", 0);
  meta.AppendArrayItem(kXMP_NS_DC, "subject", kXMP_PropIsArrayValue, "s", 0);
  meta.SetProperty(kT, "Simple", "v", 0);
  meta.SetProperty(kXMP_NS_DC, "format", "f", 0);
  const std::string once = Serialize(meta, kXMP_UseCompactFormat);
  XMPMeta back;
  ParseWhole(&back, once);
  EXPECT_EQ(Serialize(back, kXMP_UseCompactFormat), once);
}

// ---- invalid UTF-8 ----------------------------------------------------------------------

std::string PacketWithValues(const std::vector<std::string>& values) {
  std::string body;
  for (std::size_t i = 0; i < values.size(); ++i) {
    body += "<t:V" + std::to_string(i) + ">" + values[i] + "</t:V" + std::to_string(i) + ">";
  }
  return "<x:xmpmeta xmlns:x='" kXMP_NS_Meta "'><rdf:RDF xmlns:rdf='" kXMP_NS_RDF
         "'><rdf:Description rdf:about='' xmlns:t='" kT "'>" +
         body + "<t:After>the rest</t:After></rdf:Description></rdf:RDF></x:xmpmeta>";
}

TEST_F(ReadingTest, InvalidUTF8IsRepairedAndTheRestOfThePacketSurvives) {
  const std::string kFFFD = "\xEF\xBF\xBD";
  struct Case {
    const char* what;
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"overlong slash", "a\xC0\xAF" "b", "a" + kFFFD + "b"},
      {"overlong three-byte", "a\xE0\x80\xAF" "b", "a" + kFFFD + "b"},
      {"overlong four-byte", "a\xF0\x80\x80\xAF" "b", "a" + kFFFD + "b"},
      {"CESU-8 pair", "a\xED\xA0\xBD\xED\xB8\x80" "b", "a\xF0\x9F\x98\x80" "b"},
      {"lone high surrogate", "a\xED\xA0\xBD" "b", "a" + kFFFD + "b"},
      {"lone low surrogate", "a\xED\xB8\x80" "b", "a" + kFFFD + "b"},
      {"high surrogate at the end", "a\xED\xA0\xBD", "a" + kFFFD},
      {"above U+10FFFF", "a\xF4\x90\x80\x80" "b", "a" + kFFFD + "b"},
      {"lead F5", "a\xF5\x80\x80\x80" "b", "a" + kFFFD + "b"},
      {"five-byte form", "a\xF8\x88\x80\x80\x80" "b", "a" + kFFFD + "b"},
      {"U+FFFE", "a\xEF\xBF\xBE" "b", "a" + kFFFD + "b"},
      {"valid four-byte", "a\xF0\x9F\x98\x80" "b", "a\xF0\x9F\x98\x80" "b"},
      {"valid U+FFFD", "a" + kFFFD + "b", "a" + kFFFD + "b"},
      {"stray byte (Windows-1252)", "a\x92" "b", "a\xE2\x80\x99" "b"},
  };
  std::vector<std::string> values;
  for (const Case& c : cases) values.push_back(c.bytes);
  const std::string packet = PacketWithValues(values);

  for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{7}}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    XMPMeta meta;
    ErrorRecorder recorder;
    recorder.goOn = false;  // nothing may be reported at all
    recorder.InstallOn(&meta);
    if (piece == 0) {
      ParseWhole(&meta, packet);
    } else {
      ParseInPieces(&meta, packet, piece);
    }
    EXPECT_TRUE(recorder.entries.empty());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      EXPECT_EQ(Prop(meta, kT, ("V" + std::to_string(i)).c_str()), cases[i].expected) << cases[i].what;
    }
    EXPECT_EQ(Prop(meta, kT, "After"), "the rest");
  }
}

// ---- iteration ----------------------------------------------------------------------------

struct Step {
  std::string schema, path, value;
  bool operator==(const Step&) const = default;
};

std::vector<Step> Walk(XMPIterator& iter, const std::function<void(const Step&)>& between = {}) {
  std::vector<Step> steps;
  const char *s, *p, *v;
  std::uint32_t sl, pl, vl, o;
  while (iter.Next(&s, &sl, &p, &pl, &v, &vl, &o)) {
    steps.push_back({std::string(s, sl), std::string(p, pl), std::string(v, vl)});
    if (between) between(steps.back());
  }
  return steps;
}

std::vector<std::string> Paths(const std::vector<Step>& steps) {
  std::vector<std::string> paths;
  for (const Step& s : steps) paths.push_back(s.path);
  return paths;
}

TEST_F(ReadingTest, AWalkFindsListedNodesAfterTheirSiblingsMoved) {
  XMPMeta meta;
  for (const char* name : {"A", "B", "C", "D"}) meta.SetProperty(kT, name, name, 0);
  meta.SetProperty(kT, "S/t:F1", "1", 0);
  meta.SetProperty(kT, "S/t:F2", "2", 0);
  meta.SetQualifier(kT, "D", kT, "Q1", "q1", 0);
  meta.SetQualifier(kT, "D", kT, "Q2", "q2", 0);

  // Deleting already delivered siblings shifts every later position: the
  // later properties are still found, by name.
  XMPIterator iter(meta, kT, "", 0);
  const auto steps = Walk(iter, [&](const Step& step) {
    if (step.path == "t:B") {
      meta.DeleteProperty(kT, "A");
      meta.DeleteProperty(kT, "B");
      meta.DeleteQualifier(kT, "D", kT, "Q1");
      meta.SetProperty(kT, "New", "n", 0);  // added after listing: not seen
    }
  });
  EXPECT_EQ(Paths(steps), (std::vector<std::string>{"", "t:A", "t:B", "t:C", "t:D", "t:D/?t:Q2", "t:S", "t:S/t:F1",
                                                    "t:S/t:F2"}));
  EXPECT_EQ(steps[3].value, "C");
  EXPECT_EQ(steps[5].value, "q2");

  // A property walk whose starting property moved.
  XMPIterator fromS(meta, kT, "t:S", 0);
  const auto fromSteps = Walk(fromS, [&](const Step& step) {
    if (step.path == "t:S") meta.DeleteProperty(kT, "C");
  });
  EXPECT_EQ(Paths(fromSteps), (std::vector<std::string>{"t:S", "t:S/t:F1", "t:S/t:F2"}));

  // A listed node replaced by another of the same name is the node at its path.
  XMPIterator again(meta, kT, "", 0);
  const auto againSteps = Walk(again, [&](const Step& step) {
    if (step.path == "t:D") {
      meta.DeleteProperty(kT, "S");
      meta.SetProperty(kT, "S", "now simple", 0);
    }
  });
  EXPECT_EQ(Paths(againSteps), (std::vector<std::string>{"", "t:D", "t:D/?t:Q2", "t:S", "t:New"}));
}

// ---- removing a language -------------------------------------------------------------------

TEST_F(ReadingTest, RemovingTheLanguageOfAnAltTextItemKeepsTheObjectValid) {
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    XMPMeta meta;
    meta.SetLocalizedText(kXMP_NS_DC, "title", "", "x-default", "Default", 0);
    meta.SetLocalizedText(kXMP_NS_DC, "title", "", "fr", "Titre", 0);
    meta.SetLocalizedText(kXMP_NS_DC, "title", "", "de", "Titel", 0);
    ASSERT_EQ(meta.CountArrayItems(kXMP_NS_DC, "title"), 3);
    const std::string defaultText = Localized(meta, kXMP_NS_DC, "title", "x-default");
    std::string frItem;
    for (int i = 1; i <= 3 && frItem.empty(); ++i) {
      const std::string item = "dc:title[" + std::to_string(i) + "]";
      if (Prop(meta, kXMP_NS_DC, (item + "/?xml:lang").c_str()) == "fr") frItem = item;
    }
    ASSERT_FALSE(frItem.empty());
    if (how == 0) {
      XMPUtilsImpl::RemoveProperties(&meta, kXMP_NS_DC, (frItem + "/?xml:lang").c_str(), 0);
    } else if (how == 1) {
      XMPUtilsImpl::RemoveProperties(&meta, kXMP_NS_DC, "title[?xml:lang=\"fr\"]/?xml:lang", kUtil_IncludeInternal);
    } else {
      meta.DeleteQualifier(kXMP_NS_DC, frItem.c_str(), kXMP_NS_XML, "lang");
    }
    // The item without its language is gone; the rest is alt-text as before.
    EXPECT_EQ(meta.CountArrayItems(kXMP_NS_DC, "title"), 2);
    EXPECT_EQ(Localized(meta, kXMP_NS_DC, "title", "x-default"), defaultText);
    EXPECT_EQ(Localized(meta, kXMP_NS_DC, "title", "de"), "Titel");
    std::string written;
    EXPECT_NO_THROW(written = Serialize(meta, 0));
    XMPMeta back;
    ParseWhole(&back, written);
    EXPECT_EQ(back.CountArrayItems(kXMP_NS_DC, "title"), 2);
    EXPECT_EQ(Localized(back, kXMP_NS_DC, "title", "fr"), defaultText) << "no fr item any more";
  }

  // Outside alt-text, removing a language removes only the qualifier.
  XMPMeta bag;
  bag.AppendArrayItem(kXMP_NS_DC, "subject", kXMP_PropIsArrayValue, "a", 0);
  bag.SetQualifier(kXMP_NS_DC, "subject[1]", kXMP_NS_XML, "lang", "en", 0);
  XMPUtilsImpl::RemoveProperties(&bag, kXMP_NS_DC, "subject[1]/?xml:lang", 0);
  EXPECT_EQ(bag.CountArrayItems(kXMP_NS_DC, "subject"), 1);
}

}  // namespace
