// SPDX-License-Identifier: LicenseRef-Velvane
// Alternative-language text of the DOM-backed metadata object.

#include <string>

#include "xmp/toolkit/XMPCore/Interfaces/IArrayNode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/ISimpleNode_I.h"
#include "xmp/toolkit/XMPCore/source/XMPMeta2.hpp"

using namespace OvexaXMPCore;

namespace {

const char* const kXDefault = "x-default";

DomNode LangQualifier(const DomNode& item) {
  const std::string& xml = DomXMLNamespace();
  return item->GetQualifier(xml.data(), xml.size(), "lang", 4);
}

std::string LangOf(const DomNode& item) { return DomText(DomSimpleValue(LangQualifier(item))); }

DomNode FirstQualifier(const DomNode& item) {
  spINodeIterator it = item->QualifiersIterator();
  return it ? it->GetNode() : DomNode();
}

std::string ValueOf(const DomNode& node) { return DomText(DomSimpleValue(node)); }

bool SameNode(const DomNode& a, const DomNode& b) {
  return a && b && a->GetUnderlyingNode() == b->GetUnderlyingNode();
}

std::string CanonicalLang(const char* lang) {
  std::string copy(lang != nullptr ? lang : "");
  CanonicalizeLangTag(&copy);
  return copy;
}

// Picks the item for a generic and a specific language.
XMP_CLTMatch ChooseDomLocalizedText(const DomNode& arrayNode, std::uint32_t options, const std::string& generic,
                                    const std::string& specific, DomNode* chosen) {
  const std::size_t count = DomChildCount(arrayNode);
  if (!(options & kXMP_PropArrayLangAlt)) {
    if (count == 0 && (options & kXMP_PropArrayAlternative)) return kChoice_None;
    XMP_ThrowError(kXMPErr_BadXPath, "Localized text array is not alt-text");
  }
  if (count == 0) return kChoice_None;
  spIArrayNode array = arrayNode->ConvertToArrayNode();

  for (sizet i = 1; i <= count; ++i) {
    DomNode item = array->GetNodeAtIndex(i);
    if (item->GetNodeType() != kNTSimple) XMP_ThrowError(kXMPErr_BadXPath, "Alt-text array item is not simple");
    if (!LangQualifier(item)) XMP_ThrowError(kXMPErr_BadXPath, "Alt-text array item has no language qualifier");
  }
  for (sizet i = 1; i <= count; ++i) {
    DomNode item = array->GetNodeAtIndex(i);
    if (ValueOf(FirstQualifier(item)) == specific) {
      *chosen = item;
      return kChoice_Specific;
    }
  }
  if (!generic.empty()) {
    DomNode firstMatch;
    for (sizet i = 1; i <= count; ++i) {
      DomNode item = array->GetNodeAtIndex(i);
      const std::string lang = LangOf(item);
      const bool matches = lang.size() >= generic.size() && lang.compare(0, generic.size(), generic) == 0 &&
                           (lang.size() == generic.size() || lang[generic.size()] == '-');
      if (!matches) continue;
      if (firstMatch) {
        *chosen = firstMatch;
        return kChoice_ManyGeneric;
      }
      firstMatch = item;
    }
    if (firstMatch) {
      *chosen = firstMatch;
      return kChoice_OneGeneric;
    }
  }
  for (sizet i = 1; i <= count; ++i) {
    DomNode item = array->GetNodeAtIndex(i);
    if (LangOf(item) == kXDefault) {
      *chosen = item;
      return kChoice_XDefault;
    }
  }
  *chosen = array->GetNodeAtIndex(1);
  return kChoice_FirstItem;
}

// Adds an item with its xml:lang qualifier; an x-default item goes first
// into a non-empty array.
void AddDomLangItem(const spIArrayNode& array, const std::string& lang, const char* value) {
  const std::string ns = DomNameSpace(array);
  const std::string name = DomLocalName(array);
  const std::string& xml = DomXMLNamespace();
  DomNode item = OvexaXMPCore_Int::CreateSimpleNode(ns.data(), ns.size(), name.data(), name.size(), "", 0);
  DomNode qual = OvexaXMPCore_Int::CreateSimpleNode(xml.data(), xml.size(), "lang", 4, "", 0);
  AssignDomNodeValue(item, value, kXMP_PropHasQualNodes | kXMP_PropHasLangQual);
  AssignDomNodeValue(qual, lang.c_str(), kXMP_PropIsQualNode);
  item->InsertQualifier(qual);
  const sizet count = array->ChildCount();
  array->InsertNodeAtIndex(item, count != 0 && ValueOf(qual) == kXDefault ? 1 : count + 1);
}

void SetItemValue(const DomNode& item, const char* value) { AssignDomNodeValue(item, value, DomNodeOptions(item)); }

}  // namespace

bool XMPMeta2::GetLocalizedText(const char* schemaNS, const char* altTextName, const char* genericLang,
                                const char* specificLang, const char** actualLang, std::uint32_t* langSize,
                                const char** itemValue, std::uint32_t* valueSize, std::uint32_t* options) const {
  const std::string generic = CanonicalLang(genericLang);
  const std::string specific = CanonicalLang(specificLang);
  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, altTextName, &path);
  DomNode arrayNode;
  std::uint32_t arrayOptions = 0;
  if (!FindDomNode(metadata, path, &arrayNode, &arrayOptions)) return false;
  DomNode item;
  if (ChooseDomLocalizedText(arrayNode, arrayOptions, generic, specific, &item) == kChoice_None) return false;

  // Both string objects belong to their nodes, so the texts stay valid until
  // those values change.
  OvexaXMPCommon::spcIUTF8String lang = DomSimpleValue(LangQualifier(item));
  OvexaXMPCommon::spcIUTF8String value = DomSimpleValue(item);
  if (actualLang != nullptr) *actualLang = lang->CStr();
  if (langSize != nullptr) *langSize = static_cast<std::uint32_t>(lang->Size());
  if (itemValue != nullptr) *itemValue = value->CStr();
  if (valueSize != nullptr) *valueSize = static_cast<std::uint32_t>(value->Size());
  if (options != nullptr) *options = DomNodeOptions(item);
  return true;
}

void XMPMeta2::SetLocalizedText(const char* schemaNS, const char* altTextName, const char* genericLang,
                                const char* specificLang, const char* itemValue, std::uint32_t /*options*/) {
  const std::string generic = CanonicalLang(genericLang);
  const std::string specific = CanonicalLang(specificLang);
  const char* value = itemValue != nullptr ? itemValue : "";
  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, altTextName, &path);
  DomNode arrayNode;
  if (!FindDomNode(metadata, path, &arrayNode)) {
    if (!LocateDomNode(metadata, path, true, kXMP_PropIsArrayValue | kXMP_PropArrayAlternative, &arrayNode)) {
      XMP_ThrowError(kXMPErr_BadXPath, "Failure creating array node");
    }
  }
  std::uint32_t arrayOptions = DomNodeOptions(arrayNode);
  spIArrayNode array = arrayNode->ConvertToArrayNode();
  if (!(arrayOptions & kXMP_PropArrayLangAlt)) {
    if (!array || array->ChildCount() != 0 || !(arrayOptions & kXMP_PropArrayAlternative)) {
      XMP_ThrowError(kXMPErr_BadXPath, "Localized text array is not alt-text");
    }
    arrayOptions |= kXMP_PropArrayLangAlt;
  }

  DomNode xdItem;
  std::string xdValue;
  const sizet count = array->ChildCount();
  for (sizet i = 1; i <= count; ++i) {
    DomNode item = array->GetNodeAtIndex(i);
    DomNode first = FirstQualifier(item);
    if (!first || DomLocalName(first) != "lang") XMP_ThrowError(kXMPErr_BadXPath, "Language qualifier must be first");
    if (ValueOf(first) == kXDefault) {
      xdItem = item;
      xdValue = ValueOf(item);
      break;
    }
  }

  DomNode chosen;
  const XMP_CLTMatch match = ChooseDomLocalizedText(arrayNode, arrayOptions, generic, specific, &chosen);
  std::string chosenValue;
  if (chosen && chosen->GetNodeType() == kNTSimple) chosenValue = ValueOf(chosen);

  switch (match) {
    case kChoice_None:
      AddDomLangItem(array, kXDefault, value);
      if (specific != kXDefault) AddDomLangItem(array, specific, value);
      return;
    case kChoice_Specific:
      if (specific == kXDefault) {
        const sizet n = array->ChildCount();
        for (sizet i = 1; i <= n; ++i) {
          DomNode item = array->GetNodeAtIndex(i);
          if (!SameNode(item, xdItem) && ValueOf(item) == xdValue) SetItemValue(item, value);
        }
        SetItemValue(chosen, value);
        break;
      }
      [[fallthrough]];
    case kChoice_OneGeneric:
      if (xdItem && !SameNode(xdItem, chosen) && xdValue == chosenValue) SetItemValue(xdItem, value);
      SetItemValue(chosen, value);
      break;
    case kChoice_ManyGeneric:
    case kChoice_FirstItem:
      AddDomLangItem(array, specific, value);
      break;
    case kChoice_XDefault:
      if (array->ChildCount() == 1) SetItemValue(chosen, value);
      AddDomLangItem(array, specific, value);
      break;
    default:
      XMP_ThrowError(kXMPErr_InternalFailure, "Unexpected result from ChooseLocalizedText");
  }

  const bool addsDefault = match == kChoice_Specific || match == kChoice_OneGeneric || match == kChoice_XDefault ||
                           specific != kXDefault;
  if (addsDefault && !xdItem && array->ChildCount() == 1) AddDomLangItem(array, kXDefault, value);
}

void XMPMeta2::DeleteLocalizedText(const char* schemaNS, const char* altTextName, const char* genericLang,
                                   const char* specificLang) {
  const std::string generic = CanonicalLang(genericLang);
  const std::string specific = CanonicalLang(specificLang);
  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, altTextName, &path);
  DomNode arrayNode;
  std::uint32_t arrayOptions = 0;
  if (!FindDomNode(metadata, path, &arrayNode, &arrayOptions)) return;
  DomNode chosen;
  if (ChooseDomLocalizedText(arrayNode, arrayOptions, generic, specific, &chosen) != kChoice_Specific) return;
  const std::string chosenValue = ValueOf(chosen);

  spIArrayNode array = arrayNode->ConvertToArrayNode();
  const sizet count = array->ChildCount();
  const sizet arraySize = count;
  sizet itemIndex = count + 1;
  for (sizet i = 1; i <= count && itemIndex > count; ++i) {
    if (SameNode(array->GetNodeAtIndex(i), chosen)) itemIndex = i;
  }
  XMP_Enforce(itemIndex <= arraySize);
  sizet position = itemIndex;

  sizet companion = 0;
  if (chosen->HasQualifiers() && LangOf(chosen) == kXDefault) {
    if (position != 1) {
      // Exchange the x-default item and item 1.
      DomNode first = array->RemoveNodeAtIndex(1);
      array->RemoveNodeAtIndex(position - 1);
      array->InsertNodeAtIndex(chosen, 1);
      array->InsertNodeAtIndex(first, position);
      position = 1;
    }
    for (sizet i = 2; i <= count && companion == 0; ++i) {
      if (ValueOf(array->GetNodeAtIndex(i)) == chosenValue) companion = i;
    }
  } else if (position >= 2) {
    DomNode first = array->GetNodeAtIndex(1);
    if (ValueOf(first) == chosenValue && LangOf(first) == kXDefault) companion = 1;
  }

  if (companion == 0) {
    array->RemoveNodeAtIndex(position);
  } else if (companion > position) {
    array->RemoveNodeAtIndex(companion);
    array->RemoveNodeAtIndex(position);
  } else {
    array->RemoveNodeAtIndex(position);
    array->RemoveNodeAtIndex(companion);
  }
}
