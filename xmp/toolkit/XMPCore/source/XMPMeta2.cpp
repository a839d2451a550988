// SPDX-License-Identifier: LicenseRef-Velvane
// The DOM-backed metadata object: lifecycle, property access, whole-object
// operations, parsing, serialising and the dump.

#include "xmp/toolkit/XMPCore/source/XMPMeta2.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IDOMParser_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IDOMSerializer_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IMetadata_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/INameSpacePrefixMap_I.h"
#include "xmp/toolkit/XMPCore/source/DOMImplementationRegistryImpl.h"
#include "xmp/toolkit/XMPCore/source/XMPUtils.hpp"
#include "xmp/toolkit/source/UnicodeConversions.hpp"

using namespace OvexaXMPCore;
using OvexaXMPCommon::spcIUTF8String;

namespace {

constexpr const char* kRDFName = "rdf";

std::string StepNameSpace(const std::string& qualifiedName, std::string* localName) {
  std::string ns;
  SplitDomQualifiedName(qualifiedName, OvexaXMPCore_Int::GetDefaultNameSpacePrefixMap(), &ns, localName);
  return ns;
}

bool IsSimpleWith(const DomNode& node, const std::string& value) {
  return node && node->GetNodeType() == kNTSimple && DomText(DomSimpleValue(node)) == value;
}

// The walk of GetProperty: like FindDomNode, but a step on a node of the
// wrong kind finds nothing instead of failing.
DomNode WalkForGet(const DomNode& root, const XMP_ExpandedXPath& path) {
  DomNode current = root;
  std::size_t first = 1;
  if (path.size() > 1 && (path[1].options & kStep_AliasRoot)) {
    if (!ResolveDomAlias(root, &current, path, nullptr)) return DomNode();
    first = 2;
  }
  for (std::size_t i = first; i < path.size(); ++i) {
    if (!current) return DomNode();
    const XPathStep& step = path[i];
    std::string local;
    switch (step.options & kStep_KindMask) {
      case kStep_StructField: {
        if (current->GetNodeType() != kNTStructure) return DomNode();
        const std::string ns = StepNameSpace(step.text, &local);
        if (ns.empty()) return DomNode();
        current = current->ConvertToStructureNode()->GetNode(ns.data(), ns.size(), local.data(), local.size());
        break;
      }
      case kStep_Qualifier: {
        const std::string ns = StepNameSpace(step.text.substr(1), &local);
        if (ns.empty()) return DomNode();
        current = current->GetQualifier(ns.data(), ns.size(), local.data(), local.size());
        break;
      }
      case kStep_ArrayIndex: {
        spIArrayNode array = current->ConvertToArrayNode();
        if (!array) return DomNode();
        if (step.text.size() == 2) XMP_ThrowError(kXMPErr_BadXPath, "Array index must be larger than one");
        std::uint32_t index = 0;
        for (std::size_t c = 1; c + 1 < step.text.size(); ++c) {
          index = index * 10 + static_cast<std::uint32_t>(step.text[c] - '0');
        }
        if (static_cast<std::int32_t>(index) < 1) XMP_ThrowError(kXMPErr_BadXPath, "Array index must be larger than one");
        current = array->GetNodeAtIndex(index);
        break;
      }
      case kStep_ArrayLast: {
        spIArrayNode array = current->ConvertToArrayNode();
        if (!array) return DomNode();
        const sizet count = array->ChildCount();
        if (count == 0) XMP_ThrowError(kXMPErr_BadXPath, "Array index overflow");
        current = array->GetNodeAtIndex(count);
        break;
      }
      case kStep_QualSelector:
      case kStep_FieldSelector: {
        spIArrayNode array = current->ConvertToArrayNode();
        if (!array) return DomNode();
        std::string name, value;
        SplitSelector(step.text, &name, &value);
        const std::string ns = StepNameSpace(name, &local);
        if (ns.empty()) return DomNode();
        const bool byQualifier = (step.options & kStep_KindMask) == kStep_QualSelector;
        DomNode match;
        const sizet count = array->ChildCount();
        for (sizet n = 1; n <= count && !match; ++n) {
          DomNode item = array->GetNodeAtIndex(n);
          if (byQualifier) {
            if (IsSimpleWith(item->GetQualifier(ns.data(), ns.size(), local.data(), local.size()), value)) match = item;
          } else {
            spIStructureNode structure = item->ConvertToStructureNode();
            if (!structure) return DomNode();
            if (IsSimpleWith(structure->GetNode(ns.data(), ns.size(), local.data(), local.size()), value)) match = item;
          }
        }
        current = match;
        break;
      }
      default:
        return DomNode();
    }
  }
  return current;
}

// ---- Dump

// Writes the report; every writer answers the output procedure's status and
// a non-zero status ends the whole dump.
class DomDumpWriter {
 public:
  DomDumpWriter(XMP_TextOutputProc proc, void* refCon)
      : proc_(proc), refCon_(refCon), map_(OvexaXMPCore_Int::GetDefaultNameSpacePrefixMap()) {}

  std::int32_t Out(const char* text, std::size_t len) { return proc_(refCon_, text, static_cast<std::uint32_t>(len)); }
  std::int32_t Out(const char* text) { return Out(text, std::strlen(text)); }
  std::int32_t Clear(const std::string& text) { return WriteClearText(text, proc_, refCon_); }

  std::int32_t Options(std::uint32_t options) { return WriteOptionBitsText(options, proc_, refCon_); }

  std::string Prefix(const std::string& ns) const {
    if (ns.empty()) return std::string();
    return DomText(map_->GetPrefix(ns.data(), ns.size()));
  }

  std::int32_t Node(const DomNode& node, int indent, std::size_t itemIndex) {
    const std::uint32_t opts = DomNodeOptions(node);
    for (int i = 0; i < indent; ++i) {
      if (std::int32_t st = Out("   ")) return st;
    }
    if (itemIndex != 0) {
      const std::string digits = "[" + std::to_string(itemIndex) + "]";
      if (std::int32_t st = Out(digits.c_str(), digits.size())) return st;
    } else {
      if ((opts & kXMP_PropIsQualNode) != 0) {
        if (std::int32_t st = Out("? ")) return st;
      }
      if (std::int32_t st = Clear(Prefix(DomNameSpace(node)) + ":" + DomLocalName(node))) return st;
    }
    const std::uint32_t composite = opts & kXMP_CompositeBits;
    if (composite == 0) {
      if (std::int32_t st = Out(" = \"", 4)) return st;
      if (std::int32_t st = Clear(DomText(DomSimpleValue(node)))) return st;
      if (std::int32_t st = Out("\"")) return st;
    }
    if (!(composite == 0 && opts == 0)) {
      if (std::int32_t st = Out("  ")) return st;
      if (std::int32_t st = Options(opts)) return st;
    }
    if (opts & kXMP_PropHasLangQual) {
      spINodeIterator quals = node->QualifiersIterator();
      if (!quals || DomLocalName(quals->GetNode()) != "lang") {
        if (std::int32_t st = Out("  ** bad lang flag **")) return st;
      }
    }
    if (composite == 0 && DomChildCount(node) != 0) {
      if (std::int32_t st = Out("  ** bad children **")) return st;
    }
    if (composite != 0) {
      const bool bad = (opts & kXMP_PropIsArrayValue) ? (opts & kXMP_PropValueIsStruct) != 0
                                                       : composite != kXMP_PropValueIsStruct;
      if (bad) {
        if (std::int32_t st = Out("  ** bad comp flags **")) return st;
      }
    }
    if (std::int32_t st = Out("\n")) return st;

    std::size_t qualPlace = 0;
    for (spINodeIterator it = node->QualifiersIterator(); it; it = it->Next()) {
      DomNode qual = it->GetNode();
      ++qualPlace;
      if (!ParentIs(qual, node)) {
        if (std::int32_t st = Out("** bad parent link => ")) return st;
      }
      const std::string local = DomLocalName(qual);
      if (local == "[]") {
        if (std::int32_t st = Out("** bad qual name => ")) return st;
      }
      if (!(DomNodeOptions(qual) & kXMP_PropIsQualNode)) {
        if (std::int32_t st = Out("** bad qual flag => ")) return st;
      }
      if (local == "lang" && (qualPlace != 1 || !(opts & kXMP_PropHasLangQual))) {
        if (std::int32_t st = Out("** bad lang qual => ")) return st;
      }
      if (std::int32_t st = Node(qual, indent + 2, 0)) return st;
    }

    const bool isArray = node->GetNodeType() == kNTArray;
    std::size_t childPlace = 0;
    for (spINodeIterator it = DomChildIterator(node); it; it = it->Next()) {
      DomNode child = it->GetNode();
      ++childPlace;
      if (!ParentIs(child, node)) {
        if (std::int32_t st = Out("** bad parent link => ")) return st;
      }
      if (DomNodeOptions(child) & kXMP_PropIsQualNode) {
        if (std::int32_t st = Out("** bad qual flag => ")) return st;
      }
      const bool unnamed = DomLocalName(child) == "[]";
      if (isArray && unnamed) {
        if (std::int32_t st = Out("** bad item name => ")) return st;
      } else if (!isArray && unnamed) {
        if (std::int32_t st = Out("** bad field name => ")) return st;
      }
      if (std::int32_t st = Node(child, indent + 1, isArray ? childPlace : 0)) return st;
    }
    return 0;
  }

 private:
  static bool ParentIs(const DomNode& node, const DomNode& parent) {
    DomNode actual = node->GetParent();
    return actual && actual->GetUnderlyingNode() == parent->GetUnderlyingNode();
  }

  XMP_TextOutputProc proc_;
  void* refCon_;
  spINameSpacePrefixMap map_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Lifecycle

XMPMeta2::XMPMeta2() {
  metadata = OvexaXMPCore_Int::CreateMetadata();
  metadata->EnableFeature("alias", 5);
  registry = OvexaXMPCore_Int::GetDOMImplementationRegistry();
  parser = registry->GetParser(kRDFName);
  if (!parser) XMP_ThrowError(kXMPErr_InternalFailure, "No RDF parser registered");
}

XMPMeta2::~XMPMeta2() {
  pendingText.reset();
  parser.reset();
  registry.reset();
  metadata.reset();
}

// ---------------------------------------------------------------------------
// Property access

bool XMPMeta2::GetProperty(const char* schemaNS, const char* propName, const char** propValue,
                           std::uint32_t* valueSize, std::uint32_t* options) const {
  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, propName, &path);
  DomNode node = WalkForGet(metadata, path);
  if (!node) return false;
  if (options != nullptr) *options = DomNodeOptions(node);
  if (spISimpleNode simple = node->ConvertToSimpleNode()) {
    // The string object belongs to the node, so the text stays valid until
    // the value changes.
    spcIUTF8String value = simple->GetValue();
    if (propValue != nullptr) *propValue = value->CStr();
    if (valueSize != nullptr) *valueSize = static_cast<std::uint32_t>(value->Size());
  }
  return true;
}

void XMPMeta2::SetProperty(const char* schemaNS, const char* propName, const char* propValue,
                           std::uint32_t options) {
  const std::uint32_t checked = CheckSetOptions(options, propValue);
  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, propName, &path);
  DomNode node;
  if (!LocateDomNode(metadata, path, true, checked, &node)) {
    XMP_ThrowError(kXMPErr_BadXPath, "Specified property does not exist");
  }
  AssignDomNodeValue(node, propValue, checked);
}

void XMPMeta2::SetArrayItem(const char* schemaNS, const char* arrayName, std::int32_t itemIndex,
                            const char* itemValue, std::uint32_t options) {
  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, arrayName, &path);
  DomNode node;
  spIArrayNode array;
  if (LocateDomNode(metadata, path, false, options, &node)) array = node->ConvertToArrayNode();
  if (!array) XMP_ThrowError(kXMPErr_BadXPath, "Specified array does not exist");
  PlaceDomArrayItem(array, itemIndex, itemValue, options);
}

void XMPMeta2::AppendArrayItem(const char* schemaNS, const char* arrayName, std::uint32_t arrayOptions,
                               const char* itemValue, std::uint32_t itemOptions) {
  arrayOptions = CheckSetOptions(arrayOptions, nullptr);
  if (arrayOptions & ~kXMP_ArrayFormBits) {
    XMP_ThrowError(kXMPErr_BadOptions, "Only array form flags allowed for arrayOptions");
  }
  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, arrayName, &path);
  DomNode node;
  if (FindDomNode(metadata, path, &node)) {
    if (node->GetNodeType() != kNTArray) XMP_ThrowError(kXMPErr_BadXPath, "The named property is not an array");
  } else {
    if (arrayOptions == 0) XMP_ThrowError(kXMPErr_BadOptions, "Explicit arrayOptions required to create new array");
    if (!LocateDomNode(metadata, path, true, arrayOptions, &node)) {
      XMP_ThrowError(kXMPErr_BadXPath, "Failure creating array node");
    }
  }
  spIArrayNode array = node->ConvertToArrayNode();
  if (!array) XMP_ThrowError(kXMPErr_BadXPath, "The named property is not an array");
  PlaceDomArrayItem(array, -1, itemValue, itemOptions | kXMP_ItemInsertAfter);
}

void XMPMeta2::SetQualifier(const char* schemaNS, const char* propName, const char* qualNS, const char* qualName,
                            const char* qualValue, std::uint32_t options) {
  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, propName, &path);
  DomNode node;
  if (!FindDomNode(metadata, path, &node)) XMP_ThrowError(kXMPErr_BadXPath, "Specified property does not exist");
  std::string qualPath;
  XMPUtils::ComposeQualifierPath(schemaNS, propName, qualNS, qualName, &qualPath);
  SetProperty(schemaNS, qualPath.c_str(), qualValue, options);
}

void XMPMeta2::DeleteProperty(const char* schemaNS, const char* propName) {
  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, propName, &path);
  DomNode node;
  std::uint32_t options = 0;
  if (!FindDomNode(metadata, path, &node, &options)) return;
  DomNode parent = node->GetParent();
  if (!parent) return;
  const std::string ns = DomNameSpace(node);
  const std::string local = DomLocalName(node);
  if (options & kXMP_PropIsQualNode) {
    parent->RemoveQualifier(ns.data(), ns.size(), local.data(), local.size());
  } else if (spIArrayNode array = parent->ConvertToArrayNode()) {
    // The item's own place: an item reached through an alias has no
    // position reported by the lookup.
    array->RemoveNodeAtIndex(node->GetIndex());
  } else if (spIStructureNode structure = parent->ConvertToStructureNode()) {
    structure->RemoveNode(ns.data(), ns.size(), local.data(), local.size());
  }
}

bool XMPMeta2::DoesPropertyExist(const char* schemaNS, const char* propName) const {
  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, propName, &path);
  DomNode node;
  return FindDomNode(metadata, path, &node);
}

// ---------------------------------------------------------------------------
// Whole-object operations

void XMPMeta2::GetObjectName(const char** namePtr, std::uint32_t* nameLen) const {
  // The metadata keeps the string object, so the text outlives this call.
  spcIUTF8String about = metadata->GetAboutURI();
  if (namePtr != nullptr) *namePtr = about ? about->CStr() : "";
  if (nameLen != nullptr) *nameLen = about ? static_cast<std::uint32_t>(about->Size()) : 0;
}

void XMPMeta2::SetObjectName(const char* name) {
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
    if (used == 0) XMP_ThrowError(kXMPErr_BadParam, "Invalid UTF-8 sequence length");
    pos += used;
  }
  metadata->SetAboutURI(name, len);
}

void XMPMeta2::Sort() {}

void XMPMeta2::Erase() {
  delete xmlParser;
  xmlParser = nullptr;
  metadata->Clear(true, true);
}

void XMPMeta2::Clone(XMPMeta* clone, std::uint32_t options) const {
  auto* target = dynamic_cast<XMPMeta2*>(clone);
  if (target == nullptr) XMP_ThrowError(kXMPErr_BadParam, "Null clone pointer");
  if (options != 0) XMP_ThrowError(kXMPErr_BadOptions, "No options are defined yet");
  // Copy before clearing, so that a clone onto itself keeps its properties.
  spIMetadata copy = metadata->Clone(false, false)->ConvertToMetadata();
  target->metadata->Clear(true, true);
  target->metadata = copy;
}

std::int32_t XMPMeta2::CountArrayItems(const char* schemaNS, const char* arrayName) const {
  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, arrayName, &path);
  DomNode node;
  std::uint32_t options = 0;
  if (!FindDomNode(metadata, path, &node, &options)) return 0;
  if (!(options & kXMP_PropIsArrayValue)) XMP_ThrowError(kXMPErr_BadXPath, "The named property is not an array");
  return static_cast<std::int32_t>(DomChildCount(node));
}

void XMPMeta2::DumpObject(XMP_TextOutputProc outProc, void* refCon) const {
  DomDumpWriter w(outProc, refCon);
  std::string about = DomText(metadata->GetAboutURI());
  if (w.Out("Dumping XMPMeta object \"", 24) || w.Clear(about) || w.Out("\"  ", 3) ||
      w.Options(DomNodeOptions(metadata)) || w.Out("\n")) {
    return;
  }
  if (metadata->HasQualifiers()) {
    if (w.Out("** bad root qualifiers **") || w.Out("\n")) return;
    for (spINodeIterator it = metadata->QualifiersIterator(); it; it = it->Next()) {
      if (w.Node(it->GetNode(), 3, 0)) return;
    }
  }
  std::vector<std::string> shown;
  for (spINodeIterator it = metadata->Iterator(); it; it = it->Next()) {
    DomNode prop = it->GetNode();
    const std::string ns = DomNameSpace(prop);
    if (std::find(shown.begin(), shown.end(), ns) == shown.end()) {
      shown.push_back(ns);
      if (w.Out("\n") || w.Out("   ") || w.Clear(w.Prefix(ns) + ":") || w.Out("  ") || w.Clear(ns) ||
          w.Out("  ") || w.Options(kXMP_NodeIsSchema) || w.Out("\n")) {
        return;
      }
    }
    if (w.Node(prop, 2, 0)) return;
  }
}

// ---------------------------------------------------------------------------
// Parsing and serialising

void XMPMeta2::ParseFromBuffer(const char* buffer, std::uint32_t bufferSize, std::uint32_t options) {
  if (!pendingText) pendingText = OvexaXMPCore_Int::CreateUTF8String(nullptr, 0);
  if (buffer != nullptr && bufferSize != 0) {
    const sizet count = bufferSize == kXMP_UseNullTermination ? std::strlen(buffer) : bufferSize;
    pendingText->Append(buffer, count);
  }
  if (options & kXMP_MorePiecesFollow) return;

  try {
    parser->GetInternalDOMParser()->SetErrorCallbackInfo(&errorCallback);
    spIMetadata parsed = parser->Parse(pendingText->CStr(), pendingText->Size());
    pendingText->Clear();
    metadata = parsed;
  } catch (...) {
    pendingText->Clear();
    throw;
  }
}

void XMPMeta2::SerializeToBuffer(std::string* rdfString, std::uint32_t options, std::uint32_t padding,
                                 const char* newline, const char* indent, std::int32_t baseIndent) const {
  spIDOMSerializer serializer = registry->GetSerializer(kRDFName);
  if (!serializer) XMP_ThrowError(kXMPErr_InternalFailure, "No RDF serializer registered");
  OvexaXMPCommon::spIUTF8String text = serializer->GetInternalDOMSerializer()->SerializeWithOptions(
      metadata, options, padding, newline, indent, baseIndent, spcINameSpacePrefixMap());
  rdfString->clear();
  if (text) rdfString->append(text->CStr(), text->Size());
}

void XMPMeta2::SetErrorCallback(XMPMeta_ErrorCallbackWrapper wrapperProc, void* clientProc, void* context,
                                std::uint32_t limit) {
  XMPMeta::SetErrorCallback(wrapperProc, clientProc, context, limit);
  parser->GetInternalDOMParser()->SetErrorCallbackInfo(&errorCallback);
}

void XMPMeta2::ResetErrorCallbackLimit(std::uint32_t limit) {
  XMPMeta::ResetErrorCallbackLimit(limit);
  parser->GetInternalDOMParser()->SetErrorCallbackInfo(&errorCallback);
}
