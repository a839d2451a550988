// SPDX-License-Identifier: LicenseRef-Velvane
// Repairs that bring a freshly parsed tree into the shape the rest of the
// toolkit expects.

#include <cstring>
#include <string>

#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"
#include "xmp/toolkit/XMPCore/source/XMPMeta_Parse_pvt.h"
#include "xmp/toolkit/source/XMP_DateTime.hpp"

namespace {

// Qualified name of a property of a registered namespace; empty when the
// namespace is unknown, which no property name can equal.
std::string QualifiedName(const char* nsURI, const char* localName) {
  std::string prefix;
  if (!XMP_LookupPrefix(nsURI, &prefix)) return std::string();
  return prefix + localName;
}

XMP_Node* FindProperty(XMP_Node* tree, const char* nsURI, const char* localName) {
  XMP_Node* schema = LocateSchemaNode(tree, nsURI, false);
  if (schema == nullptr) return nullptr;
  const std::string name = QualifiedName(nsURI, localName);
  if (name.empty()) return nullptr;
  return LocateChildNode(schema, name, false);
}

void AddXDefaultQualifier(XMP_Node* node, const char* lang) {
  auto* qual = new XMP_Node(node, "xml:lang", lang, kXMP_PropIsQualNode);
  node->qualifiers.insert(node->qualifiers.begin(), qual);
  node->options |= kXMP_PropHasQualNodes | kXMP_PropHasLangQual;
}

void RemoveChildAt(XMP_Node* parent, std::size_t index) {
  XMP_Node* child = parent->children[index];
  parent->children.erase(parent->children.begin() + static_cast<std::ptrdiff_t>(index));
  delete child;
}

void RepairGPSTimeStamp(XMP_Node* tree) {
  XMP_Node* gps = FindProperty(tree, kXMP_NS_EXIF, "GPSTimeStamp");
  if (gps == nullptr) return;
  XMP_DateTimeRecord gpsDate{};
  try {
    ConvertToDate(gps->value.c_str(), &gpsDate);
    if (gpsDate.year != 0 || gpsDate.month != 0 || gpsDate.day != 0) return;
    XMP_Node* other = FindProperty(tree, kXMP_NS_EXIF, "DateTimeOriginal");
    if (other == nullptr) other = FindProperty(tree, kXMP_NS_EXIF, "DateTimeDigitized");
    if (other == nullptr) return;
    XMP_DateTimeRecord otherDate{};
    ConvertToDate(other->value.c_str(), &otherDate);
    gpsDate.year = otherDate.year;
    gpsDate.month = otherDate.month;
    gpsDate.day = otherDate.day;
  } catch (const XMP_Error&) {
    return;  // an unreadable time stamp is left as it was
  }
  // Failing to write the record back is a real fault and ends the parse.
  ConvertFromDate(gpsDate, &gps->value);
}

void RepairUserComment(XMP_Node* tree) {
  XMP_Node* comment = FindProperty(tree, kXMP_NS_EXIF, "UserComment");
  if (comment == nullptr || (comment->options & kXMP_CompositeBits)) return;
  auto* item = new XMP_Node(comment, "[]", comment->value, comment->options);
  item->qualifiers.swap(comment->qualifiers);
  for (XMP_Node* qual : item->qualifiers) qual->parent = item;
  if (!(item->options & kXMP_PropHasLangQual)) AddXDefaultQualifier(item, "x-default");
  comment->value.clear();
  comment->options = kXMP_ArrayFormBits;
  comment->children.push_back(item);
}

void MergeDMCopyright(XMPMeta* xmpObj) {
  XMP_Node* tree = &xmpObj->tree;
  XMP_Node* dmCopyright = FindProperty(tree, kXMP_NS_DM, "copyright");
  if (dmCopyright == nullptr) return;
  try {
    const std::string copyright = dmCopyright->value;
    const std::string rightsName = QualifiedName(kXMP_NS_DC, "rights");
    XMP_Node* dcSchema = LocateSchemaNode(tree, kXMP_NS_DC, true);
    dcSchema->options &= ~kXMP_NodeNewImplicit;
    XMP_Node* rights = LocateChildNode(dcSchema, rightsName, false);
    if (rights == nullptr || rights->children.empty()) {
      const std::string value = "\n\n" + copyright;
      xmpObj->SetLocalizedText(kXMP_NS_DC, rightsName.c_str(), "", "x-default", value.c_str(), 0);
    } else {
      if (FindItemByLang(rights, "x-default") < 0) {
        const std::string first = rights->children[0]->value;
        xmpObj->SetLocalizedText(kXMP_NS_DC, rightsName.c_str(), "", "x-default", first.c_str(), 0);
      }
      const std::int32_t index = FindItemByLang(rights, "x-default");
      if (index >= 0) {
        std::string& text = rights->children[static_cast<std::size_t>(index)]->value;
        const std::size_t split = text.find("\n\n");
        if (split == std::string::npos) {
          if (text != copyright) text += "\n\n" + copyright;
        } else if (text.compare(split + 2, std::string::npos, copyright) != 0) {
          text.replace(split + 2, std::string::npos, copyright);
        }
      }
    }
    const std::string dmName = dmCopyright->name;  // the node dies in the call
    xmpObj->DeleteProperty(kXMP_NS_DM, dmName.c_str());
  } catch (...) {
    // The merge is a courtesy; a packet it cannot handle still parses.
  }
}

void RepairInstanceID(XMP_Node* tree) {
  const std::string& about = tree->name;
  if (about.empty()) return;
  bool isUUID = about.compare(0, 5, "uuid:") == 0;
  if (!isUUID && about.size() == 36) {
    isUUID = true;
    for (std::size_t i = 0; i < about.size() && isUUID; ++i) {
      const char c = about[i];
      const bool dashAllowed = i == 8 || i == 13 || i == 18 || i == 23;
      isUUID = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (dashAllowed && c == '-');
    }
  }
  if (!isUUID) return;

  XMP_ExpandedXPath path;
  ParseXPath(kXMP_NS_XMP_MM, "InstanceID", &path);
  XMP_Node* idNode = LocateNode(tree, path, true);
  if (idNode == nullptr) XMP_ThrowError(kXMPErr_InternalFailure, "Failure creating xmpMM:InstanceID");
  idNode->options = 0;
  idNode->value = about;
  idNode->RemoveChildren();
  idNode->RemoveQualifiers();
  tree->name.clear();
}

}  // namespace

void ArrayifyDCProperties(XMP_Node* tree) {
  XMP_Node* dcSchema = LocateSchemaNode(tree, kXMP_NS_DC, false);
  if (dcSchema == nullptr) return;

  static const struct {
    const char* localName;
    std::uint32_t form;
  } kDCArrays[] = {
      {"creator", kXMP_PropArrayOrdered},     {"date", kXMP_PropArrayOrdered},
      {"description", kXMP_PropArrayLangAlt}, {"rights", kXMP_PropArrayLangAlt},
      {"title", kXMP_PropArrayLangAlt},       {"contributor", kXMP_PropIsArrayValue},
      {"language", kXMP_PropIsArrayValue},    {"publisher", kXMP_PropIsArrayValue},
      {"relation", kXMP_PropIsArrayValue},    {"subject", kXMP_PropIsArrayValue},
      {"type", kXMP_PropIsArrayValue},
  };

  for (std::size_t i = 0; i < dcSchema->children.size(); ++i) {
    XMP_Node* prop = dcSchema->children[i];
    if (prop->options & kXMP_CompositeBits) continue;
    std::uint32_t form = 0;
    for (const auto& entry : kDCArrays) {
      if (prop->name == QualifiedName(kXMP_NS_DC, entry.localName)) form = entry.form;
    }
    if (form == 0) continue;

    auto* array = new XMP_Node(dcSchema, prop->name, CheckSetOptions(form, nullptr));
    dcSchema->children[i] = array;
    if (prop->value.empty()) {
      delete prop;
      continue;
    }
    prop->name = "[]";
    prop->parent = array;
    array->children.push_back(prop);
    if ((form & kXMP_PropArrayLangAlt) && !(prop->options & kXMP_PropHasLangQual)) {
      AddXDefaultQualifier(prop, "x-default");
    }
  }
}

void MoveAliasIntoArray(XMP_Node* schema, std::size_t propIndex, XMP_Node* array, GenericErrorCallback* errorCallback) {
  XMP_Node* alias = schema->children[propIndex];
  if (array->options & kXMP_PropArrayLangAlt) {
    if (alias->options & kXMP_PropHasLangQual) {
      XMP_Error error(kXMPErr_BadXMP, "Alias to x-default already has a language qualifier");
      errorCallback->NotifyClient(kXMPErrSev_OperationFatal, error);
    }
    AddXDefaultQualifier(alias, "x-default");
  }
  schema->children.erase(schema->children.begin() + static_cast<std::ptrdiff_t>(propIndex));
  alias->name = "[]";
  alias->parent = array;
  array->children.insert(array->children.begin(), alias);
}

void CheckAliasMatchesBase(const XMP_Node* aliasNode, const XMP_Node* baseNode, GenericErrorCallback* errorCallback,
                           bool outerCall) {
  bool same = aliasNode->value == baseNode->value && aliasNode->children.size() == baseNode->children.size();
  if (same && !outerCall) {
    same = aliasNode->name == baseNode->name && aliasNode->options == baseNode->options &&
           aliasNode->qualifiers.size() == baseNode->qualifiers.size();
  }
  if (!same) {
    XMP_Error error(kXMPErr_BadXMP, "Mismatch between alias and base nodes");
    errorCallback->NotifyClient(kXMPErrSev_OperationFatal, error);
    throw error;  // a callback record never lets this severity go on
  }
  for (std::size_t i = 0; i < aliasNode->children.size(); ++i) {
    CheckAliasMatchesBase(aliasNode->children[i], baseNode->children[i], errorCallback, false);
  }
  if (outerCall) return;
  for (std::size_t i = 0; i < aliasNode->qualifiers.size(); ++i) {
    CheckAliasMatchesBase(aliasNode->qualifiers[i], baseNode->qualifiers[i], errorCallback, false);
  }
}

void ResolveParsedAliases(XMP_Node* tree, XMP_OptionBits options, GenericErrorCallback* errorCallback) {
  tree->options &= ~kXMP_TreeHasAliasNames;
  const bool checkValues = (options & kXMP_CheckAliasedValues) != 0;

  for (std::size_t s = 0; s < tree->children.size();) {
    XMP_Node* schema = tree->children[s];
    for (std::size_t p = 0; p < schema->children.size();) {
      XMP_Node* prop = schema->children[p];
      if (!(prop->options & kXMP_PropIsAliasName)) {
        ++p;
        continue;
      }
      prop->options &= ~kXMP_PropIsAliasName;
      const auto entry = sRegisteredAliases->find(prop->name);
      if (entry == sRegisteredAliases->end()) {
        ++p;
        continue;
      }
      const XMP_ExpandedXPath& basePath = entry->second;
      const bool itemAlias = basePath.size() > 2;
      const std::uint32_t baseForm = basePath[1].options & kXMP_ArrayFormBits;

      XMP_Node* baseSchema = LocateSchemaNode(tree, basePath[0].text.c_str(), true);
      baseSchema->options &= ~kXMP_NodeNewImplicit;
      XMP_Node* base = LocateChildNode(baseSchema, basePath[1].text, false);

      if (base == nullptr) {
        if (!itemAlias) {
          schema->children.erase(schema->children.begin() + static_cast<std::ptrdiff_t>(p));
          prop->name = basePath[1].text;
          prop->parent = baseSchema;
          baseSchema->children.push_back(prop);
        } else {
          auto* array = new XMP_Node(baseSchema, basePath[1].text, baseForm);
          baseSchema->children.push_back(array);
          MoveAliasIntoArray(schema, p, array, errorCallback);
        }
        continue;
      }

      const XMP_Node* compareWith = base;
      if (itemAlias) {
        // An item alias needs an array to go into; a base of another shape
        // keeps its value and the alias is dropped as for a matching base.
        if (base->options & kXMP_PropIsArrayValue) {
          std::int32_t index = -1;
          if (baseForm & kXMP_PropArrayLangAlt) {
            index = FindItemByLang(base, "x-default");
          } else if (!base->children.empty()) {
            index = 0;
          }
          if (index < 0) {
            MoveAliasIntoArray(schema, p, base, errorCallback);
            continue;
          }
          compareWith = base->children[static_cast<std::size_t>(index)];
        } else {
          compareWith = nullptr;
        }
      }
      if (checkValues && compareWith != nullptr) CheckAliasMatchesBase(prop, compareWith, errorCallback, true);
      RemoveChildAt(schema, p);
    }

    if (schema->children.empty()) {
      tree->children.erase(tree->children.begin() + static_cast<std::ptrdiff_t>(s));
      delete schema;
    } else {
      ++s;
    }
  }
}

void FixAltTextArray(XMP_Node* tree, const char* schemaNS, const char* arrayName) {
  XMP_Node* schema = LocateSchemaNode(tree, schemaNS, false);
  if (schema == nullptr) return;
  XMP_Node* array = LocateChildNode(schema, arrayName, false);
  if (array == nullptr || !(array->options & kXMP_PropIsArrayValue) || (array->options & kXMP_PropArrayLangAlt)) {
    return;
  }
  array->options |= kXMP_PropArrayOrdered | kXMP_PropArrayAlternative | kXMP_PropArrayLangAlt;
  // Kept items are compacted in place so that dropping many items stays
  // linear.
  std::size_t kept = 0;
  for (XMP_Node* item : array->children) {
    const bool drop = (item->options & kXMP_CompositeBits) ||
                      (!(item->options & kXMP_PropHasLangQual) && item->value.empty());
    if (drop) {
      delete item;
      continue;
    }
    if (!(item->options & kXMP_PropHasLangQual)) AddXDefaultQualifier(item, "x-repair");
    array->children[kept++] = item;
  }
  array->children.resize(kept);
}

void RepairParsedProperties(XMPMeta* xmpObj) {
  XMP_Node* tree = &xmpObj->tree;
  if (LocateSchemaNode(tree, kXMP_NS_EXIF, false) != nullptr) {
    RepairGPSTimeStamp(tree);
    RepairUserComment(tree);
  }

  MergeDMCopyright(xmpObj);

  if (XMP_Node* subject = FindProperty(tree, kXMP_NS_DC, "subject"); subject != nullptr) {
    subject->options &= ~(kXMP_PropArrayOrdered | kXMP_PropArrayAlternative | kXMP_PropArrayLangAlt);
  }

  static const struct {
    const char* nsURI;
    const char* localName;
  } kAltTextArrays[] = {
      {kXMP_NS_DC, "description"},
      {kXMP_NS_DC, "rights"},
      {kXMP_NS_DC, "title"},
      {kXMP_NS_XMP_Rights, "UsageTerms"},
      {kXMP_NS_EXIF, "UserComment"},
  };
  for (const auto& entry : kAltTextArrays) {
    const std::string name = QualifiedName(entry.nsURI, entry.localName);
    if (!name.empty()) FixAltTextArray(tree, entry.nsURI, name.c_str());
  }

  RepairInstanceID(tree);
}
