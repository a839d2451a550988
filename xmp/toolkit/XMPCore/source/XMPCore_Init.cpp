// SPDX-License-Identifier: LicenseRef-Velvane
// Toolkit start-up and shut-down, the standard namespaces and aliases, and
// the static namespace operations of the metadata object.

#include <cstring>
#include <exception>
#include <string>

#include "xmp/toolkit/XMPCommon/ImplHeaders/MemoryManagedObject.h"
#include "xmp/toolkit/XMPCore/Interfaces/INameSpacePrefixMap_I.h"
#include "xmp/toolkit/XMPCore/source/CoreConfigurationManagerImpl.h"
#include "xmp/toolkit/XMPCore/source/CoreObjectFactoryImpl.h"
#include "xmp/toolkit/XMPCore/source/DOMImplementationRegistryImpl.h"
#include "xmp/toolkit/XMPCore/source/XMPCore_Impl.hpp"
#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"
#include "xmp/toolkit/XMPCore/source/XMPUtils.hpp"
#include "xmp/toolkit/source/UnicodeConversions.hpp"
#include "xmp/toolkit/source/XMLParserAdapter.hpp"

#if __has_include("xmp/toolkit/XMPCore/source/XMPIterator.hpp")
#include "xmp/toolkit/XMPCore/source/XMPIterator.hpp"
#define VV_XMP_HAVE_ITERATOR 1
#endif
#if __has_include("xmp/toolkit/XMPCore/source/XMPDocOps.hpp")
#include "xmp/toolkit/XMPCore/source/XMPDocOps.hpp"
#define VV_XMP_HAVE_DOCOPS 1
#endif

namespace {

struct NamespaceEntry {
  const char* prefix;
  const char* uri;
};

// Registration order matters: a later URI asking for a taken prefix would
// get a numbered one, so the table is kept exactly in this order.
constexpr NamespaceEntry kStandardNamespaces[] = {
    {"xml", kXMP_NS_XML},
    {"rdf", kXMP_NS_RDF},
    {"dc", kXMP_NS_DC},
    {"xmp", kXMP_NS_XMP},
    {"pdf", kXMP_NS_PDF},
    {"tessary", kXMP_NS_Tessary},
    {"album", kXMP_NS_Album},
    {"exif", kXMP_NS_EXIF},
    {"aux", kXMP_NS_EXIF_Aux},
    {"exifEX", kXMP_NS_ExifEX},
    {"tiff", kXMP_NS_TIFF},
    {"png", kXMP_NS_PNG},
    {"jpeg", kXMP_NS_JPEG},
    {"jp2k", kXMP_NS_JP2K},
    {"vxs", kXMP_NS_VXS},
    {"asf", kXMP_NS_ASF},
    {"wav", kXMP_NS_WAV},
    {"vfs", kXMP_NS_VideoFoundation},
    {"bmsp", kXMP_NS_StockPhoto},
    {"creatorAtom", kXMP_NS_CreatorAtom},
    {"xmpx", kXMP_NS_Transient},
    {"xmpRights", kXMP_NS_XMP_Rights},
    {"xmpMM", kXMP_NS_XMP_MM},
    {"xmpBJ", kXMP_NS_XMP_BJ},
    {"xmpNote", kXMP_NS_XMP_Note},
    {"xmpDM", kXMP_NS_DM},
    {"xmpScript", kXMP_NS_Script},
    {"bext", kXMP_NS_BWF},
    {"AEScart", kXMP_NS_AEScart},
    {"riffinfo", kXMP_NS_RIFFINFO},
    {"xmpT", kXMP_NS_XMP_Text},
    {"xmpTPg", kXMP_NS_XMP_PagedFile},
    {"xmpG", kXMP_NS_XMP_Graphics},
    {"xmpGImg", kXMP_NS_XMP_Image},
    {"stFnt", kXMP_NS_XMP_Font},
    {"stDim", kXMP_NS_XMP_Dimensions},
    {"stEvt", kXMP_NS_XMP_ResourceEvent},
    {"stRef", kXMP_NS_XMP_ResourceRef},
    {"stVer", kXMP_NS_XMP_ST_Version},
    {"stJob", kXMP_NS_XMP_ST_Job},
    {"stMfs", kXMP_NS_XMP_ManifestItem},
    {"xmpidq", kXMP_NS_XMP_IdentifierQual},
    {"Iptc4xmpCore", kXMP_NS_IPTCCore},
    {"Iptc4xmpExt", kXMP_NS_IPTCExt},
    {"DICOM", kXMP_NS_DICOM},
    {"plus", kXMP_NS_PLUS},
    {"pdfaSchema", kXMP_NS_PDFA_Schema},
    {"pdfaProperty", kXMP_NS_PDFA_Property},
    {"pdfaType", kXMP_NS_PDFA_Type},
    {"pdfaField", kXMP_NS_PDFA_Field},
    {"pdfaid", kXMP_NS_PDFA_ID},
    {"pdfaExtension", kXMP_NS_PDFA_Extension},
    {"pdfx", kXMP_NS_PDFX},
    {"pdfxid", kXMP_NS_PDFX_ID},
    {"x", kXMP_NS_Meta},
    {"iX", kXMP_NS_iX},
    {"iXML", kXMP_NS_iXML},
    {"vr", kXMP_NS_VR},
    {"dam", kXMP_NS_DAM},
};

struct AliasEntry {
  const char* aliasNS;
  const char* aliasName;
  const char* actualNS;
  const char* actualName;
  std::uint32_t form;
};

constexpr std::uint32_t kOrdered = kXMP_PropArrayOrdered;
constexpr std::uint32_t kAltText = kXMP_PropArrayLangAlt;

constexpr AliasEntry kStandardAliases[] = {
    {kXMP_NS_XMP, "Author", kXMP_NS_DC, "creator", kOrdered},
    {kXMP_NS_XMP, "Authors", kXMP_NS_DC, "creator", 0},
    {kXMP_NS_XMP, "Description", kXMP_NS_DC, "description", 0},
    {kXMP_NS_XMP, "Format", kXMP_NS_DC, "format", 0},
    {kXMP_NS_XMP, "Keywords", kXMP_NS_DC, "subject", 0},
    {kXMP_NS_XMP, "Locale", kXMP_NS_DC, "language", 0},
    {kXMP_NS_XMP, "Title", kXMP_NS_DC, "title", 0},
    {kXMP_NS_XMP_Rights, "Copyright", kXMP_NS_DC, "rights", 0},
    {kXMP_NS_PDF, "Author", kXMP_NS_DC, "creator", kOrdered},
    {kXMP_NS_PDF, "BaseURL", kXMP_NS_XMP, "BaseURL", 0},
    {kXMP_NS_PDF, "CreationDate", kXMP_NS_XMP, "CreateDate", 0},
    {kXMP_NS_PDF, "Creator", kXMP_NS_XMP, "CreatorTool", 0},
    {kXMP_NS_PDF, "ModDate", kXMP_NS_XMP, "ModifyDate", 0},
    {kXMP_NS_PDF, "Subject", kXMP_NS_DC, "description", kAltText},
    {kXMP_NS_PDF, "Title", kXMP_NS_DC, "title", kAltText},
    {kXMP_NS_Tessary, "Author", kXMP_NS_DC, "creator", kOrdered},
    {kXMP_NS_Tessary, "Caption", kXMP_NS_DC, "description", kAltText},
    {kXMP_NS_Tessary, "Copyright", kXMP_NS_DC, "rights", kAltText},
    {kXMP_NS_Tessary, "Keywords", kXMP_NS_DC, "subject", 0},
    {kXMP_NS_Tessary, "Marked", kXMP_NS_XMP_Rights, "Marked", 0},
    {kXMP_NS_Tessary, "Title", kXMP_NS_DC, "title", kAltText},
    {kXMP_NS_Tessary, "WebStatement", kXMP_NS_XMP_Rights, "WebStatement", 0},
    {kXMP_NS_TIFF, "Artist", kXMP_NS_DC, "creator", kOrdered},
    {kXMP_NS_TIFF, "Copyright", kXMP_NS_DC, "rights", 0},
    {kXMP_NS_TIFF, "DateTime", kXMP_NS_XMP, "ModifyDate", 0},
    {kXMP_NS_EXIF, "DateTimeDigitized", kXMP_NS_XMP, "CreateDate", 0},
    {kXMP_NS_TIFF, "ImageDescription", kXMP_NS_DC, "description", kAltText},
    {kXMP_NS_TIFF, "Software", kXMP_NS_XMP, "CreatorTool", 0},
    {kXMP_NS_PNG, "Author", kXMP_NS_DC, "creator", kOrdered},
    {kXMP_NS_PNG, "Copyright", kXMP_NS_DC, "rights", kAltText},
    {kXMP_NS_PNG, "CreationTime", kXMP_NS_XMP, "CreateDate", 0},
    {kXMP_NS_PNG, "Description", kXMP_NS_DC, "description", kAltText},
    {kXMP_NS_PNG, "ModificationTime", kXMP_NS_XMP, "ModifyDate", 0},
    {kXMP_NS_PNG, "Software", kXMP_NS_XMP, "CreatorTool", 0},
    {kXMP_NS_PNG, "Title", kXMP_NS_DC, "title", kAltText},
};

// Kept in the program on purpose: start-up reads them so that a binary can
// be identified by its strings.
const char* const kVersionTexts[] = {
    VV_XMP_TOOLKIT_VERSION,
    "OVEXA_INFO BUILDVERSION : 1.000000",
    "OVEXA_INFO BUILDDATE : 0000/00/00-00:00:00",
    "OVEXA_INFO FILEVERSION : 7.0-c000",
    "OVEXA_INFO BUILDVARIANT : Release",
    "OVEXA_INFO BUILDID : 1",
};

// The XML parser adapter registers every namespace a packet declares; going
// through RegisterNamespace keeps the DOM's prefix map in step.
void RegisterParsedNamespace(XMP_StringPtr uri, XMP_StringPtr suggestedPrefix) {
  XMPMeta::RegisterNamespace(uri, suggestedPrefix, nullptr, nullptr);
}

bool InitializeIterator() {
#ifdef VV_XMP_HAVE_ITERATOR
  return XMPIterator::Initialize();
#else
  // The iterator's only shared state is its placeholder schema node.
  if (sDummySchema == nullptr) sDummySchema = new XMP_Node(nullptr, "dummy:schema", kXMP_NodeIsSchema);
  return true;
#endif
}

void TerminateIterator() noexcept {
#ifdef VV_XMP_HAVE_ITERATOR
  XMPIterator::Terminate();
#else
  delete sDummySchema;
  sDummySchema = nullptr;
#endif
}

}  // namespace

bool XMPMeta::Initialize() {
  const std::int32_t previous = sXMP_InitCount++;
  if (previous > 0) return true;

  try {
    OvexaXMPCore_Int::gMemoryAllocator->SetClientAllocator(nullptr);
  } catch (...) {
    return false;
  }

  OvexaXMPCore_Int::CreateDefaultNameSpacePrefixMap();
  XMP_CreateCoreState();
  SetUpUnicodeConverters();
  sXMP_RegisterNamespaceProc = &RegisterParsedNamespace;

  for (const NamespaceEntry& entry : kStandardNamespaces) {
    RegisterNamespace(entry.uri, entry.prefix, nullptr, nullptr);
  }
  for (const AliasEntry& entry : kStandardAliases) {
    RegisterAlias(entry.aliasNS, entry.aliasName, entry.actualNS, entry.actualName, entry.form);
  }

  if (!InitializeIterator()) XMP_ThrowError(kXMPErr_InternalFailure, "Failure from XMPIterator::Initialize");
  if (!XMPUtils::Initialize()) XMP_ThrowError(kXMPErr_InternalFailure, "Failure from XMPUtils::Initialize");
#ifdef VV_XMP_HAVE_DOCOPS
  if (!XMPDocOps::Initialize()) XMP_ThrowError(kXMPErr_InternalFailure, "Failure from XMPDocOps::Initialize");
#endif

  std::size_t versionBytes = 0;
  for (const char* text : kVersionTexts) versionBytes += std::strlen(text);
  return versionBytes > 0;
}

void XMPMeta::Terminate() {
  --sXMP_InitCount;
  if (sXMP_InitCount != 0) return;

  []() noexcept {
    TerminateIterator();
    XMPUtils::Terminate();
#ifdef VV_XMP_HAVE_DOCOPS
    XMPDocOps::Terminate();
#endif
    OvexaXMPCore_Int::DestroyCoreConfigurationManager();
    OvexaXMPCore_Int::DestroyCoreObjectFactory();
    OvexaXMPCore_Int::DestroyDOMImplementationRegistry();
    OvexaXMPCore_Int::DestroyDefaultNameSpacePrefixMap();
    OvexaXMPCore_Int::gMemoryAllocator->SetClientAllocator(nullptr);
  }();

  if (sXMP_RegisterNamespaceProc == &RegisterParsedNamespace) sXMP_RegisterNamespaceProc = nullptr;
  XMP_DestroyCoreState();
}

bool XMPMeta::RegisterNamespace(const char* namespaceURI, const char* suggestedPrefix, const char** registeredPrefix,
                                std::uint32_t* prefixSize) {
  if (sRegisteredNamespaces == nullptr) XMP_ThrowError(kXMPErr_BadObject, "Toolkit is not initialized");
  const bool asSuggested = sRegisteredNamespaces->Define(namespaceURI, suggestedPrefix, registeredPrefix, prefixSize);

  XMP_StringPtr prefix = nullptr;
  XMP_StringLen prefixLen = 0;
  if (sRegisteredNamespaces->GetPrefix(namespaceURI, &prefix, &prefixLen) && prefixLen > 0 &&
      sXMP_CoreLock != nullptr) {
    XMP_AutoLock guard(sXMP_CoreLock, true);
    OvexaXMPCore_Int::InsertInDefaultNameSpacePrefixMap(prefix, prefixLen - 1, namespaceURI,
                                                        std::strlen(namespaceURI));
  }
  return asSuggested;
}

bool XMPMeta::GetNamespacePrefix(const char* namespaceURI, const char** namespacePrefix, std::uint32_t* prefixSize) {
  if (sRegisteredNamespaces == nullptr) return false;
  return sRegisteredNamespaces->GetPrefix(namespaceURI, namespacePrefix, prefixSize);
}

bool XMPMeta::GetNamespaceURI(const char* namespacePrefix, const char** namespaceURI, std::uint32_t* uriSize) {
  if (sRegisteredNamespaces == nullptr) return false;
  return sRegisteredNamespaces->GetURI(namespacePrefix, namespaceURI, uriSize);
}
