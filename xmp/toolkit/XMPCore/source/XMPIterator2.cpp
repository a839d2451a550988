// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/XMPIterator2.hpp"

#include <set>

#include "xmp/toolkit/XMPCore/Interfaces/INameSpacePrefixMap_I.h"

using namespace OvexaXMPCore;

namespace {

const XMPMeta2& DomMeta(const XMPMeta& meta) {
  if (!sUseDOMBackedClasses) XMP_ThrowError(kXMPErr_BadOptions, "Unsupported iteration kind");
  return dynamic_cast<const XMPMeta2&>(meta);
}

// prefix:local of a node, with the prefix of the DOM's default map.
std::string QualifiedName(const DomNode& node) {
  const std::string ns = DomNameSpace(node);
  std::string prefix;
  if (!ns.empty()) prefix = DomText(OvexaXMPCore_Int::GetDefaultNameSpacePrefixMap()->GetPrefix(ns.data(), ns.size()));
  return prefix + ":" + DomLocalName(node);
}

}  // namespace

XMPIterator2::XMPIterator2(const XMPMeta& xmpObj, const char* schemaNS, const char* propName,
                           std::uint32_t options)
    : XMPIterator(xmpObj, schemaNS, propName, options), options_(options), metadata_(DomMeta(xmpObj).metadata) {
  if (schemaNS == nullptr) schemaNS = "";
  if (propName == nullptr) propName = "";

  if (*propName != 0) {
    XMP_ExpandedXPath path;
    ParseXPath(schemaNS, propName, &path);
    DomNode node;
    std::uint32_t nodeOptions = 0;
    if (FindDomNode(metadata_, path, &node, &nodeOptions)) {
      std::string full = path[1].text;
      for (std::size_t i = 2; i < path.size(); ++i) {
        const std::uint32_t kind = path[i].options & kStep_KindMask;
        if (kind == kStep_StructField || kind == kStep_Qualifier) full += '/';
        full += path[i].text;
      }
      std::size_t leaf = 0;
      const std::size_t slash = full.rfind('/');
      if (slash != std::string::npos) leaf = slash + 1;
      const std::size_t bracket = full.rfind('[');
      if (bracket != std::string::npos && bracket > leaf) leaf = bracket;
      root_.children.emplace_back(nodeOptions, std::move(full), leaf);
      currSchema_ = path[0].text;
      if (options_ & kXMP_IterChildrenOnly) ListOffspring(node, &root_.children.back());
    }
  } else if (*schemaNS != 0) {
    root_.children.emplace_back(kXMP_NodeIsSchema, schemaNS, 0);
    ListSchema(schemaNS, &root_.children.back());
    if (root_.children.back().children.empty()) {
      root_.children.pop_back();
    } else {
      currSchema_ = schemaNS;
    }
  } else {
    std::set<std::string> namespaces;
    for (spINodeIterator it = metadata_->Iterator(); it; it = it->Next()) namespaces.insert(DomNameSpace(it->GetNode()));
    for (const std::string& ns : namespaces) {
      root_.children.emplace_back(kXMP_NodeIsSchema, ns, 0);
      if (!(options_ & kXMP_IterChildrenOnly)) ListSchema(ns, &root_.children.back());
    }
  }

  pos_ = root_.children.begin();
  end_ = root_.children.end();
  if ((options_ & kXMP_IterChildrenOnly) && *schemaNS != 0 && pos_ != end_) pos_->visitStage = kIterStage_Delivered;
}

XMPIterator2::~XMPIterator2() = default;

void XMPIterator2::ListSchema(const std::string& nameSpace, IterEntry* entry) const {
  for (spINodeIterator it = metadata_->Iterator(); it; it = it->Next()) {
    DomNode prop = it->GetNode();
    if (DomNameSpace(prop) == nameSpace) entry->children.emplace_back(DomNodeOptions(prop), QualifiedName(prop), 0);
  }
}

void XMPIterator2::ListOffspring(const DomNode& node, IterEntry* entry) const {
  const std::string& base = entry->fullPath;
  if (!(options_ & kXMP_IterNoQualifiers)) {
    for (spINodeIterator it = node->QualifiersIterator(); it; it = it->Next()) {
      DomNode qual = it->GetNode();
      entry->qualifiers.emplace_back(DomNodeOptions(qual), base + "/?" + QualifiedName(qual), base.size() + 2);
    }
  }
  const bool isArray = node->GetNodeType() == kNTArray;
  std::size_t index = 0;
  for (spINodeIterator it = DomChildIterator(node); it; it = it->Next()) {
    DomNode child = it->GetNode();
    ++index;
    if (isArray) {
      entry->children.emplace_back(DomNodeOptions(child), base + "[" + std::to_string(index) + "]", base.size());
    } else {
      entry->children.emplace_back(DomNodeOptions(child), base + "/" + QualifiedName(child), base.size() + 1);
    }
  }
}

void XMPIterator2::Advance() { AdvanceIterWalk(pos_, end_, ancestors_, currSchema_); }

// Finds the node of the current entry, passing over entries whose nodes
// went away since they were listed. A schema entry has no node.
bool XMPIterator2::FindCurrentNode(DomNode* node, bool* isSchema) {
  if (pos_ != end_ && pos_->visitStage != kIterStage_Pending) Advance();
  while (pos_ != end_) {
    IterEntry& entry = *pos_;
    *isSchema = (entry.options & kXMP_NodeIsSchema) != 0;
    bool found = *isSchema;
    node->reset();
    if (*isSchema) {
      currSchema_ = entry.fullPath;
    } else {
      XMP_ExpandedXPath path;
      ParseXPath(currSchema_.c_str(), entry.fullPath.c_str(), &path);
      found = FindDomNode(metadata_, path, node);
    }
    if (found) {
      if (entry.visitStage == kIterStage_Pending && !*isSchema && !(options_ & kXMP_IterChildrenOnly)) {
        ListOffspring(*node, &entry);
      }
      entry.visitStage = kIterStage_Delivered;
      return true;
    }
    entry.visitStage = kIterStage_InChildren;
    entry.children.clear();
    entry.qualifiers.clear();
    Advance();
  }
  return false;
}

bool XMPIterator2::Next(const char** schemaNS, std::uint32_t* nsSize, const char** propPath,
                        std::uint32_t* pathSize, const char** propValue, std::uint32_t* valueSize,
                        std::uint32_t* propOptions) {
  if (pos_ == end_) return false;
  DomNode node;
  bool isSchema = false;
  if (!FindCurrentNode(&node, &isSchema)) return false;

  if (options_ & kXMP_IterLeavesOnly) {
    while (isSchema || DomChildCount(node) != 0) {
      pos_->visitStage = kIterStage_InQualifiers;
      if (!FindCurrentNode(&node, &isSchema)) return false;
    }
  }

  const IterEntry& entry = *pos_;
  *schemaNS = currSchema_.c_str();
  *nsSize = static_cast<std::uint32_t>(currSchema_.size());
  *propOptions = entry.options;
  *propPath = "";
  *pathSize = 0;
  *propValue = "";
  *valueSize = 0;
  if (isSchema) return true;

  *propPath = entry.fullPath.c_str();
  *pathSize = static_cast<std::uint32_t>(entry.fullPath.size());
  if (options_ & kXMP_IterLeafPathOnly) {
    *propPath += entry.leafOffset;
    *pathSize -= static_cast<std::uint32_t>(entry.leafOffset);
    DomNode parent = node->GetParent();
    const bool arrayItem = parent && parent->GetNodeType() == kNTArray && !node->IsQualifierNode();
    leafSchema_ = arrayItem ? std::string() : DomNameSpace(node);
    *schemaNS = leafSchema_.c_str();
    *nsSize = static_cast<std::uint32_t>(leafSchema_.size());
  }
  if (!(entry.options & kXMP_CompositeBits)) {
    // Held here so that the text outlives this call.
    currValue_ = DomSimpleValue(node);
    if (currValue_) {
      *propValue = currValue_->CStr();
      *valueSize = static_cast<std::uint32_t>(currValue_->Size());
    }
  }
  return true;
}

void XMPIterator2::Skip(std::uint32_t options) {
  if (options == 0) XMP_ThrowError(kXMPErr_BadOptions, "Must specify what to skip");
  if (options > (kXMP_SkipThisSubtree | kXMP_SkipRemainingSiblings)) XMP_ThrowError(kXMPErr_BadOptions, "Undefined options");
  if (options & kXMP_SkipThisSubtree) {
    if (pos_ != end_) pos_->visitStage = kIterStage_InChildren;
  } else {
    pos_ = end_;
    Advance();
  }
}
