// SPDX-License-Identifier: LicenseRef-Velvane
// Lifecycle, whole-object operations, diagnostics and the alias registry of
// the classic metadata object.

#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "xmp/toolkit/source/UnicodeConversions.hpp"

// ---------------------------------------------------------------------------
// Lifecycle

XMPMeta::XMPMeta() : tree(nullptr, "", 0) {}

XMPMeta::~XMPMeta() {
  delete xmlParser;
  xmlParser = nullptr;
}

bool XMPMeta::ErrorCallbackInfo::CanNotify() const { return clientProc != nullptr; }

bool XMPMeta::ErrorCallbackInfo::CallClient(const char* /*filePath*/, std::uint8_t severity, std::int32_t cause,
                                            const char* message) const {
  if (wrapperProc == nullptr) return false;
  return wrapperProc(clientProc, context, severity, cause, message);
}

// ---------------------------------------------------------------------------
// Object name, erase, clone, count

void XMPMeta::GetObjectName(const char** namePtr, std::uint32_t* nameLen) const {
  if (namePtr) *namePtr = tree.name.c_str();
  if (nameLen) *nameLen = static_cast<std::uint32_t>(tree.name.size());
}

void XMPMeta::SetObjectName(const char* name) {
  const std::size_t len = std::strlen(name);
  std::size_t pos = 0;
  while (pos < len) {
    if (static_cast<unsigned char>(name[pos]) < 0x80) {
      ++pos;
      continue;
    }
    UTF32Unit cp = 0;
    std::size_t used = 0;
    CodePointFromUTF8(reinterpret_cast<const UTF8Unit*>(name + pos), std::min<std::size_t>(4, len - pos), &cp,
                      &used);
    // A character cut off by the end of the text is as malformed as one
    // with a bad lead byte.
    if (used == 0) XMP_ThrowError(kXMPErr_BadParam, "Invalid UTF-8 sequence length");
    pos += used;
  }
  tree.name = name;
}

void XMPMeta::Erase() {
  delete xmlParser;
  xmlParser = nullptr;
  ClearNode(&tree);
}

void XMPMeta::Clone(XMPMeta* clone, std::uint32_t options) const {
  if (clone == nullptr) XMP_ThrowError(kXMPErr_BadParam, "Null clone pointer");
  if (options != 0) XMP_ThrowError(kXMPErr_BadOptions, "No options are defined yet");
  // Cloning onto itself would first empty the very tree it copies.
  if (clone == this) return;

  ClearNode(&clone->tree);
  clone->tree.options = tree.options;
  clone->tree.name = tree.name;
  clone->tree.value = tree.value;

  clone->errorCallback.limit = errorCallback.limit;
  clone->errorCallback.notificationCount = errorCallback.notificationCount;
  clone->errorCallback.topSeverity = errorCallback.topSeverity;
  clone->errorCallback.wrapperProc = errorCallback.wrapperProc;
  clone->errorCallback.clientProc = errorCallback.clientProc;
  clone->errorCallback.context = errorCallback.context;

  CopyNodeContents(&tree, &clone->tree, false);
}

std::int32_t XMPMeta::CountArrayItems(const char* schemaNS, const char* arrayName) const {
  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, arrayName, &path);
  const XMP_Node* node = LocateNode(const_cast<XMP_Node*>(&tree), path, false);
  if (node == nullptr) return 0;
  if (!(node->options & kXMP_PropIsArrayValue)) XMP_ThrowError(kXMPErr_BadXPath, "The named property is not an array");
  return static_cast<std::int32_t>(node->children.size());
}

// ---------------------------------------------------------------------------
// Error callback

void XMPMeta::SetErrorCallback(XMPMeta_ErrorCallbackWrapper wrapperProc, void* clientProc, void* context,
                               std::uint32_t limit) {
  errorCallback.wrapperProc = wrapperProc;
  errorCallback.clientProc = clientProc;
  errorCallback.context = context;
  errorCallback.limit = limit;
  errorCallback.notificationCount = 0;
  errorCallback.topSeverity = 0;
}

void XMPMeta::ResetErrorCallbackLimit(std::uint32_t limit) {
  errorCallback.limit = limit;
  errorCallback.notificationCount = 0;
  errorCallback.topSeverity = 0;
}

// ---------------------------------------------------------------------------
// Sort

namespace {

int NameRank(const std::string& name) {
  if (name == "xml:lang") return 0;
  if (name == "rdf:type") return 1;
  return 2;
}

bool NameOrder(const XMP_Node* a, const XMP_Node* b) {
  const int ra = NameRank(a->name), rb = NameRank(b->name);
  if (ra != rb) return ra < rb;
  return ra == 2 && a->name < b->name;
}

bool ValueOrder(const XMP_Node* a, const XMP_Node* b) {
  const std::uint32_t ka = a->options & kXMP_CompositeBits, kb = b->options & kXMP_CompositeBits;
  if (ka != 0 || kb != 0) return ka < kb;
  return a->value < b->value;
}

// Items without a leading xml:lang have no place in the language order; they
// go after the tagged items, keeping their relative order, so the order stays
// consistent whatever the array holds.
int LangRank(const XMP_Node* item) {
  if (item->qualifiers.empty() || item->qualifiers[0]->name != "xml:lang") return 2;
  return item->qualifiers[0]->value == "x-default" ? 0 : 1;
}

bool LangOrder(const XMP_Node* a, const XMP_Node* b) {
  const int ra = LangRank(a), rb = LangRank(b);
  if (ra != rb) return ra < rb;
  return ra == 1 && a->qualifiers[0]->value < b->qualifiers[0]->value;
}

void SortList(XMP_NodeOffspring& list);

void SortNode(XMP_Node* node) {
  if (!node->qualifiers.empty()) {
    std::sort(node->qualifiers.begin(), node->qualifiers.end(), NameOrder);
    SortList(node->qualifiers);
  }
  if (node->children.empty()) return;
  const std::uint32_t opts = node->options;
  if (opts & (kXMP_NodeIsSchema | kXMP_PropValueIsStruct)) {
    std::sort(node->children.begin(), node->children.end(), NameOrder);
  } else if (opts & kXMP_PropIsArrayValue) {
    if (!(opts & kXMP_PropArrayOrdered)) {
      std::stable_sort(node->children.begin(), node->children.end(), ValueOrder);
    } else if (opts & kXMP_PropArrayLangAlt) {
      std::stable_sort(node->children.begin(), node->children.end(), LangOrder);
    }
  }
  SortList(node->children);
}

void SortList(XMP_NodeOffspring& list) {
  for (XMP_Node* node : list) SortNode(node);
}

}  // namespace

void XMPMeta::Sort() {
  if (!tree.qualifiers.empty()) {
    std::sort(tree.qualifiers.begin(), tree.qualifiers.end(), NameOrder);
    SortList(tree.qualifiers);
  }
  if (!tree.children.empty()) {
    std::sort(tree.children.begin(), tree.children.end(), ValueOrder);
    SortList(tree.children);
  }
}

// ---------------------------------------------------------------------------
// Dump

std::int32_t WriteOptionBitsText(std::uint32_t options, XMP_TextOutputProc proc, void* refCon) {
  static const char* const kOptionNames[32] = {
    " ?0",       " URI",       " ?2",        " ?3",      " hasQual",  " isQual",    " hasLang",   " hasType",
    " isStruct", " isArray",   " isOrdered", " isAlt",   " isLangAlt", " isCompact", " -BEFORE-", " -AFTER-",
    " isAlias",  " hasAliases", " isInternal", " ?19",   " isStable", " isDerived", " isStale",   " ?23",
    " ?24",      " ?25",       " ?26",       " ?27",     " -COMMAS-", " ?29",       " ?30",       " schema"};
  auto out = [&](const char* text) { return proc(refCon, text, static_cast<std::uint32_t>(std::strlen(text))); };
  if (options == 0) return out("(0x0)");
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", options);
  if (std::int32_t st = out("(0x")) return st;
  if (std::int32_t st = out(hex)) return st;
  if (std::int32_t st = out(" :")) return st;
  for (int bit = 31; bit >= 0; --bit) {
    if (options & (1u << bit)) {
      if (std::int32_t st = out(kOptionNames[bit])) return st;
    }
  }
  return out(")");
}

namespace {


class DumpWriter {
 public:
  DumpWriter(XMP_TextOutputProc proc, void* refCon) : proc_(proc), refCon_(refCon) {}

  // Each returns the procedure's status; non-zero means stop.
  std::int32_t Out(const char* text, std::size_t len) { return proc_(refCon_, text, static_cast<std::uint32_t>(len)); }
  std::int32_t Out(const char* text) { return Out(text, std::strlen(text)); }
  std::int32_t Clear(const std::string& text) { return WriteClearText(text, proc_, refCon_); }

  std::int32_t Options(std::uint32_t options) { return WriteOptionBitsText(options, proc_, refCon_); }

  void Node(const XMP_Node* node, int indent, std::size_t itemIndex) {
    // Any non-zero answer ends this node; the caller goes on with the next.
    (void)NodeBody(node, indent, itemIndex);
  }

 private:
  std::int32_t NodeBody(const XMP_Node* node, int indent, std::size_t itemIndex) {
    for (int i = 0; i < indent; ++i) {
      if (std::int32_t st = Out("   ")) return st;
    }
    if (itemIndex != 0) {
      const std::string digits = std::to_string(itemIndex);
      if (std::int32_t st = Out("[")) return st;
      if (std::int32_t st = Out(digits.c_str(), digits.size())) return st;
      if (std::int32_t st = Out("]")) return st;
    } else {
      if (node->options & kXMP_PropIsQualNode) {
        if (std::int32_t st = Out("? ")) return st;
      }
      (void)Clear(node->name);
    }

    const std::uint32_t opts = node->options;
    const std::uint32_t composite = opts & kXMP_CompositeBits;
    bool checkChildren = true;
    if (composite == 0) {
      if (std::int32_t st = Out(" = \"", 4)) return st;
      (void)Clear(node->value);
      if (std::int32_t st = Out("\"")) return st;
    }
    if (!(composite == 0 && opts == 0)) {
      if (std::int32_t st = Out("  ")) return st;
      (void)Options(opts);
      if ((opts & kXMP_PropHasLangQual) &&
          (node->qualifiers.empty() || node->qualifiers[0]->name != "xml:lang")) {
        if (std::int32_t st = Out("  ** bad lang flag **")) return st;
      }
      if (composite != 0) {
        checkChildren = false;
        const bool bad = (opts & kXMP_PropIsArrayValue) ? (opts & kXMP_PropValueIsStruct) != 0
                                                         : composite != kXMP_PropValueIsStruct;
        if (bad) {
          if (std::int32_t st = Out("  ** bad comp flags **")) return st;
        }
      }
    }
    if (checkChildren && !node->children.empty()) {
      if (std::int32_t st = Out("  ** bad children **")) return st;
    }
    if (std::int32_t st = Out("\n")) return st;

    for (std::size_t q = 0; q < node->qualifiers.size(); ++q) {
      const XMP_Node* qual = node->qualifiers[q];
      if (qual->parent != node) {
        if (std::int32_t st = Out("** bad parent link => ")) return st;
      }
      if (qual->name == "[]") {
        if (std::int32_t st = Out("** bad qual name => ")) return st;
      }
      if (!(qual->options & kXMP_PropIsQualNode)) {
        if (std::int32_t st = Out("** bad qual flag => ")) return st;
      }
      if (qual->name == "xml:lang" && (q != 0 || !(opts & kXMP_PropHasLangQual))) {
        if (std::int32_t st = Out("** bad lang qual => ")) return st;
      }
      Node(qual, indent + 2, 0);
    }

    const bool isArray = (opts & kXMP_PropIsArrayValue) != 0;
    for (std::size_t c = 0; c < node->children.size(); ++c) {
      const XMP_Node* child = node->children[c];
      if (child->parent != node) {
        if (std::int32_t st = Out("** bad parent link => ")) return st;
      }
      if (child->options & kXMP_PropIsQualNode) {
        if (std::int32_t st = Out("** bad qual flag => ")) return st;
      }
      if (isArray) {
        if (child->name != "[]") {
          if (std::int32_t st = Out("** bad item name => ")) return st;
        }
        Node(child, indent + 1, c + 1);
      } else {
        if (child->name == "[]") {
          if (std::int32_t st = Out("** bad field name => ")) return st;
        }
        Node(child, indent + 1, 0);
      }
    }
    return 0;
  }

  XMP_TextOutputProc proc_;
  void* refCon_;
};

}  // namespace

void XMPMeta::DumpObject(XMP_TextOutputProc outProc, void* refCon) const {
  DumpWriter w(outProc, refCon);

  if (w.Out("Dumping XMPMeta object \"", 24) || w.Clear(tree.name) || w.Out("\"  ", 3) || w.Options(tree.options) ||
      w.Out("\n")) {
    return;
  }

  if (!tree.value.empty()) {
    if (w.Out("** bad root value **  \"", 23) || w.Clear(tree.value) || w.Out("\"") || w.Out("\n")) return;
  }

  if (!tree.qualifiers.empty()) {
    if (w.Out("** bad root qualifiers **") || w.Out("\n")) return;
    for (const XMP_Node* qual : tree.qualifiers) w.Node(qual, 3, 0);
  }

  for (const XMP_Node* schema : tree.children) {
    if (w.Out("\n") || w.Out("   ")) return;
    (void)w.Clear(schema->value);
    if (w.Out("  ")) return;
    (void)w.Clear(schema->name);
    if (w.Out("  ")) return;
    (void)w.Options(schema->options);
    if (w.Out("\n")) return;
    if (!(schema->options & kXMP_NodeIsSchema)) {
      if (w.Out("** bad schema options **") || w.Out("\n")) return;
    }
    if (!schema->qualifiers.empty()) {
      if (w.Out("** bad schema qualifiers **") || w.Out("\n")) return;
      for (const XMP_Node* qual : schema->qualifiers) w.Node(qual, 3, 0);
    }
    for (const XMP_Node* prop : schema->children) w.Node(prop, 2, 0);
  }
}

// ---------------------------------------------------------------------------
// Alias registry

void XMPMeta::RegisterAlias(const char* aliasNS, const char* aliasProp, const char* actualNS, const char* actualProp,
                            std::uint32_t arrayForm) {
  XMP_ExpandedXPath aliasPath, actualPath;
  ParseXPath(aliasNS, aliasProp, &aliasPath);
  ParseXPath(actualNS, actualProp, &actualPath);
  if (aliasPath.size() != 2 || actualPath.size() != 2) {
    XMP_ThrowError(kXMPErr_BadXPath, "Alias and actual property names must be simple");
  }
  // The expansion flags a name that is already an alias; a stored path
  // carries only the step kind and the form.
  actualPath[1].options = kStep_StructField;

  const std::uint32_t form = CheckSetOptions(arrayForm, nullptr);
  if (form != 0) {
    if (form & ~kXMP_ArrayFormBits) XMP_ThrowError(kXMPErr_BadOptions, "Only array form flags are allowed");
    actualPath[1].options |= form;
    if (form & kXMP_PropArrayLangAlt) {
      actualPath.emplace_back("[?xml:lang=\"x-default\"]", kStep_QualSelector);
    } else {
      actualPath.emplace_back("[1]", kStep_ArrayIndex);
    }
  }

  XMP_AliasMap& aliases = *sRegisteredAliases;
  const std::string& aliasName = aliasPath[1].text;

  const auto existing = aliases.find(aliasName);
  if (existing != aliases.end()) {
    const XMP_ExpandedXPath& stored = existing->second;
    if (form != (stored[1].options & kXMP_ArrayFormBits)) {
      XMP_ThrowError(kXMPErr_BadParam, "Mismatch with existing alias array form");
    }
    if (stored.size() != actualPath.size()) XMP_ThrowError(kXMPErr_BadParam, "Mismatch with existing actual path");
    if (stored[1].text != actualPath[1].text) XMP_ThrowError(kXMPErr_BadParam, "Mismatch with existing actual name");
    if (stored.size() == 3 && stored[2].text != actualPath[2].text) {
      XMP_ThrowError(kXMPErr_BadParam, "Mismatch with existing actual array item");
    }
    return;
  }

  const auto actualAlias = aliases.find(actualPath[1].text);
  if (actualAlias != aliases.end()) {
    const XMP_ExpandedXPath& stored = actualAlias->second;
    if (actualPath.size() == 2) {
      actualPath = stored;
    } else if (stored.size() == 3) {
      XMP_ThrowError(kXMPErr_BadParam, "Can't alias an array item to an array item");
    } else {
      actualPath[0].text = stored[0].text;
      actualPath[1].text = stored[1].text;
    }
  }

  // Earlier aliases that name the new alias as their actual must follow it
  // to its actual; all are checked before any is changed.
  std::vector<XMP_ExpandedXPath*> followers;
  for (auto& entry : aliases) {
    if (entry.second[1].text != aliasName) continue;
    if (entry.second.size() != 3) XMP_ThrowError(kXMPErr_BadParam, "Can't alias an array item to an array item");
    followers.push_back(&entry.second);
  }

  aliases.emplace(aliasName, actualPath);
  for (XMP_ExpandedXPath* follower : followers) {
    (*follower)[0].text = actualPath[0].text;
    (*follower)[1].text = actualPath[1].text;
  }
}
