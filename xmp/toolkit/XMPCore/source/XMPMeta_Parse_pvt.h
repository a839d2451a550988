// SPDX-License-Identifier: LicenseRef-Velvane
// Steps of packet parsing and of the normalisation that follows it, open to
// the serialiser's and the tests' use. All run under the object's write lock.

#ifndef VV_XMPMETA_PARSE_PVT_H
#define VV_XMPMETA_PARSE_PVT_H

#include <cstddef>
#include <cstdint>

#include "xmp/toolkit/XMPCore/source/XMPCore_Impl.hpp"
#include "xmp/toolkit/source/XMLParserAdapter.hpp"

class XMPMeta;

/// Encoding of a packet from its first bytes (at least 16, or all of a
/// shorter packet): kXMP_EncodeUTF8, ...UTF16Big/Little, ...UTF32Big/Little.
XMP_OptionBits DetectPacketEncoding(const XMP_Uns8* bytes, std::size_t available);

/// Passes UTF-8 text to the parser, replacing control characters, stray
/// bytes (read as Windows-1252) and two-digit character references that XML
/// forbids. Returns the bytes consumed; less than `length` only when a piece
/// that is not the last ends inside a character or reference.
std::size_t CleanUTF8Span(XMLParserAdapter* parser, const XMP_Uns8* bytes, std::size_t length, bool last);

/// Hands one piece to the object's pending parser; true when nothing was
/// held back. Throws 9 "Parser bytesLeft too large" and the parser's errors.
bool FeedParserPiece(XMPMeta* xmpObj, const XMP_Uns8* bytes, std::size_t length, bool last);

/// True for an element whose local name is xmpmeta (or the older xapmeta),
/// whatever its namespace: the packet wrapper as any program writes it.
bool IsXMPMetaWrapper(const XML_Node& node);

/// The rdf:RDF element to use, looked for depth first (inside the first
/// wrapper element when there is one); null when none qualifies.
const XML_Node* FindRDFRoot(const XML_Node& xmlNode, bool insistOnXMPMeta);

/// Builds and normalises the tree once the last piece has been parsed.
void FinishParse(XMPMeta* xmpObj, XMP_OptionBits options);

/// Dublin Core properties that must be arrays become arrays of their form.
void ArrayifyDCProperties(XMP_Node* tree);
/// Moves properties met under alias names onto their base properties.
/// Throws 203 (after notifying at severity 1) for conflicting values.
void ResolveParsedAliases(XMP_Node* tree, XMP_OptionBits options, GenericErrorCallback* errorCallback);
/// Puts the alias property at `propIndex` of `schema` first into `array`.
void MoveAliasIntoArray(XMP_Node* schema, std::size_t propIndex, XMP_Node* array,
                        GenericErrorCallback* errorCallback);
/// Throws 203 "Mismatch between alias and base nodes" unless the two agree.
void CheckAliasMatchesBase(const XMP_Node* aliasNode, const XMP_Node* baseNode,
                           GenericErrorCallback* errorCallback, bool outerCall);
/// EXIF, rights and instance-identifier repairs of a parsed object.
void RepairParsedProperties(XMPMeta* xmpObj);
/// Gives an array of alternatives the alt-text form and repairs its items.
void FixAltTextArray(XMP_Node* tree, const char* schemaNS, const char* arrayName);

#endif  // VV_XMPMETA_PARSE_PVT_H
