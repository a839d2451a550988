// SPDX-License-Identifier: LicenseRef-Velvane
// Option bits of the classic XMP data model.
//
// One 32-bit word serves both as the options stored on a tree node and as the
// options passed to the property set calls; where a bit means something
// different in the two uses, both meanings are noted.

#ifndef VV_XMP_OPTIONS_H
#define VV_XMP_OPTIONS_H

#include <cstdint>

/// The simple value is a URI reference. Allowed in set calls.
inline constexpr std::uint32_t kXMP_PropValueIsURIRef = 0x00000002UL;
/// The node has at least one qualifier. Internal: refused in set calls.
inline constexpr std::uint32_t kXMP_PropHasQualNodes = 0x00000010UL;
/// The node is a qualifier. Internal: refused in set calls.
inline constexpr std::uint32_t kXMP_PropIsQualNode = 0x00000020UL;
/// The node has an xml:lang qualifier, always its first one. Internal.
inline constexpr std::uint32_t kXMP_PropHasLangQual = 0x00000040UL;
/// The node has an rdf:type qualifier, directly after xml:lang. Internal.
inline constexpr std::uint32_t kXMP_PropHasTypeQual = 0x00000080UL;
/// The node is a structure. Allowed in set calls.
inline constexpr std::uint32_t kXMP_PropValueIsStruct = 0x00000100UL;
/// The node is an array; alone it means an unordered array.
inline constexpr std::uint32_t kXMP_PropIsArrayValue = 0x00000200UL;
/// Ordered array; in set calls it implies kXMP_PropIsArrayValue.
inline constexpr std::uint32_t kXMP_PropArrayOrdered = 0x00000400UL;
/// Array of alternatives; in set calls it implies ordered and array.
inline constexpr std::uint32_t kXMP_PropArrayAlternative = 0x00000800UL;
/// Alternative-language text array; in set calls it implies all array bits.
inline constexpr std::uint32_t kXMP_PropArrayLangAlt = 0x00001000UL;
/// Array-item setting only: insert before the given index.
inline constexpr std::uint32_t kXMP_ItemInsertBefore = 0x00004000UL;
/// Array-item setting only: insert after the given index.
inline constexpr std::uint32_t kXMP_ItemInsertAfter = 0x00008000UL;
/// On nodes (same bit as kXMP_ItemInsertAfter): made by a creating lookup and
/// not yet settled. Transient.
inline constexpr std::uint32_t kXMP_NodeNewImplicit = 0x00008000UL;
/// Transient parser mark: a top-level property met under an alias name.
inline constexpr std::uint32_t kXMP_PropIsAliasName = 0x00010000UL;
/// Transient parser mark on the root: at least one alias name was met.
inline constexpr std::uint32_t kXMP_TreeHasAliasNames = 0x00020000UL;
/// Set calls only, never stored: drop the node's value, children and
/// qualifiers before assigning.
inline constexpr std::uint32_t kXMP_ClearExisting = 0x20000000UL;
/// The node is a schema node (child of the root). Refused in set calls.
inline constexpr std::uint32_t kXMP_NodeIsSchema = 0x80000000UL;

/// The four array-form bits.
inline constexpr std::uint32_t kXMP_ArrayFormBits = 0x00001E00UL;
/// Structure plus array bits; a node is simple when these are all clear.
inline constexpr std::uint32_t kXMP_CompositeBits = 0x00001F00UL;
/// Every bit a property set call may not pass.
inline constexpr std::uint32_t kXMP_RefusedSetOptionBits = 0xDFFFE0FDUL;

#endif  // VV_XMP_OPTIONS_H
