// SPDX-License-Identifier: LicenseRef-Velvane
// DOM-backed forms of the array-text and removal utilities; the classic
// forms hand over to them when the DOM-backed class switch is on, after the
// argument checks both forms share.
//
// Thread rules: as the classic forms; callers hold the objects' locks.

#ifndef VV_XMPUTILS2_HPP
#define VV_XMPUTILS2_HPP

#include <cstdint>
#include <string>
#include <vector>

class XMPMeta;

namespace XMPUtilsImpl {

/// Joins the simple items of a non-alternate array of an XMPMeta2 with an
/// already checked separator and quote pair. Throws std::bad_cast for a
/// classic object, 4 "Named property must be non-alternate array", 4 "Array
/// items must be simple".
void CatenateArrayItems2(const XMPMeta& xmpObj, const char* schemaNS, const char* arrayName, const char* separator,
                         std::uint32_t openQuote, std::uint32_t closeQuote, std::uint32_t options,
                         std::string* catedStr);
/// Makes `values` the items of the array (created with the completed
/// `form`), carrying the qualifiers of old items whose value comes back.
/// Throws std::bad_cast, 102 "Named property must be non-alternate array",
/// 102 "Mismatch of specified and existing array form", 102 "Failure
/// creating array node", 102 "Failed to create named array".
void SeparateArrayItems2(XMPMeta* xmpObj, const char* schemaNS, const char* arrayName, std::uint32_t form,
                         const std::vector<std::string>& values);
/// Removes one property, one namespace's top-level properties or
/// everything; does nothing for a classic object.
void RemoveProperties2(XMPMeta* xmpObj, const char* schemaNS, const char* propName, std::uint32_t options);

/// Template application over XMPMeta2 objects (kTemplate_* options).
/// Throws std::bad_cast for a classic object and the path errors of the
/// template's property names.
void ApplyTemplate2(XMPMeta* workingXMP, const XMPMeta& templateXMP, std::uint32_t options);
/// Merges the top-level properties of one XMPMeta2 into another (kAppend_*
/// options). Throws std::bad_cast for a classic source.
void AppendProperties2(const XMPMeta& source, XMPMeta* dest, std::uint32_t options);
/// Copies a subtree, spreads a structure over a tree ("*" destination) or
/// gathers a tree into a structure ("*" source); the namespaces and roots are
/// already defaulted and checked by the caller. Does nothing for a classic
/// destination; throws std::bad_cast for a classic source, and 102 with the
/// classic messages.
void DuplicateSubtree2(const XMPMeta& source, XMPMeta* dest, const char* sourceNS, const char* sourceRoot,
                       const char* destNS, const char* destRoot, std::uint32_t options);

/// JPEG packaging of an XMPMeta2: as PackageForJPEG, over DOM copies.
/// Throws 110 "Can't reduce XMP enough for JPEG file" (outputs then empty)
/// and serialisation errors.
void PackageForJPEG2(const XMPMeta& xmpObj, std::string* standardXMP, std::string* extendedXMP,
                     std::string* extendedDigest);
/// Moves a top-level property of `stdXMP` (two XMPMeta2 objects) to
/// `extXMP`, replacing one of the same name there; false when missing.
bool MoveOneProperty2(XMPMeta* stdXMP, XMPMeta* extXMP, const char* schemaURI, const char* localName);

}  // namespace XMPUtilsImpl

#endif  // VV_XMPUTILS2_HPP
