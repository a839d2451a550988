// SPDX-License-Identifier: LicenseRef-Velvane
// Utilities over whole metadata objects: array texts, templates, appending,
// removing and duplicating properties, and JPEG packaging.
//
// Thread rules: none of these take locks; the C-level entries hold the
// objects' locks (write for the object changed, read for the others).
// Every failure is an XMP_Error.

#ifndef VV_XMPUTILS_FILEINFO_HPP
#define VV_XMPUTILS_FILEINFO_HPP

#include <cstdint>
#include <string>

#include "xmp/toolkit/XMPCore/source/XMPCore_Impl.hpp"
#include "xmp/toolkit/public/include/client-glue/WXMPUtils.hpp"

class XMPMeta;

namespace XMPUtilsImpl {

/// Character classes of array texts.
enum UniCharKind : std::uint8_t {
  kChar_Normal = 0,
  kChar_Space = 1,
  kChar_Comma = 2,
  kChar_Semicolon = 3,
  kChar_Quote = 4,
  kChar_Control = 5
};

/// Decodes the character at `offset` of `text` (length `textLen`): its
/// class, byte length (at least 1, never past the end) and code point.
void ClassifyUTF8Char(const char* text, std::size_t textLen, std::size_t offset, UniCharKind* kind,
                      std::size_t* charLen, std::uint32_t* codePoint);

/// Quotes `value` when it would not survive separation unchanged.
void QuoteItemIfNeeded(std::string* value, std::uint32_t openQuote, std::uint32_t closeQuote, bool allowCommas);

/// Joins the simple items of an unordered or ordered array. A missing array
/// gives "". Throws 4 for a bad separator or quotes, a non-array or
/// alternatives array, or composite items.
void CatenateArrayItems(const XMPMeta& xmpObj, const char* schemaNS, const char* arrayName,
                        const char* separator, const char* quotes, std::uint32_t options, std::string* catedStr);
/// Makes the values of `catedStr` the items of an array (created when
/// missing), keeping old item nodes whose value comes back. Throws 103, 102;
/// a failure leaves the tree unchanged.
void SeparateArrayItems(XMPMeta* xmpObj, const char* schemaNS, const char* arrayName, std::uint32_t options,
                        const char* catedStr);

/// True for the properties that templates, appending and removal leave
/// alone unless asked to include internal ones.
bool PropertyIsInternal(const std::string& schemaURI, const std::string& propName);
/// True when `right` holds a value equal to `left` (array item matching).
bool ItemsMatch(const XMP_Node* left, const XMP_Node* right);
/// Merges one source property, field or item under `destParent`.
void MergeSubtree(const XMP_Node* source, XMP_Node* destParent, bool mergeCompound, bool replaceOld,
                  bool deleteEmpty);

/// Clears, adds, replaces or merges the working object's properties from a
/// template (kTemplate_* options).
void ApplyTemplate(XMPMeta* workingXMP, const XMPMeta& templateXMP, std::uint32_t options);
/// Merges the source's properties into the destination (kAppend_* options).
void AppendProperties(const XMPMeta& source, XMPMeta* dest, std::uint32_t options);
/// Removes one property, one namespace, or everything (kUtil_IncludeInternal,
/// kRemove_IncludeAliases). Throws 4 "Property name requires schema namespace".
void RemoveProperties(XMPMeta* xmpObj, const char* schemaNS, const char* propName, std::uint32_t options);
/// Copies a subtree, spreads a structure over a tree ("*" destination) or
/// gathers a tree into a structure ("*" source). Throws 4, 101, 102.
void DuplicateSubtree(const XMPMeta& source, XMPMeta* dest, const char* sourceNS, const char* sourceRoot,
                      const char* destNS, const char* destRoot, std::uint32_t options);

/// Estimated RDF size of a property subtree, in bytes.
std::uint64_t EstimateSerializedSize(const XMP_Node* node);
/// Moves a top-level property from `stdXMP` to `extXMP`; false when missing.
bool MoveOneProperty(XMPMeta* stdXMP, XMPMeta* extXMP, const char* schemaURI, const char* propName);
/// Standard packet of at most 65000 bytes, extended packet and its MD5
/// digest (32 upper-case hex digits; both empty when everything fits).
/// `xmpObj` is not changed. Throws 110 "Can't reduce XMP enough for JPEG
/// file" (outputs then empty) and serialisation errors.
void PackageForJPEG(const XMPMeta& xmpObj, std::string* standardXMP, std::string* extendedXMP,
                    std::string* extendedDigest);
/// Merges the extended packet's properties back and drops the digest
/// property.
void MergeFromJPEG(XMPMeta* fullXMP, const XMPMeta& extendedXMP);

}  // namespace XMPUtilsImpl

#endif  // VV_XMPUTILS_FILEINFO_HPP
