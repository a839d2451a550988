// SPDX-License-Identifier: LicenseRef-Velvane
// Packet parsing: encoding detection, UTF-8 clean-up, feeding the XML parser
// piece by piece, picking the rdf:RDF element and handing it to the RDF
// recogniser, then the normalisation of the parsed tree.

#include <cstring>
#include <string>
#include <string_view>

#include "xmp/toolkit/XMPCore/source/ParseRDF.hpp"
#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"
#include "xmp/toolkit/XMPCore/source/XMPMeta_Parse_pvt.h"
#include "xmp/toolkit/source/UnicodeConversions.hpp"

namespace {

constexpr XMP_OptionBits kEncodingUnknown = 0xFFFFFFFFUL;
constexpr std::size_t kHoldSize = sizeof(XMLParserAdapter::pendingInput);

void Feed(XMLParserAdapter* parser, const void* bytes, std::size_t length, bool last) {
  parser->ParseBuffer(bytes, length, last);
}

// UTF-8 forms of the Windows-1252 characters 0x80..0x9F; the five bytes that
// code page leaves undefined become a blank.
const char* const kCP1252High[32] = {
    "\xE2\x82\xAC", " ",            "\xE2\x80\x9A", "\xC6\x92",     "\xE2\x80\x9E", "\xE2\x80\xA6",
    "\xE2\x80\xA0", "\xE2\x80\xA1", "\xCB\x86",     "\xE2\x80\xB0", "\xC5\xA0",     "\xE2\x80\xB9",
    "\xC5\x92",     " ",            "\xC5\xBD",     " ",            " ",            "\xE2\x80\x98",
    "\xE2\x80\x99", "\xE2\x80\x9C", "\xE2\x80\x9D", "\xE2\x80\xA2", "\xE2\x80\x93", "\xE2\x80\x94",
    "\xCB\x9C",     "\xE2\x84\xA2", "\xC5\xA1",     "\xE2\x80\xBA", "\xC5\x93",     " ",
    "\xC5\xBE",     "\xC5\xB8",
};

void FeedCP1252Byte(XMLParserAdapter* parser, XMP_Uns8 byte) {
  if (byte < 0xA0) {
    const char* text = kCP1252High[byte - 0x80];
    Feed(parser, text, std::strlen(text), false);
    return;
  }
  // 0xA0..0xFF are the Latin-1 code points of the same value.
  const char text[2] = {static_cast<char>(0xC0 | (byte >> 6)), static_cast<char>(0x80 | (byte & 0x3F))};
  Feed(parser, text, 2, false);
}

// U+FFFD REPLACEMENT CHARACTER in UTF-8.
constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

// The value of a UTF-8 sequence of 2 to 4 bytes whose continuation bytes
// have already been checked.
UTF32Unit DecodeSequence(const XMP_Uns8* seq, std::size_t seqLen) {
  UTF32Unit cp = seq[0] & (0x7F >> seqLen);
  for (std::size_t i = 1; i < seqLen; ++i) cp = (cp << 6) | (seq[i] & 0x3F);
  return cp;
}

// True when a sequence of `seqLen` bytes with value `cp` is the shortest form
// of a character that XML 1.0 allows.
bool IsXMLCharSequence(UTF32Unit cp, std::size_t seqLen) {
  static constexpr UTF32Unit kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[seqLen] || cp > 0x10FFFF) return false;
  if (cp >= 0xD800 && cp <= 0xDFFF) return false;
  return cp != 0xFFFE && cp != 0xFFFF;
}

bool IsHexDigit(XMP_Uns8 c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int HexValue(XMP_Uns8 c) {
  if (c <= '9') return c - '0';
  if (c >= 'a') return c - 'a' + 10;
  return c - 'A' + 10;
}

// UTF-32 is not a parser input encoding, so such packets are turned into
// UTF-8 here, whole units only; a cut-off unit waits in the hold buffer.
void FeedUTF32(XMLParserAdapter* parser, const XMP_Uns8* bytes, std::size_t length, bool last) {
  const bool bigEndian = parser->charEncoding == kXMP_EncodeUTF32Big;
  std::string utf8;
  auto convertUnit = [&](const XMP_Uns8* unit) {
    const UTF32Unit cp = bigEndian ? (UTF32Unit(unit[0]) << 24) | (UTF32Unit(unit[1]) << 16) |
                                         (UTF32Unit(unit[2]) << 8) | UTF32Unit(unit[3])
                                   : (UTF32Unit(unit[3]) << 24) | (UTF32Unit(unit[2]) << 16) |
                                         (UTF32Unit(unit[1]) << 8) | UTF32Unit(unit[0]);
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      XMP_Error error(kXMPErr_BadXML, "XML parsing failure");
      parser->NotifyClient(kXMPErrSev_Recoverable, error);
      return;  // the client let the parse go on: the unit is dropped
    }
    UTF8Unit out[4];
    std::size_t written = 0;
    CodePointToUTF8(cp, out, sizeof(out), &written);
    utf8.append(reinterpret_cast<const char*>(out), written);
  };

  std::size_t pos = 0;
  if (parser->pendingCount > 0) {
    while (parser->pendingCount < 4 && pos < length) parser->pendingInput[parser->pendingCount++] = bytes[pos++];
    if (parser->pendingCount == 4) {
      convertUnit(parser->pendingInput);
      parser->pendingCount = 0;
    }
  }
  for (; pos + 4 <= length; pos += 4) convertUnit(bytes + pos);
  while (pos < length) parser->pendingInput[parser->pendingCount++] = bytes[pos++];

  if (last && parser->pendingCount != 0) {
    parser->pendingCount = 0;
    XMP_Error error(kXMPErr_BadXML, "XML parsing failure");
    parser->NotifyClient(kXMPErrSev_Recoverable, error);
  }
  if (!utf8.empty() || last) Feed(parser, utf8.data(), utf8.size(), last);
}

// UTF-16 goes to the parser as it is. The last unit of each piece is kept
// back so that the final call always carries text: an empty final call
// would make the parser add an 8-bit blank to a 16-bit stream.
void FeedUTF16(XMLParserAdapter* parser, const XMP_Uns8* bytes, std::size_t length, bool last) {
  if (parser->pendingCount > 0) {
    if (last && length == 0) {
      const std::size_t held = parser->pendingCount;
      parser->pendingCount = 0;
      Feed(parser, parser->pendingInput, held, true);
      return;
    }
    Feed(parser, parser->pendingInput, parser->pendingCount, false);
    parser->pendingCount = 0;
  }
  if (last) {
    Feed(parser, bytes, length, true);
    return;
  }
  const std::size_t keep = length < 2 ? length : 2;
  Feed(parser, bytes, length - keep, false);
  std::memcpy(parser->pendingInput, bytes + length - keep, keep);
  parser->pendingCount = keep;
}

}  // namespace

XMP_OptionBits DetectPacketEncoding(const XMP_Uns8* bytes, std::size_t available) {
  if (available < 2) return kXMP_EncodeUTF8;
  const XMP_Uns8 b0 = bytes[0];
  const XMP_Uns8 b1 = bytes[1];
  const XMP_Uns8 b2 = available > 2 ? bytes[2] : 0xFF;
  if (b0 == 0x00) return (b1 == 0x00 && available >= 4) ? kXMP_EncodeUTF32Big : kXMP_EncodeUTF16Big;
  if (b0 == 0xEF) return kXMP_EncodeUTF8;
  if (b0 == 0xFE) return kXMP_EncodeUTF16Big;
  if (b0 >= 0x80 || b1 == 0x00) {
    return (available >= 4 && b2 == 0x00) ? kXMP_EncodeUTF32Little : kXMP_EncodeUTF16Little;
  }
  return kXMP_EncodeUTF8;
}

std::size_t CleanUTF8Span(XMLParserAdapter* parser, const XMP_Uns8* bytes, std::size_t length, bool last) {
  std::size_t pos = 0;
  std::size_t runStart = 0;
  auto flush = [&](std::size_t upTo) {
    if (upTo > runStart) Feed(parser, bytes + runStart, upTo - runStart, false);
  };
  auto replaceRange = [&](std::size_t end, const char* text, std::size_t textLen) {
    flush(pos);
    Feed(parser, text, textLen, false);
    pos = end;
    runStart = pos;
  };

  while (pos < length) {
    const XMP_Uns8 c = bytes[pos];
    if ((c >= 0x20 && c <= 0x7E && c != '&') || c == 0x09 || c == 0x0A || c == 0x0D) {
      ++pos;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      replaceRange(pos + 1, " ", 1);
      continue;
    }
    if (c == '&') {
      const std::size_t remaining = length - pos;
      if (remaining < 5) {
        if (!last) break;
        ++pos;
        continue;
      }
      if (bytes[pos + 1] != '#' || bytes[pos + 2] != 'x') {
        ++pos;
        continue;
      }
      std::size_t digits = 0;
      while (digits < 3 && pos + 3 + digits < length && IsHexDigit(bytes[pos + 3 + digits])) ++digits;
      const std::size_t after = pos + 3 + digits;
      if (after == length && digits < 3 && !last) break;
      if (digits >= 1 && digits <= 2 && after < length && bytes[after] == ';') {
        int value = 0;
        for (std::size_t i = 0; i < digits; ++i) value = value * 16 + HexValue(bytes[pos + 3 + i]);
        if (value == 0x09 || value == 0x0A || value == 0x0D) {
          pos = after + 1;
        } else {
          replaceRange(after + 1, " ", 1);
        }
        continue;
      }
      ++pos;
      continue;
    }
    if (c >= 0xC0) {
      std::size_t seqLen = 2;
      for (XMP_Uns8 mask = 0x20; mask != 0 && (c & mask) != 0; mask >>= 1) ++seqLen;
      if (pos + seqLen > length) {
        if (!last) break;
      } else {
        bool wellFormed = true;
        for (std::size_t i = 1; i < seqLen && wellFormed; ++i) wellFormed = (bytes[pos + i] & 0xC0) == 0x80;
        if (wellFormed) {
          // A sequence of the right shape may still be one the XML parser
          // refuses, which would end the parse there: overlong forms,
          // surrogates (CESU-8), values above U+10FFFF and the
          // non-characters U+FFFE and U+FFFF. A CESU-8 surrogate pair
          // becomes the character it stands for; every other such sequence
          // becomes U+FFFD, so the rest of the packet still parses.
          const UTF32Unit cp = seqLen <= 4 ? DecodeSequence(bytes + pos, seqLen) : 0;
          if (seqLen <= 4 && IsXMLCharSequence(cp, seqLen)) {
            pos += seqLen;
            continue;
          }
          if (seqLen == 3 && cp >= 0xD800 && cp <= 0xDBFF) {
            if (pos + 6 > length && !last) break;  // the low half may follow in the next piece
            if (pos + 6 <= length && bytes[pos + 3] == 0xED && (bytes[pos + 4] & 0xF0) == 0xB0 &&
                (bytes[pos + 5] & 0xC0) == 0x80) {
              const UTF32Unit low = DecodeSequence(bytes + pos + 3, 3);
              const UTF32Unit joined = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
              const char text[4] = {static_cast<char>(0xF0 | (joined >> 18)),
                                    static_cast<char>(0x80 | ((joined >> 12) & 0x3F)),
                                    static_cast<char>(0x80 | ((joined >> 6) & 0x3F)),
                                    static_cast<char>(0x80 | (joined & 0x3F))};
              replaceRange(pos + 6, text, 4);
              continue;
            }
          }
          replaceRange(pos + seqLen, kReplacementCharacter, 3);
          continue;
        }
      }
    }
    // A stray continuation byte, a broken sequence or one cut off by the end
    // of the packet: read the byte as Windows-1252 text.
    flush(pos);
    FeedCP1252Byte(parser, c);
    ++pos;
    runStart = pos;
  }

  flush(pos);
  if (pos < length) return pos;
  if (last) Feed(parser, " ", 1, true);
  return length;
}

bool FeedParserPiece(XMPMeta* xmpObj, const XMP_Uns8* bytes, std::size_t length, bool last) {
  XMLParserAdapter* parser = xmpObj->xmlParser;

  if (parser->charEncoding == kEncodingUnknown) {
    if (parser->pendingCount > 0 || length < kHoldSize) {
      const std::size_t take = std::min(kHoldSize - parser->pendingCount, length);
      std::memcpy(parser->pendingInput + parser->pendingCount, bytes, take);
      parser->pendingCount += take;
      bytes += take;
      length -= take;
      if (!last && parser->pendingCount < kHoldSize) return false;
      parser->charEncoding = DetectPacketEncoding(parser->pendingInput, parser->pendingCount);
    } else {
      parser->charEncoding = DetectPacketEncoding(bytes, length);
    }

    if (parser->charEncoding != kXMP_EncodeUTF8 && parser->pendingCount > 0) {
      // The gathered bytes go first, as text of the detected encoding.
      std::string gathered(reinterpret_cast<const char*>(parser->pendingInput), parser->pendingCount);
      parser->pendingCount = 0;
      const bool gatheredIsAll = last && length == 0;
      if (parser->charEncoding == kXMP_EncodeUTF32Big || parser->charEncoding == kXMP_EncodeUTF32Little) {
        FeedUTF32(parser, reinterpret_cast<const XMP_Uns8*>(gathered.data()), gathered.size(), gatheredIsAll);
      } else {
        FeedUTF16(parser, reinterpret_cast<const XMP_Uns8*>(gathered.data()), gathered.size(), gatheredIsAll);
      }
      if (gatheredIsAll) return true;
    }
  }

  if (parser->charEncoding == kXMP_EncodeUTF32Big || parser->charEncoding == kXMP_EncodeUTF32Little) {
    FeedUTF32(parser, bytes, length, last);
    return parser->pendingCount == 0;
  }
  if (parser->charEncoding != kXMP_EncodeUTF8) {
    FeedUTF16(parser, bytes, length, last);
    return parser->pendingCount == 0;
  }

  // UTF-8 with bytes held from the previous piece: clean them together with
  // the start of this piece, as if the two were one buffer.
  while (parser->pendingCount > 0) {
    const std::size_t oldHeld = parser->pendingCount;
    const std::size_t take = std::min(kHoldSize - oldHeld, length);
    std::memcpy(parser->pendingInput + oldHeld, bytes, take);
    parser->pendingCount += take;
    bytes += take;
    length -= take;
    if (!last && parser->pendingCount < kHoldSize) return false;

    const bool holdIsLast = last && length == 0;
    const std::size_t consumed = CleanUTF8Span(parser, parser->pendingInput, parser->pendingCount, holdIsLast);
    if (consumed == parser->pendingCount) {
      parser->pendingCount = 0;
      if (holdIsLast) return true;
    } else if (consumed >= oldHeld) {
      // Only bytes of this piece are left: go on in the piece itself.
      const std::size_t back = parser->pendingCount - consumed;
      bytes -= back;
      length += back;
      parser->pendingCount = 0;
    } else {
      if (take == 0) XMP_ThrowError(kXMPErr_InternalFailure, "Parser bytesLeft too large");
      const std::size_t tail = parser->pendingCount - consumed;
      std::memmove(parser->pendingInput, parser->pendingInput + consumed, tail);
      parser->pendingCount = tail;
      if (length == 0) return false;
    }
  }

  const std::size_t consumed = CleanUTF8Span(parser, bytes, length, last);
  if (consumed == length) return true;
  const std::size_t tail = length - consumed;
  if (tail > kHoldSize) XMP_ThrowError(kXMPErr_InternalFailure, "Parser bytesLeft too large");
  std::memcpy(parser->pendingInput, bytes + consumed, tail);
  parser->pendingCount = tail;
  return false;
}

bool IsXMPMetaWrapper(const XML_Node& node) {
  if (node.kind != kElementNode) return false;
  // Reading is lenient: other programs write the wrapper in namespaces of
  // their own, which the namespace table then names with prefixes of its
  // own, so only the local name counts. Writing always uses kXMP_NS_Meta.
  const std::size_t colon = node.name.find(':');
  const std::string_view local =
      colon == std::string::npos ? std::string_view(node.name) : std::string_view(node.name).substr(colon + 1);
  return local == "xmpmeta" || local == "xapmeta";
}

const XML_Node* FindRDFRoot(const XML_Node& xmlNode, bool insistOnXMPMeta) {
  const XML_Node* current = &xmlNode;
  for (bool descended = true; descended;) {
    descended = false;
    for (const XML_Node* child : current->content) {
      if (IsXMPMetaWrapper(*child)) {
        current = child;
        insistOnXMPMeta = false;
        descended = true;
        break;
      }
    }
  }
  if (!insistOnXMPMeta) {
    for (const XML_Node* child : current->content) {
      if (child->kind == kElementNode && child->name == "rdf:RDF") return child;
    }
  }
  for (const XML_Node* child : current->content) {
    if (child->kind != kElementNode) continue;
    const XML_Node* found = FindRDFRoot(*child, insistOnXMPMeta);
    if (found != nullptr) return found;
  }
  return nullptr;
}

void FinishParse(XMPMeta* xmpObj, XMP_OptionBits options) {
  const XMLParserAdapter& parser = *xmpObj->xmlParser;
  const XML_Node* rdfRoot = parser.rootNode;
  if (parser.rootCount >= 2) rdfRoot = FindRDFRoot(parser.tree, (options & kXMP_InsistOnXMPMetaElement) != 0);
  if (rdfRoot == nullptr) return;

  if (options & kXMP_InsistOnXMPMetaElement) {
    const XML_Node* wrapper = rdfRoot->parent;
    if (wrapper == nullptr || !IsXMPMetaWrapper(*wrapper)) return;
  }

  ProcessRDF(xmpObj, *rdfRoot);

  XMP_Node* tree = &xmpObj->tree;
  ArrayifyDCProperties(tree);
  if (tree->options & kXMP_TreeHasAliasNames) ResolveParsedAliases(tree, options, &xmpObj->errorCallback);
  RepairParsedProperties(xmpObj);

  for (std::size_t i = tree->children.size(); i > 0; --i) {
    XMP_Node* schema = tree->children[i - 1];
    if (!schema->children.empty()) continue;
    tree->children.erase(tree->children.begin() + static_cast<std::ptrdiff_t>(i - 1));
    delete schema;
  }
}

void XMPMeta::ParseFromBuffer(const char* buffer, std::uint32_t bufferSize, std::uint32_t options) {
  if (buffer == nullptr && bufferSize != 0) XMP_ThrowError(kXMPErr_BadParam, "Null parse buffer");
  std::size_t length = bufferSize;
  if (bufferSize == kXMP_UseNullTermination) length = std::strlen(buffer);
  const bool last = (options & kXMP_MorePiecesFollow) == 0;

  if (xmlParser == nullptr) {
    ClearNode(&tree);
    if (length == 0 && last) return;
    xmlParser = XMP_NewExpatAdapter(true);
    xmlParser->SetErrorCallback(&errorCallback);
  }

  try {
    static const XMP_Uns8 kNoBytes[1] = {0};
    const auto* bytes = buffer != nullptr ? reinterpret_cast<const XMP_Uns8*>(buffer) : kNoBytes;
    FeedParserPiece(this, bytes, length, last);
    if (last) {
      FinishParse(this, options);
      delete xmlParser;
      xmlParser = nullptr;
    }
  } catch (...) {
    delete xmlParser;
    xmlParser = nullptr;
    throw;
  }
}
