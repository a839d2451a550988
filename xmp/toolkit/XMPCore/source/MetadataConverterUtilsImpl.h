// SPDX-License-Identifier: LicenseRef-Velvane
// Conversions between the classic metadata tree (XMPMeta and its XMP_Nodes)
// and the DOM. The classic core owns RDF parsing and writing; the DOM parsers
// and serializers reach it through these two directions.
//
// Thread rules: the functions take no lock beyond those of the node objects,
// the prefix maps and the classic core's tables. The counter of generated
// prefixes is one unguarded process-wide value, so DOM-to-classic
// conversions that generate prefixes must not run concurrently. The caller
// keeps other threads from changing the DOM being converted.

#ifndef VV_XMP_METADATA_CONVERTER_UTILS_IMPL_H
#define VV_XMP_METADATA_CONVERTER_UTILS_IMPL_H

#include <memory>

#include "xmp/toolkit/XMPCore/Interfaces/IMetadata_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/INameSpacePrefixMap_I.h"

class XMPMeta;
class XMP_Node;

namespace OvexaXMPCore_Int {

/// A new metadata root holding the properties of every schema of `xmpMeta`
/// (null: an empty root with an empty about URI). The root's about URI is
/// the classic tree root's name; the new DOM reports no changes. Errors of
/// the node makers (for example a classic name that is no XML name) are
/// thrown as they come; nothing is returned then.
spIMetadata ConvertXMPMetaToMetadata(const XMPMeta* xmpMeta);

/// A new classic metadata object, owned by the caller, holding `node` (a
/// metadata root, or any node, which then becomes a top-level property).
/// Prefixes come from the default prefix map overlaid with `map` (the
/// default map itself is not changed); namespaces neither knows get
/// generated prefixes "ns1", "ns2", ... for this conversion only. The tree
/// is then normalised as after a packet parse, with `parseOptions` for the
/// alias step. An empty `node` gives an empty object. Errors of the DOM,
/// the maps (toolkit errors) and the classic core (XMP_Error) propagate.
std::unique_ptr<XMPMeta> ConvertMetadataToXMPMeta(const spINode& node, const spcINameSpacePrefixMap& map,
                                                  uint32 parseOptions = 0);
std::unique_ptr<XMPMeta> ConvertMetadataToXMPMeta(const spINode& node);

/// Makes the DOM counterpart of classic `node` (with its subtree and
/// qualifiers) and attaches it to `parent`: as a qualifier when
/// `isQualifier`, else as a child of the composite `parent`. Classic nodes
/// with contradictory array bits are left out with everything below them.
void ConvertClassicNodeToDOM(const spINode& parent, const XMP_Node* node, bool isQualifier);

/// Adds the classic counterpart of DOM `node` below `parent`. At top level
/// a metadata root names the tree root and its children go below their
/// schema nodes. `generatedMap` holds this conversion's generated prefixes
/// (empty until the first one is needed).
void ConvertDOMNodeToClassic(const spINode& node, XMP_Node* parent, const spcINameSpacePrefixMap& map,
                             spINameSpacePrefixMap& generatedMap, bool topLevel, bool isQualifier);

/// "prefix:localName" of `node` for the classic tree: the prefix from `map`,
/// else from `generatedMap`, else a new generated one.
spIUTF8String QualifiedNameForClassic(const spINode& node, const spcINameSpacePrefixMap& map,
                                      spINameSpacePrefixMap& generatedMap);

/// Prefix of `nameSpace` in the generated-prefix map `map` (an
/// INameSpacePrefixMap_I, may be null): false when none. The text stays
/// valid while the map holds the entry.
bool LookUpGeneratedPrefix(void* map, const char* nameSpace, const char** prefix, uint32* prefixLength);

}  // namespace OvexaXMPCore_Int

#endif
