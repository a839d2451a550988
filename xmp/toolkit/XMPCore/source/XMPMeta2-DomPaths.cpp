// SPDX-License-Identifier: LicenseRef-Velvane
// Following expanded paths over DOM nodes, with and without creation, and
// resolving alias top-level steps to their base nodes.

#include <string>

#include "xmp/toolkit/XMPCore/Interfaces/INameSpacePrefixMap_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/ISimpleNode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IStructureNode.h"
#include "xmp/toolkit/XMPCore/source/XMPMeta2.hpp"

using namespace OvexaXMPCore;

namespace {

std::uint32_t StepKind(const XPathStep& step) { return step.options & kStep_KindMask; }

// Namespace and local name of a prefix:local text; false when the prefix is
// not in the default prefix map.
bool ResolveName(const std::string& qualifiedName, std::string* nameSpace, std::string* localName) {
  SplitDomQualifiedName(qualifiedName, OvexaXMPCore_Int::GetDefaultNameSpacePrefixMap(), nameSpace, localName);
  return !nameSpace->empty();
}

// Namespace of the prefix of a step's text ("" when unknown).
std::string PrefixNameSpace(const XPathStep& step) {
  std::string ns, local;
  ResolveName(step.text, &ns, &local);
  return ns;
}

std::string SimpleValueText(const DomNode& node) { return DomText(DomSimpleValue(node)); }

bool IsSimpleWithValue(const DomNode& node, const std::string& value) {
  return node && node->GetNodeType() == kNTSimple && SimpleValueText(node) == value;
}

DomNode Qualifier(const DomNode& node, const std::string& ns, const std::string& local) {
  return node->GetQualifier(ns.data(), ns.size(), local.data(), local.size());
}

DomNode Field(const DomNode& node, const std::string& ns, const std::string& local) {
  spIStructureNode structure = node->ConvertToStructureNode();
  if (!structure) return DomNode();
  return structure->GetNode(ns.data(), ns.size(), local.data(), local.size());
}

// The digits between the brackets of an index step, read without an
// overflow check as the classic lookup does.
std::uint64_t IndexDigits(const std::string& text) {
  std::uint64_t value = 0;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  return value;
}

// First item whose qualifier (ns, local) is simple with exactly `value`;
// 0 when none.
std::size_t ItemByQualifier(const spIArrayNode& array, const std::string& ns, const std::string& local,
                            const std::string& value) {
  const sizet count = array->ChildCount();
  for (sizet i = 1; i <= count; ++i) {
    DomNode item = array->GetNodeAtIndex(i);
    if (item && IsSimpleWithValue(Qualifier(item, ns, local), value)) return i;
  }
  return 0;
}

// First structure item whose field (ns, local) is simple with exactly
// `value`; 0 when none or when an item that is not a structure comes first.
std::size_t ItemByField(const spIArrayNode& array, const std::string& ns, const std::string& local,
                        const std::string& value) {
  const sizet count = array->ChildCount();
  for (sizet i = 1; i <= count; ++i) {
    DomNode item = array->GetNodeAtIndex(i);
    if (!item || item->GetNodeType() != kNTStructure) return 0;
    if (IsSimpleWithValue(Field(item, ns, local), value)) return i;
  }
  return 0;
}

[[noreturn]] void ThrowIndexBelowOne() { XMP_ThrowError(kXMPErr_BadXPath, "Array index must be larger than one"); }

// The first node a creating lookup made, so that an index beyond the end can
// take it away again.
struct ImplicitRecord {
  bool used = false;
  DomNode node;
  std::size_t position = 0;

  void Note(const DomNode& made, std::size_t pos) {
    if (used) return;
    used = true;
    node = made;
    if (pos != 0) position = pos;
  }

  void Undo() const {
    if (!node) return;
    DomNode parent = node->GetParent();
    if (!parent) return;
    if (spIArrayNode array = parent->ConvertToArrayNode()) {
      array->RemoveNodeAtIndex(position);
    } else if (spIStructureNode structure = parent->ConvertToStructureNode()) {
      const std::string ns = DomNameSpace(node);
      const std::string local = DomLocalName(node);
      structure->RemoveNode(ns.data(), ns.size(), local.data(), local.size());
    }
  }
};

// A node made for a missing named-field, index or last-item step: the leaf
// options shape the last step, the next step's kind shapes the others.
DomNode NewStepNode(const XMP_ExpandedXPath& path, std::size_t stepNum, const std::string& ns,
                    const std::string& local, std::uint32_t leafOptions) {
  if (stepNum + 1 == path.size()) return MakeDomNode(ns, local, leafOptions);
  switch (StepKind(path[stepNum + 1])) {
    case kStep_ArrayIndex:
    case kStep_ArrayLast:
    case kStep_QualSelector:
    case kStep_FieldSelector:
      return MakeDomNode(ns, local, kXMP_PropIsArrayValue | kXMP_PropArrayOrdered);
    case kStep_Qualifier:
      return MakeDomNode(ns, local, 0);
    default:
      return MakeDomNode(ns, local, kXMP_PropValueIsStruct);
  }
}

enum class StepOutcome { kMoved, kFailed, kEmptied };

StepOutcome LocateStep(DomNode* current, const XMP_ExpandedXPath& path, std::size_t stepNum, bool create,
                       std::uint32_t leafOptions, std::int32_t* itemPosition, ImplicitRecord* record) {
  const XPathStep& step = path[stepNum];
  const DomNode& c = *current;
  std::string ns, local;

  switch (StepKind(step)) {
    case kStep_StructField: {
      spIStructureNode structure = c->GetNodeType() == kNTStructure ? c->ConvertToStructureNode() : spIStructureNode();
      if (!structure || !ResolveName(step.text, &ns, &local)) return StepOutcome::kFailed;
      DomNode child = structure->GetNode(ns.data(), ns.size(), local.data(), local.size());
      if (!child) {
        if (!create) return StepOutcome::kFailed;
        child = NewStepNode(path, stepNum, ns, local, leafOptions);
        if (!child) return StepOutcome::kFailed;
        structure->AppendNode(child);
        record->Note(child, 0);
      }
      *current = child;
      return StepOutcome::kMoved;
    }

    case kStep_Qualifier: {
      if (!ResolveName(step.text.substr(1), &ns, &local)) return StepOutcome::kFailed;
      DomNode qual = Qualifier(c, ns, local);
      if (!qual) {
        if (!create) return StepOutcome::kFailed;
        qual = OvexaXMPCore_Int::CreateSimpleNode(ns.data(), ns.size(), local.data(), local.size(), nullptr, 0);
        c->InsertQualifier(qual);
      }
      *current = qual;
      return StepOutcome::kMoved;
    }

    case kStep_ArrayIndex: {
      spIArrayNode array = c->ConvertToArrayNode();
      if (!array) XMP_ThrowError(kXMPErr_BadXPath, "Indexing applied to non-array");
      if (step.text.size() == 2) ThrowIndexBelowOne();
      const std::uint64_t index = IndexDigits(step.text);
      if (index == 0) ThrowIndexBelowOne();
      if (itemPosition != nullptr) *itemPosition = static_cast<std::int32_t>(static_cast<std::uint32_t>(index));
      const std::uint64_t count = array->ChildCount();
      if (index <= count) {
        *current = array->GetNodeAtIndex(static_cast<sizet>(index));
        return StepOutcome::kMoved;
      }
      if (!create) return StepOutcome::kFailed;
      if (index != count + 1) return StepOutcome::kEmptied;
      ns = PrefixNameSpace(path[stepNum - 1]);
      if (ns.empty()) {
        if (stepNum + 1 != path.size()) return StepOutcome::kFailed;
        ns = kXMP_NS_XMP;
      }
      DomNode item = NewStepNode(path, stepNum, ns, "[]", leafOptions);
      if (!item) return StepOutcome::kFailed;
      array->InsertNodeAtIndex(item, static_cast<sizet>(index));
      record->Note(item, static_cast<std::size_t>(index));
      *current = item;
      return StepOutcome::kMoved;
    }

    case kStep_ArrayLast: {
      spIArrayNode array = c->ConvertToArrayNode();
      if (!array) XMP_ThrowError(kXMPErr_BadXPath, "Indexing applied to non-array");
      const sizet count = array->ChildCount();
      if (itemPosition != nullptr) *itemPosition = static_cast<std::int32_t>(count == 0 ? 1 : count);
      if (count != 0) {
        *current = array->GetNodeAtIndex(count);
        return StepOutcome::kMoved;
      }
      if (!create || !ResolveName(path[stepNum - 1].text, &ns, &local)) return StepOutcome::kFailed;
      DomNode item = NewStepNode(path, stepNum, ns, local, leafOptions);
      if (!item) return StepOutcome::kFailed;
      array->InsertNodeAtIndex(item, 1);
      record->Note(item, 1);
      *current = item;
      return StepOutcome::kMoved;
    }

    case kStep_QualSelector:
    case kStep_FieldSelector: {
      spIArrayNode array = c->ConvertToArrayNode();
      if (!array) return StepOutcome::kFailed;
      std::string name, value;
      SplitSelector(step.text, &name, &value);
      if (!ResolveName(name, &ns, &local)) return StepOutcome::kFailed;
      const std::size_t index = StepKind(step) == kStep_QualSelector ? ItemByQualifier(array, ns, local, value)
                                                                     : ItemByField(array, ns, local, value);
      if (index == 0) return StepOutcome::kFailed;
      *current = array->GetNodeAtIndex(index);
      return StepOutcome::kMoved;
    }

    default:
      return StepOutcome::kFailed;
  }
}

// The base path registered for the alias named by a path's top-level step.
const XMP_ExpandedXPath* AliasBasePath(const XMP_ExpandedXPath& path) {
  if (path.size() < 2 || !(path[1].options & kStep_AliasRoot) || sRegisteredAliases == nullptr) return nullptr;
  const auto found = sRegisteredAliases->find(path[1].text);
  if (found == sRegisteredAliases->end() || found->second.size() < 2) return nullptr;
  return &found->second;
}

void BaseName(const XMP_ExpandedXPath& base, std::string* ns, std::string* local) {
  *ns = base[0].text;
  const std::string& text = base[1].text;
  const std::size_t colon = text.find(':');
  *local = colon == std::string::npos ? text : text.substr(colon + 1);
}

// Position of the first child whose xml:lang qualifier is "x-default", 0
// when none.
std::size_t XDefaultChild(const DomNode& base) {
  std::size_t place = 0;
  for (spINodeIterator it = DomChildIterator(base); it; it = it->Next()) {
    ++place;
    if (IsSimpleWithValue(Qualifier(it->GetNode(), DomXMLNamespace(), "lang"), "x-default")) return place;
  }
  return 0;
}

}  // namespace

bool ResolveDomAlias(const DomNode& root, DomNode* node, const XMP_ExpandedXPath& path, std::int32_t* itemPosition) {
  *node = root;
  if (path.empty()) XMP_ThrowError(kXMPErr_BadXPath, "Empty XPath");
  const XMP_ExpandedXPath* base = AliasBasePath(path);
  if (base == nullptr) return false;
  std::string ns, local;
  BaseName(*base, &ns, &local);
  DomNode baseNode = Field(root, ns, local);
  if (!baseNode) return false;
  *node = baseNode;
  if (base->size() == 2) return true;

  switch (StepKind((*base)[2])) {
    case kStep_QualSelector: {
      const std::size_t place = XDefaultChild(baseNode);
      if (place == 0) return false;
      DomNode item;
      std::size_t i = 0;
      for (spINodeIterator it = DomChildIterator(baseNode); it && i < place; it = it->Next()) {
        ++i;
        item = it->GetNode();
      }
      *node = item;
      if (itemPosition != nullptr) *itemPosition = static_cast<std::int32_t>(place);
      return true;
    }
    case kStep_ArrayIndex: {
      spIArrayNode array = baseNode->ConvertToArrayNode();
      if (!array || array->ChildCount() == 0) return false;
      *node = array->GetNodeAtIndex(1);
      if (itemPosition != nullptr) *itemPosition = 1;
      return true;
    }
    default:
      return false;
  }
}

bool ResolveDomAliasForUpdate(const DomNode& root, const XMP_ExpandedXPath& path, bool create,
                              std::uint32_t leafOptions, DomNode* node, std::int32_t* itemPosition) {
  *node = root;
  if (path.empty()) XMP_ThrowError(kXMPErr_BadXPath, "Empty XPath");
  const XMP_ExpandedXPath* base = AliasBasePath(path);
  if (base == nullptr) return false;
  std::string ns, local;
  BaseName(*base, &ns, &local);
  spIStructureNode rootStructure = root->ConvertToStructureNode();
  if (!rootStructure) return false;
  DomNode baseNode = Field(root, ns, local);
  if (!baseNode && !create) return false;

  if (base->size() == 2) {
    if (!baseNode) {
      baseNode = MakeDomNode(ns, local, leafOptions);
      if (!baseNode) return false;
      rootStructure->AppendNode(baseNode);
    }
    *node = baseNode;
    return true;
  }

  const std::uint32_t kind = StepKind((*base)[2]);
  if (kind != kStep_ArrayIndex && kind != kStep_QualSelector) return false;
  if (!baseNode) {
    baseNode = MakeDomNode(ns, local,
                           kind == kStep_ArrayIndex ? (kXMP_PropIsArrayValue | kXMP_PropArrayOrdered)
                                                    : (kXMP_PropIsArrayValue | kXMP_PropArrayOrdered |
                                                       kXMP_PropArrayAlternative));
    rootStructure->AppendNode(baseNode);
  }
  spIArrayNode array = baseNode->ConvertToArrayNode();
  if (!array) return false;

  if (kind == kStep_ArrayIndex) {
    if (array->ChildCount() == 0) {
      array->InsertNodeAtIndex(OvexaXMPCore_Int::CreateSimpleNode(ns.data(), ns.size(), "[]", 2, "", 0), 1);
    }
    *node = array->GetNodeAtIndex(1);
    if (itemPosition != nullptr) *itemPosition = 1;
    return true;
  }

  if (const std::size_t place = XDefaultChild(baseNode); place != 0) {
    *node = array->GetNodeAtIndex(place);
    if (itemPosition != nullptr) *itemPosition = static_cast<std::int32_t>(place);
    return true;
  }
  DomNode lang = OvexaXMPCore_Int::CreateSimpleNode(DomXMLNamespace().data(), DomXMLNamespace().size(), "lang", 4,
                                                    "x-default", 9);
  if (array->ChildCount() != 0) {
    DomNode first = array->GetNodeAtIndex(1);
    *node = first;
    if (itemPosition != nullptr) *itemPosition = 1;
    first->InsertQualifier(lang);
    return true;
  }
  DomNode item = OvexaXMPCore_Int::CreateSimpleNode(ns.data(), ns.size(), "[]", 2, nullptr, 0);
  array->InsertNodeAtIndex(item, 1);
  item->InsertQualifier(lang);
  *node = item;
  if (itemPosition != nullptr) *itemPosition = 1;
  return true;
}

bool LocateDomNode(const DomNode& root, const XMP_ExpandedXPath& path, bool create, std::uint32_t leafOptions,
                   DomNode* node, std::int32_t* itemPosition, std::size_t skip) {
  if (path.empty()) XMP_ThrowError(kXMPErr_BadXPath, "Empty XPath");
  DomNode current = root;
  std::size_t first = 1;
  if (path.size() > 1 && (path[1].options & kStep_AliasRoot)) {
    DomNode base;
    if (!ResolveDomAliasForUpdate(root, path, create, leafOptions, &base, nullptr)) return false;
    current = base;
    first = 2;
  }
  ImplicitRecord record;
  const std::size_t end = path.size() > skip ? path.size() - skip : 0;
  for (std::size_t i = first; i < end; ++i) {
    if (!current) {
      record.Undo();
      return false;
    }
    switch (LocateStep(&current, path, i, create, leafOptions, itemPosition, &record)) {
      case StepOutcome::kMoved:
        break;
      case StepOutcome::kFailed:
        return false;
      case StepOutcome::kEmptied:
        record.Undo();
        return false;
    }
  }
  if (!current) {
    record.Undo();
    return false;
  }
  *node = current;
  return true;
}

bool FindDomNode(const DomNode& root, const XMP_ExpandedXPath& path, DomNode* node, std::uint32_t* options,
                 std::int32_t* itemPosition) {
  DomNode current = root;
  *node = root;
  std::size_t first = 1;
  if (path.size() > 1 && (path[1].options & kStep_AliasRoot)) {
    if (!ResolveDomAlias(root, &current, path, nullptr)) {
      *node = current;
      return false;
    }
    first = 2;
  }

  for (std::size_t i = first; i < path.size(); ++i) {
    if (!current) break;
    const XPathStep& step = path[i];
    const std::uint32_t kind = StepKind(step);
    std::string ns, local;
    if (kind == kStep_StructField) {
      if (current->GetNodeType() != kNTStructure) {
        XMP_ThrowError(kXMPErr_BadXPath, "Named children only allowed for schemas and structs");
      }
      current = ResolveName(step.text, &ns, &local) ? Field(current, ns, local) : DomNode();
    } else if (kind == kStep_Qualifier) {
      current = ResolveName(step.text.substr(1), &ns, &local) ? Qualifier(current, ns, local) : DomNode();
    } else if (kind == kStep_FieldSelector) {
      spIArrayNode array = current->ConvertToArrayNode();
      std::string name, value;
      SplitSelector(step.text, &name, &value);
      const std::size_t index = array && ResolveName(name, &ns, &local) ? ItemByField(array, ns, local, value) : 0;
      if (index == 0) {
        current.reset();
      } else {
        current = array->GetNodeAtIndex(index);
        if (itemPosition != nullptr) *itemPosition = static_cast<std::int32_t>(index);
      }
    } else {
      spIArrayNode array = current->ConvertToArrayNode();
      if (!array) XMP_ThrowError(kXMPErr_BadXPath, "Indexes allowed for arrays only");
      if (kind == kStep_ArrayIndex) {
        if (step.text.size() == 2) ThrowIndexBelowOne();
        const auto index = static_cast<std::int32_t>(static_cast<std::uint32_t>(IndexDigits(step.text)));
        if (index <= 0) ThrowIndexBelowOne();
        if (itemPosition != nullptr) *itemPosition = index;
        current = array->GetNodeAtIndex(static_cast<sizet>(index));
      } else if (kind == kStep_ArrayLast) {
        const sizet count = array->ChildCount();
        if (count == 0) XMP_ThrowError(kXMPErr_BadXPath, "Array index overflow");
        if (itemPosition != nullptr) *itemPosition = static_cast<std::int32_t>(count);
        current = array->GetNodeAtIndex(count);
      } else if (kind == kStep_QualSelector) {
        std::string name, value;
        SplitSelector(step.text, &name, &value);
        const std::size_t index = ResolveName(name, &ns, &local) ? ItemByQualifier(array, ns, local, value) : 0;
        if (index == 0) {
          current.reset();
        } else {
          current = array->GetNodeAtIndex(index);
          if (itemPosition != nullptr) *itemPosition = static_cast<std::int32_t>(index);
        }
      } else {
        current.reset();
      }
    }
  }
  *node = current;
  if (!current) return false;
  if (options != nullptr) *options = DomNodeOptions(current);
  return true;
}
