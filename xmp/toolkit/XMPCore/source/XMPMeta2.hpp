// SPDX-License-Identifier: LicenseRef-Velvane
// The DOM-backed metadata object and the node and path operations it shares
// with the DOM-backed iterator, document operations and utilities.

#ifndef VV_XMPMETA2_HPP
#define VV_XMPMETA2_HPP

#include <cstdint>
#include <string>

#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String.h"
#include "xmp/toolkit/XMPCore/Interfaces/IArrayNode.h"
#include "xmp/toolkit/XMPCore/Interfaces/IDOMImplementationRegistry.h"
#include "xmp/toolkit/XMPCore/Interfaces/IDOMParser.h"
#include "xmp/toolkit/XMPCore/Interfaces/IMetadata.h"
#include "xmp/toolkit/XMPCore/Interfaces/INameSpacePrefixMap.h"
#include "xmp/toolkit/XMPCore/Interfaces/INodeIterator.h"
#include "xmp/toolkit/XMPCore/Interfaces/ISimpleNode.h"
#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"

/// Metadata object that keeps its properties in a DOM metadata root instead
/// of the classic node tree. Paths, option bits and error ids are those of
/// XMPMeta; option bits are never stored but derived from the DOM node on
/// every request. Differences a client can see: index steps below 1 fail with
/// 102 "Array index must be larger than one", a last-item step on an empty
/// array with 102 "Array index overflow"; Sort does nothing; Clone accepts
/// only an XMPMeta2 target and copies only the metadata; a parse failure is
/// thrown as the node layer's error object (no XMP_Error).
///
/// Thread rules: as XMPMeta; callers hold `lock`. Each object has its own
/// parser copy; the registry and the default prefix map are shared.
class XMPMeta2 : public XMPMeta {
 public:
  /// Makes an empty DOM metadata with alias handling on and a copy of the
  /// registry's "rdf" parser. Throws the node layer's errors and bad_alloc.
  XMPMeta2();
  ~XMPMeta2() override;

  bool GetProperty(const char* schemaNS, const char* propName, const char** propValue,
                   std::uint32_t* valueSize, std::uint32_t* options) const override;
  void SetProperty(const char* schemaNS, const char* propName, const char* propValue,
                   std::uint32_t options) override;
  void SetArrayItem(const char* schemaNS, const char* arrayName, std::int32_t itemIndex,
                    const char* itemValue, std::uint32_t options) override;
  void AppendArrayItem(const char* schemaNS, const char* arrayName, std::uint32_t arrayOptions,
                       const char* itemValue, std::uint32_t itemOptions) override;
  void SetQualifier(const char* schemaNS, const char* propName, const char* qualNS, const char* qualName,
                    const char* qualValue, std::uint32_t options) override;
  void DeleteProperty(const char* schemaNS, const char* propName) override;
  bool DoesPropertyExist(const char* schemaNS, const char* propName) const override;

  bool GetLocalizedText(const char* schemaNS, const char* altTextName, const char* genericLang,
                        const char* specificLang, const char** actualLang, std::uint32_t* langSize,
                        const char** itemValue, std::uint32_t* valueSize,
                        std::uint32_t* options) const override;
  /// Unlike XMPMeta, the x-default item is never moved to the front.
  void SetLocalizedText(const char* schemaNS, const char* altTextName, const char* genericLang,
                        const char* specificLang, const char* itemValue, std::uint32_t options) override;
  void DeleteLocalizedText(const char* schemaNS, const char* altTextName, const char* genericLang,
                           const char* specificLang) override;

  /// The metadata's about URI; valid until it or the metadata is replaced.
  void GetObjectName(const char** namePtr, std::uint32_t* nameLen) const override;
  /// Throws 4 for malformed UTF-8 (name unchanged).
  void SetObjectName(const char* name) override;
  /// Does nothing: the DOM keeps its own order.
  void Sort() override;
  /// Drops a pending classic parse and every property and root qualifier.
  void Erase() override;
  /// Replaces the target's metadata by a deep copy of this one. Throws 4
  /// "Null clone pointer" for a null or classic target, 103 for options.
  void Clone(XMPMeta* clone, std::uint32_t options) const override;
  std::int32_t CountArrayItems(const char* schemaNS, const char* arrayName) const override;
  void DumpObject(XMP_TextOutputProc outProc, void* refCon) const override;
  /// Gathers pieces until the last one, then parses them all with the DOM
  /// parser. A null buffer is no error. On failure the gathered text is
  /// dropped, the metadata kept, and the node layer's error passes on.
  void ParseFromBuffer(const char* buffer, std::uint32_t bufferSize, std::uint32_t options) override;
  void SerializeToBuffer(std::string* rdfString, std::uint32_t options, std::uint32_t padding,
                         const char* newline, const char* indent, std::int32_t baseIndent) const override;
  void SetErrorCallback(XMPMeta_ErrorCallbackWrapper wrapperProc, void* clientProc, void* context,
                        std::uint32_t limit) override;
  void ResetErrorCallbackLimit(std::uint32_t limit) override;

  OvexaXMPCore::spIMetadata metadata;
  OvexaXMPCore::spIDOMImplementationRegistry registry;
  OvexaXMPCore::spIDOMParser parser;
  OvexaXMPCommon::spIUTF8String pendingText;
};

// ---------------------------------------------------------------------------
// DOM node operations. All errors are XMP_Error except those of the node
// layer, which pass through unchanged. No locking: callers hold the metadata
// object's lock.

using DomNode = OvexaXMPCore::spINode;

/// The W3C XML namespace URI, for xml:lang qualifier lookups.
const std::string& DomXMLNamespace();

/// Text of a node-layer string ("" for an empty handle).
std::string DomText(const OvexaXMPCommon::spcIUTF8String& text);
/// Namespace URI and local name of a node.
std::string DomNameSpace(const DomNode& node);
std::string DomLocalName(const DomNode& node);

/// Gives `node` a value (control characters blanked, U+FFFE/U+FFFF refused
/// with 205, xml:lang qualifiers canonicalised when `options` has
/// kXMP_PropIsQualNode) or, without one, empties it. Throws 102 "Composite
/// nodes can't have values", 102 "Requested and existing composite form
/// mismatch". An empty node does nothing.
void AssignDomNodeValue(const DomNode& node, const char* value, std::uint32_t options);
/// A new detached simple node, structure or array as the option bits say;
/// empty for composite bits without the structure or array bit.
DomNode MakeDomNode(const std::string& nameSpace, const std::string& localName, std::uint32_t options);
/// A new item for `array` of the kind its items have. Throws 102 "Array has
/// to be homogeneous".
DomNode MakeDomArrayItem(const OvexaXMPCore::spIArrayNode& array, std::uint32_t options);
/// Replaces or inserts an item by 1-based index (-1: the last item) with the
/// kXMP_ItemInsertBefore/After location bits. Throws 104 "Array index out of
/// bounds", 104 "Can't insert before or after implicit new item" and the
/// errors of AssignDomNodeValue and CheckSetOptions.
void PlaceDomArrayItem(const OvexaXMPCore::spIArrayNode& array, std::int32_t itemIndex, const char* value,
                       std::uint32_t options);
/// The classic option bits of a node, derived from its kind, form and
/// qualifiers (0 for an empty handle).
std::uint32_t DomNodeOptions(const DomNode& node);
/// Named child of a structure (or the root), made as an empty simple node
/// with `create`. `position` receives the 1-based place of a found child.
/// Throws 102 "Named children not allowed for arrays".
DomNode LocateDomChild(const DomNode& parent, const std::string& localName, const std::string& nameSpace,
                       bool create, std::uint64_t* position = nullptr);
/// Iterator over the items or fields, empty for a simple or childless node.
OvexaXMPCore::spINodeIterator DomChildIterator(const DomNode& node);
/// Item or field count, 0 for a simple node.
std::size_t DomChildCount(const DomNode& node);
/// Value of a simple node, empty for anything else.
OvexaXMPCommon::spcIUTF8String DomSimpleValue(const DomNode& node);
/// Splits prefix:local and looks the prefix up in `map` ("" when unknown).
void SplitDomQualifiedName(const std::string& qualifiedName, const OvexaXMPCore::spcINameSpacePrefixMap& map,
                           std::string* nameSpace, std::string* localName);

// ---------------------------------------------------------------------------
// DOM path resolution over expanded paths (step 0, the schema, is skipped).

/// Finds the node of `path`, with `create` making what is missing; the leaf
/// options shape a node made for the last step. `skip` final steps are left
/// unfollowed. On false `*node` is unchanged; only an index beyond the end
/// undoes nodes this call made. Throws 102 "Empty XPath", 102 "Indexing
/// applied to non-array", 102 "Array index must be larger than one".
bool LocateDomNode(const DomNode& root, const XMP_ExpandedXPath& path, bool create, std::uint32_t leafOptions,
                   DomNode* node, std::int32_t* itemPosition = nullptr, std::size_t skip = 0);
/// Finds the node of `path` without creating anything; `options` receives
/// its derived option bits. Throws 102 "Named children only allowed for
/// schemas and structs", "Indexes allowed for arrays only", "Array index must
/// be larger than one", "Array index overflow".
bool FindDomNode(const DomNode& root, const XMP_ExpandedXPath& path, DomNode* node,
                 std::uint32_t* options = nullptr, std::int32_t* itemPosition = nullptr);
/// Resolves an alias top-level step to its existing base node.
bool ResolveDomAlias(const DomNode& root, DomNode* node, const XMP_ExpandedXPath& path,
                     std::int32_t* itemPosition = nullptr);
/// As ResolveDomAlias, making a missing base (with `create`) and a missing
/// first or x-default item.
bool ResolveDomAliasForUpdate(const DomNode& root, const XMP_ExpandedXPath& path, bool create,
                              std::uint32_t leafOptions, DomNode* node, std::int32_t* itemPosition = nullptr);

#endif  // VV_XMPMETA2_HPP
