// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/XMPDocOps2.hpp"

#include <string>

#include "xmp/toolkit/XMPCore/Interfaces/IArrayNode.h"
#include "xmp/toolkit/XMPCore/Interfaces/ISimpleNode.h"
#include "xmp/toolkit/XMPCore/source/XMPMeta2.hpp"
#include "xmp/toolkit/source/XMP_DateTime.hpp"

using namespace OvexaXMPCore;

namespace {

const std::string kNS_Evt = kXMP_NS_XMP_ResourceEvent;

// The xmpMM:History array of an XMPMeta2, or empty.
spIArrayNode History(const XMPMeta* meta) {
  const auto* dom = dynamic_cast<const XMPMeta2*>(meta);
  if (dom == nullptr) return spIArrayNode();
  XMP_ExpandedXPath path;
  ParseXPath(kXMP_NS_XMP_MM, "History", &path);
  DomNode node;
  std::uint32_t options = 0;
  if (!FindDomNode(dom->metadata, path, &node, &options) || !(options & kXMP_PropIsArrayValue)) return spIArrayNode();
  return node->ConvertToArrayNode();
}

const XMPMeta2* AttachedDom(const XMPMeta* meta) {
  const auto* dom = dynamic_cast<const XMPMeta2*>(meta);
  if (dom == nullptr) XMP_ThrowError(kXMPErr_BadObject, "Must call NewXMP or OpenXMP first");
  return dom;
}

bool IsEvent(const DomNode& event) { return (DomNodeOptions(event) & kXMP_PropValueIsStruct) != 0; }

DomNode EventField(const DomNode& event, const char* local) { return LocateDomChild(event, local, kNS_Evt, false); }

std::string ValueOf(const DomNode& node) { return DomText(DomSimpleValue(node)); }

bool IsAction(const DomNode& action, const char* name) { return action && ValueOf(action) == name; }

DomNode SavedChanged(const DomNode& event) {
  if (!IsEvent(event) || !IsAction(EventField(event, "action"), "saved")) return DomNode();
  return EventField(event, "changed");
}

// Only a simple changed list is touched: the "/" rules.
void SimplifyChangedList(const DomNode& field) {
  spISimpleNode simple = field->ConvertToSimpleNode();
  if (!simple) return;
  const std::string v = ValueOf(field);
  if (v.size() >= 2 && (v.compare(0, 2, "/;") == 0 || v.compare(v.size() - 2, 2, ";/") == 0 ||
                        v.find(";/;") != std::string::npos)) {
    simple->SetValue("/", 1);
  }
}

// Keeps the oldest and newest of a run of identical "saved" events ending at
// item k (1-based); returns the item to continue from towards the start.
std::int64_t MergeSaveRun(const spIArrayNode& history, std::int64_t k) {
  DomNode changed = SavedChanged(history->GetNodeAtIndex(static_cast<sizet>(k)));
  const std::string value = ValueOf(changed);
  if (!changed || value.empty() || k == 1) return k - 1;
  std::int64_t j = 1;
  while (k - j >= 1) {
    DomNode before = SavedChanged(history->GetNodeAtIndex(static_cast<sizet>(k - j)));
    if (!before || ValueOf(before) != value) break;
    ++j;
  }
  if (j >= 3) {
    // Items k-j+2 .. k-1 go; removing from the same place shifts the rest down.
    for (std::int64_t n = 0; n < j - 2; ++n) history->RemoveNodeAtIndex(static_cast<sizet>(k - j + 2));
  }
  return k - j;
}

}  // namespace

bool GetLastSaveTime2(const XMPMeta* meta, XMP_DateTimeRecord* when) {
  spIArrayNode history = History(meta);
  if (!history) return false;
  for (sizet i = history->ChildCount(); i >= 1; --i) {
    DomNode event = history->GetNodeAtIndex(i);
    if (!IsEvent(event)) continue;
    DomNode action = EventField(event, "action");
    if (!IsAction(action, "saved") && !IsAction(action, "created")) continue;
    DomNode date = EventField(event, "when");
    if (!date) return false;
    try {
      ConvertToDate(ValueOf(date).c_str(), when);
    } catch (const XMP_Error&) {
      return false;
    }
    return true;
  }
  return false;
}

XMPDocOps2::~XMPDocOps2() = default;

std::int8_t XMPDocOps2::PartChangedSince(const char* instanceID, const char* const* parts,
                                         std::uint32_t count) const {
  AttachedDom(docMeta_);
  if (count == 0) return 0;
  spIArrayNode history = History(docMeta_);
  if (!history || history->ChildCount() == 0) return -1;
  const std::string id = instanceID != nullptr ? instanceID : "";
  bool uncertain = false;
  for (sizet i = history->ChildCount(); i >= 1; --i) {
    DomNode event = history->GetNodeAtIndex(i);
    if (!IsEvent(event)) continue;
    DomNode action = EventField(event, "action");
    if (!action) continue;
    DomNode iid = EventField(event, "instanceID");
    if (IsAction(action, "converted")) return 1;
    if (IsAction(action, "copied") || IsAction(action, "modified")) {
      uncertain = true;
    } else if (IsAction(action, "saved")) {
      if (iid && ValueOf(iid) == id) return uncertain ? -1 : 0;
      const std::string changed = ValueOf(EventField(event, "changed"));
      if (changed.empty()) {
        uncertain = true;
      } else if (PartsOverlapChangedList(parts, count, changed)) {
        return 1;
      }
    } else if (IsAction(action, "created")) {
      if (iid && ValueOf(iid) == id) return uncertain ? -1 : 0;
      return -1;
    }
  }
  return -1;
}

bool XMPDocOps2::FindPartChangeInstance(const char* const* parts, std::uint32_t count, const char** instanceID,
                                        std::uint32_t* idLen) const {
  AttachedDom(docMeta_);
  if (count == 0) return false;
  spIArrayNode history = History(docMeta_);
  if (!history || history->ChildCount() == 0) return false;
  auto answer = [&](const DomNode& event) {
    OvexaXMPCommon::spcIUTF8String iid = event ? DomSimpleValue(EventField(event, "instanceID")) : nullptr;
    if (!iid || iid->Empty()) return false;
    // The string object belongs to the node, so the text stays valid.
    *instanceID = iid->CStr();
    *idLen = static_cast<std::uint32_t>(iid->Size());
    return true;
  };
  DomNode candidate;
  for (sizet i = history->ChildCount(); i >= 1; --i) {
    DomNode event = history->GetNodeAtIndex(i);
    if (!IsEvent(event)) continue;
    DomNode action = EventField(event, "action");
    if (!action) continue;
    if (IsAction(action, "saved")) {
      const std::string changed = ValueOf(EventField(event, "changed"));
      if (changed.empty()) return false;
      if (PartsOverlapChangedList(parts, count, changed)) return answer(event);
      candidate = event;
    } else if (IsAction(action, "created")) {
      return answer(event);
    } else if (IsAction(action, "converted") || IsAction(action, "copied") || IsAction(action, "modified")) {
      return answer(candidate);
    }
  }
  return false;
}

void XMPDocOps2::CompactHistory() {
  if (docMeta_ == nullptr) return;
  spIArrayNode history = History(docMeta_);
  if (!history || history->ChildCount() < 3) return;
  MergeSaveRun(history, static_cast<std::int64_t>(history->ChildCount()));
  if (historyCompacted_) return;
  historyCompacted_ = true;

  const char* format = nullptr;
  std::uint32_t formatLen = 0;
  const bool jpeg = docMeta_->GetProperty(kXMP_NS_DC, "format", &format, &formatLen, nullptr) &&
                    std::string(format, formatLen) == "image/jpeg";
  const sizet n = history->ChildCount();
  if (n < (jpeg ? 100u : 1000u)) return;
  for (sizet i = 1; i <= n; ++i) {
    DomNode event = history->GetNodeAtIndex(i);
    if (!IsEvent(event)) continue;
    if (DomNode changed = EventField(event, "changed")) SimplifyChangedList(changed);
  }
  std::int64_t k = static_cast<std::int64_t>(n);
  while (k > 2) k = MergeSaveRun(history, k);
}
