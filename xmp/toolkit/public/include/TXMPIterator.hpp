// SPDX-License-Identifier: LicenseRef-Velvane
// Client wrapper of the toolkit's property iterator.

#ifndef VV_TXMPITERATOR_HPP
#define VV_TXMPITERATOR_HPP

#include "xmp/toolkit/public/include/TXMPMeta.hpp"
#include "xmp/toolkit/public/include/client-glue/WXMPIterator.hpp"

/// Walks the properties of one metadata object: the whole object, one schema
/// (`propName` null or empty) or one property with its subtree.
///
/// The iterator must not outlive the metadata object it walks, and holds the
/// object's read lock while it lives: do not change the object through another
/// wrapper meanwhile. Members throw `XMP_Error` as the toolkit reports it.
template <class tStringObj>
class TXMPIterator {
 public:
  /// Starts a walk. Options: 0 for everything, kXMP_IterChildrenOnly (0x100)
  /// for the immediate children of the starting node.
  TXMPIterator(const TXMPMeta<tStringObj>& xmpObj, XMP_StringPtr schemaNS, XMP_StringPtr propName,
               XMP_OptionBits options = 0)
      : iterRef_(nullptr) {
    WXMP_Result r{};
    WXMPIterator_Create(xmpObj.GetInternalRef(), schemaNS, propName, options, &r);
    XMP_ThrowIfFailed(r);
    iterRef_ = static_cast<XMPIteratorRef>(r.pointerResult);
  }
  TXMPIterator(const TXMPIterator&) = delete;
  TXMPIterator& operator=(const TXMPIterator&) = delete;
  virtual ~TXMPIterator() {
    if (iterRef_ != nullptr) WXMPIterator_Release(iterRef_);
  }

  /// Next step of the walk: false when the walk is over. Each out pointer may
  /// be null; texts are written only for a delivered step.
  bool Next(tStringObj* schemaNS = nullptr, tStringObj* propPath = nullptr, tStringObj* propValue = nullptr,
            XMP_OptionBits* options = nullptr) {
    WXMP_Result r{};
    WXMPIterator_Next(iterRef_, schemaNS, propPath, propValue, options, &XMP_AssignString<tStringObj>, &r);
    XMP_ThrowIfFailed(r);
    return r.int32Result != 0;
  }

 private:
  XMPIteratorRef iterRef_;
};

#endif  // VV_TXMPITERATOR_HPP
