// SPDX-License-Identifier: LicenseRef-Velvane
// Shared helpers of the packet parsing and serialisation tests.

#ifndef VV_RDF_SUPPORT_HPP
#define VV_RDF_SUPPORT_HPP

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"

/// Runs every test with a freshly initialised toolkit.
class RdfTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(XMPMeta::Initialize()); }
  void TearDown() override { XMPMeta::Terminate(); }
};

/// Records every notification and answers with `goOn`.
struct ErrorRecorder {
  struct Entry {
    int severity;
    XMP_Int32 id;
    std::string message;
  };
  bool goOn = true;
  std::vector<Entry> entries;

  static bool Wrapper(void* /*clientProc*/, void* context, std::uint8_t severity, std::int32_t cause,
                      const char* message) {
    auto* self = static_cast<ErrorRecorder*>(context);
    self->entries.push_back({severity, cause, message != nullptr ? message : ""});
    return self->goOn;
  }
  void InstallOn(XMPMeta* meta) {
    meta->SetErrorCallback(&Wrapper, reinterpret_cast<void*>(&Wrapper), this, 0);
  }
};

/// Names, values, options and nesting of a subtree, for comparing trees.
inline std::string TreePicture(const XMP_Node* node) {
  std::string s;
  s.append(node->name).append("=").append(node->value).append("#").append(std::to_string(node->options)).append("{");
  for (const XMP_Node* q : node->qualifiers) s.append("?").append(TreePicture(q));
  for (const XMP_Node* c : node->children) s.append(TreePicture(c));
  return s.append("}");
}

inline std::string PacketDir() {
  const char* root = std::getenv("VV_SOURCE_DIR");
  return std::string(root != nullptr ? root : "..") + "/xmp/toolkit/XMPCore/tests/data/packets/";
}

/// Reads a packet of the corpus. The files name the format identifiers of
/// this build (platform/vv_format_identifiers.h) by placeholders:
/// "@VV_XMP_NS_HOST@" for the namespace host and "@VV_XMP_META_NS@" for the
/// packet wrapper's namespace.
inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string bytes = text.str();
  const std::pair<std::string, std::string> placeholders[] = {{"@VV_XMP_NS_HOST@", VV_XMP_NS_HOST},
                                                              {"@VV_XMP_META_NS@", VV_XMP_META_NS}};
  for (const auto& [placeholder, value] : placeholders) {
    for (std::size_t at = bytes.find(placeholder); at != std::string::npos;
         at = bytes.find(placeholder, at + value.size())) {
      bytes.replace(at, placeholder.size(), value);
    }
  }
  return bytes;
}

inline void ParseWhole(XMPMeta* meta, const std::string& packet, std::uint32_t options = 0) {
  meta->ParseFromBuffer(packet.data(), static_cast<std::uint32_t>(packet.size()), options);
}

inline void ParseInPieces(XMPMeta* meta, const std::string& packet, std::size_t pieceSize) {
  for (std::size_t pos = 0; pos < packet.size(); pos += pieceSize) {
    const std::size_t len = std::min(pieceSize, packet.size() - pos);
    meta->ParseFromBuffer(packet.data() + pos, static_cast<std::uint32_t>(len), kXMP_MorePiecesFollow);
  }
  meta->ParseFromBuffer("", 0, 0);
}

inline std::string Serialize(const XMPMeta& meta, std::uint32_t options, std::uint32_t padding = 0) {
  std::string out;
  meta.SerializeToBuffer(&out, options, padding, "", "", 0);
  return out;
}

/// Runs `f` and checks that it throws XMP_Error with exactly this id and message.
template <typename F>
::testing::AssertionResult ThrowsXMPError(F&& f, XMP_Int32 id, const std::string& message) {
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

/// Runs a shell command and returns its exit status and standard output.
inline int RunCommand(const std::string& command, std::string* output) {
  output->clear();
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output->append(buffer, got);
  return pclose(pipe);
}

inline bool HaveTool(const char* name) {
  std::string ignored;
  return RunCommand(std::string("command -v ") + name + " >/dev/null 2>&1", &ignored) == 0;
}

#endif  // VV_RDF_SUPPORT_HPP
