// SPDX-License-Identifier: LicenseRef-Velvane
// The RDF/XML recogniser: walks an XML tree along the RDF grammar in the
// subset XMP allows and builds the classic node tree.

#include "xmp/toolkit/XMPCore/source/ParseRDF.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"

namespace {

// The enforcement message names this file the same way on every build.
constexpr char kThisFile[] = "xmp/toolkit/XMPCore/source/ParseRDF";

#define RDF_Enforce(c) \
  do { \
    if (!(c)) XMP_EnforceFailed(#c, kThisFile, __LINE__); \
  } while (false)

constexpr std::uint32_t kBagOptions = kXMP_PropIsArrayValue;
constexpr std::uint32_t kSeqOptions = kXMP_PropIsArrayValue | kXMP_PropArrayOrdered;
constexpr std::uint32_t kAltOptions = kXMP_PropIsArrayValue | kXMP_PropArrayOrdered | kXMP_PropArrayAlternative;

// State of one recogniser run. The name indexes keep the duplicate checks
// and schema lookups constant-time, so that a packet with very many
// properties or namespaces cannot make the parse quadratic.
struct RDFContext {
  GenericErrorCallback* errorCallback;
  XMP_Node* root;
  std::unordered_map<std::string, XMP_Node*> schemas;
  std::unordered_map<const XMP_Node*, std::unordered_set<std::string>> childNames;

  // Names of the parent's children, built from the tree on first use.
  std::unordered_set<std::string>& ChildNames(const XMP_Node* parent) {
    auto [entry, isNew] = childNames.try_emplace(parent);
    if (isNew) {
      for (const XMP_Node* child : parent->children) entry->second.insert(child->name);
    }
    return entry->second;
  }

  // Drops what is known about a subtree about to be deleted, so that a node
  // later made at the same address starts with a clean index.
  void Forget(const XMP_Node* node) {
    childNames.erase(node);
    for (const XMP_Node* child : node->children) Forget(child);
    for (const XMP_Node* qual : node->qualifiers) Forget(qual);
  }

  // Every schema of the tree is in `schemas` from the start, so a miss
  // means a new schema node, made as a creating schema lookup makes it.
  XMP_Node* SchemaNode(const std::string& nsURI) {
    const auto found = schemas.find(nsURI);
    if (found != schemas.end()) return found->second;
    std::string prefix;
    XMP_LookupPrefix(nsURI, &prefix);
    auto* schema = new XMP_Node(root, nsURI, prefix, kXMP_NodeIsSchema | kXMP_NodeNewImplicit);
    root->children.push_back(schema);
    schemas.emplace(nsURI, schema);
    return schema;
  }
};

// Returns when the client lets the parse go on; throws otherwise.
void Report(RDFContext* ctx, XMP_Int32 id, const char* message) {
  XMP_Error error(id, message);
  ctx->errorCallback->NotifyClient(kXMPErrSev_Recoverable, error);
}

bool IsRDFName(const std::string& name, const char* rdfName) { return name == rdfName; }

XMP_Node* AddChildNode(RDFContext* ctx, XMP_Node* parent, const XML_Node& xmlNode, const std::string& value,
                       bool isTopLevel) {
  if (xmlNode.ns.empty()) {
    Report(ctx, kXMPErr_BadRDF, "XML namespace required for all elements and attributes");
    return nullptr;
  }

  const bool isArrayItem = IsRDFName(xmlNode.name, "rdf:li");
  const bool isValueNode = IsRDFName(xmlNode.name, "rdf:value");
  std::uint32_t childOptions = 0;

  if (isTopLevel) {
    XMP_Node* root = parent;
    parent = ctx->SchemaNode(xmlNode.ns);
    parent->options &= ~kXMP_NodeNewImplicit;
    if (sRegisteredAliases != nullptr && sRegisteredAliases->count(xmlNode.name) != 0) {
      root->options |= kXMP_TreeHasAliasNames;
      childOptions |= kXMP_PropIsAliasName;
    }
  }

  std::string childName = xmlNode.name;
  if (isArrayItem) {
    if (!(parent->options & kXMP_PropIsArrayValue)) {
      Report(ctx, kXMPErr_BadRDF, "Misplaced rdf:li element");
      return nullptr;
    }
    childName = "[]";
  } else if (parent->options & kXMP_PropIsArrayValue) {
    // Item numbers are not kept: items stay in document order.
    const std::string& n = xmlNode.name;
    bool numbered = n.size() > 5 && n.compare(0, 5, "rdf:_") == 0;
    for (std::size_t i = 5; numbered && i < n.size(); ++i) numbered = n[i] >= '0' && n[i] <= '9';
    if (!numbered) {
      Report(ctx, kXMPErr_BadRDF, "Array items cannot have arbitrary child names");
      return nullptr;
    }
    childName = "[]";
  } else if (isValueNode) {
    if (isTopLevel || !(parent->options & kXMP_PropValueIsStruct)) {
      Report(ctx, kXMPErr_BadRDF, "Misplaced rdf:value element");
      return nullptr;
    }
    parent->options |= kRDF_HasValueElem;
  } else if (!ctx->ChildNames(parent).insert(xmlNode.name).second) {
    Report(ctx, kXMPErr_BadXMP, "Duplicate property or field node");
    return nullptr;
  }

  auto* child = new XMP_Node(parent, childName, value, childOptions);
  if (isValueNode) {
    parent->children.insert(parent->children.begin(), child);
  } else {
    parent->children.push_back(child);
  }
  return child;
}

XMP_Node* AddQualifierNode(RDFContext* ctx, XMP_Node* parent, const XML_Node& attr) {
  if (attr.ns.empty()) {
    Report(ctx, kXMPErr_BadRDF, "XML namespace required for all elements and attributes");
    return nullptr;
  }
  return AddQualifierNode(parent, attr.name, attr.value);
}

void FoldRDFValueNode(RDFContext* ctx, XMP_Node* parent) {
  RDF_Enforce((parent->options & kXMP_PropValueIsStruct) && !parent->children.empty());
  XMP_Node* valueNode = parent->children[0];
  RDF_Enforce(valueNode->name == "rdf:value");

  if (valueNode->options & kXMP_PropHasLangQual) {
    if (parent->options & kXMP_PropHasLangQual) {
      Report(ctx, kXMPErr_BadXMP, "Duplicate xml:lang for rdf:value element");
      ctx->Forget(parent->qualifiers[0]);
      delete parent->qualifiers[0];
      parent->qualifiers.erase(parent->qualifiers.begin());
    }
    XMP_Node* langQual = valueNode->qualifiers[0];
    valueNode->qualifiers.erase(valueNode->qualifiers.begin());
    langQual->parent = parent;
    parent->qualifiers.insert(parent->qualifiers.begin(), langQual);
    parent->options |= kXMP_PropHasLangQual;
    valueNode->options &= ~kXMP_PropHasLangQual;
  }

  // Membership first, so that a structure with many fields folds in linear
  // time; the position is looked up only for an actual duplicate.
  std::unordered_set<std::string> qualNames;
  for (const XMP_Node* qual : parent->qualifiers) qualNames.insert(qual->name);

  // One at a time, so that a refused report leaves every qualifier with
  // exactly one owner.
  std::size_t moved = 0;
  try {
    for (; moved < valueNode->qualifiers.size(); ++moved) {
      XMP_Node* qual = valueNode->qualifiers[moved];
      XMP_NodePtrPos existing;
      if (!qualNames.insert(qual->name).second &&
          LocateQualifierNode(parent, qual->name, false, &existing) != nullptr) {
        Report(ctx, kXMPErr_BadXMP, "Duplicate qualifier node");
        ctx->Forget(*existing);
        delete *existing;
        parent->qualifiers.erase(existing);
      }
      qual->parent = parent;
      parent->qualifiers.push_back(qual);
    }
  } catch (...) {
    valueNode->qualifiers.erase(valueNode->qualifiers.begin(),
                                valueNode->qualifiers.begin() + static_cast<std::ptrdiff_t>(moved));
    throw;
  }
  valueNode->qualifiers.clear();

  // Fields after the value node become qualifiers of the folded property.
  XMP_NodeOffspring fields(parent->children.begin() + 1, parent->children.end());
  parent->children.resize(1);
  std::size_t next = 0;
  try {
    for (; next < fields.size(); ++next) {
      XMP_Node* field = fields[next];
      if (!qualNames.insert(field->name).second) {
        Report(ctx, kXMPErr_BadXMP, "Duplicate qualifier");
        ctx->Forget(field);
        delete field;
        continue;
      }
      field->options |= kXMP_PropIsQualNode;
      field->parent = parent;
      if (field->name == "xml:lang") {
        parent->qualifiers.insert(parent->qualifiers.begin(), field);
        parent->options |= kXMP_PropHasLangQual;
      } else {
        if (field->name == "rdf:type") parent->options |= kXMP_PropHasTypeQual;
        parent->qualifiers.push_back(field);
      }
    }
  } catch (...) {
    // The fields not moved yet go back where they were.
    parent->children.insert(parent->children.end(), fields.begin() + static_cast<std::ptrdiff_t>(next),
                            fields.end());
    throw;
  }

  if (!parent->qualifiers.empty()) parent->options |= kXMP_PropHasQualNodes;
  parent->options &= ~(kXMP_PropValueIsStruct | kRDF_HasValueElem);
  parent->options |= valueNode->options;
  parent->value.swap(valueNode->value);

  parent->children.erase(parent->children.begin());
  for (XMP_Node* child : valueNode->children) child->parent = parent;
  parent->children.swap(valueNode->children);
  // The parent now holds the value node's children; their names go with them.
  auto valueNames = ctx->childNames.extract(valueNode);
  ctx->childNames.erase(parent);
  if (!valueNames.empty()) {
    valueNames.key() = parent;
    ctx->childNames.insert(std::move(valueNames));
  }
  delete valueNode;
}

void ParseNodeElement(RDFContext* ctx, XMP_Node* parent, const XML_Node& xmlNode, bool isTopLevel);
void ParsePropertyElementList(RDFContext* ctx, XMP_Node* parent, const XML_Node& xmlParent,
                              bool isTopLevel);

void ParseResourcePropertyElement(RDFContext* ctx, XMP_Node* parent, const XML_Node& xmlNode,
                                  bool isTopLevel) {
  if (isTopLevel && xmlNode.name == "iX:changes") return;

  XMP_Node* newCompound = AddChildNode(ctx, parent, xmlNode, "", isTopLevel);
  if (newCompound == nullptr) return;

  for (const XML_Node* attr : xmlNode.attrs) {
    if (attr->name == "xml:lang") {
      AddQualifierNode(ctx, newCompound, *attr);
    } else if (attr->name == "rdf:ID") {
      continue;
    } else {
      Report(ctx, kXMPErr_BadRDF, "Invalid attribute for resource property element");
    }
  }

  auto current = xmlNode.content.begin();
  const auto end = xmlNode.content.end();
  while (current != end && (*current)->IsWhitespaceNode()) ++current;
  if (current == end) {
    Report(ctx, kXMPErr_BadRDF, "Missing child of resource property element");
    return;
  }
  const XML_Node& child = **current;
  if (child.kind != kElementNode) {
    Report(ctx, kXMPErr_BadRDF, "Children of resource property element must be XML elements");
    return;
  }

  if (child.name == "rdf:Bag") {
    newCompound->options |= kBagOptions;
  } else if (child.name == "rdf:Seq") {
    newCompound->options |= kSeqOptions;
  } else if (child.name == "rdf:Alt") {
    newCompound->options |= kAltOptions;
  } else {
    if (child.name != "rdf:Description") {
      const std::size_t colon = child.name.find(':');
      if (colon == std::string::npos) {
        XMP_Error error(kXMPErr_BadXMP, "All XML elements must be in a namespace");
        ctx->errorCallback->NotifyClient(kXMPErrSev_Recoverable, error);
        return;
      }
      XMP_Node* typeQual = AddQualifierNode(newCompound, "rdf:type", child.ns + child.name.substr(colon + 1));
      typeQual->options |= kXMP_PropValueIsURIRef;
    }
    newCompound->options |= kXMP_PropValueIsStruct;
  }

  ParseNodeElement(ctx, newCompound, child, false);

  if (newCompound->options & kRDF_HasValueElem) {
    FoldRDFValueNode(ctx, newCompound);
  } else if (newCompound->options & kXMP_PropArrayAlternative) {
    MarkAltTextArray(newCompound);
  }

  for (++current; current != end; ++current) {
    if (!(*current)->IsWhitespaceNode()) {
      Report(ctx, kXMPErr_BadRDF, "Invalid child of resource property element");
      break;
    }
  }
}

void ParseLiteralPropertyElement(RDFContext* ctx, XMP_Node* parent, const XML_Node& xmlNode,
                                 bool isTopLevel) {
  XMP_Node* newChild = AddChildNode(ctx, parent, xmlNode, "", isTopLevel);
  if (newChild == nullptr) return;

  for (const XML_Node* attr : xmlNode.attrs) {
    if (attr->name == "xml:lang") {
      AddQualifierNode(ctx, newChild, *attr);
    } else if (attr->name == "rdf:ID" || attr->name == "rdf:datatype") {
      continue;
    } else {
      Report(ctx, kXMPErr_BadRDF, "Invalid attribute for literal property element");
    }
  }

  std::string text;
  for (const XML_Node* node : xmlNode.content) {
    if (node->kind == kTextNode) {
      text += node->value;
    } else {
      Report(ctx, kXMPErr_BadRDF, "Invalid child of literal property element");
    }
  }
  newChild->value = std::move(text);
}

void ParseTypeResourcePropertyElement(RDFContext* ctx, XMP_Node* parent, const XML_Node& xmlNode,
                                      bool isTopLevel) {
  XMP_Node* newStruct = AddChildNode(ctx, parent, xmlNode, "", isTopLevel);
  if (newStruct == nullptr) return;
  newStruct->options |= kXMP_PropValueIsStruct;

  for (const XML_Node* attr : xmlNode.attrs) {
    if (attr->name == "rdf:parseType" || attr->name == "rdf:ID") continue;
    if (attr->name == "xml:lang") {
      AddQualifierNode(ctx, newStruct, *attr);
    } else {
      Report(ctx, kXMPErr_BadRDF, "Invalid attribute for ParseTypeResource property element");
    }
  }

  ParsePropertyElementList(ctx, newStruct, xmlNode, false);
  if (newStruct->options & kRDF_HasValueElem) FoldRDFValueNode(ctx, newStruct);
}

void ParseEmptyPropertyElement(RDFContext* ctx, XMP_Node* parent, const XML_Node& xmlNode,
                               bool isTopLevel) {
  if (!xmlNode.content.empty()) {
    Report(ctx, kXMPErr_BadRDF, "Nested content not allowed with rdf:resource or property attributes");
    return;
  }

  bool hasPropertyAttrs = false;
  bool hasResourceAttr = false;
  bool hasNodeIDAttr = false;
  bool hasValueAttr = false;
  const XML_Node* valueNode = nullptr;

  for (const XML_Node* attr : xmlNode.attrs) {
    const RDFTermKind kind = ClassifyRDFTerm(attr->name);
    if (kind == kRDFTerm_ID) continue;
    if (attr->name == "rdf:value") {
      if (hasResourceAttr) {
        Report(ctx, kXMPErr_BadXMP, "Empty property element can't have both rdf:value and rdf:resource");
        return;
      }
      hasValueAttr = true;
      valueNode = attr;
    } else if (kind == kRDFTerm_resource) {
      if (hasNodeIDAttr) {
        Report(ctx, kXMPErr_BadRDF, "Empty property element can't have both rdf:resource and rdf:nodeID");
        return;
      }
      if (hasValueAttr) {
        Report(ctx, kXMPErr_BadXMP, "Empty property element can't have both rdf:value and rdf:resource");
        return;
      }
      hasResourceAttr = true;
      valueNode = attr;
    } else if (kind == kRDFTerm_nodeID) {
      if (hasResourceAttr) {
        Report(ctx, kXMPErr_BadRDF, "Empty property element can't have both rdf:resource and rdf:nodeID");
        return;
      }
      hasNodeIDAttr = true;
    } else if (attr->name == "xml:lang") {
      continue;  // becomes a qualifier in the second scan
    } else if (kind == kRDFTerm_Other) {
      hasPropertyAttrs = true;
    } else {
      Report(ctx, kXMPErr_BadRDF, "Unrecognized attribute of empty property element");
      return;
    }
  }

  XMP_Node* childNode = AddChildNode(ctx, parent, xmlNode, "", isTopLevel);
  if (childNode == nullptr) return;

  bool childIsStruct = false;
  if (valueNode != nullptr) {
    childNode->value = valueNode->value;
    if (hasResourceAttr) childNode->options |= kXMP_PropValueIsURIRef;
  } else if (hasPropertyAttrs) {
    childNode->options |= kXMP_PropValueIsStruct;
    childIsStruct = true;
  }

  for (const XML_Node* attr : xmlNode.attrs) {
    if (attr == valueNode) continue;
    const RDFTermKind kind = ClassifyRDFTerm(attr->name);
    if (kind == kRDFTerm_ID || kind == kRDFTerm_nodeID) continue;
    if (kind == kRDFTerm_Other) {
      if (childIsStruct && attr->name != "xml:lang") {
        AddChildNode(ctx, childNode, *attr, attr->value, false);
      } else {
        AddQualifierNode(ctx, childNode, *attr);
      }
    } else {
      Report(ctx, kXMPErr_BadRDF, "Unrecognized attribute of empty property element");
    }
  }
}

void ParsePropertyElement(RDFContext* ctx, XMP_Node* parent, const XML_Node& xmlNode, bool isTopLevel) {
  const RDFTermKind nodeTerm = ClassifyRDFTerm(xmlNode.name);
  if (nodeTerm != kRDFTerm_Other && nodeTerm != kRDFTerm_li) {
    Report(ctx, kXMPErr_BadRDF, "Invalid property element name");
    return;
  }

  if (xmlNode.attrs.size() > 3) {
    ParseEmptyPropertyElement(ctx, parent, xmlNode, isTopLevel);
    return;
  }

  for (const XML_Node* attr : xmlNode.attrs) {
    if (attr->name == "xml:lang" || attr->name == "rdf:ID") continue;
    if (attr->name == "rdf:datatype") {
      ParseLiteralPropertyElement(ctx, parent, xmlNode, isTopLevel);
    } else if (attr->name != "rdf:parseType") {
      ParseEmptyPropertyElement(ctx, parent, xmlNode, isTopLevel);
    } else if (attr->value == "Literal") {
      Report(ctx, kXMPErr_BadXMP, "ParseTypeLiteral property element not allowed");
    } else if (attr->value == "Resource") {
      ParseTypeResourcePropertyElement(ctx, parent, xmlNode, isTopLevel);
    } else if (attr->value == "Collection") {
      Report(ctx, kXMPErr_BadXMP, "ParseTypeCollection property element not allowed");
    } else {
      Report(ctx, kXMPErr_BadXMP, "ParseTypeOther property element not allowed");
    }
    return;
  }

  if (xmlNode.content.empty()) {
    ParseEmptyPropertyElement(ctx, parent, xmlNode, isTopLevel);
    return;
  }
  for (const XML_Node* node : xmlNode.content) {
    if (node->kind != kTextNode) {
      ParseResourcePropertyElement(ctx, parent, xmlNode, isTopLevel);
      return;
    }
  }
  ParseLiteralPropertyElement(ctx, parent, xmlNode, isTopLevel);
}

void ParsePropertyElementList(RDFContext* ctx, XMP_Node* parent, const XML_Node& xmlParent,
                              bool isTopLevel) {
  for (const XML_Node* node : xmlParent.content) {
    if (node->IsWhitespaceNode()) continue;
    if (node->kind != kElementNode) {
      Report(ctx, kXMPErr_BadRDF, "Expected property element node not found");
      continue;
    }
    ParsePropertyElement(ctx, parent, *node, isTopLevel);
  }
}

void ParseNodeElementAttributes(RDFContext* ctx, XMP_Node* parent, const XML_Node& xmlNode,
                                bool isTopLevel) {
  bool sawIdentity = false;  // rdf:ID, rdf:about or rdf:nodeID
  for (const XML_Node* attr : xmlNode.attrs) {
    const RDFTermKind kind = ClassifyRDFTerm(attr->name);
    if (kind == kRDFTerm_ID || kind == kRDFTerm_about || kind == kRDFTerm_nodeID) {
      if (sawIdentity) {
        Report(ctx, kXMPErr_BadRDF, "Mutally exclusive about, ID, nodeID attributes");
        continue;
      }
      sawIdentity = true;
      if (isTopLevel && kind == kRDFTerm_about) {
        if (parent->name.empty()) {
          parent->name = attr->value;
        } else if (!attr->value.empty() && parent->name != attr->value) {
          Report(ctx, kXMPErr_BadXMP, "Mismatched top level rdf:about values");
        }
      }
    } else if (kind == kRDFTerm_Other) {
      AddChildNode(ctx, parent, *attr, attr->value, isTopLevel);
    } else {
      Report(ctx, kXMPErr_BadRDF, "Invalid nodeElement attribute");
    }
  }
}

void ParseNodeElement(RDFContext* ctx, XMP_Node* parent, const XML_Node& xmlNode, bool isTopLevel) {
  const RDFTermKind nodeTerm = ClassifyRDFTerm(xmlNode.name);
  if (nodeTerm != kRDFTerm_Description && nodeTerm != kRDFTerm_Other) {
    Report(ctx, kXMPErr_BadRDF, "Node element must be rdf:Description or typedNode");
    return;
  }
  if (isTopLevel && nodeTerm == kRDFTerm_Other) {
    Report(ctx, kXMPErr_BadXMP, "Top level typedNode not allowed");
    return;
  }
  ParseNodeElementAttributes(ctx, parent, xmlNode, isTopLevel);
  ParsePropertyElementList(ctx, parent, xmlNode, isTopLevel);
}

void ParseRDFElement(RDFContext* ctx, XMP_Node* root, const XML_Node& rdfNode) {
  if (!rdfNode.attrs.empty()) Report(ctx, kXMPErr_BadRDF, "Invalid attributes of rdf:RDF element");
  for (const XML_Node* node : rdfNode.content) {
    if (node->IsWhitespaceNode()) continue;
    ParseNodeElement(ctx, root, *node, true);
  }
}

}  // namespace

RDFTermKind ClassifyRDFTerm(const std::string& name) {
  if (name.size() < 5 || name.compare(0, 4, "rdf:") != 0) return kRDFTerm_Other;
  static const struct {
    const char* local;
    RDFTermKind kind;
  } kTerms[] = {
      {"RDF", kRDFTerm_RDF},
      {"ID", kRDFTerm_ID},
      {"about", kRDFTerm_about},
      {"parseType", kRDFTerm_parseType},
      {"resource", kRDFTerm_resource},
      {"nodeID", kRDFTerm_nodeID},
      {"datatype", kRDFTerm_datatype},
      {"Description", kRDFTerm_Description},
      {"li", kRDFTerm_li},
      {"aboutEach", kRDFTerm_aboutEach},
      {"aboutEachPrefix", kRDFTerm_aboutEachPrefix},
      {"bagID", kRDFTerm_bagID},
  };
  const char* local = name.c_str() + 4;
  for (const auto& term : kTerms) {
    if (std::strcmp(local, term.local) == 0) return term.kind;
  }
  return kRDFTerm_Other;
}

XMP_Node* AddQualifierNode(XMP_Node* parent, const std::string& name, const std::string& value) {
  auto* qual = new XMP_Node(parent, name, value, kXMP_PropIsQualNode);
  if (name == "xml:lang") {
    parent->qualifiers.insert(parent->qualifiers.begin(), qual);
    parent->options |= kXMP_PropHasLangQual;
  } else if (name == "rdf:type") {
    const std::size_t pos = (parent->options & kXMP_PropHasLangQual) ? 1 : 0;
    parent->qualifiers.insert(parent->qualifiers.begin() + static_cast<std::ptrdiff_t>(
                                                             std::min(pos, parent->qualifiers.size())),
                              qual);
    parent->options |= kXMP_PropHasTypeQual;
  } else {
    parent->qualifiers.push_back(qual);
  }
  parent->options |= kXMP_PropHasQualNodes;
  return qual;
}

void ProcessRDF(XMPMeta* xmpObj, const XML_Node& rdfNode) {
  RDFContext ctx{&xmpObj->errorCallback, &xmpObj->tree, {}, {}};
  for (XMP_Node* schema : xmpObj->tree.children) ctx.schemas.emplace(schema->name, schema);
  ParseRDFElement(&ctx, &xmpObj->tree, rdfNode);
}
