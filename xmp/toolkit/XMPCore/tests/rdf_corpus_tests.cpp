// SPDX-License-Identifier: LicenseRef-Velvane
// The packet corpus: stable round trips in every layout and encoding, pieces
// equal to a whole parse, and outside tools reading what we write.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "xmp/toolkit/XMPCore/tests/rdf_support.hpp"
#include "xmp/toolkit/source/UnicodeConversions.hpp"

namespace {

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(PacketDir())) {
    if (entry.path().extension() == ".xmp") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct Layout {
  const char* label;
  std::uint32_t options;
};
constexpr Layout kLayouts[] = {
    {"plain", 0},
    {"compact", kXMP_UseCompactFormat},
    {"canonical", kXMP_UseCanonicalFormat},
    {"plain, no wrapper", kXMP_OmitPacketWrapper},
    {"compact, no formatting", kXMP_UseCompactFormat | kXMP_OmitAllFormatting},
};

std::string Recode(const std::string& utf8, std::uint32_t encoding) {
  std::string out;
  const auto* bytes = reinterpret_cast<const UTF8Unit*>(utf8.data());
  const bool bigEndian = (encoding & _XMP_LittleEndian_Bit) == 0;
  if (encoding & _XMP_UTF16_Bit) {
    ToUTF16(bytes, utf8.size(), &out, bigEndian);
  } else {
    ToUTF32(bytes, utf8.size(), &out, bigEndian);
  }
  return out;
}

class RdfCorpusTest : public RdfTest {
 protected:
  void SetUp() override {
    RdfTest::SetUp();
    files_ = CorpusFiles();
    ASSERT_GE(files_.size(), 8u) << "packet corpus missing from " << PacketDir();
  }
  std::vector<std::string> files_;
};

// Schema, property and field order carry no meaning, so trees are compared
// with those sorted; array items and qualifiers keep their order.
std::string OrderFreePicture(const XMP_Node* node) {
  std::vector<std::string> children;
  for (const XMP_Node* c : node->children) children.push_back(OrderFreePicture(c));
  if (node->options & (kXMP_NodeIsSchema | kXMP_PropValueIsStruct) || node->parent == nullptr) {
    std::sort(children.begin(), children.end());
  }
  std::string s = node->name + "=" + node->value + "#" + std::to_string(node->options) + "{";
  for (const XMP_Node* q : node->qualifiers) s += "?" + OrderFreePicture(q);
  for (const std::string& c : children) s += c;
  return s + "}";
}

TEST_F(RdfCorpusTest, EveryPacketRoundTripsByteForByteInEveryLayout) {
  for (const std::string& file : files_) {
    const std::string packet = ReadFileBytes(file);
    XMPMeta original;
    ParseWhole(&original, packet);
    ASSERT_FALSE(original.tree.children.empty()) << file << " parsed to nothing";
    for (const Layout& layout : kLayouts) {
      SCOPED_TRACE(file + " / " + layout.label);
      const std::string first = Serialize(original, layout.options);
      XMPMeta reparsed;
      ParseWhole(&reparsed, first);
      EXPECT_EQ(OrderFreePicture(&reparsed.tree), OrderFreePicture(&original.tree));
      const std::string second = Serialize(reparsed, layout.options);
      EXPECT_EQ(second, first);
      // The compact layout writes attribute properties before element ones
      // and takes the schemas in the order a reparse makes them, so its
      // output reads back into a tree that is written the same way again.
      XMPMeta settled;
      ParseWhole(&settled, second);
      EXPECT_EQ(Serialize(settled, layout.options), second);
    }
  }
}

TEST_F(RdfCorpusTest, OtherEncodingsAndPiecesParseToTheSameTree) {
  constexpr std::uint32_t kEncodings[] = {kXMP_EncodeUTF16Big, kXMP_EncodeUTF16Little, kXMP_EncodeUTF32Big,
                                          kXMP_EncodeUTF32Little};
  for (const std::string& file : files_) {
    const std::string packet = ReadFileBytes(file);
    XMPMeta whole;
    ParseWhole(&whole, packet);
    const std::string expected = TreePicture(&whole.tree);

    for (std::size_t piece : {1u, 3u, 10u, 17u}) {
      SCOPED_TRACE(file + " in UTF-8 pieces of " + std::to_string(piece));
      XMPMeta pieces;
      ParseInPieces(&pieces, packet, piece);
      EXPECT_EQ(TreePicture(&pieces.tree), expected);
    }
    for (std::uint32_t encoding : kEncodings) {
      SCOPED_TRACE(file + " recoded as " + std::to_string(encoding));
      const std::string recoded = Recode(packet, encoding);
      XMPMeta recodedWhole;
      ParseWhole(&recodedWhole, recoded);
      EXPECT_EQ(TreePicture(&recodedWhole.tree), expected);
      XMPMeta recodedPieces;
      ParseInPieces(&recodedPieces, recoded, 5);
      EXPECT_EQ(TreePicture(&recodedPieces.tree), expected);

      // Our own output in that encoding reads back the same way.
      const std::string written = Serialize(whole, encoding);
      XMPMeta reread;
      ParseInPieces(&reread, written, 7);
      EXPECT_EQ(TreePicture(&reread.tree), expected);
    }
  }
}

TEST_F(RdfCorpusTest, XmllintAcceptsEveryOutput) {
  if (!HaveTool("xmllint")) GTEST_SKIP() << "xmllint not installed";
  const std::string path = ::testing::TempDir() + "rdf_xmllint_" + std::to_string(getpid()) + ".xml";
  for (const std::string& file : files_) {
    XMPMeta meta;
    ParseWhole(&meta, ReadFileBytes(file));
    for (const Layout& layout : kLayouts) {
      for (std::uint32_t encoding : {kXMP_EncodeUTF8, kXMP_EncodeUTF16Little, kXMP_EncodeUTF16Big}) {
        // XML wants a byte-order mark on UTF-16 documents; only the packet
        // header carries one.
        if (encoding != kXMP_EncodeUTF8 && (layout.options & kXMP_OmitPacketWrapper)) continue;
        SCOPED_TRACE(file + " / " + layout.label + " / encoding " + std::to_string(encoding));
        std::ofstream(path, std::ios::binary) << Serialize(meta, layout.options | encoding);
        std::string output;
        EXPECT_EQ(RunCommand("xmllint --noout '" + path + "' 2>&1", &output), 0) << output;
      }
    }
  }
  std::filesystem::remove(path);
}

// ExifTool knows the Dublin Core schema, so it must read the same dc values
// from our sidecars as we put there. It takes the x:xmpmeta element for a
// property unless the element is in a namespace it knows, so the sidecars are
// written without it.
TEST_F(RdfCorpusTest, ExifToolReadsOurSidecarsToTheSameValues) {
  if (!HaveTool("exiftool")) GTEST_SKIP() << "exiftool not installed";
  const std::string path = ::testing::TempDir() + "rdf_exiftool_" + std::to_string(getpid()) + ".xmp";
  struct Expected {
    const char* file;
    std::vector<std::pair<const char*, const char*>> tagValues;
  };
  const Expected kExpected[] = {
      {"arrays.xmp",
       {{"XMP-dc:Creator", "Ada Lovelace, Charles Babbage"},
        {"XMP-dc:Subject", "engine, analytical"},
        {"XMP-dc:Title", "Notes"},
        {"XMP-dc:Title-de", "Notizen"}}},
      {"multiple.xmp",
       {{"XMP-dc:Format", "image/x-raw"},
        {"XMP-dc:Description", "simple description"},
        {"XMP-dc:Rights", "(c) The Authors"}}},
      {"bare.xmp", {{"XMP-dc:Title", "Bare RDF"}, {"XMP-dc:Creator", "Single Author"}}},
      {"aliases.xmp", {{"XMP-dc:Creator", "Alias Author"}, {"XMP-dc:Title", "Alias Title"}}},
  };
  for (const Expected& expected : kExpected) {
    XMPMeta meta;
    ParseWhole(&meta, ReadFileBytes(PacketDir() + expected.file));
    std::string command = "exiftool -m -s3 -f";
    std::string wanted;
    for (const auto& [tag, value] : expected.tagValues) {
      command += std::string(" -") + tag;
      wanted += std::string(value) + "\n";
    }
    for (const Layout& layout : kLayouts) {
      // A file must open with the packet header for ExifTool to take it as XMP.
      if (layout.options & kXMP_OmitPacketWrapper) continue;
      SCOPED_TRACE(std::string(expected.file) + " / " + layout.label);
      std::ofstream(path, std::ios::binary) << Serialize(meta, layout.options | kXMP_OmitXMPMetaElement);
      std::string output;
      ASSERT_EQ(RunCommand(command + " '" + path + "'", &output), 0);
      EXPECT_EQ(output, wanted);
    }
  }
  std::filesystem::remove(path);
}

}  // namespace
