// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/XMPUtils-FileInfo.hpp"
#include "xmp/toolkit/XMPCore/source/XMPUtils2.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "xmp/toolkit/XMPCore/source/XMPCore_Services.hpp"
#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"

namespace XMPUtilsImpl {

namespace {

UniCharKind KindOf(std::uint32_t cp) {
  if (cp < 0x20 || cp == 0x2028 || cp == 0x2029) return kChar_Control;
  switch (cp) {
    case 0x20: case 0x3000: case 0x303F:
      return kChar_Space;
    case 0x2C: case 0x55D: case 0x60C: case 0x3001: case 0xFE50: case 0xFE51: case 0xFF0C: case 0xFF64:
      return kChar_Comma;
    case 0x3B: case 0x37E: case 0x61B: case 0xFE54: case 0xFF1B:
      return kChar_Semicolon;
    case 0x22: case 0xAB: case 0xBB: case 0x2015: case 0x2039: case 0x203A:
      return kChar_Quote;
    default:
      break;
  }
  if (cp >= 0x2000 && cp <= 0x200B) return kChar_Space;
  if ((cp >= 0x2018 && cp <= 0x201F) || (cp >= 0x3008 && cp <= 0x300F) || (cp >= 0x301D && cp <= 0x301F)) {
    return kChar_Quote;
  }
  return kChar_Normal;
}

// Closing quote of an opening quote; 0 when it has none.
std::uint32_t ClosingQuote(std::uint32_t open) {
  switch (open) {
    case 0x22: return 0x22;
    case 0xAB: return 0xBB;
    case 0xBB: return 0xAB;
    case 0x2015: return 0x2015;
    case 0x2018: return 0x2019;
    case 0x201A: return 0x201B;
    case 0x201C: return 0x201D;
    case 0x201E: return 0x201F;
    case 0x2039: return 0x203A;
    case 0x203A: return 0x2039;
    case 0x3008: return 0x3009;
    case 0x300A: return 0x300B;
    case 0x300C: return 0x300D;
    case 0x300E: return 0x300F;
    case 0x301D: return 0x301F;
    default: return 0;
  }
}

bool MatchesQuote(std::uint32_t cp, UniCharKind kind, std::uint32_t open, std::uint32_t close) {
  if (kind != kChar_Quote) return false;
  if (cp == open || (close != 0 && cp == close)) return true;
  return open == 0x301D && (cp == 0x301E || cp == 0x301F);
}

void AppendUTF8(std::uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (cp >> 18));
    *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

struct CharInfo {
  UniCharKind kind;
  std::size_t len;
  std::uint32_t cp;
};

CharInfo CharAt(const char* text, std::size_t textLen, std::size_t offset) {
  CharInfo info{};
  ClassifyUTF8Char(text, textLen, offset, &info.kind, &info.len, &info.cp);
  return info;
}

void CheckSeparator(const char* separator) {
  const std::size_t len = std::strlen(separator);
  if (len == 0) XMP_ThrowError(kXMPErr_BadParam, "Separator must have one semicolon");
  bool haveSemicolon = false;
  for (std::size_t pos = 0; pos < len;) {
    const CharInfo c = CharAt(separator, len, pos);
    if (c.kind == kChar_Semicolon) {
      if (haveSemicolon) XMP_ThrowError(kXMPErr_BadParam, "Separator can have only one semicolon");
      haveSemicolon = true;
    } else if (c.kind != kChar_Space) {
      XMP_ThrowError(kXMPErr_BadParam, "Separator can have only spaces and one semicolon");
    }
    pos += c.len;
  }
  if (!haveSemicolon) XMP_ThrowError(kXMPErr_BadParam, "Separator must have one semicolon");
}

void CheckQuotes(const char* quotes, std::uint32_t* open, std::uint32_t* close) {
  const std::size_t len = std::strlen(quotes);
  if (len == 0) XMP_ThrowError(kXMPErr_BadParam, "Invalid quoting character");
  const CharInfo first = CharAt(quotes, len, 0);
  if (first.kind != kChar_Quote) XMP_ThrowError(kXMPErr_BadParam, "Invalid quoting character");
  *open = first.cp;
  *close = first.cp;
  if (first.len < len) {
    const CharInfo second = CharAt(quotes, len, first.len);
    if (second.kind != kChar_Quote) XMP_ThrowError(kXMPErr_BadParam, "Invalid quoting character");
    if (first.len + second.len != len) XMP_ThrowError(kXMPErr_BadParam, "Quoting string too long");
    *close = second.cp;
  }
  if (*close != ClosingQuote(*open)) XMP_ThrowError(kXMPErr_BadParam, "Mismatched quote pair");
}

bool IsValueChar(UniCharKind kind, bool allowCommas) {
  return kind == kChar_Normal || kind == kChar_Quote || (kind == kChar_Comma && allowCommas);
}

// Splits an array text into its values (never fails).
std::vector<std::string> SplitValues(const char* text, bool allowCommas) {
  std::vector<std::string> values;
  const std::size_t len = std::strlen(text);
  std::size_t pos = 0;
  while (pos < len) {
    const CharInfo c = CharAt(text, len, pos);
    if (c.kind != kChar_Normal && c.kind != kChar_Quote) {
      pos += c.len;
      continue;
    }
    std::string value;
    if (c.kind == kChar_Quote) {
      const std::uint32_t open = c.cp;
      const std::uint32_t close = ClosingQuote(open);
      pos += c.len;
      while (pos < len) {
        const CharInfo q = CharAt(text, len, pos);
        if (!MatchesQuote(q.cp, q.kind, open, close)) {
          value.append(text + pos, q.len);
          pos += q.len;
          continue;
        }
        const std::size_t next = pos + q.len;
        if (next < len) {
          const CharInfo n = CharAt(text, len, next);
          if (n.cp == q.cp && n.kind == q.kind) {
            value.append(text + pos, q.len);
            pos = next + n.len;
            continue;
          }
        }
        if ((close != 0 && q.cp == close) || (open == 0x301D && (q.cp == 0x301E || q.cp == 0x301F))) {
          pos = next;
          break;
        }
        value.append(text + pos, q.len);
        pos = next;
      }
    } else {
      while (pos < len) {
        const CharInfo u = CharAt(text, len, pos);
        if (IsValueChar(u.kind, allowCommas)) {
          value.append(text + pos, u.len);
          pos += u.len;
          continue;
        }
        if (u.kind == kChar_Space && pos + u.len < len &&
            IsValueChar(CharAt(text, len, pos + u.len).kind, allowCommas)) {
          value.append(text + pos, u.len);
          pos += u.len;
          continue;
        }
        break;
      }
    }
    values.push_back(std::move(value));
  }
  return values;
}

XMP_Node* Tree(const XMPMeta& meta) { return const_cast<XMP_Node*>(&meta.tree); }

bool IsEmptyNode(const XMP_Node* node) {
  return (node->options & kXMP_CompositeBits) ? node->children.empty() : node->value.empty();
}

void RemoveSchema(XMP_Node* root, XMP_Node* schema) {
  auto pos = std::find(root->children.begin(), root->children.end(), schema);
  if (pos != root->children.end()) root->children.erase(pos);
  delete schema;
}

XMP_Node* FindOrAppendSchema(XMP_Node* root, const XMP_Node* model, bool* isNew) {
  XMP_Node* schema = LocateSchemaNode(root, model->name.c_str(), false);
  *isNew = schema == nullptr;
  if (schema == nullptr) {
    auto fresh = std::make_unique<XMP_Node>(root, model->name, model->value, kXMP_NodeIsSchema);
    root->children.push_back(fresh.get());
    schema = fresh.release();
  }
  return schema;
}

// Appends a copy of `source` (with qualifiers and children) to `parent`.
XMP_Node* AppendCopy(const XMP_Node* source, XMP_Node* parent) {
  auto fresh = std::make_unique<XMP_Node>(parent, source->name, source->value, source->options);
  XMP_Node* node = fresh.get();
  parent->children.push_back(node);
  fresh.release();
  CopyNodeContents(source, node, false);
  return node;
}

void ClearSchemaProperties(XMP_Node* root, XMP_Node* schema, bool includeInternal) {
  for (std::size_t i = schema->children.size(); i-- > 0;) {
    XMP_Node* prop = schema->children[i];
    if (!includeInternal && PropertyIsInternal(schema->name, prop->name)) continue;
    schema->children.erase(schema->children.begin() + static_cast<std::ptrdiff_t>(i));
    delete prop;
  }
  if (schema->children.empty()) RemoveSchema(root, schema);
}

// ---- Internal property tables.

const char* const kDMExternal[] = {
    "xmpDM:album",          "xmpDM:altTapeName",    "xmpDM:altTimecode",    "xmpDM:artist",
    "xmpDM:cameraAngle",    "xmpDM:cameraLabel",    "xmpDM:cameraModel",    "xmpDM:cameraMove",
    "xmpDM:client",         "xmpDM:comment",        "xmpDM:composer",       "xmpDM:director",
    "xmpDM:directorPhotography", "xmpDM:engineer",  "xmpDM:genre",          "xmpDM:good",
    "xmpDM:instrument",     "xmpDM:logComment",     "xmpDM:projectName",    "xmpDM:releaseDate",
    "xmpDM:scene",          "xmpDM:shotDate",       "xmpDM:shotDay",        "xmpDM:shotLocation",
    "xmpDM:shotName",       "xmpDM:shotNumber",     "xmpDM:shotSize",       "xmpDM:speakerPlacement",
    "xmpDM:takeNumber",     "xmpDM:tapeName",       "xmpDM:trackNumber",    "xmpDM:videoAlphaMode",
    "xmpDM:videoAlphaPremultipleColor",
};

bool InList(const std::string& name, std::initializer_list<const char*> list) {
  for (const char* entry : list) {
    if (name == entry) return true;
  }
  return false;
}

}  // namespace

void ClassifyUTF8Char(const char* text, std::size_t textLen, std::size_t offset, UniCharKind* kind,
                      std::size_t* charLen, std::uint32_t* codePoint) {
  const auto first = static_cast<std::uint8_t>(text[offset]);
  std::size_t len = 1;
  std::uint32_t cp = first;
  if (first >= 0xC0) {
    while (len < 8 && (first & (0x80u >> len))) ++len;
    if (len > textLen - offset) {
      // A sequence cut short by the end of the text: take what is there and
      // call it an ordinary character.
      *kind = kChar_Normal;
      *charLen = textLen - offset;
      *codePoint = 0xFFFD;
      return;
    }
    cp = len < 7 ? (first & (0x7Fu >> len)) : 0;
    for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<std::uint8_t>(text[offset + i]) & 0x3Fu);
  }
  *kind = KindOf(cp);
  *charLen = len;
  *codePoint = cp;
}

void QuoteItemIfNeeded(std::string* value, std::uint32_t openQuote, std::uint32_t closeQuote, bool allowCommas) {
  const std::size_t len = value->size();
  if (len == 0) return;
  const char* text = value->c_str();
  bool needed = CharAt(text, len, 0).kind == kChar_Quote;
  bool prevSpace = false;
  for (std::size_t pos = 0; !needed && pos < len;) {
    const CharInfo c = CharAt(text, len, pos);
    if (c.kind == kChar_Space) {
      needed = prevSpace;
      prevSpace = true;
    } else {
      prevSpace = false;
      needed = c.kind == kChar_Semicolon || c.kind == kChar_Control || (c.kind == kChar_Comma && !allowCommas);
    }
    pos += c.len;
  }
  if (!needed) return;

  std::string quoted;
  quoted.reserve(len + 8);
  AppendUTF8(openQuote, &quoted);
  for (std::size_t pos = 0; pos < len;) {
    const CharInfo c = CharAt(text, len, pos);
    quoted.append(text + pos, c.len);
    if (MatchesQuote(c.cp, c.kind, openQuote, closeQuote)) quoted.append(text + pos, c.len);
    pos += c.len;
  }
  AppendUTF8(closeQuote, &quoted);
  value->swap(quoted);
}

void CatenateArrayItems(const XMPMeta& xmpObj, const char* schemaNS, const char* arrayName, const char* separator,
                        const char* quotes, std::uint32_t options, std::string* catedStr) {
  CheckSeparator(separator);
  std::uint32_t open = 0;
  std::uint32_t close = 0;
  CheckQuotes(quotes, &open, &close);
  if (sUseDOMBackedClasses) {
    CatenateArrayItems2(xmpObj, schemaNS, arrayName, separator, open, close, options, catedStr);
    return;
  }
  catedStr->clear();

  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, arrayName, &path);
  const XMP_Node* array = LocateNode(Tree(xmpObj), path, false);
  if (array == nullptr) return;
  if ((array->options & (kXMP_PropIsArrayValue | kXMP_PropArrayAlternative)) != kXMP_PropIsArrayValue) {
    XMP_ThrowError(kXMPErr_BadParam, "Named property must be non-alternate array");
  }
  const bool allowCommas = (options & kUtil_AllowCommas) != 0;
  std::string result;
  std::string value;
  for (std::size_t i = 0; i < array->children.size(); ++i) {
    const XMP_Node* item = array->children[i];
    if (item->options & kXMP_CompositeBits) XMP_ThrowError(kXMPErr_BadParam, "Array items must be simple");
    value = item->value;
    QuoteItemIfNeeded(&value, open, close, allowCommas);
    if (i > 0) result += separator;
    result += value;
  }
  catedStr->swap(result);
}

void SeparateArrayItems(XMPMeta* xmpObj, const char* schemaNS, const char* arrayName, std::uint32_t options,
                        const char* catedStr) {
  const std::uint32_t form = CheckSetOptions(options & ~kUtil_AllowCommas, nullptr);
  if (form & ~kXMP_ArrayFormBits) XMP_ThrowError(kXMPErr_BadOptions, "Options can only provide array form");
  if (sUseDOMBackedClasses) {
    SeparateArrayItems2(xmpObj, schemaNS, arrayName, form, SplitValues(catedStr, (options & kUtil_AllowCommas) != 0));
    return;
  }

  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, arrayName, &path);
  XMP_Node* array = LocateNode(&xmpObj->tree, path, false);
  if (array != nullptr) {
    const std::uint32_t existing = array->options & kXMP_ArrayFormBits;
    if (existing == 0 || (array->options & kXMP_PropArrayAlternative)) {
      XMP_ThrowError(kXMPErr_BadXPath, "Named property must be non-alternate array");
    }
    if (form != 0 && form != existing) {
      XMP_ThrowError(kXMPErr_BadXPath, "Mismatch of specified and existing array form");
    }
  }
  std::vector<std::string> values = SplitValues(catedStr, (options & kUtil_AllowCommas) != 0);
  if (array == nullptr) {
    array = LocateNode(&xmpObj->tree, path, true, form | kXMP_PropIsArrayValue);
    if (array == nullptr) XMP_ThrowError(kXMPErr_BadXPath, "Failed to create named array");
  }

  XMP_NodeOffspring oldItems;
  oldItems.swap(array->children);
  array->children.reserve(values.size());
  try {
    for (std::string& value : values) {
      auto match = std::find_if(oldItems.begin(), oldItems.end(),
                                [&](const XMP_Node* item) { return item->value == value; });
      if (match != oldItems.end()) {
        array->children.push_back(*match);
        oldItems.erase(match);
      } else {
        auto fresh = std::make_unique<XMP_Node>(array, "[]", value, 0);
        array->children.push_back(fresh.get());
        fresh.release();
      }
    }
  } catch (...) {
    for (XMP_Node* item : oldItems) delete item;
    throw;
  }
  for (XMP_Node* item : oldItems) delete item;
}

bool PropertyIsInternal(const std::string& schemaURI, const std::string& propName) {
  if (schemaURI == kXMP_NS_DC) return InList(propName, {"dc:format", "dc:language"});
  if (schemaURI == kXMP_NS_XMP) {
    return InList(propName, {"xmp:BaseURL", "xmp:CreatorTool", "xmp:Format", "xmp:Locale", "xmp:MetadataDate",
                             "xmp:ModifyDate"});
  }
  if (schemaURI == kXMP_NS_PDF) {
    return InList(propName, {"pdf:BaseURL", "pdf:Creator", "pdf:ModDate", "pdf:PDFVersion", "pdf:Producer"});
  }
  if (schemaURI == kXMP_NS_TIFF) return !InList(propName, {"tiff:ImageDescription", "tiff:Artist", "tiff:Copyright"});
  if (schemaURI == kXMP_NS_EXIF) return propName != "exif:UserComment";
  if (schemaURI == kXMP_NS_EXIF_Aux) return true;
  if (schemaURI == kXMP_NS_Tessary) return InList(propName, {"tessary:ICCProfile", "tessary:TextLayers"});
  if (schemaURI == kXMP_NS_VXS) return true;
  if (schemaURI == kXMP_NS_DM) {
    const auto begin = std::begin(kDMExternal);
    const auto end = std::end(kDMExternal);
    return !std::binary_search(begin, end, propName.c_str(),
                               [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
  }
  if (schemaURI == kXMP_NS_Script) {
    return !InList(propName, {"xmpScript:action", "xmpScript:character", "xmpScript:dialog",
                              "xmpScript:sceneSetting", "xmpScript:sceneTimeOfDay"});
  }
  if (schemaURI == kXMP_NS_BWF) return propName == "bext:version";
  return schemaURI == kXMP_NS_StockPhoto || schemaURI == kXMP_NS_XMP_MM || schemaURI == kXMP_NS_XMP_Text ||
         schemaURI == kXMP_NS_XMP_PagedFile || schemaURI == kXMP_NS_XMP_Graphics ||
         schemaURI == kXMP_NS_XMP_Image || schemaURI == kXMP_NS_XMP_Font;
}

bool ItemsMatch(const XMP_Node* left, const XMP_Node* right) {
  if (left->options & kXMP_PropValueIsStruct) {
    if (left->children.size() != right->children.size()) return false;
    for (const XMP_Node* field : left->children) {
      const XMP_Node* other = LocateChildNode(const_cast<XMP_Node*>(right), field->name, false);
      if (other == nullptr || !ItemsMatch(field, other)) return false;
    }
    return true;
  }
  if (!(left->options & kXMP_PropIsArrayValue)) {
    if (left->value != right->value) return false;
    const bool leftLang = (left->options & kXMP_PropHasLangQual) != 0;
    if (leftLang != ((right->options & kXMP_PropHasLangQual) != 0)) return false;
    if (!leftLang) return true;
    if (left->qualifiers.empty() || right->qualifiers.empty()) return left->qualifiers.empty() == right->qualifiers.empty();
    return left->qualifiers[0]->value == right->qualifiers[0]->value;
  }
  for (const XMP_Node* item : left->children) {
    bool found = false;
    for (const XMP_Node* candidate : right->children) {
      if (ItemsMatch(item, candidate)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

void MergeSubtree(const XMP_Node* source, XMP_Node* destParent, bool mergeCompound, bool replaceOld,
                  bool deleteEmpty) {
  XMP_NodePtrPos destPos;
  XMP_Node* dest = LocateChildNode(destParent, source->name, false, &destPos);

  if (IsEmptyNode(source)) {
    if (deleteEmpty && dest != nullptr) RemoveSubtree(destPos);
    return;
  }
  if (dest == nullptr) {
    CopySubtree(source, destParent, true);
    return;
  }
  const std::uint32_t sourceForm = source->options & kXMP_CompositeBits;
  if (replaceOld && !(sourceForm != 0 && mergeCompound)) {
    dest->value = source->value;
    dest->options = source->options;
    dest->RemoveChildren();
    dest->RemoveQualifiers();
    CopyNodeContents(source, dest, true);
    if ((dest->options & kXMP_CompositeBits) && dest->children.empty()) RemoveSubtree(destPos);
    return;
  }
  if (sourceForm == 0 || sourceForm != (dest->options & kXMP_CompositeBits)) return;

  if (source->options & kXMP_PropValueIsStruct) {
    for (const XMP_Node* field : source->children) {
      MergeSubtree(field, dest, mergeCompound, replaceOld, deleteEmpty);
      if (deleteEmpty && dest->children.empty()) {
        RemoveSubtree(destPos);
        return;
      }
    }
  } else if (source->options & kXMP_PropArrayLangAlt) {
    for (const XMP_Node* item : source->children) {
      if (item->qualifiers.empty() || item->qualifiers[0]->name != "xml:lang") continue;
      const std::string& lang = item->qualifiers[0]->value;
      const std::int32_t index = FindItemByLang(dest, lang);
      if (item->value.empty()) {
        if (deleteEmpty && index != -1) {
          RemoveSubtree(dest->children.begin() + index);
          if (dest->children.empty()) {
            RemoveSubtree(destPos);
            return;
          }
        }
      } else if (index == -1) {
        if (lang == "x-default" && !dest->children.empty()) {
          auto fresh = std::make_unique<XMP_Node>(dest, item->name, item->value, item->options);
          CopyNodeContents(item, fresh.get(), true);
          dest->children.insert(dest->children.begin(), fresh.get());
          fresh.release();
        } else {
          CopySubtree(item, dest, true);
        }
      } else if (replaceOld) {
        dest->children[static_cast<std::size_t>(index)]->value = item->value;
      }
    }
  } else {
    for (const XMP_Node* item : source->children) {
      bool found = false;
      for (const XMP_Node* existing : dest->children) {
        if (ItemsMatch(item, existing)) {
          found = true;
          break;
        }
      }
      if (!found) CopySubtree(item, dest, true);
    }
  }
}

void ApplyTemplate(XMPMeta* workingXMP, const XMPMeta& templateXMP, std::uint32_t options) {
  if (sUseDOMBackedClasses) {
    ApplyTemplate2(workingXMP, templateXMP, options);
    return;
  }
  XMP_Node* working = &workingXMP->tree;
  XMP_Node* templ = Tree(templateXMP);
  const bool includeInternal = (options & kUtil_IncludeInternal) != 0;

  if (options & kTemplate_ClearUnnamed) {
    for (std::size_t s = working->children.size(); s-- > 0;) {
      XMP_Node* schema = working->children[s];
      const XMP_Node* templSchema = LocateSchemaNode(templ, schema->name.c_str(), false);
      for (std::size_t p = schema->children.size(); p-- > 0;) {
        XMP_Node* prop = schema->children[p];
        if (!includeInternal && PropertyIsInternal(schema->name, prop->name)) continue;
        if (templSchema == nullptr ||
            LocateChildNode(const_cast<XMP_Node*>(templSchema), prop->name, false) == nullptr) {
          schema->children.erase(schema->children.begin() + static_cast<std::ptrdiff_t>(p));
          delete prop;
        }
      }
      if (schema->children.empty()) RemoveSchema(working, schema);
    }
  }

  if (!(options & (kTemplate_AddNew | kTemplate_ReplaceExisting | kTemplate_ReplaceDeleteEmpty))) return;
  const bool mergeCompound = (options & kTemplate_AddNew) != 0;
  const bool replaceOld = (options & (kTemplate_ReplaceExisting | kTemplate_ReplaceDeleteEmpty)) != 0;
  const bool deleteEmpty = (options & kTemplate_ReplaceDeleteEmpty) && !(options & kTemplate_ClearUnnamed);

  for (const XMP_Node* templSchema : templ->children) {
    bool isNew = false;
    XMP_Node* schema = FindOrAppendSchema(working, templSchema, &isNew);
    for (const XMP_Node* prop : templSchema->children) {
      if (!includeInternal && PropertyIsInternal(templSchema->name, prop->name)) continue;
      MergeSubtree(prop, schema, mergeCompound, replaceOld, deleteEmpty);
    }
    if (schema->children.empty()) RemoveSchema(working, schema);
  }
}

void AppendProperties(const XMPMeta& source, XMPMeta* dest, std::uint32_t options) {
  if (sUseDOMBackedClasses) {
    AppendProperties2(source, dest, options);
    return;
  }
  const bool includeInternal = (options & kUtil_IncludeInternal) != 0;
  const bool replaceOld = (options & kAppend_ReplaceOld) != 0;
  const bool deleteEmpty = (options & kAppend_DeleteEmpty) != 0;
  for (const XMP_Node* sourceSchema : source.tree.children) {
    bool isNew = false;
    XMP_Node* destSchema = FindOrAppendSchema(&dest->tree, sourceSchema, &isNew);
    for (const XMP_Node* prop : sourceSchema->children) {
      if (!includeInternal && PropertyIsInternal(sourceSchema->name, prop->name)) continue;
      MergeSubtree(prop, destSchema, !replaceOld, replaceOld, deleteEmpty);
    }
    if (destSchema->children.empty()) {
      if (isNew) {
        RemoveSchema(&dest->tree, destSchema);
      } else if (deleteEmpty) {
        DropEmptySchema(destSchema);
      }
    }
  }
}

void RemoveProperties(XMPMeta* xmpObj, const char* schemaNS, const char* propName, std::uint32_t options) {
  if (sUseDOMBackedClasses) {
    RemoveProperties2(xmpObj, schemaNS, propName, options);
    return;
  }
  XMP_Node* root = &xmpObj->tree;
  const bool includeInternal = (options & kUtil_IncludeInternal) != 0;

  if (*propName != 0) {
    if (*schemaNS == 0) XMP_ThrowError(kXMPErr_BadParam, "Property name requires schema namespace");
    XMP_ExpandedXPath path;
    ParseXPath(schemaNS, propName, &path);
    XMP_NodePtrPos pos;
    XMP_Node* node = LocateNode(root, path, false, 0, &pos);
    if (node == nullptr) return;
    if (!includeInternal && PropertyIsInternal(path[0].text, path[1].text)) return;
    DropEmptySchema(RemoveClientNode(pos));
    return;
  }

  if (*schemaNS == 0) {
    for (std::size_t s = root->children.size(); s-- > 0;) {
      ClearSchemaProperties(root, root->children[s], includeInternal);
    }
    return;
  }

  XMP_Node* schema = LocateSchemaNode(root, schemaNS, false);
  if (schema != nullptr) ClearSchemaProperties(root, schema, includeInternal);

  if (!(options & kRemove_IncludeAliases) || sRegisteredAliases == nullptr) return;
  const char* prefix = nullptr;
  std::uint32_t prefixLen = 0;
  if (!XMPMeta::GetNamespacePrefix(schemaNS, &prefix, &prefixLen)) return;
  const std::string aliasPrefix(prefix, prefixLen);
  for (const auto& [aliasName, actualPath] : *sRegisteredAliases) {
    if (aliasName.compare(0, aliasPrefix.size(), aliasPrefix) != 0) continue;
    XMP_NodePtrPos pos;
    XMP_Node* node = LocateNode(root, actualPath, false, 0, &pos);
    if (node == nullptr) continue;
    const XMP_Node* top = node;
    while (top->parent != nullptr && !(top->parent->options & kXMP_NodeIsSchema)) top = top->parent;
    if (top->parent == nullptr) continue;
    if (!includeInternal && PropertyIsInternal(top->parent->name, top->name)) continue;
    DropEmptySchema(RemoveClientNode(pos));
  }
}

void DuplicateSubtree(const XMPMeta& source, XMPMeta* dest, const char* sourceNS, const char* sourceRoot,
                      const char* destNS, const char* destRoot, std::uint32_t options) {
  if (destNS == nullptr || *destNS == 0) destNS = sourceNS;
  if (destRoot == nullptr || *destRoot == 0) destRoot = sourceRoot;
  const bool fullSource = std::strcmp(sourceNS, "*") == 0;
  const bool fullDest = std::strcmp(destNS, "*") == 0;
  const bool sameObject = &source == dest;

  if (sameObject && (fullSource || fullDest)) XMP_ThrowError(kXMPErr_BadParam, "Can't duplicate tree onto itself");
  if (fullSource && fullDest) XMP_ThrowError(kXMPErr_BadParam, "Use Clone for full tree to full tree");
  if (sUseDOMBackedClasses) {
    DuplicateSubtree2(source, dest, sourceNS, sourceRoot, destNS, destRoot, options);
    return;
  }

  if (!fullSource && !fullDest) {
    XMP_ExpandedXPath sourcePath;
    XMP_ExpandedXPath destPath;
    ParseXPath(sourceNS, sourceRoot, &sourcePath);
    ParseXPath(destNS, destRoot, &destPath);
    const XMP_Node* sourceNode = LocateNode(Tree(source), sourcePath, false);
    if (sourceNode == nullptr) XMP_ThrowError(kXMPErr_BadXPath, "Can't find source subtree");
    if (LocateNode(&dest->tree, destPath, false) != nullptr) {
      XMP_ThrowError(kXMPErr_BadXPath, "Destination subtree must not exist");
    }
    XMP_Node* destNode = LocateNode(&dest->tree, destPath, true, 0);
    if (destNode == nullptr) XMP_ThrowError(kXMPErr_BadXPath, "Can't create destination root node");
    if (sameObject) {
      for (const XMP_Node* node = destNode; node != nullptr; node = node->parent) {
        if (node == sourceNode) XMP_ThrowError(kXMPErr_BadXPath, "Destination subtree is within the source subtree");
      }
    }
    destNode->value = sourceNode->value;
    destNode->options = sourceNode->options;
    CopyNodeContents(sourceNode, destNode, false);
    return;
  }

  if (fullDest) {
    XMP_ExpandedXPath sourcePath;
    ParseXPath(sourceNS, sourceRoot, &sourcePath);
    const XMP_Node* sourceNode = LocateNode(Tree(source), sourcePath, false);
    if (sourceNode == nullptr || !(sourceNode->options & kXMP_PropValueIsStruct)) {
      XMP_ThrowError(kXMPErr_BadXPath, "Source must be an existing struct");
    }
    if (!dest->tree.children.empty()) {
      if (!(options & kXMP_ClearExisting)) XMP_ThrowError(kXMPErr_BadXPath, "Destination tree must be empty");
      dest->tree.RemoveChildren();
    }
    for (const XMP_Node* field : sourceNode->children) {
      const std::size_t colon = field->name.find(':');
      if (colon == std::string::npos) continue;
      const std::string prefix = field->name.substr(0, colon);
      const char* uri = nullptr;
      std::uint32_t uriLen = 0;
      if (!XMPMeta::GetNamespaceURI(prefix.c_str(), &uri, &uriLen)) {
        XMP_ThrowError(kXMPErr_BadSchema, "Source field namespace is not global");
      }
      const std::string uriText(uri, uriLen);
      XMP_Node* schema = LocateSchemaNode(&dest->tree, uriText.c_str(), true);
      if (schema == nullptr) XMP_ThrowError(kXMPErr_BadSchema, "Failed to find destination schema");
      schema->options &= ~kXMP_NodeNewImplicit;
      AppendCopy(field, schema);
    }
    return;
  }

  XMP_ExpandedXPath destPath;
  ParseXPath(destNS, destRoot, &destPath);
  XMP_Node* destNode = LocateNode(&dest->tree, destPath, false);
  if (destNode == nullptr || !(destNode->options & kXMP_PropValueIsStruct)) {
    XMP_ThrowError(kXMPErr_BadXPath, "Destination must be an existing struct");
  }
  if (!destNode->children.empty()) {
    if (!(options & kXMP_ClearExisting)) XMP_ThrowError(kXMPErr_BadXPath, "Destination must be an empty struct");
    destNode->RemoveChildren();
  }
  for (const XMP_Node* schema : source.tree.children) {
    for (const XMP_Node* prop : schema->children) AppendCopy(prop, destNode);
  }
}

}  // namespace XMPUtilsImpl
