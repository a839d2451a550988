// SPDX-License-Identifier: LicenseRef-Velvane
// Recognises the RDF/XML of an XMP packet and builds the classic node tree.

#ifndef VV_XMP_PARSE_RDF_HPP
#define VV_XMP_PARSE_RDF_HPP

#include <cstdint>

#include "xmp/toolkit/XMPCore/source/XMPCore_Impl.hpp"
#include "xmp/toolkit/source/XMLParserAdapter.hpp"

class XMPMeta;

/// Kinds of RDF syntax terms met as element or attribute names.
enum RDFTermKind : std::uint8_t {
  kRDFTerm_Other = 0,
  kRDFTerm_RDF = 1,
  kRDFTerm_ID = 2,
  kRDFTerm_about = 3,
  kRDFTerm_parseType = 4,
  kRDFTerm_resource = 5,
  kRDFTerm_nodeID = 6,
  kRDFTerm_datatype = 7,
  kRDFTerm_Description = 8,
  kRDFTerm_li = 9,
  kRDFTerm_aboutEach = 10,
  kRDFTerm_aboutEachPrefix = 11,
  kRDFTerm_bagID = 12,
};

/// Transient mark of a structure whose rdf:value child still has to be
/// folded into it; never survives a parse.
inline constexpr std::uint32_t kRDF_HasValueElem = 0x10000000UL;

/// Term kind of a qualified name ("rdf:about" → kRDFTerm_about, anything
/// that is not an RDF syntax term → kRDFTerm_Other). Case-sensitive.
RDFTermKind ClassifyRDFTerm(const std::string& qualifiedName);

/// Builds the tree under `xmpObj->tree` from the children of an rdf:RDF
/// element. Every violation of the XMP subset of RDF is reported through
/// `xmpObj->errorCallback` at recoverable severity; when the client lets the
/// parse go on the offending construct is skipped, otherwise the XMP_Error
/// (202 bad RDF, 203 bad XMP) is thrown and the nodes built so far stay.
/// Errors of the core's lookups pass through unchanged. Not thread-safe: the
/// caller holds the object's write lock.
void ProcessRDF(XMPMeta* xmpObj, const XML_Node& rdfNode);

/// Adds a qualifier to `parent`, keeping xml:lang first and rdf:type next,
/// and sets the parent's qualifier flags. Makes no duplicate check.
XMP_Node* AddQualifierNode(XMP_Node* parent, const std::string& name, const std::string& value);

#endif  // VV_XMP_PARSE_RDF_HPP
