// SPDX-License-Identifier: LicenseRef-Velvane
// The classic in-memory XMP metadata object.

#ifndef VV_XMPMETA_HPP
#define VV_XMPMETA_HPP

#include <cstdint>
#include <string>

#include "xmp/toolkit/XMPCore/source/XMPCore_Impl.hpp"
#include "xmp/toolkit/public/include/XMP_PacketOptions.h"
#include "xmp/toolkit/XMPCore/source/XMPCore_Services.hpp"
#include "xmp/toolkit/source/XMLParserAdapter.hpp"

/// Client-library trampoline of the error callback: (client procedure,
/// client context, severity, error id, message) → go on at severity 0.
using XMPMeta_ErrorCallbackWrapper = bool (*)(void* clientProc, void* context, std::uint8_t severity,
                                              std::int32_t cause, const char* message);

/// Result of `ChooseLocalizedText`.
enum XMP_CLTMatch : std::int32_t {
  kChoice_None = 0,
  kChoice_Specific = 1,
  kChoice_OneGeneric = 2,
  kChoice_ManyGeneric = 3,
  kChoice_XDefault = 4,
  kChoice_FirstItem = 5
};

/// Writes option bits as the object dumps show them: "(0x<hex> :" and the
/// name of every set bit from the highest down, then ")"; "(0x0)" for none.
/// Answers the output procedure's status; a non-zero status stops early.
std::int32_t WriteOptionBitsText(std::uint32_t options, XMP_TextOutputProc proc, void* refCon);

/// Metadata object: one node tree under a root whose name is the object name.
///
/// Thread rules: the object has no internal locking. Callers hold `lock` for
/// writing around every changing operation and for reading around queries.
/// Every failure is an XMP_Error; a failing set operation leaves the tree as
/// it was.
class XMPMeta {
 public:
  XMPMeta();
  virtual ~XMPMeta();
  XMPMeta(const XMPMeta&) = delete;
  XMPMeta& operator=(const XMPMeta&) = delete;

  // ---- Property access. Arguments are NUL-terminated UTF-8; indexes are
  // 1-based with -1 for the last item. Out pointers may be null. Values
  // handed out point into the tree and stay valid until it changes.

  /// True when the property exists; hands out its value, length and options.
  /// Throws path errors (101, 102).
  virtual bool GetProperty(const char* schemaNS, const char* propName, const char** propValue,
                           std::uint32_t* valueSize, std::uint32_t* options) const;
  /// Reads an array item. Throws 102 "Array index must be larger than zero"
  /// for indexes below 1 other than -1.
  virtual bool GetArrayItem(const char* schemaNS, const char* arrayName, std::int32_t itemIndex,
                            const char** itemValue, std::uint32_t* valueSize,
                            std::uint32_t* options) const;
  /// Reads a structure field. Throws 102 for a field name of several steps.
  virtual bool GetStructField(const char* schemaNS, const char* structName, const char* fieldNS,
                              const char* fieldName, const char** fieldValue,
                              std::uint32_t* valueSize, std::uint32_t* options) const;
  /// Reads a qualifier. Throws 102 for a qualifier name of several steps.
  virtual bool GetQualifier(const char* schemaNS, const char* propName, const char* qualNS,
                            const char* qualName, const char** qualValue, std::uint32_t* valueSize,
                            std::uint32_t* options) const;

  /// Creates or changes a property. A null value with composite options makes
  /// or empties a structure or array. Throws 102, 103, 205 and path errors.
  virtual void SetProperty(const char* schemaNS, const char* propName, const char* propValue,
                           std::uint32_t options);
  /// Replaces, inserts (kXMP_ItemInsertBefore/After) or appends an item of an
  /// existing array. Throws 102 "Specified array does not exist", 104.
  virtual void SetArrayItem(const char* schemaNS, const char* arrayName, std::int32_t itemIndex,
                            const char* itemValue, std::uint32_t options);
  /// Appends an item, creating the array when `arrayOptions` gives its form.
  /// Throws 102, 103.
  virtual void AppendArrayItem(const char* schemaNS, const char* arrayName,
                               std::uint32_t arrayOptions, const char* itemValue,
                               std::uint32_t itemOptions);
  /// Sets a qualifier of an existing property. Throws 102 "Specified property
  /// does not exist".
  virtual void SetQualifier(const char* schemaNS, const char* propName, const char* qualNS,
                            const char* qualName, const char* qualValue, std::uint32_t options);

  /// Deletes a node with its subtree; nothing happens when it is missing.
  /// A schema left without properties goes too.
  virtual void DeleteProperty(const char* schemaNS, const char* propName);
  virtual void DeleteArrayItem(const char* schemaNS, const char* arrayName, std::int32_t itemIndex);
  virtual void DeleteStructField(const char* schemaNS, const char* structName, const char* fieldNS,
                                 const char* fieldName);
  virtual void DeleteQualifier(const char* schemaNS, const char* propName, const char* qualNS,
                               const char* qualName);

  /// True when the node exists. Throws only for bad paths.
  virtual bool DoesPropertyExist(const char* schemaNS, const char* propName) const;

  // ---- Alternative-language text. Languages are compared in canonical form.

  /// Chooses the best item for (generic, specific) and hands out its language,
  /// value and options. Throws 102 when the array is not alt-text.
  virtual bool GetLocalizedText(const char* schemaNS, const char* altTextName, const char* genericLang,
                                const char* specificLang, const char** actualLang,
                                std::uint32_t* langSize, const char** itemValue,
                                std::uint32_t* valueSize, std::uint32_t* options) const;
  /// Sets the text for a language, keeping the x-default item in step.
  /// `options` has no effect. Throws 102, 205.
  virtual void SetLocalizedText(const char* schemaNS, const char* altTextName, const char* genericLang,
                                const char* specificLang, const char* itemValue,
                                std::uint32_t options);
  /// Deletes the item of exactly the specific language (and a matching
  /// x-default twin). Throws 102 when the array is not alt-text.
  virtual void DeleteLocalizedText(const char* schemaNS, const char* altTextName,
                                   const char* genericLang, const char* specificLang);

  // ---- Whole-object operations.

  /// Hands out the object name (the root node's name).
  virtual void GetObjectName(const char** namePtr, std::uint32_t* nameLen) const;
  /// Sets the object name. Throws 4 for malformed UTF-8 (name unchanged).
  virtual void SetObjectName(const char* name);
  /// Puts the tree in canonical order. Never fails except for memory.
  virtual void Sort();
  /// Drops every property, the object name and a pending piecewise parse;
  /// keeps the error-callback state.
  virtual void Erase();
  /// Replaces `clone`'s tree, name and error-callback state with copies of
  /// this object's. Throws 4 "Null clone pointer", 103 "No options are
  /// defined yet".
  virtual void Clone(XMPMeta* clone, std::uint32_t options) const;
  /// Number of items of an array; 0 for a missing property. Throws 102
  /// "The named property is not an array".
  virtual std::int32_t CountArrayItems(const char* schemaNS, const char* arrayName) const;
  /// Writes a readable picture of the tree, piece by piece.
  virtual void DumpObject(XMP_TextOutputProc outProc, void* refCon) const;
  /// Parses serialised XMP (UTF-8, UTF-16 or UTF-32, whole or in pieces
  /// with kXMP_MorePiecesFollow) into the object, replacing its tree.
  /// 0xFFFFFFFF as size means NUL-terminated. Throws 4 "Null parse buffer",
  /// 9, 201, 202, 203 (XML and RDF errors after the client callback refused
  /// them); a failed parse ends the pending packet. Caller holds `lock` for
  /// writing.
  virtual void ParseFromBuffer(const char* buffer, std::uint32_t bufferSize, std::uint32_t options);
  /// Serialises the object as an RDF/XML packet into `rdfString` (replaced).
  /// Options: encoding bits, wrapper, read-only, compact or canonical form,
  /// padding control. Throws 103 for inconsistent options, 107 when an exact
  /// size cannot hold the packet, 202/203 for trees RDF cannot express.
  /// Caller holds `lock` for reading; only alt-text item order may change.
  virtual void SerializeToBuffer(std::string* rdfString, std::uint32_t options,
                                 std::uint32_t padding, const char* newline, const char* indent,
                                 std::int32_t baseIndent) const;
  /// Installs the client error callback and resets the count and top severity.
  /// A null `clientProc` switches notification off.
  virtual void SetErrorCallback(XMPMeta_ErrorCallbackWrapper wrapperProc, void* clientProc,
                                void* context, std::uint32_t limit);
  /// Stores a new limit and resets the count and top severity.
  virtual void ResetErrorCallbackLimit(std::uint32_t limit);

  // ---- Composed and typed operations (not virtual: they reach the tree only
  // through the virtual operations above).

  void SetStructField(const char* schemaNS, const char* structName, const char* fieldNS,
                      const char* fieldName, const char* fieldValue, std::uint32_t options);
  bool DoesArrayItemExist(const char* schemaNS, const char* arrayName, std::int32_t itemIndex) const;
  bool DoesStructFieldExist(const char* schemaNS, const char* structName, const char* fieldNS,
                            const char* fieldName) const;

  /// Typed reads: false when missing; 102 "Property must be simple" for a
  /// composite node; conversion errors 4 and 5; 5 "Overflow condition" when a
  /// 32-bit read does not fit.
  bool GetProperty_Bool(const char* schemaNS, const char* propName, bool* propValue,
                        std::uint32_t* options) const;
  bool GetProperty_Int(const char* schemaNS, const char* propName, std::int32_t* propValue,
                       std::uint32_t* options) const;
  bool GetProperty_Int64(const char* schemaNS, const char* propName, std::int64_t* propValue,
                         std::uint32_t* options) const;
  bool GetProperty_Float(const char* schemaNS, const char* propName, double* propValue,
                         std::uint32_t* options) const;
  /// Date read: the text is parsed as an ISO 8601 date-time (date errors 4, 5).
  bool GetProperty_Date(const char* schemaNS, const char* propName, XMP_DateTimeRecord* propValue,
                        std::uint32_t* options) const;

  /// Typed writes: format the value and call SetProperty.
  void SetProperty_Bool(const char* schemaNS, const char* propName, bool propValue, std::uint32_t options);
  void SetProperty_Int(const char* schemaNS, const char* propName, std::int32_t propValue,
                       std::uint32_t options);
  void SetProperty_Int64(const char* schemaNS, const char* propName, std::int64_t propValue,
                         std::uint32_t options);
  void SetProperty_Float(const char* schemaNS, const char* propName, double propValue,
                         std::uint32_t options);
  void SetProperty_Date(const char* schemaNS, const char* propName, const XMP_DateTimeRecord& propValue,
                        std::uint32_t options);

  // ---- Toolkit start-up and the namespace registry.

  /// Builds the process-wide state (registries, lock, shared texts) and
  /// registers the standard namespaces and aliases. Counted: only the first
  /// call builds, later ones just count. False only when the common layer's
  /// allocator set-up fails; throws XMP_Error 9 "Failure from <service>::
  /// Initialize" when a service start-up fails. Not thread-safe: call once at
  /// program start before any other toolkit call.
  static bool Initialize();
  /// Balances one Initialize; the last one frees the process-wide state.
  /// Never throws. Not thread-safe.
  static void Terminate();
  /// Registers a namespace URI with a suggested prefix and mirrors the pair
  /// into the DOM's default prefix map. True when the suggested prefix was
  /// used; the out values get the registered prefix (with its colon).
  /// Throws the registry's errors (102 for a bad prefix). Thread-safe.
  static bool RegisterNamespace(const char* namespaceURI, const char* suggestedPrefix,
                                const char** registeredPrefix, std::uint32_t* prefixSize);
  /// Prefix (with colon) of a registered URI; false when unknown. Thread-safe.
  static bool GetNamespacePrefix(const char* namespaceURI, const char** namespacePrefix,
                                 std::uint32_t* prefixSize);
  /// URI of a registered prefix (colon optional); false when unknown.
  static bool GetNamespaceURI(const char* namespacePrefix, const char** namespaceURI,
                              std::uint32_t* uriSize);

  // ---- Aliases.

  /// Registers `aliasNS:aliasProp` as a name for `actualNS:actualProp`, or for
  /// its first (ordered form) or x-default (alt-text form) item. Start-up only;
  /// not thread-safe. Throws 4, 102, 103 and path errors; a failure changes
  /// nothing.
  static void RegisterAlias(const char* aliasNS, const char* aliasProp, const char* actualNS,
                            const char* actualProp, std::uint32_t arrayForm);

  /// Error-notification record of a metadata object.
  class ErrorCallbackInfo : public GenericErrorCallback {
   public:
    XMPMeta_ErrorCallbackWrapper wrapperProc = nullptr;
    void* clientProc = nullptr;
    void* context = nullptr;

    ErrorCallbackInfo() { limit = 1; }
    ~ErrorCallbackInfo() override = default;
    bool CanNotify() const override;
    bool CallClient(const char* filePath, std::uint8_t severity, std::int32_t cause,
                    const char* message) const override;
  };

  std::int32_t clientRefs = 0;
  XMP_SharedLock lock;
  XMP_Node tree;
  XMLParserAdapter* xmlParser = nullptr;
  ErrorCallbackInfo errorCallback;
};

// Internal operations shared by the property and localized-text code.

/// Stores a value text into a node after replacing control characters and
/// refusing U+FFFE/U+FFFF (205); xml:lang qualifiers are canonicalised.
void StoreNodeValue(XMP_Node* node, const char* value);
/// Checks a value as StoreNodeValue does without storing it.
void CheckNodeValue(const char* value);
/// Assigns a value or composite form to a node (see SetProperty).
void AssignNodeValue(XMP_Node* node, const char* value, std::uint32_t options);
/// Places an item into an array at an index (see SetArrayItem).
void PlaceArrayItem(XMP_Node* arrayNode, std::int32_t itemIndex, const char* itemValue,
                    std::uint32_t options);
/// Chooses the best item of an alt-text array; `itemNode` receives it.
XMP_CLTMatch ChooseLocalizedText(const XMP_Node* arrayNode, const std::string& genericLang,
                                 const std::string& specificLang, const XMP_Node** itemNode);
/// Appends a language-tagged item; an x-default item goes first instead.
void AddLangItem(XMP_Node* arrayNode, const std::string& lang, const char* value);

#endif  // VV_XMPMETA_HPP
