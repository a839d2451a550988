// SPDX-License-Identifier: LicenseRef-Velvane
// The RDF writer behind packet serialisation, open to the tests.

#ifndef VV_XMPMETA_SERIALIZE_PVT_H
#define VV_XMPMETA_SERIALIZE_PVT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "xmp/toolkit/XMPCore/source/XMPCore_Impl.hpp"

/// The rdf:RDF element of a tree, in the compact (kXMP_UseCompactFormat),
/// canonical (kXMP_UseCanonicalFormat) or plain form. Ends with the rdf:RDF
/// end tag and no newline. Alt-text arrays it writes are put in order (the
/// only change to the tree). Throws 202 for trees RDF cannot express, 203
/// for alt-text items without xml:lang, 7 for an unregistered prefix.
std::string WriteRDFText(XMP_Node* tree, std::uint32_t options, const std::string& newline,
                         const std::string& indent, std::int32_t baseIndent);

/// Appends `value` escaped for XML element content or, with `forAttribute`,
/// for a double-quoted attribute value.
void AppendEscapedValue(std::string* text, const std::string& value, bool forAttribute);

/// True for the qualifiers written as attributes of their property.
bool IsAttrQualifier(const std::string& qualName);

#endif  // VV_XMPMETA_SERIALIZE_PVT_H
