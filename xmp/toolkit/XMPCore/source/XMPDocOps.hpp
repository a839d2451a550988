// SPDX-License-Identifier: LicenseRef-Velvane
// Document identifiers and change history kept in a document's metadata.

#ifndef VV_XMPDOCOPS_HPP
#define VV_XMPDOCOPS_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "xmp/toolkit/XMPCore/source/XMPCore_Impl.hpp"

class XMPMeta;

/// Keeps xmpMM identifiers, dates, dc:format and xmpMM:History of one
/// attached metadata object up to date across open, change and save.
///
/// Thread rules: callers hold `lock` for writing around every call, and the
/// attached metadata object's lock for writing around OpenXMP,
/// NoteChangedParts and PrepareForSave (for reading around the queries).
class XMPDocOps {
 public:
  XMPDocOps() = default;
  /// Releases the hold on the attached metadata object (takes its lock).
  virtual ~XMPDocOps();
  XMPDocOps(const XMPDocOps&) = delete;
  XMPDocOps& operator=(const XMPDocOps&) = delete;

  /// Attaches `meta` (taking one of its client references; the caller holds
  /// its write lock) and records a format conversion or an outside change
  /// newer than the last save. Throws 4 "XMPDocOps object needs non-null
  /// XMPMeta" for null.
  void OpenXMP(XMPMeta* meta, const char* mimeType, const char* filePath, const XMP_DateTimeRecord* fileDate);
  /// Accumulates changed part paths. Throws 3 "Must call NewXMP or OpenXMP
  /// first".
  void NoteChangedParts(const char* const* parts, std::uint32_t count);
  /// When anything changed: writes dates, identifiers and one "saved" event,
  /// then returns to the clean state. `date` null means now (local time).
  /// Throws 3 before OpenXMP, and property errors.
  void PrepareForSave(const char* mimeType, const char* filePath, const XMP_DateTimeRecord* date,
                      std::uint32_t options);

  /// 1 changed, 0 unchanged, -1 unknown since the save that wrote `instanceID`.
  virtual std::int8_t PartChangedSince(const char* instanceID, const char* const* parts,
                                       std::uint32_t count) const;
  /// Instance ID of the save after which none of `parts` changed; the text
  /// points into the metadata object.
  virtual bool FindPartChangeInstance(const char* const* parts, std::uint32_t count, const char** instanceID,
                                      std::uint32_t* idLen) const;
  /// Thins out runs of equal "saved" events; called after every save.
  virtual void CompactHistory();

  /// Process-wide software agent written into saved events. Set once at
  /// start-up; not thread-safe.
  static void SetSoftwareAgent(const char* agent);
  static bool Initialize();
  static void Terminate();

  /// `prefix` + ":" (unless present) + a random version-4 UUID in lower-case
  /// 8-4-4-4-12 form. Takes `guidLock` for writing when given. Throws 9 when
  /// the system has no random bytes to give.
  static void CreateGUIDText(const char* prefix, std::string* out, XMP_SharedLock* guidLock);
  /// Canonical form of a part path ("/content/x y" → "/content").
  static std::string NormalizePartPath(const std::string& part);

  XMPMeta* Meta() const { return docMeta_; }

  std::int32_t clientRefs = 0;
  XMP_SharedLock lock;

 protected:
  void AppendHistoryEvent(const char* action, const char* params, const std::string& instanceID,
                          const std::string& when);
  void CopyIDsToResourceRef();
  bool PartsOverlapChangedList(const char* const* parts, std::uint32_t count,
                               const std::string& changed) const;

  XMPMeta* docMeta_ = nullptr;
  bool isDirty_ = false;
  bool isDerived_ = false;
  bool contentChanged_ = false;
  bool historyCompacted_ = false;
  std::string mimeType_;
  std::string filePath_;
  std::string nextInstanceID_;
  std::vector<std::string> changedParts_;
};

#endif  // VV_XMPDOCOPS_HPP
