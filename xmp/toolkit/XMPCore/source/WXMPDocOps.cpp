// SPDX-License-Identifier: LicenseRef-Velvane
// C-level entries of document operations.

#include "xmp/toolkit/public/include/client-glue/WXMPDocOps.hpp"

#include <memory>

#include "xmp/toolkit/XMPCore/source/WXMP_Frame.hpp"
#include "xmp/toolkit/XMPCore/source/XMPDocOps.hpp"
#include "xmp/toolkit/XMPCore/source/XMPDocOps2.hpp"
#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"

namespace {

XMPDocOps* AsDocOps(XMPDocOpsRef ref) { return reinterpret_cast<XMPDocOps*>(ref); }

}  // namespace

void WXMPDocOps_Create(WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    std::unique_ptr<XMPDocOps> docOps =
        sUseDOMBackedClasses ? std::unique_ptr<XMPDocOps>(new XMPDocOps2) : std::make_unique<XMPDocOps>();
    docOps->clientRefs = 1;
    wResult->pointerResult = docOps.release();
  });
}

void WXMPDocOps_Release(XMPDocOpsRef docRef) noexcept { WXMP_ReleaseCounted(AsDocOps(docRef)); }

void WXMPDocOps_SetSoftwareAgent(XMP_StringPtr agent, WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] { XMPDocOps::SetSoftwareAgent(WXMP_OrEmpty(agent)); });
}

void WXMPDocOps_OpenXMP(XMPDocOpsRef docRef, XMPMetaRef xmpRef, XMP_StringPtr mimeType, XMP_StringPtr filePath,
                        const XMP_DateTimeRecord* fileDate, XMP_OptionBits /*options*/, WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    XMPDocOps* docOps = AsDocOps(docRef);
    SharedLockGuard docGuard(&docOps->lock, true);
    if (xmpRef == nullptr) XMP_ThrowError(kXMPErr_BadParam, "Must pass SXMPMeta pointer");
    XMPMeta* meta = reinterpret_cast<XMPMeta*>(xmpRef);
    SharedLockGuard metaGuard(&meta->lock, true);
    docOps->OpenXMP(meta, WXMP_OrEmpty(mimeType), WXMP_OrEmpty(filePath), fileDate);
  });
}

void WXMPDocOps_NoteChangedParts(XMPDocOpsRef docRef, const XMP_StringPtr* parts, XMP_Uns32 count,
                                 WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    XMPDocOps* docOps = AsDocOps(docRef);
    SharedLockGuard docGuard(&docOps->lock, true);
    if (parts == nullptr && count > 0) XMP_ThrowError(kXMPErr_BadParam, "Null parts pointer");
    SharedLockGuard metaGuard;
    if (docOps->Meta() != nullptr) metaGuard.Acquire(&docOps->Meta()->lock, true);
    docOps->NoteChangedParts(parts, count);
  });
}

void WXMPDocOps_PrepareForSave(XMPDocOpsRef docRef, XMP_StringPtr mimeType, XMP_StringPtr filePath,
                               const XMP_DateTimeRecord* date, XMP_OptionBits options, WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    XMPDocOps* docOps = AsDocOps(docRef);
    SharedLockGuard docGuard(&docOps->lock, true);
    SharedLockGuard metaGuard;
    if (docOps->Meta() != nullptr) metaGuard.Acquire(&docOps->Meta()->lock, true);
    docOps->PrepareForSave(WXMP_OrEmpty(mimeType), WXMP_OrEmpty(filePath), date, options);
  });
}
