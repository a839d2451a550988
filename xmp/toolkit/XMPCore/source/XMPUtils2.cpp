// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/XMPUtils2.hpp"

#include <algorithm>

#include "xmp/toolkit/XMPCore/Interfaces/INameSpacePrefixMap_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/ISimpleNode_I.h"
#include "xmp/toolkit/XMPCore/source/XMPMeta2.hpp"
#include "xmp/toolkit/XMPCore/source/XMPUtils-FileInfo.hpp"

using namespace OvexaXMPCore;

namespace {

std::string ValueOf(const DomNode& node) { return DomText(DomSimpleValue(node)); }

bool Same(const DomNode& a, const DomNode& b) { return a && b && a->GetUnderlyingNode() == b->GetUnderlyingNode(); }

// prefix:local of a top-level property, for the internal-property test.
std::string QualifiedName(const DomNode& node) {
  const std::string ns = DomNameSpace(node);
  return DomText(OvexaXMPCore_Int::GetDefaultNameSpacePrefixMap()->GetPrefix(ns.data(), ns.size())) + ":" +
         DomLocalName(node);
}

std::vector<DomNode> Children(const DomNode& node) {
  std::vector<DomNode> out;
  for (spINodeIterator it = DomChildIterator(node); it; it = it->Next()) out.push_back(it->GetNode());
  return out;
}

// Takes `child` out of `parent`: by name from a structure, by place from an
// array.
void RemoveChild(const DomNode& parent, const DomNode& child) {
  if (spIArrayNode array = parent->ConvertToArrayNode()) {
    array->RemoveNodeAtIndex(child->GetIndex());
  } else if (spIStructureNode structure = parent->ConvertToStructureNode()) {
    const std::string ns = DomNameSpace(child);
    const std::string local = DomLocalName(child);
    structure->RemoveNode(ns.data(), ns.size(), local.data(), local.size());
  }
}

// An array appends, a structure inserts; other parents take nothing.
void AddChild(const DomNode& parent, const DomNode& child) {
  if (spIArrayNode array = parent->ConvertToArrayNode()) {
    array->AppendNode(child);
  } else if (spIStructureNode structure = parent->ConvertToStructureNode()) {
    structure->InsertNode(child);
  }
}

DomNode GetSimpleQualifier2(const DomNode& node, const std::string& ns, const char* name) {
  DomNode qual = node->GetQualifier(ns.data(), ns.size(), name, std::char_traits<char>::length(name));
  return qual && qual->GetNodeType() == kNTSimple ? qual : DomNode();
}

std::int64_t FindItemByLang2(const DomNode& node, const std::string& lang) {
  if (!(DomNodeOptions(node) & kXMP_PropIsArrayValue)) {
    XMP_ThrowError(kXMPErr_BadXPath, "Language item must be used on array");
  }
  spIArrayNode array = node->ConvertToArrayNode();
  const sizet count = array->ChildCount();
  for (sizet i = 1; i <= count; ++i) {
    DomNode qual = GetSimpleQualifier2(array->GetNodeAtIndex(i), DomXMLNamespace(), "lang");
    if (qual && ValueOf(qual) == lang) return static_cast<std::int64_t>(i);
  }
  return -1;
}

void AppendNodeClone2(const DomNode& node, const DomNode& parent, bool skipEmpty) {
  DomNode clone = node->Clone(skipEmpty, true);
  if (clone) AddChild(parent, clone);
}

bool ItemsMatch2(const DomNode& left, const DomNode& right) {
  if (!left || !right) return !left && !right;
  const std::uint32_t leftOptions = DomNodeOptions(left);
  if ((leftOptions & kXMP_CompositeBits) != (DomNodeOptions(right) & kXMP_CompositeBits)) return false;
  if (leftOptions & kXMP_PropValueIsStruct) {
    if (DomChildCount(left) != DomChildCount(right)) return false;
    for (const DomNode& field : Children(left)) {
      if (!ItemsMatch2(field, LocateDomChild(right, DomLocalName(field), DomNameSpace(field), false))) return false;
    }
    return true;
  }
  if (!(leftOptions & kXMP_PropIsArrayValue)) {
    if (ValueOf(left) != ValueOf(right)) return false;
    DomNode leftLang = GetSimpleQualifier2(left, DomXMLNamespace(), "lang");
    DomNode rightLang = GetSimpleQualifier2(right, DomXMLNamespace(), "lang");
    if (!leftLang || !rightLang) return !leftLang && !rightLang;
    return ValueOf(leftLang) == ValueOf(rightLang);
  }
  const std::vector<DomNode> candidates = Children(right);
  for (const DomNode& item : Children(left)) {
    bool found = false;
    for (const DomNode& candidate : candidates) {
      if (ItemsMatch2(item, candidate)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

bool IsEmptyDomNode(const DomNode& node) {
  if (node->GetNodeType() == kNTSimple) return ValueOf(node).empty();
  return DomChildCount(node) == 0;
}

void MergeSubtree2(const DomNode& source, const DomNode& destParent, bool mergeCompound, bool replaceOld,
                   bool deleteEmpty) {
  const std::string ns = DomNameSpace(source);
  const std::string local = DomLocalName(source);
  DomNode dest = LocateDomChild(destParent, local, ns, false);

  if (IsEmptyDomNode(source)) {
    if (deleteEmpty && dest) RemoveChild(destParent, dest);
    return;
  }
  if (!dest) {
    AppendNodeClone2(source, destParent, true);
    return;
  }
  const std::uint32_t sourceOptions = DomNodeOptions(source);
  const std::uint32_t sourceForm = sourceOptions & kXMP_CompositeBits;
  if (replaceOld && !(sourceForm != 0 && mergeCompound)) {
    DomNode clone = source->Clone(true, true);
    if (spIArrayNode array = destParent->ConvertToArrayNode()) {
      const sizet index = dest->GetIndex();
      array->RemoveNodeAtIndex(index);
      if (clone) array->InsertNodeAtIndex(clone, index);
    } else {
      RemoveChild(destParent, dest);
      if (clone) AddChild(destParent, clone);
    }
    if (clone && (DomNodeOptions(clone) & kXMP_CompositeBits) && DomChildCount(clone) == 0) {
      RemoveChild(destParent, clone);
    }
    return;
  }
  if (sourceForm == 0 || sourceForm != (DomNodeOptions(dest) & kXMP_CompositeBits)) return;

  if (sourceOptions & kXMP_PropValueIsStruct) {
    for (const DomNode& field : Children(source)) {
      MergeSubtree2(field, dest, mergeCompound, replaceOld, deleteEmpty);
      if (deleteEmpty && DomChildCount(dest) == 0) {
        RemoveChild(destParent, dest);
        return;
      }
    }
  } else if (sourceOptions & kXMP_PropArrayLangAlt) {
    spIArrayNode destArray = dest->ConvertToArrayNode();
    for (const DomNode& item : Children(source)) {
      DomNode langQual = GetSimpleQualifier2(item, DomXMLNamespace(), "lang");
      if (!langQual) continue;
      const std::string lang = ValueOf(langQual);
      const std::int64_t index = FindItemByLang2(dest, lang);
      const std::string value = ValueOf(item);
      if (value.empty()) {
        if (deleteEmpty && index != -1) {
          destArray->RemoveNodeAtIndex(static_cast<sizet>(index));
          if (destArray->ChildCount() == 0) {
            RemoveChild(destParent, dest);
            return;
          }
        }
      } else if (index == -1) {
        if (lang == "x-default" && destArray->ChildCount() != 0) {
          const std::string itemNS = DomNameSpace(item);
          const std::string itemName = DomLocalName(item);
          DomNode fresh = OvexaXMPCore_Int::CreateSimpleNode(itemNS.data(), itemNS.size(), itemName.data(),
                                                             itemName.size(), value.data(), value.size());
          for (spINodeIterator q = item->QualifiersIterator(); q; q = q->Next()) fresh->InsertQualifier(q->GetNode()->Clone());
          destArray->InsertNodeAtIndex(fresh, 1);
        } else {
          AppendNodeClone2(item, dest, true);
        }
      } else if (replaceOld) {
        destArray->GetNodeAtIndex(static_cast<sizet>(index))->ConvertToSimpleNode()->SetValue(value.data(), value.size());
      }
    }
  } else {
    const std::vector<DomNode> existing = Children(dest);
    for (const DomNode& item : Children(source)) {
      bool found = false;
      for (const DomNode& candidate : existing) {
        if (ItemsMatch2(candidate, item)) {
          found = true;
          break;
        }
      }
      if (!found) AppendNodeClone2(item, dest, true);
    }
  }
}

}  // namespace

namespace XMPUtilsImpl {

void CatenateArrayItems2(const XMPMeta& xmpObj, const char* schemaNS, const char* arrayName, const char* separator,
                         std::uint32_t openQuote, std::uint32_t closeQuote, std::uint32_t options,
                         std::string* catedStr) {
  const auto& meta = dynamic_cast<const XMPMeta2&>(xmpObj);
  catedStr->clear();
  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, arrayName, &path);
  DomNode array;
  std::uint32_t arrayOptions = 0;
  if (!FindDomNode(meta.metadata, path, &array, &arrayOptions)) return;
  if ((arrayOptions & (kXMP_PropIsArrayValue | kXMP_PropArrayAlternative)) != kXMP_PropIsArrayValue) {
    XMP_ThrowError(kXMPErr_BadParam, "Named property must be non-alternate array");
  }
  const bool allowCommas = (options & kUtil_AllowCommas) != 0;
  std::string result;
  bool first = true;
  for (spINodeIterator it = DomChildIterator(array); it; it = it->Next()) {
    DomNode item = it->GetNode();
    if (DomNodeOptions(item) & kXMP_CompositeBits) XMP_ThrowError(kXMPErr_BadParam, "Array items must be simple");
    std::string value = DomText(DomSimpleValue(item));
    QuoteItemIfNeeded(&value, openQuote, closeQuote, allowCommas);
    if (!first) result += separator;
    first = false;
    result += value;
  }
  catedStr->swap(result);
}

void SeparateArrayItems2(XMPMeta* xmpObj, const char* schemaNS, const char* arrayName, std::uint32_t form,
                         const std::vector<std::string>& values) {
  auto& meta = dynamic_cast<XMPMeta2&>(*xmpObj);
  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, arrayName, &path);
  DomNode arrayNode;
  std::uint32_t arrayOptions = 0;
  if (FindDomNode(meta.metadata, path, &arrayNode, &arrayOptions)) {
    const std::uint32_t existing = arrayOptions & kXMP_ArrayFormBits;
    if (existing == 0 || (arrayOptions & kXMP_PropArrayAlternative)) {
      XMP_ThrowError(kXMPErr_BadXPath, "Named property must be non-alternate array");
    }
    if (form != 0 && form != existing) XMP_ThrowError(kXMPErr_BadXPath, "Mismatch of specified and existing array form");
  } else {
    DomNode parent;
    if (!LocateDomNode(meta.metadata, path, true, 0, &parent, nullptr, 1)) {
      XMP_ThrowError(kXMPErr_BadXPath, "Failure creating array node");
    }
    std::string ns, local;
    SplitDomQualifiedName(path.back().text, OvexaXMPCore_Int::GetDefaultNameSpacePrefixMap(), &ns, &local);
    // Unlike the classic form, a missing array gets no default form.
    if ((form & kXMP_PropIsArrayValue) == 0) XMP_ThrowError(kXMPErr_BadXPath, "Failure creating array node");
    arrayNode = MakeDomNode(ns, local, form);
    if (spIStructureNode structure = parent->ConvertToStructureNode()) {
      structure->InsertNode(arrayNode);
    } else if (spIArrayNode parentArray = parent->ConvertToArrayNode()) {
      parentArray->AppendNode(arrayNode);
    } else {
      XMP_ThrowError(kXMPErr_BadXPath, "Failure creating array node");
    }
  }
  spIArrayNode array = arrayNode ? arrayNode->ConvertToArrayNode() : spIArrayNode();
  if (!array) XMP_ThrowError(kXMPErr_BadXPath, "Failed to create named array");

  // Composite old items count as empty values, as in the classic form.
  struct OldItem {
    std::string value;
    DomNode withQualifiers;
    bool used = false;
  };
  std::vector<OldItem> oldItems;
  for (spINodeIterator it = array->Iterator(); it; it = it->Next()) {
    DomNode item = it->GetNode();
    oldItems.push_back({DomText(DomSimpleValue(item)), item->HasQualifiers() ? item->Clone() : DomNode(), false});
  }
  array->Clear(true, false);

  const std::string ns = DomNameSpace(array);
  for (const std::string& value : values) {
    auto match = std::find_if(oldItems.begin(), oldItems.end(),
                              [&](const OldItem& old) { return !old.used && old.value == value; });
    DomNode item = OvexaXMPCore_Int::CreateSimpleNode(ns.data(), ns.size(), "[]", 2, value.data(), value.size());
    if (match != oldItems.end()) {
      match->used = true;
      if (match->withQualifiers) {
        for (spINodeIterator q = match->withQualifiers->QualifiersIterator(); q; q = q->Next()) {
          item->InsertQualifier(q->GetNode()->Clone());
        }
      }
    }
    array->AppendNode(item);
  }
}

void RemoveProperties2(XMPMeta* xmpObj, const char* schemaNS, const char* propName, std::uint32_t options) {
  auto* meta = dynamic_cast<XMPMeta2*>(xmpObj);
  if (meta == nullptr) return;
  const DomNode root = meta->metadata;

  if (*propName != 0) {
    if (*schemaNS == 0) XMP_ThrowError(kXMPErr_BadParam, "Property name requires schema namespace");
    XMP_ExpandedXPath path;
    ParseXPath(schemaNS, propName, &path);
    DomNode node;
    if (!LocateDomNode(root, path, false, 0, &node)) return;
    if (!(options & kUtil_IncludeInternal) && PropertyIsInternal(path[0].text, path[1].text)) return;
    DomNode parent = node->GetParent();
    if (!parent) return;
    const std::string ns = DomNameSpace(node);
    const std::string local = DomLocalName(node);
    if (node->IsQualifierNode()) {
      parent->RemoveQualifier(ns.data(), ns.size(), local.data(), local.size());
    } else if (spIArrayNode array = parent->ConvertToArrayNode()) {
      array->RemoveNodeAtIndex(node->GetIndex());
    } else if (spIStructureNode structure = parent->ConvertToStructureNode()) {
      structure->RemoveNode(ns.data(), ns.size(), local.data(), local.size());
    }
    return;
  }

  if (*schemaNS == 0) {
    meta->metadata->Clear(true, true);
    return;
  }

  const std::string schema(schemaNS);
  std::vector<std::string> doomed;
  for (spINodeIterator it = meta->metadata->Iterator(); it; it = it->Next()) {
    DomNode prop = it->GetNode();
    if (DomNameSpace(prop) == schema) doomed.push_back(DomLocalName(prop));
  }
  for (const std::string& local : doomed) meta->metadata->RemoveNode(schema.data(), schema.size(), local.data(), local.size());

  if (!(options & kRemove_IncludeAliases) || sRegisteredAliases == nullptr) return;
  const char* prefix = nullptr;
  std::uint32_t prefixLen = 0;
  if (!XMPMeta::GetNamespacePrefix(schemaNS, &prefix, &prefixLen)) return;
  const std::string aliasPrefix(prefix, prefixLen);
  for (const auto& entry : *sRegisteredAliases) {
    const std::string& aliasName = entry.first;
    if (aliasName.compare(0, aliasPrefix.size(), aliasPrefix) != 0) continue;
    const std::size_t colon = aliasName.find(':');
    const std::string local = colon == std::string::npos ? aliasName : aliasName.substr(colon + 1);
    meta->metadata->RemoveNode(schema.data(), schema.size(), local.data(), local.size());
  }
}

void ApplyTemplate2(XMPMeta* workingXMP, const XMPMeta& templateXMP, std::uint32_t options) {
  const auto& templ = dynamic_cast<const XMPMeta2&>(templateXMP);
  auto& working = dynamic_cast<XMPMeta2&>(*workingXMP);
  const bool includeInternal = (options & kUtil_IncludeInternal) != 0;

  if (options & kTemplate_ClearUnnamed) {
    std::vector<DomNode> doomed;
    for (const DomNode& prop : Children(working.metadata)) {
      if (!includeInternal && PropertyIsInternal(DomNameSpace(prop), QualifiedName(prop))) continue;
      if (!LocateDomChild(templ.metadata, DomLocalName(prop), DomNameSpace(prop), false)) doomed.push_back(prop);
    }
    for (const DomNode& prop : doomed) RemoveChild(working.metadata, prop);
  }

  if (!(options & (kTemplate_AddNew | kTemplate_ReplaceExisting | kTemplate_ReplaceDeleteEmpty))) return;
  const bool mergeCompound = (options & kTemplate_AddNew) != 0;
  const bool replaceOld = (options & (kTemplate_ReplaceExisting | kTemplate_ReplaceDeleteEmpty)) != 0;
  const bool deleteEmpty = (options & kTemplate_ReplaceDeleteEmpty) && !(options & kTemplate_ClearUnnamed);

  for (const DomNode& prop : Children(templ.metadata)) {
    const std::string ns = DomNameSpace(prop);
    const std::string name = QualifiedName(prop);
    XMP_ExpandedXPath path;
    ParseXPath(ns.c_str(), name.c_str(), &path);
    if (!includeInternal && PropertyIsInternal(ns, name)) continue;
    MergeSubtree2(prop, working.metadata, mergeCompound, replaceOld, deleteEmpty);
  }
}

void AppendProperties2(const XMPMeta& source, XMPMeta* dest, std::uint32_t options) {
  const auto& src = dynamic_cast<const XMPMeta2&>(source);
  auto& dst = dynamic_cast<XMPMeta2&>(*dest);
  const bool includeInternal = (options & kUtil_IncludeInternal) != 0;
  const bool replaceOld = (options & kAppend_ReplaceOld) != 0;
  const bool deleteEmpty = (options & kAppend_DeleteEmpty) != 0;
  for (const DomNode& prop : Children(src.metadata)) {
    if (!includeInternal && PropertyIsInternal(DomNameSpace(prop), QualifiedName(prop))) continue;
    MergeSubtree2(prop, dst.metadata, !replaceOld, replaceOld, deleteEmpty);
  }
}

void DuplicateSubtree2(const XMPMeta& source, XMPMeta* dest, const char* sourceNS, const char* sourceRoot,
                       const char* destNS, const char* destRoot, std::uint32_t options) {
  auto* dst = dynamic_cast<XMPMeta2*>(dest);
  if (dst == nullptr) return;
  const auto& src = dynamic_cast<const XMPMeta2&>(source);
  const bool fullSource = std::string(sourceNS) == "*";
  const bool fullDest = std::string(destNS) == "*";

  if (!fullSource && !fullDest) {
    XMP_ExpandedXPath sourcePath;
    XMP_ExpandedXPath destPath;
    ParseXPath(sourceNS, sourceRoot, &sourcePath);
    ParseXPath(destNS, destRoot, &destPath);
    DomNode sourceNode;
    if (!FindDomNode(src.metadata, sourcePath, &sourceNode)) XMP_ThrowError(kXMPErr_BadXPath, "Can't find source subtree");
    DomNode existing;
    if (FindDomNode(dst->metadata, destPath, &existing)) {
      XMP_ThrowError(kXMPErr_BadXPath, "Destination subtree must not exist");
    }
    DomNode created;
    if (!LocateDomNode(dst->metadata, destPath, true, 0, &created)) {
      XMP_ThrowError(kXMPErr_BadXPath, "Can't create destination root node");
    }
    for (DomNode up = created; up; up = up->GetParent()) {
      if (Same(up, sourceNode)) XMP_ThrowError(kXMPErr_BadXPath, "Destination subtree is within the source subtree");
    }

    const std::string ns = DomNameSpace(created);
    const std::string name = DomLocalName(created);
    DomNode fresh;
    switch (sourceNode->GetNodeType()) {
      case kNTSimple: {
        const std::string value = ValueOf(sourceNode);
        fresh = OvexaXMPCore_Int::CreateSimpleNode(ns.data(), ns.size(), name.data(), name.size(), value.data(),
                                                   value.size());
        break;
      }
      case kNTArray:
        fresh = MakeDomNode(ns, name, DomNodeOptions(sourceNode) & kXMP_ArrayFormBits);
        for (const DomNode& item : Children(sourceNode)) AddChild(fresh, item->Clone(false, false));
        break;
      default:
        fresh = MakeDomNode(ns, name, kXMP_PropValueIsStruct);
        for (const DomNode& field : Children(sourceNode)) AddChild(fresh, field->Clone(false, false));
        break;
    }
    for (spINodeIterator q = sourceNode->QualifiersIterator(); q; q = q->Next()) {
      fresh->InsertQualifier(q->GetNode()->Clone(false, false));
    }
    DomNode parent = created->GetParent();
    if (created->IsQualifierNode()) {
      parent->ReplaceQualifier(fresh);
    } else if (spIArrayNode array = parent->ConvertToArrayNode()) {
      array->ReplaceNodeAtIndex(fresh, created->GetIndex());
    } else {
      parent->ConvertToStructureNode()->ReplaceNode(fresh);
    }
    return;
  }

  if (fullDest) {
    XMP_ExpandedXPath sourcePath;
    ParseXPath(sourceNS, sourceRoot, &sourcePath);
    DomNode sourceNode;
    std::uint32_t sourceOptions = 0;
    if (!FindDomNode(src.metadata, sourcePath, &sourceNode, &sourceOptions) ||
        !(sourceOptions & kXMP_PropValueIsStruct)) {
      XMP_ThrowError(kXMPErr_BadXPath, "Source must be an existing struct");
    }
    if (DomChildCount(dst->metadata) != 0) {
      if (!(options & kXMP_ClearExisting)) XMP_ThrowError(kXMPErr_BadXPath, "Destination tree must be empty");
      dst->metadata->Clear(true, true);
    }
    for (const DomNode& field : Children(sourceNode)) dst->metadata->InsertNode(field->Clone(false, false));
    return;
  }

  XMP_ExpandedXPath destPath;
  ParseXPath(destNS, destRoot, &destPath);
  DomNode destNode;
  std::uint32_t destOptions = 0;
  if (!FindDomNode(dst->metadata, destPath, &destNode, &destOptions) || !(destOptions & kXMP_PropValueIsStruct)) {
    XMP_ThrowError(kXMPErr_BadXPath, "Destination must be an existing struct");
  }
  if (DomChildCount(destNode) != 0) {
    if (!(options & kXMP_ClearExisting)) XMP_ThrowError(kXMPErr_BadXPath, "Destination must be an empty struct");
    destNode->Clear(true, true);
  }
  for (const DomNode& prop : Children(src.metadata)) AddChild(destNode, prop->Clone(false, false));
  for (spINodeIterator q = src.metadata->QualifiersIterator(); q; q = q->Next()) {
    destNode->InsertQualifier(q->GetNode()->Clone(false, false));
  }
}

}  // namespace XMPUtilsImpl
