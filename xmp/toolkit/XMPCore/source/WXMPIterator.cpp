// SPDX-License-Identifier: LicenseRef-Velvane
// C-level entries of property iterators.

#include "xmp/toolkit/public/include/client-glue/WXMPIterator.hpp"

#include <memory>

#include "xmp/toolkit/XMPCore/source/WXMP_Frame.hpp"
#include "xmp/toolkit/XMPCore/source/XMPIterator.hpp"
#include "xmp/toolkit/XMPCore/source/XMPIterator2.hpp"
#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"

namespace {

XMPIterator* AsIter(XMPIteratorRef ref) { return reinterpret_cast<XMPIterator*>(ref); }

}  // namespace

void WXMPIterator_Create(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName, XMP_OptionBits options,
                         WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    XMPMeta* meta = reinterpret_cast<XMPMeta*>(xmpRef);
    SharedLockGuard guard(&meta->lock, false);
    std::unique_ptr<XMPIterator> iter;
    if (sUseDOMBackedClasses) {
      iter = std::make_unique<XMPIterator2>(*meta, WXMP_OrEmpty(schemaNS), WXMP_OrEmpty(propName), options);
    } else {
      iter = std::make_unique<XMPIterator>(*meta, WXMP_OrEmpty(schemaNS), WXMP_OrEmpty(propName), options);
    }
    iter->clientRefs = 1;
    wResult->pointerResult = iter.release();
  });
}

void WXMPIterator_Release(XMPIteratorRef iterRef) noexcept { WXMP_ReleaseCounted(AsIter(iterRef)); }

void WXMPIterator_Next(XMPIteratorRef iterRef, void* schemaNS, void* propPath, void* propValue,
                       XMP_OptionBits* propOptions, SetClientStringProc setter, WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    XMPIterator* iter = AsIter(iterRef);
    SharedLockGuard iterGuard(&iter->lock, true);
    SharedLockGuard metaGuard;
    if (iter->Meta() != nullptr) metaGuard.Acquire(const_cast<XMP_SharedLock*>(&iter->Meta()->lock), false);

    const char* schema = nullptr;
    const char* path = nullptr;
    const char* value = nullptr;
    XMP_StringLen schemaLen = 0;
    XMP_StringLen pathLen = 0;
    XMP_StringLen valueLen = 0;
    XMP_OptionBits dummy = 0;
    const bool delivered = iter->Next(&schema, &schemaLen, &path, &pathLen, &value, &valueLen,
                                      propOptions != nullptr ? propOptions : &dummy);
    wResult->int32Result = delivered;
    if (delivered) {
      WXMP_SetText(setter, schemaNS, schema, schemaLen);
      WXMP_SetText(setter, propPath, path, pathLen);
      WXMP_SetText(setter, propValue, value, valueLen);
    }
  });
}
