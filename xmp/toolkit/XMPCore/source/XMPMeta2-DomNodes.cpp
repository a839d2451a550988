// SPDX-License-Identifier: LicenseRef-Velvane
// Translation between the classic option bits and DOM nodes: making nodes,
// assigning values, placing array items and deriving option bits.

#include <string>

#include "xmp/toolkit/XMPCore/Interfaces/IArrayNode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/ISimpleNode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IStructureNode_I.h"
#include "xmp/toolkit/XMPCore/source/XMPCore_Services.hpp"
#include "xmp/toolkit/XMPCore/source/XMPMeta2.hpp"

using namespace OvexaXMPCore;
using OvexaXMPCommon::spcIUTF8String;

namespace {

const std::string kXMLNamespace = kXMP_NS_XML;

bool IsControlToBlank(unsigned char c) {
  return (c >= 0x01 && c <= 0x08) || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
}

std::string CleanValue(const char* value) {
  std::string copy(value);
  for (char& c : copy) {
    if (IsControlToBlank(static_cast<unsigned char>(c))) c = ' ';
  }
  const char* pos = copy.data();
  const char* end = pos + copy.size();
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
  return copy;
}

bool HasQualifier(const DomNode& node, const std::string& ns, const char* name) {
  return static_cast<bool>(node->GetQualifier(ns.data(), ns.size(), name, std::char_traits<char>::length(name)));
}

// The item kind a new array item must have to match `first`, or empty.
DomNode MatchingItem(const DomNode& first, const std::string& ns, const std::string& name, std::uint32_t options) {
  const eNodeType kind = first->GetNodeType();
  if ((options & kXMP_PropValueIsStruct) && kind == kNTStructure) {
    return OvexaXMPCore_Int::CreateStructureNode(ns.data(), ns.size(), name.data(), name.size());
  }
  if ((options & kXMP_CompositeBits) == 0 && kind == kNTSimple) {
    return OvexaXMPCore_Int::CreateSimpleNode(ns.data(), ns.size(), name.data(), name.size(), "", 0);
  }
  if (kind != kNTArray) return DomNode();
  const eArrayForm form = first->ConvertToArrayNode()->GetArrayForm();
  if ((options & kXMP_PropArrayAlternative) && form == kAFAlternative) {
    return OvexaXMPCore_Int::CreateAlternativeArrayNode(ns.data(), ns.size(), name.data(), name.size());
  }
  if ((options & kXMP_PropArrayOrdered) && form == kAFOrdered) {
    return OvexaXMPCore_Int::CreateOrderedArrayNode(ns.data(), ns.size(), name.data(), name.size());
  }
  if ((options & kXMP_PropIsArrayValue) && form == kAFUnordered) {
    return OvexaXMPCore_Int::CreateUnorderedArrayNode(ns.data(), ns.size(), name.data(), name.size());
  }
  return DomNode();
}

}  // namespace

const std::string& DomXMLNamespace() { return kXMLNamespace; }

std::string DomText(const spcIUTF8String& text) {
  if (!text) return std::string();
  return std::string(text->CStr(), text->Size());
}

std::string DomNameSpace(const DomNode& node) { return DomText(node->GetNameSpace()); }
std::string DomLocalName(const DomNode& node) { return DomText(node->GetName()); }

void AssignDomNodeValue(const DomNode& node, const char* value, std::uint32_t options) {
  if (!node) return;
  if (options & kXMP_ClearExisting) node->Clear(true, true);
  if (value != nullptr) {
    if ((options & kXMP_CompositeBits) != 0) XMP_ThrowError(kXMPErr_BadXPath, "Composite nodes can't have values");
    spISimpleNode simple = node->ConvertToSimpleNode();
    if (!simple) XMP_ThrowError(kXMPErr_BadXPath, "Composite nodes can't have values");
    std::string copy = CleanValue(value);
    if ((options & kXMP_PropIsQualNode) && DomNameSpace(node) == kXMLNamespace && DomLocalName(node) == "lang") {
      CanonicalizeLangTag(&copy);
    }
    simple->SetValue(copy.data(), copy.size());
    return;
  }
  const eNodeType kind = node->GetNodeType();
  if (((options & kXMP_PropIsArrayValue) && kind == kNTStructure) ||
      ((options & kXMP_PropValueIsStruct) && kind == kNTArray)) {
    XMP_ThrowError(kXMPErr_BadXPath, "Requested and existing composite form mismatch");
  }
  node->Clear(true, true);
}

DomNode MakeDomNode(const std::string& nameSpace, const std::string& localName, std::uint32_t options) {
  const char* ns = nameSpace.data();
  const char* name = localName.data();
  if ((options & kXMP_CompositeBits) == 0) {
    return OvexaXMPCore_Int::CreateSimpleNode(ns, nameSpace.size(), name, localName.size(), nullptr, 0);
  }
  // The array test comes last so that it wins when both composite bits are set.
  if (options & kXMP_PropIsArrayValue) {
    if (options & kXMP_PropArrayAlternative) {
      return OvexaXMPCore_Int::CreateAlternativeArrayNode(ns, nameSpace.size(), name, localName.size());
    }
    if (options & kXMP_PropArrayOrdered) {
      return OvexaXMPCore_Int::CreateOrderedArrayNode(ns, nameSpace.size(), name, localName.size());
    }
    return OvexaXMPCore_Int::CreateUnorderedArrayNode(ns, nameSpace.size(), name, localName.size());
  }
  if (options & kXMP_PropValueIsStruct) {
    return OvexaXMPCore_Int::CreateStructureNode(ns, nameSpace.size(), name, localName.size());
  }
  return DomNode();
}

DomNode MakeDomArrayItem(const spIArrayNode& array, std::uint32_t options) {
  const std::string ns = DomNameSpace(array);
  const std::string name = DomLocalName(array);
  if (array->ChildCount() == 0) return MakeDomNode(ns, name, options);
  DomNode item = MatchingItem(array->GetNodeAtIndex(1), ns, name, options);
  if (!item) XMP_ThrowError(kXMPErr_BadXPath, "Array has to be homogeneous");
  return item;
}

void PlaceDomArrayItem(const spIArrayNode& array, std::int32_t itemIndex, const char* value,
                       std::uint32_t options) {
  const std::int64_t count = static_cast<std::int64_t>(array->ChildCount());
  std::uint32_t location = options & (kXMP_ItemInsertBefore | kXMP_ItemInsertAfter);
  const std::uint32_t checked = CheckSetOptions(options & ~location, value);

  std::int64_t index = itemIndex == -1 ? count : itemIndex;
  if (location == kXMP_ItemInsertAfter && index == 0) {
    location = kXMP_ItemInsertBefore;
    index = 1;
  } else if (location == kXMP_ItemInsertAfter && index == count) {
    location = 0;
    index = count + 1;
  }

  DomNode target;
  if (index == count + 1) {
    if (location & kXMP_ItemInsertAfter) {
      XMP_ThrowError(kXMPErr_BadIndex, "Can't insert before or after implicit new item");
    }
    target = MakeDomArrayItem(array, checked);
    array->InsertNodeAtIndex(target, static_cast<sizet>(index));
  } else {
    if (index < 1 || index > count) XMP_ThrowError(kXMPErr_BadIndex, "Array index out of bounds");
    if (location == 0) {
      DomNode item = array->GetNodeAtIndex(static_cast<sizet>(index));
      // A composite item cannot take a value; the call then changes nothing.
      if (!item || item->GetNodeType() != kNTSimple) return;
      target = item;
    } else {
      target = MakeDomArrayItem(array, checked);
      const std::int64_t at = location == kXMP_ItemInsertAfter ? index + 1 : index;
      array->InsertNodeAtIndex(target, static_cast<sizet>(at));
    }
  }
  AssignDomNodeValue(target, value, checked);
}

std::uint32_t DomNodeOptions(const DomNode& node) {
  if (!node) return 0;
  std::uint32_t options = 0;
  if (node->HasQualifiers()) {
    options |= kXMP_PropHasQualNodes;
    if (HasQualifier(node, kXMLNamespace, "lang")) options |= kXMP_PropHasLangQual;
    if (HasQualifier(node, std::string(kXMP_NS_RDF), "type")) options |= kXMP_PropHasTypeQual;
  }
  if (node->IsQualifierNode()) options |= kXMP_PropIsQualNode;
  switch (node->GetNodeType()) {
    case kNTSimple: {
      spISimpleNode simple = node->ConvertToSimpleNode();
      if (simple && simple->IsURIType()) options |= kXMP_PropValueIsURIRef;
      break;
    }
    case kNTArray: {
      spIArrayNode array = node->ConvertToArrayNode();
      const eArrayForm form = array->GetArrayForm();
      if (form == kAFUnordered) {
        options |= kXMP_PropIsArrayValue;
      } else if (form == kAFOrdered) {
        options |= kXMP_PropIsArrayValue | kXMP_PropArrayOrdered;
      } else if (form == kAFAlternative) {
        options |= kXMP_PropIsArrayValue | kXMP_PropArrayOrdered | kXMP_PropArrayAlternative;
        bool langAlt = true;
        const sizet count = array->ChildCount();
        for (sizet i = 1; i <= count && langAlt; ++i) {
          DomNode item = array->GetNodeAtIndex(i);
          langAlt = item && item->GetNodeType() == kNTSimple && HasQualifier(item, kXMLNamespace, "lang");
        }
        if (langAlt) options |= kXMP_PropArrayLangAlt;
      }
      break;
    }
    case kNTStructure:
      if (node->GetParent()) options |= kXMP_PropValueIsStruct;
      break;
    default:
      break;
  }
  return options;
}

DomNode LocateDomChild(const DomNode& parent, const std::string& localName, const std::string& nameSpace,
                       bool create, std::uint64_t* position) {
  const std::uint32_t parentOptions = DomNodeOptions(parent);
  if ((parentOptions & kXMP_PropIsArrayValue) && !(parentOptions & kXMP_PropValueIsStruct)) {
    XMP_ThrowError(kXMPErr_BadXPath, "Named children not allowed for arrays");
  }
  std::uint64_t place = 0;
  for (spINodeIterator it = DomChildIterator(parent); it; it = it->Next()) {
    ++place;
    DomNode child = it->GetNode();
    if (DomLocalName(child) == localName && DomNameSpace(child) == nameSpace) {
      if (position != nullptr) *position = place;
      return child;
    }
  }
  if (!create) return DomNode();
  spIStructureNode structure = parent->ConvertToStructureNode();
  if (!structure) return DomNode();
  DomNode child = OvexaXMPCore_Int::CreateSimpleNode(nameSpace.data(), nameSpace.size(), localName.data(),
                                                     localName.size(), nullptr, 0);
  structure->AppendNode(child);
  return child;
}

spINodeIterator DomChildIterator(const DomNode& node) {
  if (!node) return spINodeIterator();
  if (spIArrayNode array = node->ConvertToArrayNode()) return array->Iterator();
  if (spIStructureNode structure = node->ConvertToStructureNode()) return structure->Iterator();
  return spINodeIterator();
}

std::size_t DomChildCount(const DomNode& node) {
  if (!node) return 0;
  if (spIArrayNode array = node->ConvertToArrayNode()) return array->ChildCount();
  if (spIStructureNode structure = node->ConvertToStructureNode()) return structure->ChildCount();
  return 0;
}

spcIUTF8String DomSimpleValue(const DomNode& node) {
  if (!node) return spcIUTF8String();
  spISimpleNode simple = node->ConvertToSimpleNode();
  if (!simple) return spcIUTF8String();
  return simple->GetValue();
}

void SplitDomQualifiedName(const std::string& qualifiedName, const spcINameSpacePrefixMap& map,
                           std::string* nameSpace, std::string* localName) {
  const std::size_t colon = qualifiedName.find(':');
  const std::string prefix = colon == std::string::npos ? qualifiedName : qualifiedName.substr(0, colon);
  *localName = colon == std::string::npos ? qualifiedName : qualifiedName.substr(colon + 1);
  nameSpace->clear();
  if (map && !prefix.empty()) *nameSpace = DomText(map->GetNameSpace(prefix.data(), prefix.size()));
}
