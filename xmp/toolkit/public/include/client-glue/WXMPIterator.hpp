// SPDX-License-Identifier: LicenseRef-Velvane
// C-level entries of property iterators. Common contract as in WXMPMeta.hpp.

#ifndef VV_WXMPITERATOR_HPP
#define VV_WXMPITERATOR_HPP

#include "xmp/toolkit/public/include/client-glue/WXMP_Common.hpp"

/// Iteration options.
inline constexpr XMP_OptionBits kXMP_IterKindMask = 0x00FFUL;
inline constexpr XMP_OptionBits kXMP_IterProperties = 0x0000UL;
inline constexpr XMP_OptionBits kXMP_IterChildrenOnly = 0x0100UL;
inline constexpr XMP_OptionBits kXMP_IterLeavesOnly = 0x0200UL;
inline constexpr XMP_OptionBits kXMP_IterLeafPathOnly = 0x0400UL;
inline constexpr XMP_OptionBits kXMP_IterNoQualifiers = 0x1000UL;
/// Skip options of XMPIterator::Skip.
inline constexpr XMP_OptionBits kXMP_SkipThisSubtree = 0x0001UL;
inline constexpr XMP_OptionBits kXMP_SkipRemainingSiblings = 0x0002UL;

/// New iterator over `xmpRef` (whole object, one schema, or one property
/// with its subtree) in pointerResult, count 1. Null URI or name mean "".
/// 103 "Unsupported iteration kind" for non-zero kind bits; path errors of
/// the starting property. Holds the metadata object's read lock meanwhile.
/// The iterator must not outlive the metadata object.
void WXMPIterator_Create(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                         XMP_OptionBits options, WXMP_Result* wResult) noexcept;
/// Drops one reference; destroys the iterator at zero.
void WXMPIterator_Release(XMPIteratorRef iterRef) noexcept;
/// Next step: int32Result = delivered; when delivered the schema URI, path
/// and value go through setter in that order. Locks the iterator (write),
/// then its metadata object (read).
void WXMPIterator_Next(XMPIteratorRef iterRef, void* schemaNS, void* propPath, void* propValue,
                       XMP_OptionBits* propOptions, SetClientStringProc setter,
                       WXMP_Result* wResult) noexcept;

#endif  // VV_WXMPITERATOR_HPP
