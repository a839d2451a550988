// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/XMPDocOps.hpp"
#include "xmp/toolkit/XMPCore/source/XMPDocOps2.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "xmp/toolkit/XMPCore/source/WXMP_Frame.hpp"
#include "xmp/toolkit/XMPCore/source/XMPCore_Services.hpp"
#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"
#include "xmp/toolkit/source/XMP_DateTime.hpp"

namespace {

std::string* sSoftwareAgent = nullptr;
XMP_SharedLock* sGUIDLock = nullptr;

constexpr const char* kNS_MM = kXMP_NS_XMP_MM;
constexpr const char* kNS_Evt = kXMP_NS_XMP_ResourceEvent;
constexpr const char* kNS_Ref = kXMP_NS_XMP_ResourceRef;
constexpr const char* kInstancePrefix = "xmp.iid:";

XMP_Node* HistoryNode(const XMPMeta* meta) {
  XMP_ExpandedXPath path;
  ParseXPath(kNS_MM, "History", &path);
  XMP_Node* node = LocateNode(const_cast<XMP_Node*>(&meta->tree), path, false);
  if (node == nullptr || !(node->options & kXMP_PropIsArrayValue)) return nullptr;
  return node;
}

XMP_Node* EventField(const XMP_Node* event, const char* local) {
  return LocateChildNode(const_cast<XMP_Node*>(event), std::string("stEvt:") + local, false);
}

bool IsAction(const XMP_Node* action, const char* name) { return action != nullptr && action->value == name; }

bool GetText(const XMPMeta* meta, const char* ns, const char* name, std::string* out) {
  const char* value = nullptr;
  std::uint32_t len = 0;
  if (!meta->GetProperty(ns, name, &value, &len, nullptr)) return false;
  out->assign(value, len);
  return true;
}

std::string ToDocumentPrefix(std::string id) {
  if (id.compare(0, std::strlen(kInstancePrefix), kInstancePrefix) == 0) id[4] = 'd';
  return id;
}

bool StartsWithDir(const std::string& text, const std::string& dir) {
  return text.size() > dir.size() && text.compare(0, dir.size(), dir) == 0 && text[dir.size()] == '/';
}

bool GetLastSaveTime(const XMPMeta* meta, XMP_DateTimeRecord* when) {
  const XMP_Node* history = HistoryNode(meta);
  if (history == nullptr) return false;
  for (std::size_t i = history->children.size(); i-- > 0;) {
    const XMP_Node* event = history->children[i];
    if (!(event->options & kXMP_PropValueIsStruct)) continue;
    const XMP_Node* action = EventField(event, "action");
    if (!IsAction(action, "saved") && !IsAction(action, "created")) continue;
    const XMP_Node* date = EventField(event, "when");
    if (date == nullptr) return false;
    try {
      ConvertToDate(date->value.c_str(), when);
    } catch (const XMP_Error&) {
      return false;
    }
    return true;
  }
  return false;
}

const XMP_Node* SavedChanged(const XMP_Node* event) {
  if (!(event->options & kXMP_PropValueIsStruct)) return nullptr;
  if (!IsAction(EventField(event, "action"), "saved")) return nullptr;
  return EventField(event, "changed");
}

void SimplifyChangedList(XMP_Node* field) {
  if (field->options & kXMP_PropValueIsStruct) {
    field->RemoveChildren();
    field->options &= ~kXMP_CompositeBits;
    return;
  }
  if (field->options & kXMP_PropIsArrayValue) {
    std::string joined;
    for (const XMP_Node* item : field->children) {
      if (item->value.empty()) continue;
      if (!joined.empty()) joined += ';';
      joined += item->value;
    }
    field->RemoveChildren();
    field->options &= ~kXMP_CompositeBits;
    field->value = joined;
  }
  const std::string& v = field->value;
  if (v.size() >= 2 && (v.compare(0, 2, "/;") == 0 || v.compare(v.size() - 2, 2, ";/") == 0 ||
                        v.find(";/;") != std::string::npos)) {
    field->value = "/";
  }
}

// Keeps the oldest and newest of a run of identical "saved" events ending at
// index k; returns where to continue towards the start.
std::ptrdiff_t MergeSaveRun(XMP_Node* history, std::ptrdiff_t k) {
  const XMP_Node* changed = SavedChanged(history->children[k]);
  if (changed == nullptr || changed->value.empty() || k == 0) return k - 1;
  const std::string value = changed->value;
  std::ptrdiff_t j = 1;
  while (k - j >= 0) {
    const XMP_Node* before = SavedChanged(history->children[k - j]);
    if (before == nullptr || before->value != value) break;
    ++j;
  }
  if (j >= 3) {
    auto first = history->children.begin() + (k - j + 2);
    auto last = history->children.begin() + k;
    for (auto it = first; it != last; ++it) delete *it;
    history->children.erase(first, last);
  }
  return k - j;
}

}  // namespace

bool XMPDocOps::Initialize() {
  if (sSoftwareAgent == nullptr) sSoftwareAgent = new std::string;
  if (sGUIDLock == nullptr) sGUIDLock = new XMP_SharedLock;
  return true;
}

void XMPDocOps::Terminate() {
  delete sSoftwareAgent;
  sSoftwareAgent = nullptr;
  delete sGUIDLock;
  sGUIDLock = nullptr;
}

void XMPDocOps::SetSoftwareAgent(const char* agent) {
  if (sSoftwareAgent == nullptr) sSoftwareAgent = new std::string;
  *sSoftwareAgent = agent != nullptr ? agent : "";
}

XMPDocOps::~XMPDocOps() {
  if (docMeta_ != nullptr) WXMP_ReleaseCounted(docMeta_);
}

void XMPDocOps::CreateGUIDText(const char* prefix, std::string* out, XMP_SharedLock* guidLock) {
  out->clear();
  std::uint8_t bytes[16];
  {
    SharedLockGuard guard;
    if (guidLock != nullptr) guard.Acquire(guidLock, true);
    std::size_t got = 0;
    while (got < sizeof bytes) {
      const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        XMP_ThrowError(kXMPErr_InternalFailure, "No random source for identifiers");
      }
      got += static_cast<std::size_t>(n);
    }
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static const char kDigits[] = "0123456789abcdef";
  *out = prefix;
  if (out->empty() || out->back() != ':') *out += ':';
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) *out += '-';
    *out += kDigits[bytes[i] >> 4];
    *out += kDigits[bytes[i] & 15];
  }
}

std::string XMPDocOps::NormalizePartPath(const std::string& part) {
  std::string text = part;
  if (text.empty() || text[0] != '/') text.insert(0, 1, '/');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80 ||
                    c == '.' || c == '/' || c == '-' || c == ':' || c == '_';
    if (ok) continue;
    const std::size_t slash = text.rfind('/', i);
    if (slash == 0) {
      text = "/";
    } else {
      text.resize(slash);
    }
    break;
  }
  if (text.size() >= 2 && text.back() == '/') text.pop_back();
  return text;
}

void XMPDocOps::AppendHistoryEvent(const char* action, const char* params, const std::string& instanceID,
                                   const std::string& when) {
  if (docMeta_ == nullptr) return;
  XMP_ExpandedXPath path;
  ParseXPath(kNS_MM, "History", &path);
  const XMP_Node* existing = LocateNode(&docMeta_->tree, path, false);
  if (existing != nullptr && !(existing->options & kXMP_PropIsArrayValue)) docMeta_->DeleteProperty(kNS_MM, "History");

  docMeta_->AppendArrayItem(kNS_MM, "History", kXMP_PropArrayOrdered, nullptr, kXMP_PropValueIsStruct);
  const char* last = "History[last()]";
  docMeta_->SetStructField(kNS_MM, last, kNS_Evt, "action", action, 0);
  if (*params != 0) docMeta_->SetStructField(kNS_MM, last, kNS_Evt, "parameters", params, 0);
  // Only saves carry identity, date and agent; the other events just say why.
  if (std::strcmp(action, "saved") != 0) return;
  if (!instanceID.empty()) docMeta_->SetStructField(kNS_MM, last, kNS_Evt, "instanceID", instanceID.c_str(), 0);
  if (!when.empty()) docMeta_->SetStructField(kNS_MM, last, kNS_Evt, "when", when.c_str(), 0);
  if (sSoftwareAgent != nullptr && !sSoftwareAgent->empty()) {
    docMeta_->SetStructField(kNS_MM, last, kNS_Evt, "softwareAgent", sSoftwareAgent->c_str(), 0);
  }
  if (!changedParts_.empty()) {
    std::string joined;
    for (const std::string& part : changedParts_) {
      if (!joined.empty()) joined += ';';
      joined += part;
    }
    docMeta_->SetStructField(kNS_MM, last, kNS_Evt, "changed", joined.c_str(), 0);
  }
}

void XMPDocOps::OpenXMP(XMPMeta* meta, const char* mimeType, const char* filePath,
                        const XMP_DateTimeRecord* fileDate) {
  if (meta == nullptr) XMP_ThrowError(kXMPErr_BadParam, "XMPDocOps object needs non-null XMPMeta");
  if (mimeType == nullptr) mimeType = "";
  if (filePath == nullptr) filePath = "";
  if (meta != docMeta_) {
    // The caller holds meta's write lock, so its count is changed directly.
    if (docMeta_ != nullptr) WXMP_ReleaseCounted(docMeta_);
    ++meta->clientRefs;
    docMeta_ = meta;
  }
  isDirty_ = false;
  isDerived_ = false;
  mimeType_ = mimeType;
  filePath_ = filePath;

  std::string oldFormat;
  if (*mimeType != 0 && GetText(meta, kXMP_NS_DC, "format", &oldFormat) && oldFormat != mimeType) {
    isDirty_ = true;
    isDerived_ = true;
    const std::string params = "from " + oldFormat + " to " + mimeType;
    AppendHistoryEvent("converted", params.c_str(), std::string(), std::string());
  }
  XMP_DateTimeRecord lastSave{};
  const bool knowsLastSave =
      fileDate != nullptr && (sUseDOMBackedClasses ? GetLastSaveTime2(meta, &lastSave) : GetLastSaveTime(meta, &lastSave));
  if (knowsLastSave && CompareDateTime(*fileDate, lastSave) > 0) {
    isDirty_ = true;
    AppendHistoryEvent("modified", "unknown modifications", std::string(), std::string());
  }
}

void XMPDocOps::NoteChangedParts(const char* const* parts, std::uint32_t count) {
  if (docMeta_ == nullptr) XMP_ThrowError(kXMPErr_BadObject, "Must call NewXMP or OpenXMP first");
  if (count == 0) return;
  nextInstanceID_.clear();
  if (changedParts_.size() == 1 && changedParts_[0] == "/") return;

  for (std::uint32_t i = 0; i < count; ++i) {
    if (parts[i] == nullptr) continue;
    const std::string part = NormalizePartPath(parts[i]);
    if (part == "/") {
      changedParts_.assign(1, "/");
      contentChanged_ = true;
      isDirty_ = true;
      return;
    }
    bool covered = false;
    for (auto it = changedParts_.begin(); it != changedParts_.end();) {
      if (part == *it || StartsWithDir(part, *it)) {
        covered = true;
        break;
      }
      if (StartsWithDir(*it, part)) {
        it = changedParts_.erase(it);
      } else {
        ++it;
      }
    }
    if (covered) continue;
    changedParts_.push_back(part);
    isDirty_ = true;
    if (part == "/content" || StartsWithDir(part, "/content")) contentChanged_ = true;
  }
}

void XMPDocOps::CopyIDsToResourceRef() {
  static const char* const kPairs[][2] = {
      {"InstanceID", "instanceID"},         {"DocumentID", "documentID"},
      {"OriginalDocumentID", "originalDocumentID"}, {"VersionID", "versionID"},
      {"RenditionClass", "renditionClass"}, {"RenditionParams", "renditionParams"},
      {"Manager", "manager"},               {"ManagerVariant", "managerVariant"},
      {"ManageTo", "manageTo"},             {"ManageUI", "manageUI"},
  };
  std::string value;
  for (const auto& pair : kPairs) {
    if (GetText(docMeta_, kNS_MM, pair[0], &value)) {
      docMeta_->SetStructField(kNS_MM, "DerivedFrom", kNS_Ref, pair[1], value.c_str(), kXMP_ClearExisting);
    }
  }
}

void XMPDocOps::PrepareForSave(const char* mimeType, const char* filePath, const XMP_DateTimeRecord* date,
                               std::uint32_t /*options*/) {
  if (docMeta_ == nullptr) XMP_ThrowError(kXMPErr_BadObject, "Must call NewXMP or OpenXMP first");
  if (mimeType == nullptr) mimeType = "";
  if (filePath == nullptr) filePath = "";
  XMPMeta* meta = docMeta_;

  const bool formatChange = *mimeType != 0 && !mimeType_.empty() && mimeType_ != mimeType;
  const bool pathChange = *filePath != 0 && !filePath_.empty() && filePath_ != filePath;
  if (formatChange || pathChange) {
    std::string params;
    if (formatChange) {
      params = "converted from " + mimeType_ + " to " + mimeType;
      if (pathChange) params += ", saved to new location";
    } else {
      params = "saved to new location";
    }
    AppendHistoryEvent("derived", params.c_str(), std::string(), std::string());
    isDirty_ = true;
    isDerived_ = true;
  }
  if (*mimeType != 0) mimeType_ = mimeType;
  if (*filePath != 0) filePath_ = filePath;
  if (isDerived_) isDirty_ = true;
  if (!isDirty_) return;

  if (*mimeType != 0) meta->SetProperty(kXMP_NS_DC, "format", mimeType, kXMP_ClearExisting);

  XMP_DateTimeRecord when{};
  if (date != nullptr) {
    when = *date;
  } else {
    CurrentDateTime(&when);
  }
  std::string whenText;
  ConvertFromDate(when, &whenText);
  meta->SetProperty(kXMP_NS_XMP, "MetadataDate", whenText.c_str(), kXMP_ClearExisting);
  if (contentChanged_) meta->SetProperty(kXMP_NS_XMP, "ModifyDate", whenText.c_str(), kXMP_ClearExisting);

  bool haveDocID = false;
  std::string value;
  if (GetText(meta, kNS_MM, "DocumentID", &value)) {
    haveDocID = true;
    if (!meta->DoesPropertyExist(kNS_MM, "OriginalDocumentID")) {
      meta->SetProperty(kNS_MM, "OriginalDocumentID", value.c_str(), 0);
    }
  } else if (GetText(meta, kNS_MM, "InstanceID", &value)) {
    const std::string docID = ToDocumentPrefix(value);
    meta->SetProperty(kNS_MM, "DocumentID", docID.c_str(), 0);
    if (!meta->DoesPropertyExist(kNS_MM, "OriginalDocumentID")) {
      meta->SetProperty(kNS_MM, "OriginalDocumentID", docID.c_str(), 0);
    }
    haveDocID = true;
  }
  if (isDerived_) {
    meta->SetProperty(kNS_MM, "DerivedFrom", nullptr, kXMP_ClearExisting | kXMP_PropValueIsStruct);
    CopyIDsToResourceRef();
    if (nextInstanceID_.empty()) CreateGUIDText(kInstancePrefix, &nextInstanceID_, sGUIDLock);
    meta->SetProperty(kNS_MM, "DocumentID", ToDocumentPrefix(nextInstanceID_).c_str(), kXMP_ClearExisting);
    haveDocID = true;
  }
  if (nextInstanceID_.empty()) CreateGUIDText(kInstancePrefix, &nextInstanceID_, sGUIDLock);
  meta->SetProperty(kNS_MM, "InstanceID", nextInstanceID_.c_str(), kXMP_ClearExisting);
  if (!haveDocID) meta->SetProperty(kNS_MM, "DocumentID", ToDocumentPrefix(nextInstanceID_).c_str(), 0);
  if (!meta->DoesPropertyExist(kNS_MM, "OriginalDocumentID") && GetText(meta, kNS_MM, "DocumentID", &value)) {
    meta->SetProperty(kNS_MM, "OriginalDocumentID", value.c_str(), 0);
  }

  AppendHistoryEvent("saved", "", nextInstanceID_, whenText);
  CompactHistory();

  nextInstanceID_.clear();
  changedParts_.clear();
  isDirty_ = false;
  isDerived_ = false;
  contentChanged_ = false;
}

bool XMPDocOps::PartsOverlapChangedList(const char* const* parts, std::uint32_t count,
                                        const std::string& changed) const {
  if (count == 0 || changed.empty()) return false;
  if (changed == "/") return true;
  std::vector<std::string> normalized;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (parts[i] == nullptr) continue;
    normalized.push_back(NormalizePartPath(parts[i]));
    if (normalized.back() == "/") return true;
  }
  std::size_t start = 0;
  while (start <= changed.size()) {
    std::size_t semi = changed.find(';', start);
    if (semi == std::string::npos) semi = changed.size();
    const std::string piece = NormalizePartPath(changed.substr(start, semi - start));
    for (const std::string& part : normalized) {
      if (part == piece || StartsWithDir(part, piece) || StartsWithDir(piece, part)) return true;
    }
    start = semi + 1;
  }
  return false;
}

std::int8_t XMPDocOps::PartChangedSince(const char* instanceID, const char* const* parts,
                                        std::uint32_t count) const {
  if (docMeta_ == nullptr) XMP_ThrowError(kXMPErr_BadObject, "Must call NewXMP or OpenXMP first");
  if (count == 0) return 0;
  const XMP_Node* history = HistoryNode(docMeta_);
  if (history == nullptr || history->children.empty()) return -1;
  const std::string id = instanceID != nullptr ? instanceID : "";
  bool uncertain = false;
  for (std::size_t i = history->children.size(); i-- > 0;) {
    const XMP_Node* event = history->children[i];
    if (!(event->options & kXMP_PropValueIsStruct)) continue;
    const XMP_Node* action = EventField(event, "action");
    if (action == nullptr) continue;
    const XMP_Node* iid = EventField(event, "instanceID");
    if (IsAction(action, "converted")) return 1;
    if (IsAction(action, "copied") || IsAction(action, "modified")) {
      uncertain = true;
    } else if (IsAction(action, "saved")) {
      if (iid != nullptr && iid->value == id) return uncertain ? -1 : 0;
      const XMP_Node* changed = EventField(event, "changed");
      if (changed == nullptr || changed->value.empty()) {
        uncertain = true;
      } else if (PartsOverlapChangedList(parts, count, changed->value)) {
        return 1;
      }
    } else if (IsAction(action, "created")) {
      if (iid != nullptr && iid->value == id) return uncertain ? -1 : 0;
      return -1;
    }
  }
  return -1;
}

bool XMPDocOps::FindPartChangeInstance(const char* const* parts, std::uint32_t count, const char** instanceID,
                                       std::uint32_t* idLen) const {
  if (docMeta_ == nullptr) XMP_ThrowError(kXMPErr_BadObject, "Must call NewXMP or OpenXMP first");
  if (count == 0) return false;
  const XMP_Node* history = HistoryNode(docMeta_);
  if (history == nullptr || history->children.empty()) return false;
  auto answer = [&](const XMP_Node* event) {
    const XMP_Node* iid = event != nullptr ? EventField(event, "instanceID") : nullptr;
    if (iid == nullptr || iid->value.empty()) return false;
    *instanceID = iid->value.c_str();
    *idLen = static_cast<std::uint32_t>(iid->value.size());
    return true;
  };
  const XMP_Node* candidate = nullptr;
  for (std::size_t i = history->children.size(); i-- > 0;) {
    const XMP_Node* event = history->children[i];
    if (!(event->options & kXMP_PropValueIsStruct)) continue;
    const XMP_Node* action = EventField(event, "action");
    if (action == nullptr) continue;
    if (IsAction(action, "saved")) {
      const XMP_Node* changed = EventField(event, "changed");
      if (changed == nullptr || changed->value.empty()) return false;
      if (PartsOverlapChangedList(parts, count, changed->value)) return answer(event);
      candidate = event;
    } else if (IsAction(action, "created")) {
      return answer(event);
    } else if (IsAction(action, "converted") || IsAction(action, "copied") || IsAction(action, "modified")) {
      return answer(candidate);
    }
  }
  return false;
}

void XMPDocOps::CompactHistory() {
  if (docMeta_ == nullptr) return;
  XMP_Node* history = HistoryNode(docMeta_);
  if (history == nullptr || history->children.size() < 3) return;
  MergeSaveRun(history, static_cast<std::ptrdiff_t>(history->children.size()) - 1);
  if (historyCompacted_) return;
  historyCompacted_ = true;

  std::string format;
  const std::size_t limit = (GetText(docMeta_, kXMP_NS_DC, "format", &format) && format == "image/jpeg") ? 100 : 1000;
  const std::size_t n = history->children.size();
  if (n < limit) return;
  for (XMP_Node* event : history->children) {
    if (!(event->options & kXMP_PropValueIsStruct)) continue;
    XMP_Node* changed = EventField(event, "changed");
    if (changed != nullptr) SimplifyChangedList(changed);
  }
  std::ptrdiff_t k = static_cast<std::ptrdiff_t>(n) - 1;
  while (k > 1) k = MergeSaveRun(history, k);
}
