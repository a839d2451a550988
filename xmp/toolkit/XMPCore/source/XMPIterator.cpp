// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/XMPIterator.hpp"

#include <algorithm>
#include <string_view>

#include "xmp/toolkit/XMPCore/source/XMPCore_Services.hpp"
#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"

namespace {

XMP_Node* Tree(const XMPMeta* meta) { return const_cast<XMP_Node*>(&meta->tree); }

std::uint32_t PositionIn(const XMP_NodeOffspring& list, const XMP_Node* node) {
  return static_cast<std::uint32_t>(std::find(list.begin(), list.end(), node) - list.begin());
}

// The node named `name` in `list`, looked for first at `hint`.
const XMP_Node* FindNamed(const XMP_NodeOffspring& list, std::string_view name, std::uint32_t hint) {
  if (hint < list.size() && list[hint]->name == name) return list[hint];
  for (const XMP_Node* node : list) {
    if (node->name == name) return node;
  }
  return nullptr;
}

// One step down from `parent`: a qualifier, an array item by position, or a
// named child of a schema or structure. Null when there is none now.
const XMP_Node* StepDown(const XMP_Node* parent, bool qualifier, bool arrayItem, std::uint32_t position,
                         std::string_view name) {
  if (qualifier) return FindNamed(parent->qualifiers, name, position);
  if (arrayItem) {
    if (!(parent->options & kXMP_PropIsArrayValue)) return nullptr;
    return position < parent->children.size() ? parent->children[position] : nullptr;
  }
  if (!(parent->options & (kXMP_NodeIsSchema | kXMP_PropValueIsStruct))) return nullptr;
  return FindNamed(parent->children, name, position);
}

}  // namespace

bool XMPIterator::Initialize() {
  if (sDummySchema == nullptr) sDummySchema = new XMP_Node(nullptr, "dummy:schema", kXMP_NodeIsSchema);
  return true;
}

void XMPIterator::Terminate() {
  delete sDummySchema;
  sDummySchema = nullptr;
}

XMPIterator::XMPIterator(const XMPMeta& xmpObj, const char* schemaNS, const char* propName,
                         std::uint32_t options)
    : options_(options), info_(&xmpObj) {
  if (options & kXMP_IterKindMask) XMP_ThrowError(kXMPErr_BadOptions, "Unsupported iteration kind");
  if (schemaNS == nullptr) schemaNS = "";
  if (propName == nullptr) propName = "";

  if (*propName != 0) {
    XMP_ExpandedXPath path;
    ParseXPath(schemaNS, propName, &path);
    const XMP_Node* node = LocateNode(Tree(info_), path, false);
    if (node != nullptr) {
      // The steps to the node as it stands, for finding it again quickly;
      // paths through an alias or an item selector are looked up by path.
      startByPath_ = (path[1].options & kStep_AliasRoot) != 0;
      for (std::size_t i = 2; i < path.size(); ++i) {
        const std::uint32_t kind = path[i].options & kStep_KindMask;
        if (kind != kStep_StructField && kind != kStep_Qualifier && kind != kStep_ArrayIndex) startByPath_ = true;
      }
      const XMP_Node* walk = node;
      for (; walk->parent != nullptr && !(walk->options & kXMP_NodeIsSchema); walk = walk->parent) {
        const bool qualifier = (walk->options & kXMP_PropIsQualNode) != 0;
        const XMP_Node* parent = walk->parent;
        startSteps_.push_back({qualifier, !qualifier && (parent->options & kXMP_PropIsArrayValue) != 0,
                               PositionIn(qualifier ? parent->qualifiers : parent->children, walk), walk->name});
      }
      std::reverse(startSteps_.begin(), startSteps_.end());
      if (walk->parent != nullptr) startSchemaHint_ = PositionIn(walk->parent->children, walk);
      if (startSteps_.size() + 1 != path.size()) startByPath_ = true;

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
      root_.children.emplace_back(node->options, std::move(full), leaf);
      currSchema_ = path[0].text;
      if (options_ & kXMP_IterChildrenOnly) ListOffspring(node, &root_.children.back());
    }
  } else if (*schemaNS != 0) {
    XMP_NodePtrPos where;
    const XMP_Node* schema = LocateSchemaNode(Tree(info_), schemaNS, false, &where);
    root_.children.emplace_back(kXMP_NodeIsSchema, schemaNS, 0,
                                schema != nullptr ? where - info_->tree.children.begin() : 0);
    if (schema != nullptr) ListOffspring(schema, &root_.children.back());
    if (root_.children.back().children.empty()) {
      root_.children.pop_back();
    } else {
      currSchema_ = schemaNS;
    }
  } else {
    std::size_t position = 0;
    for (const XMP_Node* schema : info_->tree.children) {
      root_.children.emplace_back(kXMP_NodeIsSchema, schema->name, 0, position++);
      if (!(options_ & kXMP_IterChildrenOnly)) {
        ListOffspring(schema, &root_.children.back());
        if (root_.children.back().children.empty()) root_.children.pop_back();
      }
    }
  }

  pos_ = root_.children.begin();
  end_ = root_.children.end();
  if ((options_ & kXMP_IterChildrenOnly) && *schemaNS != 0 && pos_ != end_) {
    pos_->visitStage = kIterStage_Delivered;
  }
}

XMPIterator::~XMPIterator() = default;

void XMPIterator::ListOffspring(const XMP_Node* node, IterEntry* entry) const {
  const bool isSchema = (node->options & kXMP_NodeIsSchema) != 0;
  const std::string& base = entry->fullPath;
  if (!isSchema && !(options_ & kXMP_IterNoQualifiers)) {
    entry->qualifiers.reserve(node->qualifiers.size());
    std::size_t position = 0;
    for (const XMP_Node* qual : node->qualifiers) {
      entry->qualifiers.emplace_back(qual->options, base + "/?" + qual->name, base.size() + 2, position++);
    }
  }
  entry->children.reserve(node->children.size());
  std::size_t index = 0;
  for (const XMP_Node* child : node->children) {
    const std::size_t position = index++;
    if (isSchema) {
      entry->children.emplace_back(child->options, child->name, 0, position);
    } else if (node->options & kXMP_PropIsArrayValue) {
      entry->children.emplace_back(child->options, base + "[" + std::to_string(index) + "]", base.size(), position);
    } else {
      entry->children.emplace_back(child->options, base + "/" + child->name, base.size() + 1, position);
    }
  }
}

void AdvanceIterWalk(IterPos& pos, IterPos& end, std::vector<std::pair<IterPos, IterPos>>& ancestors,
                     std::string& currSchema) {
  for (;;) {
    while (pos == end) {
      if (ancestors.empty()) return;
      pos = ancestors.back().first;
      end = ancestors.back().second;
      ancestors.pop_back();
    }
    IterEntry& entry = *pos;
    switch (entry.visitStage) {
      case kIterStage_Pending:
        if (entry.options & kXMP_NodeIsSchema) currSchema = entry.fullPath;
        return;
      case kIterStage_Delivered:
        entry.visitStage = kIterStage_InQualifiers;
        if (!entry.qualifiers.empty()) {
          ancestors.emplace_back(pos, end);
          pos = entry.qualifiers.begin();
          end = entry.qualifiers.end();
          return;
        }
        [[fallthrough]];
      case kIterStage_InQualifiers:
        entry.qualifiers.clear();
        entry.visitStage = kIterStage_InChildren;
        if (!entry.children.empty()) {
          ancestors.emplace_back(pos, end);
          pos = entry.children.begin();
          end = entry.children.end();
          return;
        }
        [[fallthrough]];
      default:
        entry.children.clear();
        ++pos;
        break;
    }
  }
}

void XMPIterator::Advance() { AdvanceIterWalk(pos_, end_, ancestors_, currSchema_); }

const XMP_Node* XMPIterator::LocateSchema(const std::string& nsURI, std::uint32_t hint) const {
  return FindNamed(info_->tree.children, nsURI, hint);
}

const XMP_Node* XMPIterator::LocateStartingProperty() const {
  const IterEntry& start = root_.children.front();
  if (startByPath_) {
    XMP_ExpandedXPath path;
    ParseXPath(currSchema_.c_str(), start.fullPath.c_str(), &path);
    return LocateNode(Tree(info_), path, false);
  }
  const XMP_Node* node = LocateSchema(currSchema_, startSchemaHint_);
  for (const RootStep& step : startSteps_) {
    if (node == nullptr) break;
    node = StepDown(node, step.qualifier, step.arrayItem, step.position, step.name);
  }
  return node;
}

const XMP_Node* XMPIterator::LocateCurrentEntry() {
  // The entries from the top of the walk down to the current one: each
  // enclosing list was entered from the entry at its saved position.
  chain_.clear();
  for (const auto& [position, listEnd] : ancestors_) chain_.push_back(&*position);
  chain_.push_back(&*pos_);

  const IterEntry& top = *chain_.front();
  const XMP_Node* node = (top.options & kXMP_NodeIsSchema) ? LocateSchema(top.fullPath, top.hint)
                                                            : LocateStartingProperty();
  for (std::size_t level = 1; level < chain_.size() && node != nullptr; ++level) {
    const IterEntry& entry = *chain_[level];
    const std::string_view leaf = std::string_view(entry.fullPath).substr(entry.leafOffset);
    const bool qualifier = (entry.options & kXMP_PropIsQualNode) != 0;
    const bool arrayItem = !qualifier && !leaf.empty() && leaf.front() == '[';
    node = StepDown(node, qualifier, arrayItem, entry.hint, leaf);
  }
  return node;
}

const XMP_Node* XMPIterator::FindCurrentNode() {
  if (pos_ != end_ && pos_->visitStage != kIterStage_Pending) Advance();
  while (pos_ != end_) {
    IterEntry& entry = *pos_;
    const XMP_Node* node = nullptr;
    const bool isSchema = (entry.options & kXMP_NodeIsSchema) != 0;
    if (isSchema) {
      currSchema_ = entry.fullPath;
      node = LocateSchema(currSchema_, entry.hint);
      if (node == nullptr) node = sDummySchema;
    } else {
      node = LocateCurrentEntry();
    }
    if (node != nullptr) {
      if (entry.visitStage == kIterStage_Pending && !isSchema && !(options_ & kXMP_IterChildrenOnly)) {
        ListOffspring(node, &entry);
      }
      entry.visitStage = kIterStage_Delivered;
      return node;
    }
    entry.visitStage = kIterStage_InChildren;
    entry.children.clear();
    entry.qualifiers.clear();
    Advance();
  }
  return nullptr;
}

bool XMPIterator::Next(const char** schemaNS, std::uint32_t* nsSize, const char** propPath,
                       std::uint32_t* pathSize, const char** propValue, std::uint32_t* valueSize,
                       std::uint32_t* propOptions) {
  if (pos_ == end_) return false;
  const XMP_Node* node = FindCurrentNode();
  if (node == nullptr) return false;

  if (options_ & kXMP_IterLeavesOnly) {
    while ((pos_->options & kXMP_NodeIsSchema) || !node->children.empty()) {
      pos_->visitStage = kIterStage_InQualifiers;
      node = FindCurrentNode();
      if (node == nullptr) return false;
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

  if (!(entry.options & kXMP_NodeIsSchema)) {
    *propPath = entry.fullPath.c_str();
    *pathSize = static_cast<std::uint32_t>(entry.fullPath.size());
    if (options_ & kXMP_IterLeafPathOnly) {
      *propPath += entry.leafOffset;
      *pathSize -= static_cast<std::uint32_t>(entry.leafOffset);
      GetNodeNamespaceURI(node, schemaNS, nsSize);
    }
    if (!(entry.options & kXMP_CompositeBits)) {
      *propValue = node->value.c_str();
      *valueSize = static_cast<std::uint32_t>(node->value.size());
    }
  }
  return true;
}

void XMPIterator::Skip(std::uint32_t options) {
  if (options == 0) XMP_ThrowError(kXMPErr_BadOptions, "Must specify what to skip");
  if (options > (kXMP_SkipThisSubtree | kXMP_SkipRemainingSiblings)) {
    XMP_ThrowError(kXMPErr_BadOptions, "Undefined options");
  }
  if (options & kXMP_SkipThisSubtree) {
    if (pos_ != end_) pos_->visitStage = kIterStage_InChildren;
  } else {
    pos_ = end_;
    Advance();
  }
}
