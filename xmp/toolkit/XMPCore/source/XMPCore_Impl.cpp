// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/XMPCore_Impl.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "xmp/toolkit/XMPCore/source/XMPCore_Services.hpp"

// ---------------------------------------------------------------------------
// XMP_Node

XMP_Node::XMP_Node(XMP_Node* parentNode, const std::string& nodeName, std::uint32_t nodeOptions)
    : options(nodeOptions), name(nodeName), parent(parentNode) {}

XMP_Node::XMP_Node(XMP_Node* parentNode, const std::string& nodeName,
                   const std::string& nodeValue, std::uint32_t nodeOptions)
    : options(nodeOptions), name(nodeName), value(nodeValue), parent(parentNode) {}

XMP_Node::~XMP_Node() {
  RemoveChildren();
  RemoveQualifiers();
}

void XMP_Node::RemoveChildren() {
  for (XMP_Node* child : children) delete child;
  children.clear();
}

void XMP_Node::RemoveQualifiers() {
  for (XMP_Node* qual : qualifiers) delete qual;
  qualifiers.clear();
}

// ---------------------------------------------------------------------------
// Option checks and language tags

std::uint32_t CheckSetOptions(std::uint32_t options, const char* propValue) {
  if (options & kXMP_RefusedSetOptionBits) XMP_ThrowError(kXMPErr_BadOptions, "Unrecognized option flags");

  std::uint32_t completed = options;
  if (completed & kXMP_PropArrayLangAlt) completed |= kXMP_PropArrayAlternative;
  if (completed & kXMP_PropArrayAlternative) completed |= kXMP_PropArrayOrdered;
  if (completed & kXMP_PropArrayOrdered) completed |= kXMP_PropIsArrayValue;

  if ((options & kXMP_PropValueIsStruct) && (completed & kXMP_PropIsArrayValue)) {
    XMP_ThrowError(kXMPErr_BadOptions, "IsStruct and IsArray options are mutually exclusive");
  }
  if ((completed & kXMP_PropValueIsURIRef) && (completed & kXMP_CompositeBits)) {
    XMP_ThrowError(kXMPErr_BadOptions, "Structs and arrays can't have \"value\" options");
  }
  if (propValue != nullptr && (completed & kXMP_CompositeBits)) {
    XMP_ThrowError(kXMPErr_BadOptions, "Structs and arrays can't have string values");
  }
  return completed;
}

namespace {

inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace

void CanonicalizeLangTag(std::string* tag) {
  std::string& t = *tag;
  std::size_t pos = 0;
  const std::size_t len = t.size();
  for (; pos < len && t[pos] != '-'; ++pos) t[pos] = AsciiLower(t[pos]);
  if (pos == len) return;
  ++pos;
  const std::size_t secondStart = pos;
  for (; pos < len && t[pos] != '-'; ++pos) t[pos] = AsciiLower(t[pos]);
  if (pos - secondStart == 2) {
    t[secondStart] = AsciiUpper(t[secondStart]);
    t[secondStart + 1] = AsciiUpper(t[secondStart + 1]);
  }
  for (; pos < len; ++pos) t[pos] = AsciiLower(t[pos]);
}

namespace {

bool HasLeadingLang(const XMP_Node* item) {
  return !item->qualifiers.empty() && item->qualifiers[0]->name == "xml:lang";
}

}  // namespace

void OrderLangAltItems(XMP_Node* arrayNode) {
  XMP_NodeOffspring& items = arrayNode->children;
  std::size_t defaultIndex = items.size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!HasLeadingLang(items[i])) {
      XMP_ThrowError(kXMPErr_BadXMP, "AltText array items must have an xml:lang qualifier");
    }
    if (items[i]->qualifiers[0]->value == "x-default") {
      defaultIndex = i;
      break;
    }
  }
  if (defaultIndex == items.size()) return;
  if (defaultIndex != 0) std::swap(items[0], items[defaultIndex]);
  if (items.size() == 2) items[1]->value = items[0]->value;
}

void MarkAltTextArray(XMP_Node* arrayNode) {
  if (arrayNode->children.empty()) return;
  for (const XMP_Node* item : arrayNode->children) {
    if ((item->options & (kXMP_CompositeBits | kXMP_PropHasLangQual)) != kXMP_PropHasLangQual) return;
  }
  arrayNode->options |= kXMP_PropArrayLangAlt;
  OrderLangAltItems(arrayNode);
}

// ---------------------------------------------------------------------------
// Copy, remove, clear

namespace {

bool CopyIsEmpty(const XMP_Node* node) { return node->value.empty() && node->children.empty(); }

// Copies one node list into `target` under `copyParent`, following the
// skip-empty rule; the copy is built fully before it is linked in so a
// failure never leaves a half-linked node behind.
void CopyNodeList(const XMP_NodeOffspring& sources, XMP_Node* copyParent, XMP_NodeOffspring* target,
                  bool skipEmpty) {
  for (const XMP_Node* src : sources) {
    if (skipEmpty && CopyIsEmpty(src)) continue;
    auto* copy = new XMP_Node(copyParent, src->name, src->value, src->options);
    try {
      CopyNodeContents(src, copy, skipEmpty);
      if (skipEmpty && CopyIsEmpty(copy)) {
        delete copy;
        continue;
      }
      target->push_back(copy);
    } catch (...) {
      delete copy;
      throw;
    }
  }
}

}  // namespace

void CopyNodeContents(const XMP_Node* source, XMP_Node* copy, bool skipEmpty) {
  CopyNodeList(source->qualifiers, copy, &copy->qualifiers, skipEmpty);
  CopyNodeList(source->children, copy, &copy->children, skipEmpty);
}

XMP_Node* CopySubtree(const XMP_Node* source, XMP_Node* newParent, bool skipEmpty) {
  auto* copy = new XMP_Node(newParent, source->name, source->value, source->options);
  try {
    CopyNodeContents(source, copy, skipEmpty);
    if (skipEmpty && CopyIsEmpty(copy)) {
      delete copy;
      return nullptr;
    }
    newParent->children.push_back(copy);
  } catch (...) {
    delete copy;
    throw;
  }
  return copy;
}

void RemoveSubtree(XMP_NodePtrPos pos) {
  XMP_Node* node = *pos;
  XMP_Node* parent = node->parent;
  if (node->options & kXMP_PropIsQualNode) {
    parent->qualifiers.erase(pos);
    if (parent->qualifiers.empty()) parent->options &= ~kXMP_PropHasQualNodes;
    if (node->name == "xml:lang") parent->options &= ~kXMP_PropHasLangQual;
    if (node->name == "rdf:type") parent->options &= ~kXMP_PropHasTypeQual;
  } else {
    parent->children.erase(pos);
  }
  delete node;
}

XMP_Node* RemoveClientNode(XMP_NodePtrPos pos) {
  XMP_Node* node = *pos;
  XMP_Node* parent = node->parent;
  if ((node->options & kXMP_PropIsQualNode) && node->name == "xml:lang" && parent->parent != nullptr &&
      !(parent->options & kXMP_PropIsQualNode) && (parent->parent->options & kXMP_PropArrayLangAlt)) {
    XMP_Node* array = parent->parent;
    const auto item = std::find(array->children.begin(), array->children.end(), parent);
    if (item != array->children.end()) {
      RemoveSubtree(item);
      return array;
    }
  }
  RemoveSubtree(pos);
  return parent;
}

void DropEmptySchema(XMP_Node* schemaNode) {
  if (!(schemaNode->options & kXMP_NodeIsSchema) || !schemaNode->children.empty()) return;
  XMP_Node* root = schemaNode->parent;
  auto pos = std::find(root->children.begin(), root->children.end(), schemaNode);
  if (pos != root->children.end()) root->children.erase(pos);
  delete schemaNode;
}

void ClearNode(XMP_Node* node) {
  node->options = 0;
  node->name.clear();
  node->value.clear();
  node->RemoveChildren();
  node->RemoveQualifiers();
}

// ---------------------------------------------------------------------------
// Names

void CheckSimpleXMLName(const char* begin, const char* end) {
  if (begin >= end) XMP_ThrowError(kXMPErr_BadXPath, "Empty XML name");
  const char* pos = begin;
  bool first = true;
  while (pos < end) {
    std::uint32_t cp = 0;
    std::size_t used = XMP_DecodeUTF8(pos, static_cast<std::size_t>(end - pos), &cp);
    // A sequence cut off by the end of the name is no character at all.
    if (used == 0) XMP_ThrowError(kXMPErr_BadXPath, "Bad XML name");
    if (first ? !IsXMLNameStartChar(cp) : !IsXMLNameChar(cp)) XMP_ThrowError(kXMPErr_BadXPath, "Bad XML name");
    first = false;
    pos += used;
  }
}

void CheckQualifiedName(const char* begin, const char* end) {
  if (begin >= end) XMP_ThrowError(kXMPErr_BadXPath, "Empty qualified name");
  const char* colon = static_cast<const char*>(std::memchr(begin, ':', static_cast<std::size_t>(end - begin)));
  if (colon == nullptr || colon == begin) XMP_ThrowError(kXMPErr_BadXPath, "Ill-formed qualified name");
  CheckSimpleXMLName(begin, colon);
  CheckSimpleXMLName(colon + 1, end);
  std::string prefix(begin, colon + 1);
  if (!XMP_LookupURI(prefix, nullptr)) {
    XMP_ThrowError(kXMPErr_BadXPath, "Unknown namespace prefix for qualified name");
  }
}

// ---------------------------------------------------------------------------
// Path expansion

namespace {

inline bool IsStepEnd(char c) { return c == '*' || c == '/' || c == '['; }

// Parses the bracket step that starts at `pos` ('['); returns the position
// after its closing ']'.
std::size_t ParseBracketStep(const std::string& path, std::size_t pos, XMP_ExpandedXPath* out) {
  const std::size_t len = path.size();
  const std::size_t open = pos;
  std::size_t p = pos + 1;

  if (p < len && path[p] >= '0' && path[p] <= '9') {
    while (p < len && path[p] >= '0' && path[p] <= '9') ++p;
    if (p >= len || path[p] != ']') XMP_ThrowError(kXMPErr_BadXPath, "Missing ']' for integer array index");
    out->emplace_back(path.substr(open, p + 1 - open), kStep_ArrayIndex);
    return p + 1;
  }

  while (p < len && path[p] != '=' && path[p] != ']') ++p;
  if (p >= len) XMP_ThrowError(kXMPErr_BadXPath, "Missing ']' or '=' for array index");

  if (path[p] == ']') {
    std::string text = path.substr(open, p + 1 - open);
    if (text != "[last()]") XMP_ThrowError(kXMPErr_BadXPath, "Invalid non-numeric array index");
    out->emplace_back(std::move(text), kStep_ArrayLast);
    return p + 1;
  }

  const std::size_t eq = p;
  ++p;
  if (p >= len || (path[p] != '"' && path[p] != '\'')) {
    XMP_ThrowError(kXMPErr_BadXPath, "Invalid quote in array selector");
  }
  const char quote = path[p];
  ++p;
  for (;;) {
    if (p >= len) XMP_ThrowError(kXMPErr_BadXPath, "No terminating quote for array selector");
    if (path[p] == quote) {
      if (p + 1 < len && path[p + 1] == quote) {
        p += 2;
        continue;
      }
      break;
    }
    ++p;
  }
  ++p;  // past the closing quote
  if (p >= len || path[p] != ']') XMP_ThrowError(kXMPErr_BadXPath, "Missing ']' for array index");

  std::string text = path.substr(open, p + 1 - open);
  if (text.size() > 1 && text[1] == '@') {
    text[1] = '?';
    if (text.compare(0, 11, "[?xml:lang=") != 0) XMP_ThrowError(kXMPErr_BadXPath, "Only xml:lang allowed with '@'");
  }
  const std::size_t nameEnd = eq - open;  // index of '=' inside text
  if (text[1] == '?') {
    CheckQualifiedName(text.data() + 2, text.data() + nameEnd);
    out->emplace_back(std::move(text), kStep_QualSelector);
  } else {
    CheckQualifiedName(text.data() + 1, text.data() + nameEnd);
    out->emplace_back(std::move(text), kStep_FieldSelector);
  }
  return p + 1;
}

}  // namespace

void ParseXPath(const char* schemaNS, const char* propPath, XMP_ExpandedXPath* expandedXPath) {
  expandedXPath->clear();
  const std::string path = propPath ? propPath : "";
  const std::string uri = schemaNS ? schemaNS : "";
  const std::size_t len = path.size();

  expandedXPath->reserve(2 + static_cast<std::size_t>(std::count_if(
                                 path.begin(), path.end(), [](char c) { return c == '/' || c == '['; })));

  std::size_t pos = 0;
  while (pos < len && !IsStepEnd(path[pos])) ++pos;
  std::string rootName = path.substr(0, pos);
  if (rootName.empty()) XMP_ThrowError(kXMPErr_BadXPath, "Empty initial XPath step");
  if (uri.empty()) XMP_ThrowError(kXMPErr_BadSchema, "Schema namespace URI is required");
  if (rootName[0] == '?' || rootName[0] == '@') {
    XMP_ThrowError(kXMPErr_BadXPath, "Top level name must not be a qualifier");
  }

  std::string schemaPrefix;
  if (!XMP_LookupPrefix(uri, &schemaPrefix)) XMP_ThrowError(kXMPErr_BadSchema, "Unregistered schema namespace URI");

  const std::size_t colon = rootName.find(':');
  const char* rn = rootName.data();
  if (colon == std::string::npos) {
    CheckSimpleXMLName(rn, rn + rootName.size());
  } else {
    CheckSimpleXMLName(rn, rn + colon);
    CheckSimpleXMLName(rn + colon + 1, rn + rootName.size());
    if (rootName.compare(0, colon + 1, schemaPrefix) != 0) {
      XMP_ThrowError(kXMPErr_BadSchema, "Schema namespace URI and prefix mismatch");
    }
  }

  expandedXPath->emplace_back(uri, kXMP_NodeIsSchema);
  std::string rootStep = (colon == std::string::npos) ? schemaPrefix + rootName : rootName;
  std::uint32_t rootOptions = kStep_StructField;
  if (sRegisteredAliases != nullptr && sRegisteredAliases->count(rootStep) != 0) rootOptions |= kStep_AliasRoot;
  expandedXPath->emplace_back(std::move(rootStep), rootOptions);

  while (pos < len) {
    if (path[pos] == '/') ++pos;
    if (pos < len && path[pos] == '*') {
      ++pos;
      if (pos >= len || path[pos] != '[') XMP_ThrowError(kXMPErr_BadXPath, "Missing '[' after '*'");
    }
    if (pos < len && path[pos] == '[') {
      pos = ParseBracketStep(path, pos, expandedXPath);
      continue;
    }

    const std::size_t start = pos;
    while (pos < len && !IsStepEnd(path[pos])) ++pos;
    std::string step = path.substr(start, pos - start);
    if (step.empty()) XMP_ThrowError(kXMPErr_BadXPath, "Empty XPath step");
    if (step[0] == '@') {
      step[0] = '?';
      if (step != "?xml:lang") XMP_ThrowError(kXMPErr_BadXPath, "Only xml:lang allowed with '@'");
    }
    if (step[0] == '?') {
      CheckQualifiedName(step.data() + 1, step.data() + step.size());
      expandedXPath->emplace_back(std::move(step), kStep_Qualifier);
    } else {
      CheckQualifiedName(step.data(), step.data() + step.size());
      expandedXPath->emplace_back(std::move(step), kStep_StructField);
    }
  }
}

// ---------------------------------------------------------------------------
// Lookups

XMP_Node* LocateSchemaNode(XMP_Node* xmpTree, const char* nsURI, bool createNodes, XMP_NodePtrPos* ptrPos,
                           XMP_PrefixProvider prefixProvider, void* providerContext) {
  for (auto it = xmpTree->children.begin(); it != xmpTree->children.end(); ++it) {
    if ((*it)->name == nsURI) {
      if (ptrPos) *ptrPos = it;
      return *it;
    }
  }
  if (!createNodes) return nullptr;

  auto* schema = new XMP_Node(xmpTree, nsURI, kXMP_NodeIsSchema | kXMP_NodeNewImplicit);
  try {
    if (prefixProvider != nullptr && providerContext != nullptr) {
      const char* prefix = nullptr;
      std::uint32_t prefixLen = 0;
      (void)prefixProvider(providerContext, nsURI, &prefix, &prefixLen);
      if (prefix != nullptr) schema->value.assign(prefix, prefixLen);
    } else {
      // Every path passed ParseXPath, which refuses unregistered URIs, so a
      // miss here leaves the prefix empty rather than failing.
      (void)XMP_LookupPrefix(nsURI, &schema->value);
    }
    xmpTree->children.push_back(schema);
  } catch (...) {
    delete schema;
    throw;
  }
  if (ptrPos) *ptrPos = xmpTree->children.end() - 1;
  return schema;
}

XMP_Node* LocateChildNode(XMP_Node* parent, const std::string& childName, bool createNodes,
                          XMP_NodePtrPos* ptrPos) {
  if (!(parent->options & (kXMP_NodeIsSchema | kXMP_PropValueIsStruct))) {
    if (!(parent->options & kXMP_NodeNewImplicit)) {
      XMP_ThrowError(kXMPErr_BadXPath, "Named children only allowed for schemas and structs");
    }
    if (parent->options & kXMP_PropIsArrayValue) {
      XMP_ThrowError(kXMPErr_BadXPath, "Named children not allowed for arrays");
    }
    if (!createNodes) {
      XMP_ThrowError(kXMPErr_InternalFailure, "Parent is new implicit node, but createNodes is false");
    }
    parent->options |= kXMP_PropValueIsStruct;
  }

  for (auto it = parent->children.begin(); it != parent->children.end(); ++it) {
    if ((*it)->name == childName) {
      if (ptrPos) *ptrPos = it;
      return *it;
    }
  }
  if (!createNodes) return nullptr;

  auto* child = new XMP_Node(parent, childName, kXMP_NodeNewImplicit);
  try {
    parent->children.push_back(child);
  } catch (...) {
    delete child;
    throw;
  }
  if (ptrPos) *ptrPos = parent->children.end() - 1;
  return child;
}

XMP_Node* LocateQualifierNode(XMP_Node* parent, const std::string& qualName, bool createNodes,
                              XMP_NodePtrPos* ptrPos) {
  for (auto it = parent->qualifiers.begin(); it != parent->qualifiers.end(); ++it) {
    if ((*it)->name == qualName) {
      if (ptrPos) *ptrPos = it;
      return *it;
    }
  }
  if (!createNodes) return nullptr;

  auto* qual = new XMP_Node(parent, qualName, kXMP_NodeNewImplicit | kXMP_PropIsQualNode);
  std::size_t index = parent->qualifiers.size();
  bool isLang = false, isType = false;
  if (qualName == "xml:lang") {
    isLang = true;
    index = 0;
  } else if (qualName == "rdf:type") {
    isType = true;
    index = (parent->options & kXMP_PropHasLangQual) ? 1 : 0;
    if (index > parent->qualifiers.size()) index = parent->qualifiers.size();
  }
  try {
    parent->qualifiers.insert(parent->qualifiers.begin() + static_cast<std::ptrdiff_t>(index), qual);
  } catch (...) {
    delete qual;
    throw;
  }
  parent->options |= kXMP_PropHasQualNodes;
  if (isLang) parent->options |= kXMP_PropHasLangQual;
  if (isType) parent->options |= kXMP_PropHasTypeQual;
  if (ptrPos) *ptrPos = parent->qualifiers.begin() + static_cast<std::ptrdiff_t>(index);
  return qual;
}

std::int32_t FindItemByField(const XMP_Node* arrayNode, const std::string& fieldName,
                             const std::string& fieldValue) {
  for (std::size_t i = 0; i < arrayNode->children.size(); ++i) {
    const XMP_Node* item = arrayNode->children[i];
    if (!(item->options & kXMP_PropValueIsStruct)) {
      XMP_ThrowError(kXMPErr_BadXPath, "Field selector must be used on array of struct");
    }
    for (const XMP_Node* field : item->children) {
      if (field->name == fieldName && field->value == fieldValue) return static_cast<std::int32_t>(i);
    }
  }
  return -1;
}

std::int32_t FindItemByLang(const XMP_Node* arrayNode, const std::string& lang) {
  if (!(arrayNode->options & kXMP_PropIsArrayValue)) {
    XMP_ThrowError(kXMPErr_BadXPath, "Language item must be used on array");
  }
  for (std::size_t i = 0; i < arrayNode->children.size(); ++i) {
    const XMP_Node* item = arrayNode->children[i];
    if (HasLeadingLang(item) && item->qualifiers[0]->value == lang) return static_cast<std::int32_t>(i);
  }
  return -1;
}

void SplitSelector(const std::string& step, std::string* name, std::string* value) {
  std::size_t nameStart = 1;
  if (nameStart < step.size() && step[nameStart] == '?') ++nameStart;
  const std::size_t eq = step.find('=', nameStart);
  *name = step.substr(nameStart, eq - nameStart);

  const char quote = step[eq + 1];
  const std::size_t valueEnd = step.size() - 2;  // the closing quote, before ']'
  value->clear();
  for (std::size_t i = eq + 2; i < valueEnd; ++i) {
    value->push_back(step[i]);
    if (step[i] == quote && i + 1 < valueEnd && step[i + 1] == quote) ++i;
  }
}

XMP_Node* FollowXPathStep(XMP_Node* parent, const XMP_ExpandedXPath& path, std::size_t stepNum,
                          bool createNodes, XMP_NodePtrPos* ptrPos, bool aliasedArrayItem) {
  const XPathStep& step = path[stepNum];
  const std::uint32_t kind = step.options & kStep_KindMask;
  XMP_Node* result = nullptr;
  XMP_NodePtrPos pos;

  if (kind == kStep_StructField) {
    result = LocateChildNode(parent, step.text, createNodes, &pos);
  } else if (kind == kStep_Qualifier) {
    result = LocateQualifierNode(parent, step.text.substr(1), createNodes, &pos);
  } else {
    if (!(parent->options & kXMP_PropIsArrayValue)) XMP_ThrowError(kXMPErr_BadXPath, "Indexing applied to non-array");
    XMP_NodeOffspring& items = parent->children;
    std::int64_t index = -1;  // 0-based

    if (kind == kStep_ArrayIndex) {
      std::uint64_t n = 0;
      for (std::size_t i = 1; i + 1 < step.text.size(); ++i) {
        n = n * 10 + static_cast<std::uint64_t>(step.text[i] - '0');
        if (n > 2147483647u) XMP_ThrowError(kXMPErr_BadXPath, "Array index overflow");
      }
      if (n == 0) XMP_ThrowError(kXMPErr_BadXPath, "Array index must be larger than zero");
      if (createNodes && n == items.size() + 1) {
        auto* item = new XMP_Node(parent, "[]", kXMP_NodeNewImplicit);
        try {
          items.push_back(item);
        } catch (...) {
          delete item;
          throw;
        }
      }
      if (n <= items.size()) index = static_cast<std::int64_t>(n) - 1;
    } else if (kind == kStep_ArrayLast) {
      index = static_cast<std::int64_t>(items.size()) - 1;
    } else if (kind == kStep_QualSelector) {
      std::string qualName, qualValue;
      SplitSelector(step.text, &qualName, &qualValue);
      if (qualName == "xml:lang") {
        CanonicalizeLangTag(&qualValue);
        index = FindItemByLang(parent, qualValue);
      } else {
        for (std::size_t i = 0; i < items.size() && index < 0; ++i) {
          for (const XMP_Node* q : items[i]->qualifiers) {
            if (q->name == qualName && q->value == qualValue) {
              index = static_cast<std::int64_t>(i);
              break;
            }
          }
        }
      }
      if (index < 0 && createNodes && aliasedArrayItem) {
        auto* item = new XMP_Node(parent, "[]",
                                  kXMP_NodeNewImplicit | kXMP_PropHasQualNodes | kXMP_PropHasLangQual);
        try {
          item->qualifiers.push_back(nullptr);
          item->qualifiers[0] = new XMP_Node(item, "xml:lang", "x-default", kXMP_PropIsQualNode);
          items.insert(items.begin(), item);
        } catch (...) {
          delete item;
          throw;
        }
        index = 0;
      }
    } else if (kind == kStep_FieldSelector) {
      std::string fieldName, fieldValue;
      SplitSelector(step.text, &fieldName, &fieldValue);
      index = FindItemByField(parent, fieldName, fieldValue);
    } else {
      XMP_ThrowEnforce("unknown path step kind", __FILE__, __LINE__);
    }

    if (index >= 0) {
      pos = items.begin() + static_cast<std::ptrdiff_t>(index);
      result = *pos;
    }
  }

  if (result == nullptr) return nullptr;
  if (ptrPos) *ptrPos = pos;
  if (result->options & kXMP_NodeNewImplicit) result->options |= (step.options & kXMP_ArrayFormBits);
  return result;
}

void RemoveNodeAnywhere(XMP_Node* node) {
  XMP_Node* parent = node->parent;
  XMP_NodeOffspring& list = (node->options & kXMP_PropIsQualNode) ? parent->qualifiers : parent->children;
  auto it = std::find(list.begin(), list.end(), node);
  if (it != list.end()) RemoveSubtree(it);
}

XMP_Node* LocateNode(XMP_Node* xmpTree, const XMP_ExpandedXPath& path, bool createNodes,
                     std::uint32_t leafOptions, XMP_NodePtrPos* ptrPos, XMP_Node** firstCreated) {
  if (firstCreated) *firstCreated = nullptr;
  if (path.empty()) XMP_ThrowError(kXMPErr_BadXPath, "Empty XPath");

  // Only the first node created is remembered: everything made later hangs
  // below it, so removing it undoes the whole lookup. It is kept as a node
  // pointer because list positions shift while the lookup goes on.
  XMP_Node* rollback = nullptr;
  XMP_NodePtrPos currPos;
  XMP_Node* currNode = nullptr;

  // Settles a node just reached; `nextStep` is the caller's step that follows.
  auto settle = [&](XMP_Node* node, std::size_t nextStep) {
    if (!(node->options & kXMP_NodeNewImplicit)) return;
    node->options &= ~kXMP_NodeNewImplicit;
    // Without creation the node was left unsettled by someone else; it is
    // not this lookup's to take back or to reshape.
    if (!createNodes) return;
    if (rollback == nullptr) rollback = node;
    if (!(node->options & kXMP_NodeIsSchema) && !(node->options & kXMP_CompositeBits) &&
        nextStep < path.size() && (path[nextStep].options & kStep_KindMask) == kStep_StructField) {
      node->options |= kXMP_PropValueIsStruct;
    }
  };

  try {
    std::size_t firstCallerStep = 1;
    if (path.size() < 2 || !(path[1].options & kStep_AliasRoot)) {
      currNode = LocateSchemaNode(xmpTree, path[0].text.c_str(), createNodes, &currPos);
      if (currNode == nullptr) return nullptr;
      settle(currNode, 1);
    } else {
      const auto alias = sRegisteredAliases->find(path[1].text);
      if (alias == sRegisteredAliases->end()) XMP_ThrowEnforce("alias step without alias", __FILE__, __LINE__);
      const XMP_ExpandedXPath& target = alias->second;
      firstCallerStep = 2;

      currNode = LocateSchemaNode(xmpTree, target[0].text.c_str(), createNodes, &currPos);
      if (currNode == nullptr) return nullptr;
      settle(currNode, 2);

      currNode = FollowXPathStep(currNode, target, 1, createNodes, &currPos);
      if (currNode == nullptr) {
        if (rollback) RemoveNodeAnywhere(rollback);
        return nullptr;
      }
      settle(currNode, 2);

      if ((target[1].options & kXMP_ArrayFormBits) && target.size() > 2) {
        currNode = FollowXPathStep(currNode, target, 2, createNodes, &currPos, true);
        if (currNode == nullptr) {
          if (rollback) RemoveNodeAnywhere(rollback);
          return nullptr;
        }
        settle(currNode, 2);
      }
    }

    for (std::size_t stepNum = firstCallerStep; stepNum < path.size(); ++stepNum) {
      currNode = FollowXPathStep(currNode, path, stepNum, createNodes, &currPos);
      if (currNode == nullptr) {
        if (rollback) RemoveNodeAnywhere(rollback);
        return nullptr;
      }
      settle(currNode, stepNum + 1);
    }
  } catch (...) {
    if (rollback) RemoveNodeAnywhere(rollback);
    throw;
  }

  if (rollback != nullptr) currNode->options |= leafOptions;
  if (ptrPos) *ptrPos = currPos;
  if (firstCreated) *firstCreated = rollback;
  return currNode;
}

// ---------------------------------------------------------------------------
// Node namespaces

void GetNodeNamespaceURI(const XMP_Node* node, const char** nsURI, std::uint32_t* nsLen) {
  const char* localName = nullptr;
  std::uint32_t localLen = 0;
  GetNodeNamespaceAndLocalName(node, nsURI, nsLen, &localName, &localLen);
}

void GetNodeNamespaceAndLocalName(const XMP_Node* node, const char** nsURI, std::uint32_t* nsLen,
                                  const char** localName, std::uint32_t* localLen) {
  *nsURI = "";
  *nsLen = 0;
  *localName = "";
  *localLen = 0;
  if (node->name.empty()) return;

  if (node->options & kXMP_NodeIsSchema) {
    *nsURI = node->name.c_str();
    *nsLen = static_cast<std::uint32_t>(node->name.size());
    *localName = node->value.c_str();
    *localLen = static_cast<std::uint32_t>(node->value.size());
    return;
  }

  const std::size_t colon = node->name.find(':');
  if (colon == std::string::npos) return;
  const char* uri = nullptr;
  std::uint32_t uriLen = 0;
  if (!XMP_LookupURIPtr(node->name.substr(0, colon + 1), &uri, &uriLen)) return;
  *nsURI = uri;
  *nsLen = uriLen;
  *localName = node->name.c_str() + colon + 1;
  *localLen = static_cast<std::uint32_t>(node->name.size() - colon - 1);
}
