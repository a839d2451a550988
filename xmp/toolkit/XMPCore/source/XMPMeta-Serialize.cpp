// SPDX-License-Identifier: LicenseRef-Velvane
// Packet serialisation: the RDF text of the tree in one of three layouts,
// wrapped in x:xmpmeta and the xpacket instructions, padded and encoded.

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"
#include "xmp/toolkit/XMPCore/source/XMPMeta_Serialize_pvt.h"
#include "xmp/toolkit/XMPFiles/source/FormatSupport/MD5.h"
#include "xmp/toolkit/source/UnicodeConversions.hpp"

namespace {

constexpr char kPacketHeader[] = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"" VV_XMP_PACKET_ID "\"?>";
constexpr char kPacketTrailerWritable[] = "<?xpacket end=\"w\"?>";
constexpr char kPacketTrailerReadOnly[] = "<?xpacket end=\"r\"?>";
constexpr char kXMPMetaStart[] =
    "<x:xmpmeta xmlns:x=\"" kXMP_NS_Meta "\" x:xmptk=\"" VV_XMP_TOOLKIT_VERSION "\"";
constexpr char kXMPMetaEnd[] = "</x:xmpmeta>";
constexpr char kRDFStart[] = "<rdf:RDF xmlns:rdf=\"" kXMP_NS_RDF "\">";
constexpr char kRDFEnd[] = "</rdf:RDF>";

// Serialisations of one object may run together under its read lock, yet
// ordering an alt-text array rewrites it; one writer at a time does that.
std::mutex sOrderLangAltMutex;

void OrderForWriting(const XMP_Node* array) {
  std::lock_guard<std::mutex> guard(sOrderLangAltMutex);
  OrderLangAltItems(const_cast<XMP_Node*>(array));
}

// Prefixes (with their colon) already declared on the rdf:Description; a set
// rather than a list so that packets with many namespaces stay linear.
using DeclaredPrefixes = std::unordered_set<std::string>;

class RDFWriter {
 public:
  RDFWriter(std::string* out, const std::string& newline, const std::string& indent)
      : out_(*out), newline_(newline), indent_(indent) {}

  void Indent(std::int32_t level) {
    for (std::int32_t i = 0; i < level; ++i) out_ += indent_;
  }

  void DeclareNamespace(const std::string& prefixWithColon, const std::string& uri, DeclaredPrefixes* declared,
                        std::int32_t level) {
    std::string prefix = prefixWithColon;
    if (prefix.empty() || prefix.back() != ':') prefix += ':';
    if (!declared->insert(prefix).second) return;
    out_ += newline_;
    Indent(level);
    out_ += "xmlns:";
    out_.append(prefix, 0, prefix.size() - 1);
    out_ += "=\"";
    AppendEscapedValue(&out_, uri, true);
    out_ += '"';
  }

  void DeclareNamespaceOfName(const std::string& name, DeclaredPrefixes* declared, std::int32_t level) {
    const std::size_t colon = name.find(':');
    if (colon == std::string::npos) return;
    const std::string prefix = name.substr(0, colon + 1);
    if (declared->count(prefix) != 0) return;
    std::string uri;
    if (!XMP_LookupURI(prefix, &uri)) XMP_EnforceFailed("prefix is registered", __FILE__, __LINE__);
    DeclareNamespace(prefix, uri, declared, level);
  }

  void DeclareUsedNamespaces(const XMP_Node* node, DeclaredPrefixes* declared, std::int32_t level) {
    if (node->options & kXMP_NodeIsSchema) {
      DeclareNamespace(node->value, node->name, declared, level);
    } else if (node->options & kXMP_PropValueIsStruct) {
      for (const XMP_Node* field : node->children) DeclareNamespaceOfName(field->name, declared, level);
    }
    for (const XMP_Node* child : node->children) DeclareUsedNamespaces(child, declared, level);
    for (const XMP_Node* qual : node->qualifiers) {
      DeclareNamespaceOfName(qual->name, declared, level);
      DeclareUsedNamespaces(qual, declared, level);
    }
  }

  void WriteAttribute(const std::string& name, const std::string& value) {
    out_ += name;
    out_ += "=\"";
    AppendEscapedValue(&out_, value, true);
    out_ += '"';
  }

  void WriteArrayTag(std::uint32_t arrayOptions, std::int32_t level, std::size_t itemCount, bool isStartTag) {
    if (!isStartTag && itemCount == 0) return;
    const char* kind = (arrayOptions & kXMP_PropArrayAlternative) ? "Alt"
                       : (arrayOptions & kXMP_PropArrayOrdered)  ? "Seq"
                                                                 : "Bag";
    Indent(level);
    out_ += isStartTag ? "<rdf:" : "</rdf:";
    out_ += kind;
    if (isStartTag && itemCount == 0) out_ += '/';
    out_ += '>';
    out_ += newline_;
  }

  // A simple value written after its element name; closes the element.
  void WriteSimpleValue(const XMP_Node* node, const std::string& elemName) {
    if (node->options & kXMP_PropValueIsURIRef) {
      out_ += " rdf:resource=\"";
      AppendEscapedValue(&out_, node->value, true);
      out_ += "\"/>";
    } else if (!node->value.empty()) {
      out_ += '>';
      AppendEscapedValue(&out_, node->value, false);
      out_ += "</";
      out_ += elemName;
      out_ += '>';
    } else {
      out_ += "/>";
    }
    out_ += newline_;
  }

  void WriteEndTag(const std::string& elemName, std::int32_t level) {
    Indent(level);
    out_ += "</";
    out_ += elemName;
    out_ += '>';
    out_ += newline_;
  }

  static bool CanBeRDFAttrProp(const XMP_Node* node) {
    return !node->name.empty() && node->name[0] != '[' && node->qualifiers.empty() &&
           !(node->options & (kXMP_PropValueIsURIRef | kXMP_CompositeBits));
  }

  bool WriteCompactAttrProps(const XMP_Node* parent, std::int32_t level) {
    bool allAreAttrs = true;
    for (const XMP_Node* child : parent->children) {
      if (!CanBeRDFAttrProp(child)) {
        allAreAttrs = false;
        continue;
      }
      out_ += newline_;
      Indent(level);
      WriteAttribute(child->name, child->value);
    }
    return allAreAttrs;
  }

  void WriteCompactElemProps(const XMP_Node* parent, std::int32_t level) {
    for (const XMP_Node* node : parent->children) {
      if (CanBeRDFAttrProp(node)) continue;
      const std::string elemName = (!node->name.empty() && node->name[0] == '[') ? "rdf:li" : node->name;
      Indent(level);
      out_ += '<';
      out_ += elemName;

      bool hasGeneralQualifiers = false;
      bool hasRDFResourceQual = false;
      for (const XMP_Node* qual : node->qualifiers) {
        if (!IsAttrQualifier(qual->name)) {
          hasGeneralQualifiers = true;
          continue;
        }
        hasRDFResourceQual = hasRDFResourceQual || qual->name == "rdf:resource";
        out_ += ' ';
        WriteAttribute(qual->name, qual->value);
      }

      if (hasGeneralQualifiers) {
        out_ += " rdf:parseType=\"Resource\">";
        out_ += newline_;
        WriteCanonicalProperty(node, level + 1, false, true);
        const std::size_t first = (node->options & kXMP_PropHasLangQual) ? 1 : 0;
        for (std::size_t i = first; i < node->qualifiers.size(); ++i) {
          WriteCanonicalProperty(node->qualifiers[i], level + 1, false, false);
        }
        WriteEndTag(elemName, level);
        continue;
      }

      if (node->options & kXMP_PropIsArrayValue) {
        out_ += '>';
        out_ += newline_;
        if (node->options & kXMP_PropArrayLangAlt) OrderForWriting(node);
        WriteArrayTag(node->options, level + 1, node->children.size(), true);
        WriteCompactElemProps(node, level + 2);
        WriteArrayTag(node->options, level + 1, node->children.size(), false);
        WriteEndTag(elemName, level);
        continue;
      }

      if (node->options & kXMP_PropValueIsStruct) {
        bool hasAttrFields = false;
        bool hasElemFields = false;
        for (const XMP_Node* field : node->children) {
          (CanBeRDFAttrProp(field) ? hasAttrFields : hasElemFields) = true;
        }
        if (hasRDFResourceQual && hasElemFields) {
          XMP_ThrowError(kXMPErr_BadRDF, "Can't mix rdf:resource qualifier and element fields");
        }
        if (node->children.empty()) {
          out_ += " rdf:parseType=\"Resource\"/>";
          out_ += newline_;
        } else if (!hasElemFields) {
          WriteCompactAttrProps(node, level + 1);
          out_ += "/>";
          out_ += newline_;
        } else if (!hasAttrFields) {
          out_ += " rdf:parseType=\"Resource\">";
          out_ += newline_;
          WriteCompactElemProps(node, level + 1);
          WriteEndTag(elemName, level);
        } else {
          out_ += '>';
          out_ += newline_;
          Indent(level + 1);
          out_ += "<rdf:Description";
          WriteCompactAttrProps(node, level + 2);
          out_ += '>';
          out_ += newline_;
          WriteCompactElemProps(node, level + 1);
          Indent(level + 1);
          out_ += "</rdf:Description>";
          out_ += newline_;
          WriteEndTag(elemName, level);
        }
        continue;
      }

      WriteSimpleValue(node, elemName);
    }
  }

  void WriteCanonicalProperty(const XMP_Node* node, std::int32_t level, bool canonical, bool asValue) {
    const std::string elemName =
        asValue ? "rdf:value" : ((!node->name.empty() && node->name[0] == '[') ? "rdf:li" : node->name);
    Indent(level);
    out_ += '<';
    out_ += elemName;

    bool hasGeneralQualifiers = false;
    bool hasRDFResourceQual = false;
    for (const XMP_Node* qual : node->qualifiers) {
      if (!IsAttrQualifier(qual->name)) {
        hasGeneralQualifiers = true;
        continue;
      }
      hasRDFResourceQual = hasRDFResourceQual || qual->name == "rdf:resource";
      if (asValue) continue;
      out_ += ' ';
      WriteAttribute(qual->name, qual->value);
    }

    if (hasGeneralQualifiers && !asValue) {
      if (hasRDFResourceQual) XMP_ThrowError(kXMPErr_BadRDF, "Can't mix rdf:resource and general qualifiers");
      std::int32_t innerLevel = level + 1;
      if (canonical) {
        out_ += '>';
        out_ += newline_;
        Indent(level + 1);
        out_ += "<rdf:Description>";
        out_ += newline_;
        innerLevel = level + 2;
      } else {
        out_ += " rdf:parseType=\"Resource\">";
        out_ += newline_;
      }
      WriteCanonicalProperty(node, innerLevel, canonical, true);
      for (const XMP_Node* qual : node->qualifiers) {
        if (!IsAttrQualifier(qual->name)) WriteCanonicalProperty(qual, innerLevel, canonical, false);
      }
      if (canonical) {
        Indent(level + 1);
        out_ += "</rdf:Description>";
        out_ += newline_;
      }
      WriteEndTag(elemName, level);
      return;
    }

    if (!(node->options & kXMP_CompositeBits)) {
      WriteSimpleValue(node, elemName);
      return;
    }

    if (node->options & kXMP_PropIsArrayValue) {
      out_ += '>';
      out_ += newline_;
      if (node->options & kXMP_PropArrayLangAlt) OrderForWriting(node);
      WriteArrayTag(node->options, level + 1, node->children.size(), true);
      for (const XMP_Node* item : node->children) WriteCanonicalProperty(item, level + 2, canonical, false);
      WriteArrayTag(node->options, level + 1, node->children.size(), false);
      WriteEndTag(elemName, level);
      return;
    }

    if (hasRDFResourceQual) {
      for (const XMP_Node* field : node->children) {
        if (!CanBeRDFAttrProp(field)) XMP_ThrowError(kXMPErr_BadRDF, "Can't mix rdf:resource and complex fields");
        out_ += newline_;
        Indent(level + 1);
        out_ += ' ';
        WriteAttribute(field->name, field->value);
      }
      out_ += "/>";
      out_ += newline_;
      return;
    }

    if (node->children.empty()) {
      if (!canonical) {
        out_ += " rdf:parseType=\"Resource\"/>";
        out_ += newline_;
        return;
      }
      out_ += '>';
      out_ += newline_;
      Indent(level + 1);
      out_ += "<rdf:Description/>";
      out_ += newline_;
      WriteEndTag(elemName, level);
      return;
    }

    if (canonical) {
      out_ += '>';
      out_ += newline_;
      Indent(level + 1);
      out_ += "<rdf:Description>";
      out_ += newline_;
      for (const XMP_Node* field : node->children) WriteCanonicalProperty(field, level + 2, canonical, false);
      Indent(level + 1);
      out_ += "</rdf:Description>";
      out_ += newline_;
    } else {
      out_ += " rdf:parseType=\"Resource\">";
      out_ += newline_;
      for (const XMP_Node* field : node->children) WriteCanonicalProperty(field, level + 1, canonical, false);
    }
    WriteEndTag(elemName, level);
  }

 private:
  std::string& out_;
  const std::string& newline_;
  const std::string& indent_;
};

std::size_t EstimateRDFSize(const XMP_Node* node, std::int32_t level, std::size_t indentLen) {
  const std::size_t levelIndent = static_cast<std::size_t>(level > 0 ? level : 0) * indentLen;
  std::size_t size = 2 * (levelIndent + node->name.size() + 4) + node->value.size() + 8;
  for (const XMP_Node* qual : node->qualifiers) size += EstimateRDFSize(qual, level + 1, indentLen);
  if (node->options & kXMP_CompositeBits) size += 2 * (levelIndent + indentLen + 32);
  for (const XMP_Node* child : node->children) size += EstimateRDFSize(child, level + 2, indentLen);
  return size;
}

// 32 upper-case hex digits of the MD5 digest of the RDF text.
void AppendRDFDigest(std::string* out, const std::string& rdfText) {
  static const char kHex[] = "0123456789ABCDEF";
  MD5_CTX context;
  MD5Init(&context);
  // The text is one string, far below 4 GB for any packet; it is still fed
  // in 32-bit slices so no length can be cut.
  const char* data = rdfText.data();
  std::size_t remaining = rdfText.size();
  while (remaining > 0) {
    const auto slice = static_cast<std::uint32_t>(std::min<std::size_t>(remaining, 0x40000000));
    MD5Update(&context, data, slice);
    data += slice;
    remaining -= slice;
  }
  std::uint8_t digest[16];
  MD5Final(digest, &context);
  for (std::uint8_t byte : digest) {
    *out += kHex[byte >> 4];
    *out += kHex[byte & 0x0F];
  }
}

void WritePadding(std::string* out, std::size_t padding, std::size_t unitSize, const std::string& space,
                  const std::string& newline) {
  const std::size_t newlineLen = newline.size();
  if (padding < newlineLen) {
    for (std::size_t i = 0; i < padding / unitSize; ++i) *out += space;
    return;
  }
  padding -= newlineLen;
  const std::size_t lineLen = 100 * unitSize + newlineLen;
  while (padding >= lineLen) {
    for (int i = 0; i < 100; ++i) *out += space;
    *out += newline;
    padding -= lineLen;
  }
  for (std::size_t i = 0; i < padding / unitSize; ++i) *out += space;
  *out += newline;
}

}  // namespace

bool IsAttrQualifier(const std::string& qualName) {
  return qualName == "xml:lang" || qualName == "rdf:resource" || qualName == "rdf:ID" || qualName == "rdf:bagID" ||
         qualName == "rdf:nodeID";
}

void AppendEscapedValue(std::string* text, const std::string& value, bool forAttribute) {
  static const char kHex[] = "0123456789ABCDEF";
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c >= 0x20 && c != '&' && c != '<' && c != '>' && !(forAttribute && c == '"')) continue;
    text->append(value, runStart, i - runStart);
    runStart = i + 1;
    switch (c) {
      case '&': *text += "&amp;"; break;
      case '<': *text += "&lt;"; break;
      case '>': *text += "&gt;"; break;
      case '"': *text += "&quot;"; break;
      default:
        *text += "&#x";
        if (c >= 0x10) *text += kHex[c >> 4];
        *text += kHex[c & 0x0F];
        *text += ';';
        break;
    }
  }
  text->append(value, runStart, std::string::npos);
}

std::string WriteRDFText(XMP_Node* tree, std::uint32_t options, const std::string& newline, const std::string& indent,
                         std::int32_t baseIndent) {
  const std::int32_t b = baseIndent;
  const std::size_t indentLen = indent.size();
  const std::size_t bIndent = static_cast<std::size_t>(b > 0 ? b : 0);
  std::size_t estimate = 326 + 6 * bIndent * indentLen;
  for (const XMP_Node* schema : tree->children) {
    estimate += tree->name.size() + (2 * bIndent + 4) * indentLen + 47 + EstimateRDFSize(schema, b + 2, indentLen);
  }

  std::string rdf;
  rdf.reserve(estimate + estimate / 4);
  RDFWriter writer(&rdf, newline, indent);

  rdf += kRDFStart;
  rdf += newline;

  writer.Indent(b + 2);
  rdf += "<rdf:Description rdf:about=\"";
  AppendEscapedValue(&rdf, tree->name, true);
  rdf += '"';
  // The compact form writes every attribute property before any element
  // property, and the parser makes schemas in the order it meets them. So
  // that a packet read back is written the same way again, the compact form
  // takes the schemas with attribute properties first (each group in tree
  // order), which is the order a parse of its own output gives.
  std::vector<const XMP_Node*> schemas(tree->children.begin(), tree->children.end());
  if (options & kXMP_UseCompactFormat) {
    std::stable_partition(schemas.begin(), schemas.end(), [](const XMP_Node* schema) {
      return std::any_of(schema->children.begin(), schema->children.end(), RDFWriter::CanBeRDFAttrProp);
    });
  }

  DeclaredPrefixes declared{"xml:", "rdf:"};
  for (const XMP_Node* schema : schemas) writer.DeclareUsedNamespaces(schema, &declared, b + 4);

  if (options & kXMP_UseCompactFormat) {
    bool allAreAttrs = true;
    for (const XMP_Node* schema : schemas) allAreAttrs &= writer.WriteCompactAttrProps(schema, b + 3);
    if (allAreAttrs) {
      rdf += "/>";
      rdf += newline;
    } else {
      rdf += '>';
      rdf += newline;
      for (const XMP_Node* schema : schemas) writer.WriteCompactElemProps(schema, b + 3);
      writer.Indent(b + 2);
      rdf += "</rdf:Description>";
      rdf += newline;
    }
  } else if (tree->children.empty()) {
    rdf += "/>";
    rdf += newline;
  } else {
    const bool canonical = (options & kXMP_UseCanonicalFormat) != 0;
    rdf += '>';
    rdf += newline;
    for (const XMP_Node* schema : tree->children) {
      for (const XMP_Node* prop : schema->children) writer.WriteCanonicalProperty(prop, b + 3, canonical, false);
    }
    writer.Indent(b + 2);
    rdf += "</rdf:Description>";
    rdf += newline;
  }

  writer.Indent(b + 1);
  rdf += kRDFEnd;
  return rdf;
}

void XMPMeta::SerializeToBuffer(std::string* rdfString, std::uint32_t options, std::uint32_t padding,
                                const char* newline, const char* indent, std::int32_t baseIndent) const {
  if (rdfString == nullptr) XMP_EnforceFailed("rdfString != nullptr", __FILE__, __LINE__);
  rdfString->clear();

  std::size_t unitSize = 1;
  if (options & _XMP_UTF16_Bit) {
    if (options & _XMP_UTF32_Bit) XMP_ThrowError(kXMPErr_BadOptions, "Can't use both _XMP_UTF16_Bit and _XMP_UTF32_Bit");
    unitSize = 2;
  } else if (options & _XMP_UTF32_Bit) {
    unitSize = 4;
  } else if (options & _XMP_LittleEndian_Bit) {
    XMP_ThrowError(kXMPErr_BadOptions, "Can't use _XMP_LittleEndian_Bit by itself");
  }

  std::string newlineText("\n");
  std::string indentText((options & kXMP_UseCompactFormat) ? 1 : 3, ' ');
  if (options & kXMP_OmitAllFormatting) {
    newlineText.assign(1, ' ');
    indentText.clear();
  } else {
    if (newline != nullptr && *newline != 0) newlineText.assign(newline);
    if (indent != nullptr && *indent != 0) indentText.assign(indent);
  }

  std::size_t padSize = padding;
  if (options & kXMP_ExactPacketLength) {
    if (options & (kXMP_OmitPacketWrapper | kXMP_IncludeThumbnailPad)) {
      XMP_ThrowError(kXMPErr_BadOptions, "Inconsistent options for exact size serialize");
    }
    if (padding % unitSize != 0) {
      XMP_ThrowError(kXMPErr_BadOptions, "Exact size must be a multiple of the Unicode element");
    }
  } else if (options & kXMP_ReadOnlyPacket) {
    if (options & (kXMP_OmitPacketWrapper | kXMP_IncludeThumbnailPad)) {
      XMP_ThrowError(kXMPErr_BadOptions, "Inconsistent options for read-only packet");
    }
    padSize = 0;
  } else if (options & kXMP_OmitPacketWrapper) {
    if (options & kXMP_IncludeThumbnailPad) {
      XMP_ThrowError(kXMPErr_BadOptions, "Inconsistent options for non-packet serialize");
    }
    padSize = 0;
  } else if (options & kXMP_OmitXMPMetaElement) {
    if (options & kXMP_AddRDFDigest) XMP_ThrowError(kXMPErr_BadOptions, "Inconsistent options for x:xmpmeta serialize");
    padSize = 0;
  } else {
    if (padSize == 0) padSize = 2048 * unitSize;
    if (padding >= 0x10000000UL) XMP_ThrowError(kXMPErr_BadOptions, "Outrageously large padding size");
    if ((options & kXMP_IncludeThumbnailPad) && !DoesPropertyExist(kXMP_NS_XMP, "Thumbnails")) {
      padSize += 10000 * unitSize;
    }
  }

  const std::string rdfText = WriteRDFText(const_cast<XMP_Node*>(&tree),
                                           options & (kXMP_UseCompactFormat | kXMP_UseCanonicalFormat), newlineText,
                                           indentText, baseIndent);

  std::string baseIndentText;
  for (std::int32_t i = 0; i < baseIndent; ++i) baseIndentText += indentText;

  std::string& out = *rdfString;
  if (!(options & kXMP_OmitPacketWrapper)) {
    out += baseIndentText;
    out += kPacketHeader;
    out += newlineText;
  }
  if (!(options & kXMP_OmitXMPMetaElement)) {
    out += baseIndentText;
    out += kXMPMetaStart;
    if (options & kXMP_AddRDFDigest) {
      out += " rdfhash=\"";
      AppendRDFDigest(&out, rdfText);
      out += "\" merged=\"0\"";
    }
    out += '>';
    out += newlineText;
  }
  out += baseIndentText;
  out += indentText;
  out += rdfText;
  out += newlineText;
  if (!(options & kXMP_OmitXMPMetaElement)) {
    out += baseIndentText;
    out += kXMPMetaEnd;
    out += newlineText;
  }

  std::string trailer;
  if (!(options & kXMP_OmitPacketWrapper)) {
    trailer = baseIndentText;
    trailer += (options & kXMP_ReadOnlyPacket) ? kPacketTrailerReadOnly : kPacketTrailerWritable;
  }

  std::string space = " ";
  if (unitSize > 1) {
    const bool bigEndian = (options & _XMP_LittleEndian_Bit) == 0;
    auto convert = [&](std::string* text) {
      std::string converted;
      const auto* bytes = reinterpret_cast<const UTF8Unit*>(text->data());
      if (unitSize == 2) {
        ToUTF16(bytes, text->size(), &converted, bigEndian);
      } else {
        ToUTF32(bytes, text->size(), &converted, bigEndian);
      }
      text->swap(converted);
    };
    convert(&out);
    convert(&trailer);
    convert(&newlineText);
    convert(&space);
  }

  if (options & kXMP_ExactPacketLength) {
    const std::size_t used = out.size() + trailer.size();
    if (used > padding) XMP_ThrowError(kXMPErr_BadSerialize, "Can't fit into specified packet size");
    padSize = padding - used;
  }

  WritePadding(&out, padSize, unitSize, space, newlineText);
  out += trailer;
}
