// SPDX-License-Identifier: LicenseRef-Velvane
// Property access and alternative-language text of the classic metadata object.

#include <algorithm>
#include <limits>
#include <string>

#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"
#include "xmp/toolkit/XMPCore/source/XMPUtils.hpp"
#include "xmp/toolkit/source/XMP_DateTime.hpp"

namespace {

void HandOut(const XMP_Node* node, const char** value, std::uint32_t* size, std::uint32_t* options) {
  if (value) *value = node->value.c_str();
  if (size) *size = static_cast<std::uint32_t>(node->value.size());
  if (options) *options = node->options;
}

bool IsControlToBlank(unsigned char c) {
  return (c >= 0x01 && c <= 0x08) || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
}

// Walks the non-ASCII characters of a value; throws the decoder's errors and
// 205 for the two non-characters XML cannot carry.
void CheckValueCharacters(const std::string& text) {
  const char* pos = text.data();
  const char* end = pos + text.size();
  while (pos < end) {
    if (static_cast<unsigned char>(*pos) < 0x80) {
      ++pos;
      continue;
    }
    std::uint32_t cp = 0;
    const std::size_t used = XMP_DecodeUTF8(pos, static_cast<std::size_t>(end - pos), &cp);
    if (used == 0) XMP_ThrowError(kXMPErr_BadUnicode, "Incomplete Unicode at end of string");
    if (cp == 0xFFFE || cp == 0xFFFF) XMP_ThrowError(kXMPErr_BadUnicode, "U+FFFE and U+FFFF are not allowed in XML");
    pos += used;
  }
}

std::string BlankControls(const char* value) {
  std::string copy(value);
  for (char& c : copy) {
    if (IsControlToBlank(static_cast<unsigned char>(c))) c = ' ';
  }
  return copy;
}

}  // namespace

// ---------------------------------------------------------------------------
// Value storage

void CheckNodeValue(const char* value) { CheckValueCharacters(BlankControls(value)); }

void StoreNodeValue(XMP_Node* node, const char* value) {
  std::string copy = BlankControls(value);
  CheckValueCharacters(copy);
  if ((node->options & kXMP_PropIsQualNode) && node->name == "xml:lang") CanonicalizeLangTag(&copy);
  node->value.swap(copy);
}

void AssignNodeValue(XMP_Node* node, const char* value, std::uint32_t options) {
  const bool clearExisting = (options & kXMP_ClearExisting) != 0;
  std::uint32_t effective = clearExisting ? (options & ~kXMP_ClearExisting) : (node->options | options);
  // A qualifier stays a qualifier whatever the caller asks: the bit decides
  // which list of the parent the node lives in.
  effective |= (node->options & kXMP_PropIsQualNode);

  if (value != nullptr) {
    if (effective & kXMP_CompositeBits) XMP_ThrowError(kXMPErr_BadXPath, "Composite nodes can't have values");
    CheckNodeValue(value);
  } else if (!clearExisting) {
    if (!node->value.empty()) XMP_ThrowError(kXMPErr_BadXPath, "Composite nodes can't have values");
    if ((effective & kXMP_CompositeBits) && (effective & kXMP_CompositeBits) != (options & kXMP_CompositeBits)) {
      XMP_ThrowError(kXMPErr_BadXPath, "Requested and existing composite form mismatch");
    }
  }

  if (clearExisting) {
    node->value.clear();
    node->RemoveChildren();
    node->RemoveQualifiers();
  }
  node->options = effective;
  if (value != nullptr) {
    StoreNodeValue(node, value);
  } else {
    node->RemoveChildren();
  }
}

void PlaceArrayItem(XMP_Node* arrayNode, std::int32_t itemIndex, const char* itemValue, std::uint32_t options) {
  std::uint32_t location = options & (kXMP_ItemInsertBefore | kXMP_ItemInsertAfter);
  const std::uint32_t itemOptions = CheckSetOptions(options & ~location, itemValue);

  XMP_NodeOffspring& items = arrayNode->children;
  const std::int64_t count = static_cast<std::int64_t>(items.size());
  std::int64_t index = itemIndex;
  if (index == -1) index = count;
  if (index == 0 && location == kXMP_ItemInsertAfter) {
    index = 1;
    location = kXMP_ItemInsertBefore;
  }
  if (index == count && location == kXMP_ItemInsertAfter) {
    index = count + 1;
    location = 0;
  }

  XMP_Node* target = nullptr;
  bool isNew = false;
  if (index == count + 1) {
    if (location & kXMP_ItemInsertAfter) {
      XMP_ThrowError(kXMPErr_BadIndex, "Can't insert before or after implicit new item");
    }
    target = new XMP_Node(arrayNode, "[]", 0);
    isNew = true;
    try {
      items.push_back(target);
    } catch (...) {
      delete target;
      throw;
    }
  } else {
    if (index < 1 || index > count) XMP_ThrowError(kXMPErr_BadIndex, "Array index out of bounds");
    if (location == 0) {
      target = items[static_cast<std::size_t>(index - 1)];
    } else {
      const std::int64_t insertAt = (location == kXMP_ItemInsertAfter) ? index : index - 1;
      target = new XMP_Node(arrayNode, "[]", 0);
      isNew = true;
      try {
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(insertAt), target);
      } catch (...) {
        delete target;
        throw;
      }
    }
  }

  try {
    AssignNodeValue(target, itemValue, itemOptions);
  } catch (...) {
    if (isNew) {
      items.erase(std::find(items.begin(), items.end(), target));
      delete target;
    }
    throw;
  }
}

// ---------------------------------------------------------------------------
// Reads

bool XMPMeta::GetProperty(const char* schemaNS, const char* propName, const char** propValue,
                          std::uint32_t* valueSize, std::uint32_t* options) const {
  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, propName, &path);
  const XMP_Node* node = LocateNode(const_cast<XMP_Node*>(&tree), path, false);
  if (node == nullptr) return false;
  HandOut(node, propValue, valueSize, options);
  return true;
}

bool XMPMeta::GetArrayItem(const char* schemaNS, const char* arrayName, std::int32_t itemIndex,
                           const char** itemValue, std::uint32_t* valueSize, std::uint32_t* options) const {
  if (itemIndex != -1 && itemIndex <= 0) XMP_ThrowError(kXMPErr_BadXPath, "Array index must be larger than zero");
  std::string itemPath;
  XMPUtils::ComposeArrayItemPath(schemaNS, arrayName, itemIndex, &itemPath);
  return GetProperty(schemaNS, itemPath.c_str(), itemValue, valueSize, options);
}

bool XMPMeta::GetStructField(const char* schemaNS, const char* structName, const char* fieldNS,
                             const char* fieldName, const char** fieldValue, std::uint32_t* valueSize,
                             std::uint32_t* options) const {
  std::string fieldPath;
  XMPUtils::ComposeStructFieldPath(schemaNS, structName, fieldNS, fieldName, &fieldPath);
  return GetProperty(schemaNS, fieldPath.c_str(), fieldValue, valueSize, options);
}

bool XMPMeta::GetQualifier(const char* schemaNS, const char* propName, const char* qualNS, const char* qualName,
                           const char** qualValue, std::uint32_t* valueSize, std::uint32_t* options) const {
  std::string qualPath;
  XMPUtils::ComposeQualifierPath(schemaNS, propName, qualNS, qualName, &qualPath);
  return GetProperty(schemaNS, qualPath.c_str(), qualValue, valueSize, options);
}

bool XMPMeta::DoesPropertyExist(const char* schemaNS, const char* propName) const {
  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, propName, &path);
  return LocateNode(const_cast<XMP_Node*>(&tree), path, false) != nullptr;
}

bool XMPMeta::DoesArrayItemExist(const char* schemaNS, const char* arrayName, std::int32_t itemIndex) const {
  std::string itemPath;
  XMPUtils::ComposeArrayItemPath(schemaNS, arrayName, itemIndex, &itemPath);
  return DoesPropertyExist(schemaNS, itemPath.c_str());
}

bool XMPMeta::DoesStructFieldExist(const char* schemaNS, const char* structName, const char* fieldNS,
                                   const char* fieldName) const {
  std::string fieldPath;
  XMPUtils::ComposeStructFieldPath(schemaNS, structName, fieldNS, fieldName, &fieldPath);
  return DoesPropertyExist(schemaNS, fieldPath.c_str());
}

// ---------------------------------------------------------------------------
// Writes

void XMPMeta::SetProperty(const char* schemaNS, const char* propName, const char* propValue,
                          std::uint32_t options) {
  options = CheckSetOptions(options, propValue);
  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, propName, &path);
  // Value problems are found before the lookup may add nodes.
  if (propValue != nullptr) CheckNodeValue(propValue);

  XMP_Node* firstCreated = nullptr;
  XMP_Node* node = LocateNode(&tree, path, true, options, nullptr, &firstCreated);
  if (node == nullptr) XMP_ThrowError(kXMPErr_BadXPath, "Specified property does not exist");
  try {
    AssignNodeValue(node, propValue, options);
  } catch (...) {
    if (firstCreated != nullptr) RemoveNodeAnywhere(firstCreated);
    throw;
  }
}

void XMPMeta::SetArrayItem(const char* schemaNS, const char* arrayName, std::int32_t itemIndex,
                           const char* itemValue, std::uint32_t options) {
  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, arrayName, &path);
  XMP_Node* arrayNode = LocateNode(&tree, path, false);
  if (arrayNode == nullptr) XMP_ThrowError(kXMPErr_BadXPath, "Specified array does not exist");
  PlaceArrayItem(arrayNode, itemIndex, itemValue, options);
}

void XMPMeta::AppendArrayItem(const char* schemaNS, const char* arrayName, std::uint32_t arrayOptions,
                              const char* itemValue, std::uint32_t itemOptions) {
  arrayOptions = CheckSetOptions(arrayOptions, nullptr);
  if (arrayOptions & ~kXMP_ArrayFormBits) {
    XMP_ThrowError(kXMPErr_BadOptions, "Only array form flags allowed for arrayOptions");
  }

  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, arrayName, &path);
  XMP_Node* arrayNode = LocateNode(&tree, path, false);
  XMP_Node* firstCreated = nullptr;
  if (arrayNode != nullptr) {
    if (!(arrayNode->options & kXMP_PropIsArrayValue)) {
      XMP_ThrowError(kXMPErr_BadXPath, "The named property is not an array");
    }
  } else {
    if (arrayOptions == 0) {
      XMP_ThrowError(kXMPErr_BadOptions, "Explicit arrayOptions required to create new array");
    }
    arrayNode = LocateNode(&tree, path, true, arrayOptions, nullptr, &firstCreated);
    if (arrayNode == nullptr) XMP_ThrowError(kXMPErr_BadXPath, "Failure creating array node");
  }

  try {
    PlaceArrayItem(arrayNode, -1, itemValue, itemOptions | kXMP_ItemInsertAfter);
  } catch (...) {
    if (firstCreated != nullptr) RemoveNodeAnywhere(firstCreated);
    throw;
  }
}

void XMPMeta::SetStructField(const char* schemaNS, const char* structName, const char* fieldNS,
                             const char* fieldName, const char* fieldValue, std::uint32_t options) {
  std::string fieldPath;
  XMPUtils::ComposeStructFieldPath(schemaNS, structName, fieldNS, fieldName, &fieldPath);
  SetProperty(schemaNS, fieldPath.c_str(), fieldValue, options);
}

void XMPMeta::SetQualifier(const char* schemaNS, const char* propName, const char* qualNS, const char* qualName,
                           const char* qualValue, std::uint32_t options) {
  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, propName, &path);
  if (LocateNode(&tree, path, false) == nullptr) XMP_ThrowError(kXMPErr_BadXPath, "Specified property does not exist");
  std::string qualPath;
  XMPUtils::ComposeQualifierPath(schemaNS, propName, qualNS, qualName, &qualPath);
  SetProperty(schemaNS, qualPath.c_str(), qualValue, options);
}

// ---------------------------------------------------------------------------
// Deletes

void XMPMeta::DeleteProperty(const char* schemaNS, const char* propName) {
  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, propName, &path);
  XMP_NodePtrPos pos;
  XMP_Node* node = LocateNode(&tree, path, false, 0, &pos);
  if (node == nullptr) return;
  DropEmptySchema(RemoveClientNode(pos));
}

void XMPMeta::DeleteArrayItem(const char* schemaNS, const char* arrayName, std::int32_t itemIndex) {
  std::string itemPath;
  XMPUtils::ComposeArrayItemPath(schemaNS, arrayName, itemIndex, &itemPath);
  DeleteProperty(schemaNS, itemPath.c_str());
}

void XMPMeta::DeleteStructField(const char* schemaNS, const char* structName, const char* fieldNS,
                                const char* fieldName) {
  std::string fieldPath;
  XMPUtils::ComposeStructFieldPath(schemaNS, structName, fieldNS, fieldName, &fieldPath);
  DeleteProperty(schemaNS, fieldPath.c_str());
}

void XMPMeta::DeleteQualifier(const char* schemaNS, const char* propName, const char* qualNS,
                              const char* qualName) {
  std::string qualPath;
  XMPUtils::ComposeQualifierPath(schemaNS, propName, qualNS, qualName, &qualPath);
  DeleteProperty(schemaNS, qualPath.c_str());
}

// ---------------------------------------------------------------------------
// Typed values

namespace {

const char* SimpleValue(const XMPMeta& meta, const char* schemaNS, const char* propName, std::uint32_t* options,
                        bool* found) {
  const char* value = nullptr;
  std::uint32_t size = 0, opts = 0;
  *found = meta.GetProperty(schemaNS, propName, &value, &size, &opts);
  if (!*found) return nullptr;
  if (opts & kXMP_CompositeBits) XMP_ThrowError(kXMPErr_BadXPath, "Property must be simple");
  if (options) *options = opts;
  return value;
}

}  // namespace

bool XMPMeta::GetProperty_Bool(const char* schemaNS, const char* propName, bool* propValue,
                               std::uint32_t* options) const {
  bool found = false;
  std::uint32_t opts = 0;
  const char* text = SimpleValue(*this, schemaNS, propName, &opts, &found);
  if (!found) return false;
  const bool result = XMPUtils::ConvertToBool(text);
  if (propValue) *propValue = result;
  if (options) *options = opts;
  return true;
}

bool XMPMeta::GetProperty_Int64(const char* schemaNS, const char* propName, std::int64_t* propValue,
                                std::uint32_t* options) const {
  bool found = false;
  std::uint32_t opts = 0;
  const char* text = SimpleValue(*this, schemaNS, propName, &opts, &found);
  if (!found) return false;
  std::string trimmed(text);
  XMPUtils::TrimSpaces(&trimmed);
  const std::int64_t result = XMPUtils::ConvertToInt64(trimmed.c_str());
  if (propValue) *propValue = result;
  if (options) *options = opts;
  return true;
}

bool XMPMeta::GetProperty_Int(const char* schemaNS, const char* propName, std::int32_t* propValue,
                              std::uint32_t* options) const {
  std::int64_t wide = 0;
  std::uint32_t opts = 0;
  if (!GetProperty_Int64(schemaNS, propName, &wide, &opts)) return false;
  if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max()) {
    XMP_ThrowError(kXMPErr_BadValue, "Overflow condition");
  }
  if (propValue) *propValue = static_cast<std::int32_t>(wide);
  if (options) *options = opts;
  return true;
}

bool XMPMeta::GetProperty_Float(const char* schemaNS, const char* propName, double* propValue,
                                std::uint32_t* options) const {
  bool found = false;
  std::uint32_t opts = 0;
  const char* text = SimpleValue(*this, schemaNS, propName, &opts, &found);
  if (!found) return false;
  std::string trimmed(text);
  XMPUtils::TrimSpaces(&trimmed);
  const double result = XMPUtils::ConvertToFloat(trimmed.c_str());
  if (propValue) *propValue = result;
  if (options) *options = opts;
  return true;
}

bool XMPMeta::GetProperty_Date(const char* schemaNS, const char* propName, XMP_DateTimeRecord* propValue,
                               std::uint32_t* options) const {
  bool found = false;
  std::uint32_t opts = 0;
  const char* text = SimpleValue(*this, schemaNS, propName, &opts, &found);
  if (!found) return false;
  XMP_DateTimeRecord result{};
  ConvertToDate(text, &result);
  if (propValue) *propValue = result;
  if (options) *options = opts;
  return true;
}

void XMPMeta::SetProperty_Date(const char* schemaNS, const char* propName, const XMP_DateTimeRecord& propValue,
                               std::uint32_t options) {
  std::string text;
  ConvertFromDate(propValue, &text);
  SetProperty(schemaNS, propName, text.c_str(), options);
}

void XMPMeta::SetProperty_Bool(const char* schemaNS, const char* propName, bool propValue, std::uint32_t options) {
  std::string text;
  XMPUtils::ConvertFromBool(propValue, &text);
  SetProperty(schemaNS, propName, text.c_str(), options);
}

void XMPMeta::SetProperty_Int(const char* schemaNS, const char* propName, std::int32_t propValue,
                              std::uint32_t options) {
  std::string text;
  XMPUtils::ConvertFromInt(propValue, "", &text);
  SetProperty(schemaNS, propName, text.c_str(), options);
}

void XMPMeta::SetProperty_Int64(const char* schemaNS, const char* propName, std::int64_t propValue,
                                std::uint32_t options) {
  std::string text;
  XMPUtils::ConvertFromInt64(propValue, "", &text);
  SetProperty(schemaNS, propName, text.c_str(), options);
}

void XMPMeta::SetProperty_Float(const char* schemaNS, const char* propName, double propValue,
                                std::uint32_t options) {
  std::string text;
  XMPUtils::ConvertFromFloat(propValue, "", &text);
  SetProperty(schemaNS, propName, text.c_str(), options);
}

// ---------------------------------------------------------------------------
// Alternative-language text

namespace {

const std::string& ItemLang(const XMP_Node* item) { return item->qualifiers[0]->value; }

bool HasLeadingLangQual(const XMP_Node* item) {
  return !item->qualifiers.empty() && item->qualifiers[0]->name == "xml:lang";
}

void EraseItem(XMP_Node* arrayNode, const XMP_Node* item) {
  auto& items = arrayNode->children;
  auto it = std::find(items.begin(), items.end(), item);
  if (it == items.end()) XMP_ThrowEnforce("item belongs to its array", __FILE__, __LINE__);
  RemoveSubtree(it);
}

}  // namespace

XMP_CLTMatch ChooseLocalizedText(const XMP_Node* arrayNode, const std::string& genericLang,
                                 const std::string& specificLang, const XMP_Node** itemNode) {
  const std::uint32_t opts = arrayNode->options;
  if (!(opts & kXMP_PropArrayLangAlt)) {
    if (!(arrayNode->children.empty() && (opts & kXMP_PropArrayAlternative))) {
      XMP_ThrowError(kXMPErr_BadXPath, "Localized text array is not alt-text");
    }
  }
  *itemNode = nullptr;
  const XMP_NodeOffspring& items = arrayNode->children;
  if (items.empty()) return kChoice_None;

  for (const XMP_Node* item : items) {
    if (item->options & kXMP_CompositeBits) XMP_ThrowError(kXMPErr_BadXPath, "Alt-text array item is not simple");
    if (!HasLeadingLangQual(item)) XMP_ThrowError(kXMPErr_BadXPath, "Alt-text array item has no language qualifier");
  }

  for (const XMP_Node* item : items) {
    if (ItemLang(item) == specificLang) {
      *itemNode = item;
      return kChoice_Specific;
    }
  }

  if (!genericLang.empty()) {
    auto matchesGeneric = [&](const XMP_Node* item) {
      const std::string& lang = ItemLang(item);
      if (lang.size() < genericLang.size() || lang.compare(0, genericLang.size(), genericLang) != 0) return false;
      return lang.size() == genericLang.size() || lang[genericLang.size()] == '-';
    };
    auto first = std::find_if(items.begin(), items.end(), matchesGeneric);
    if (first != items.end()) {
      *itemNode = *first;
      auto second = std::find_if(first + 1, items.end(), matchesGeneric);
      return (second != items.end()) ? kChoice_ManyGeneric : kChoice_OneGeneric;
    }
  }

  for (const XMP_Node* item : items) {
    if (ItemLang(item) == "x-default") {
      *itemNode = item;
      return kChoice_XDefault;
    }
  }
  *itemNode = items[0];
  return kChoice_FirstItem;
}

void AddLangItem(XMP_Node* arrayNode, const std::string& lang, const char* value) {
  auto* item = new XMP_Node(arrayNode, "[]", kXMP_PropHasQualNodes | kXMP_PropHasLangQual);
  try {
    item->qualifiers.push_back(nullptr);
    item->qualifiers[0] = new XMP_Node(item, "xml:lang", kXMP_PropIsQualNode);
    StoreNodeValue(item, value);
    StoreNodeValue(item->qualifiers[0], lang.c_str());
    if (!arrayNode->children.empty() && lang == "x-default") {
      arrayNode->children.insert(arrayNode->children.begin(), item);
    } else {
      arrayNode->children.push_back(item);
    }
  } catch (...) {
    delete item;
    throw;
  }
}

bool XMPMeta::GetLocalizedText(const char* schemaNS, const char* altTextName, const char* genericLang,
                               const char* specificLang, const char** actualLang, std::uint32_t* langSize,
                               const char** itemValue, std::uint32_t* valueSize, std::uint32_t* options) const {
  std::string generic(genericLang ? genericLang : ""), specific(specificLang ? specificLang : "");
  CanonicalizeLangTag(&generic);
  CanonicalizeLangTag(&specific);

  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, altTextName, &path);
  const XMP_Node* arrayNode = LocateNode(const_cast<XMP_Node*>(&tree), path, false);
  if (arrayNode == nullptr) return false;

  const XMP_Node* item = nullptr;
  if (ChooseLocalizedText(arrayNode, generic, specific, &item) == kChoice_None) return false;
  const XMP_Node* lang = item->qualifiers[0];
  if (actualLang) *actualLang = lang->value.c_str();
  if (langSize) *langSize = static_cast<std::uint32_t>(lang->value.size());
  HandOut(item, itemValue, valueSize, options);
  return true;
}

void XMPMeta::SetLocalizedText(const char* schemaNS, const char* altTextName, const char* genericLang,
                               const char* specificLang, const char* itemValue, std::uint32_t /*options*/) {
  std::string generic(genericLang ? genericLang : ""), specific(specificLang ? specificLang : "");
  CanonicalizeLangTag(&generic);
  CanonicalizeLangTag(&specific);
  const char* value = itemValue ? itemValue : "";

  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, altTextName, &path);
  CheckNodeValue(value);
  XMP_Node* arrayNode = LocateNode(&tree, path, true,
                                   kXMP_PropIsArrayValue | kXMP_PropArrayOrdered | kXMP_PropArrayAlternative);
  if (arrayNode == nullptr) XMP_ThrowError(kXMPErr_BadXPath, "Failed to find or create array node");

  XMP_NodeOffspring& items = arrayNode->children;
  if (!(arrayNode->options & kXMP_PropArrayLangAlt)) {
    if (!(items.empty() && (arrayNode->options & kXMP_PropArrayAlternative))) {
      XMP_ThrowError(kXMPErr_BadXPath, "Localized text array is not alt-text");
    }
    arrayNode->options |= kXMP_PropArrayLangAlt;
  }

  bool haveXDefault = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!HasLeadingLangQual(items[i])) XMP_ThrowError(kXMPErr_BadXPath, "Language qualifier must be first");
    if (ItemLang(items[i]) == "x-default") {
      if (i != 0) std::swap(items[0], items[i]);
      haveXDefault = true;
      break;
    }
  }
  XMP_Node* xdItem = haveXDefault ? items[0] : nullptr;

  const XMP_Node* chosenConst = nullptr;
  const XMP_CLTMatch match = ChooseLocalizedText(arrayNode, generic, specific, &chosenConst);
  XMP_Node* chosen = const_cast<XMP_Node*>(chosenConst);
  const bool specificIsDefault = (specific == "x-default");

  switch (match) {
    case kChoice_None:
      AddLangItem(arrayNode, "x-default", value);
      if (!specificIsDefault) AddLangItem(arrayNode, specific, value);
      return;

    case kChoice_Specific:
      if (!specificIsDefault) {
        if (xdItem != nullptr && xdItem != chosen && xdItem->value == chosen->value) StoreNodeValue(xdItem, value);
        StoreNodeValue(chosen, value);
      } else {
        for (XMP_Node* item : items) {
          if (item != chosen && item->value == chosen->value) StoreNodeValue(item, value);
        }
        StoreNodeValue(chosen, value);
      }
      break;

    case kChoice_OneGeneric:
      if (xdItem != nullptr && xdItem != chosen && xdItem->value == chosen->value) StoreNodeValue(xdItem, value);
      StoreNodeValue(chosen, value);
      break;

    case kChoice_ManyGeneric:
    case kChoice_FirstItem:
      AddLangItem(arrayNode, specific, value);
      break;

    case kChoice_XDefault:
      if (items.size() == 1) StoreNodeValue(chosen, value);
      AddLangItem(arrayNode, specific, value);
      break;

    default:
      XMP_ThrowError(kXMPErr_InternalFailure, "Unexpected result from ChooseLocalizedText");
  }

  const bool fillDefault = (match == kChoice_Specific || match == kChoice_OneGeneric || match == kChoice_XDefault) ||
                           !specificIsDefault;
  if (fillDefault && !haveXDefault && items.size() == 1) AddLangItem(arrayNode, "x-default", value);
}

void XMPMeta::DeleteLocalizedText(const char* schemaNS, const char* altTextName, const char* genericLang,
                                  const char* specificLang) {
  std::string generic(genericLang ? genericLang : ""), specific(specificLang ? specificLang : "");
  CanonicalizeLangTag(&generic);
  CanonicalizeLangTag(&specific);

  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, altTextName, &path);
  XMP_Node* arrayNode = LocateNode(&tree, path, false);
  if (arrayNode == nullptr) return;

  const XMP_Node* chosenConst = nullptr;
  if (ChooseLocalizedText(arrayNode, generic, specific, &chosenConst) != kChoice_Specific) return;
  XMP_Node* chosen = const_cast<XMP_Node*>(chosenConst);
  XMP_NodeOffspring& items = arrayNode->children;

  if (ItemLang(chosen) == "x-default") {
    if (items[0] != chosen) std::swap(items[0], *std::find(items.begin(), items.end(), chosen));
    XMP_Node* twin = nullptr;
    if (items.size() >= 2) {
      for (std::size_t i = 1; i < items.size(); ++i) {
        if (items[i]->value == chosen->value) {
          twin = items[i];
          break;
        }
      }
    }
    if (twin != nullptr) EraseItem(arrayNode, twin);
    EraseItem(arrayNode, chosen);
    return;
  }

  XMP_Node* first = items[0];
  const bool firstIsTwin = first != chosen && HasLeadingLangQual(first) && ItemLang(first) == "x-default" &&
                           first->value == chosen->value;
  EraseItem(arrayNode, chosen);
  if (firstIsTwin) EraseItem(arrayNode, first);
}
