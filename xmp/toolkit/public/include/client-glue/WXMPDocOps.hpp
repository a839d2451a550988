// SPDX-License-Identifier: LicenseRef-Velvane
// C-level entries of document operations (media-management identifiers and
// change history). Common contract as in WXMPMeta.hpp.

#ifndef VV_WXMPDOCOPS_HPP
#define VV_WXMPDOCOPS_HPP

#include "xmp/toolkit/public/include/client-glue/WXMP_Common.hpp"

/// New document-operations object in pointerResult, count 1.
void WXMPDocOps_Create(WXMP_Result* wResult) noexcept;
/// Drops one reference; destroys the object (and its hold on the attached
/// metadata object) at zero.
void WXMPDocOps_Release(XMPDocOpsRef docRef) noexcept;
/// Sets the process-wide software agent written into saved events. Call once
/// at start-up before any document operation; not thread-safe.
void WXMPDocOps_SetSoftwareAgent(XMP_StringPtr agent, WXMP_Result* wResult) noexcept;
/// Attaches `xmpRef` (the object keeps a reference) and records conversions
/// and outside changes. 4 "Must pass SXMPMeta pointer" for a null object.
/// Null MIME type or path mean "". `fileDate` may be null.
void WXMPDocOps_OpenXMP(XMPDocOpsRef docRef, XMPMetaRef xmpRef, XMP_StringPtr mimeType,
                        XMP_StringPtr filePath, const XMP_DateTimeRecord* fileDate,
                        XMP_OptionBits options, WXMP_Result* wResult) noexcept;
/// Notes changed parts ("/" for everything, "/metadata", "/content", ...).
/// 4 "Null parts pointer" for a null list with a count; 3 "Must call NewXMP
/// or OpenXMP first" before OpenXMP.
void WXMPDocOps_NoteChangedParts(XMPDocOpsRef docRef, const XMP_StringPtr* parts, XMP_Uns32 count,
                                 WXMP_Result* wResult) noexcept;
/// Writes identifiers, dates and a "saved" history event when something
/// changed. 3 "Must call NewXMP or OpenXMP first" before OpenXMP. `date`
/// may be null (now, local time).
void WXMPDocOps_PrepareForSave(XMPDocOpsRef docRef, XMP_StringPtr mimeType, XMP_StringPtr filePath,
                               const XMP_DateTimeRecord* date, XMP_OptionBits options,
                               WXMP_Result* wResult) noexcept;

#endif  // VV_WXMPDOCOPS_HPP
