// SPDX-License-Identifier: LicenseRef-Velvane
// The classic XMP node tree, expanded paths, lookups and the process-wide
// state of the classic core.

#ifndef VV_XMPCORE_IMPL_HPP
#define VV_XMPCORE_IMPL_HPP

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "xmp/toolkit/public/include/XMP_Const.h"
#include "xmp/toolkit/public/include/XMP_Options.h"
#include "xmp/toolkit/source/XMP_LibUtils.hpp"

class XMP_Node;

using XMP_NodeOffspring = std::vector<XMP_Node*>;
using XMP_NodePtrPos = XMP_NodeOffspring::iterator;

/// One node of the classic metadata tree: the root, a schema node, a property,
/// a structure field, an array item or a qualifier. A node owns its children
/// and qualifiers; the parent link does not own.
///
/// Not thread-safe: the owning metadata object's lock covers every access.
class XMP_Node {
 public:
  std::uint32_t options;
  std::string name;
  std::string value;
  XMP_Node* parent;
  XMP_NodeOffspring children;
  XMP_NodeOffspring qualifiers;

  /// Makes a detached node with an empty value; the caller links it into
  /// the parent's children or qualifiers itself.
  XMP_Node(XMP_Node* parent, const std::string& name, std::uint32_t options);
  XMP_Node(XMP_Node* parent, const std::string& name, const std::string& value,
           std::uint32_t options);
  XMP_Node(const XMP_Node&) = delete;
  XMP_Node& operator=(const XMP_Node&) = delete;

  /// Destroys every child, then every qualifier. Does not unlink this node
  /// from its parent. Never fails.
  virtual ~XMP_Node();

  /// Destroys all children and empties the list.
  void RemoveChildren();
  /// Destroys all qualifiers and empties the list (option bits unchanged).
  void RemoveQualifiers();
};

// ---------------------------------------------------------------------------
// Expanded paths

/// Step kinds, held in the low four bits of a step's option word.
inline constexpr std::uint32_t kStep_KindMask = 0x0F;
inline constexpr std::uint32_t kStep_StructField = 1;
inline constexpr std::uint32_t kStep_Qualifier = 2;
inline constexpr std::uint32_t kStep_ArrayIndex = 3;
inline constexpr std::uint32_t kStep_ArrayLast = 4;
inline constexpr std::uint32_t kStep_QualSelector = 5;
inline constexpr std::uint32_t kStep_FieldSelector = 6;
/// Marks a top-level step whose name is a registered alias.
inline constexpr std::uint32_t kStep_AliasRoot = 0x10;

/// One step of an expanded path.
struct XPathStep {
  std::string text;
  std::uint32_t options = 0;

  XPathStep() = default;
  XPathStep(std::string t, std::uint32_t o) : text(std::move(t)), options(o) {}
};

/// Step 0 is the schema URI, step 1 the top-level property, then one step
/// per further path component.
using XMP_ExpandedXPath = std::vector<XPathStep>;

/// Alias qualified name to the expanded path of its actual property.
using XMP_AliasMap = std::map<std::string, XMP_ExpandedXPath>;

/// Supplies the prefix for a schema node created by `LocateSchemaNode`:
/// (context, namespace URI, out prefix text, out prefix length).
using XMP_PrefixProvider = bool (*)(void* context, const char* nsURI, const char** prefix,
                                    std::uint32_t* prefixLen);

// ---------------------------------------------------------------------------
// Process-wide state. Built by toolkit start-up, freed by the final shut-down;
// read without locks by everything else.

extern std::int32_t sXMP_InitCount;
extern XMP_SharedLock* sXMP_CoreLock;
extern std::uint8_t sUseDOMBackedClasses;
extern std::string* sXDefaultText;
extern XMP_AliasMap* sRegisteredAliases;
extern XMP_Node* sDummySchema;
extern std::string* sWhitespaceSet;
/// The assertion-notification procedure and its context; empty unless set
/// (nothing in the system sets it), emptied by termination.
struct XMP_AssertNotifyPair {
  XMP_AssertNotifyProc proc = nullptr;
  void* context = nullptr;
};
extern XMP_AssertNotifyPair sXMP_AssertNotify;

/// Creates the core's process-wide values that do not exist yet: the toolkit
/// lock, the x-default text, an empty namespace registry and an empty alias
/// map; stores 0 in the class switch. Start-up calls it once before it fills
/// the registries. Throws std::bad_alloc only.
void XMP_CreateCoreState();

/// Frees what `XMP_CreateCoreState` made and empties the assertion-notification
/// pair. Must not run while any other toolkit call runs. Never throws.
void XMP_DestroyCoreState();

/// Throws error 8 naming an operation that a later toolkit layer provides.
[[noreturn]] void XMP_ThrowUnimplemented(const char* operation);

// ---------------------------------------------------------------------------
// Tree operations

/// Checks the options of a set call and completes the array form.
/// `propValue` is null when the call passes no value.
/// Throws XMP_Error 103 for unknown or contradictory bits.
std::uint32_t CheckSetOptions(std::uint32_t options, const char* propValue);

/// Canonical language tag, in place: first subtag lower case, a two-letter
/// second subtag upper case, everything else lower case.
void CanonicalizeLangTag(std::string* tag);

/// Moves the x-default item of an alt-text array first; with exactly two
/// items the other item takes the x-default value.
/// Throws XMP_Error 203 when an item reached has no leading xml:lang.
void OrderLangAltItems(XMP_Node* arrayNode);

/// Marks an array of alternatives whose items are all simple and language
/// tagged as alt-text, then orders it. Leaves any other array unchanged.
void MarkAltTextArray(XMP_Node* arrayNode);

/// Copies `source` with its subtree under `newParent`'s children. With
/// `skipEmpty` a copy without value and children is dropped (null result).
XMP_Node* CopySubtree(const XMP_Node* source, XMP_Node* newParent, bool skipEmpty);

/// Copies the qualifiers, then the children, of `source` under `copy`.
void CopyNodeContents(const XMP_Node* source, XMP_Node* copy, bool skipEmpty);

/// Unlinks the node at `pos` (a slot in its parent's children or qualifiers)
/// and destroys it, keeping the parent's qualifier flags right.
void RemoveSubtree(XMP_NodePtrPos pos);

/// Removes what a client asked to remove at `pos`, keeping the tree valid:
/// the xml:lang qualifier of an item of an alternative-text array is what
/// makes it an item of that array (without it the array can neither be
/// written nor read as localized text), so removing it removes the item.
/// Anything else is removed as RemoveSubtree does. Returns the parent of
/// what was removed.
XMP_Node* RemoveClientNode(XMP_NodePtrPos pos);

/// Removes and destroys a schema node that has no children.
void DropEmptySchema(XMP_Node* schemaNode);

/// Empties a node: options 0, empty name and value, no children or qualifiers.
void ClearNode(XMP_Node* node);

// ---------------------------------------------------------------------------
// Paths and lookups. All throw XMP_Error (101 schema, 102 path, 9 internal).

/// Expands a schema URI and a path expression into steps.
void ParseXPath(const char* schemaNS, const char* propPath, XMP_ExpandedXPath* expandedXPath);

/// Checks prefix:local with both halves XML names and the prefix registered.
void CheckQualifiedName(const char* begin, const char* end);

/// Checks an XML name without colon (UTF-8).
void CheckSimpleXMLName(const char* begin, const char* end);

/// Finds, or with `createNodes` makes, the schema node for `nsURI`.
XMP_Node* LocateSchemaNode(XMP_Node* xmpTree, const char* nsURI, bool createNodes,
                           XMP_NodePtrPos* ptrPos = nullptr,
                           XMP_PrefixProvider prefixProvider = nullptr,
                           void* providerContext = nullptr);

/// Finds, or with `createNodes` appends, the named child of a schema or struct.
XMP_Node* LocateChildNode(XMP_Node* parent, const std::string& childName, bool createNodes,
                          XMP_NodePtrPos* ptrPos = nullptr);

/// Finds, or with `createNodes` makes, the named qualifier.
XMP_Node* LocateQualifierNode(XMP_Node* parent, const std::string& qualName, bool createNodes,
                              XMP_NodePtrPos* ptrPos = nullptr);

/// 0-based index of the first struct item whose field has exactly the value,
/// or -1.
std::int32_t FindItemByField(const XMP_Node* arrayNode, const std::string& fieldName,
                             const std::string& fieldValue);

/// 0-based index of the first item whose leading xml:lang equals `lang`, or -1.
std::int32_t FindItemByLang(const XMP_Node* arrayNode, const std::string& lang);

/// Splits a selector step "[name='value']" or "[?name='value']".
void SplitSelector(const std::string& step, std::string* name, std::string* value);

/// Follows step `stepNum` of `path` from `parent`.
XMP_Node* FollowXPathStep(XMP_Node* parent, const XMP_ExpandedXPath& path, std::size_t stepNum,
                          bool createNodes, XMP_NodePtrPos* ptrPos,
                          bool aliasedArrayItem = false);

/// Finds, or with `createNodes` makes, the node of a whole expanded path.
/// A creating lookup that fails leaves the tree exactly as it was.
/// `firstCreated`, when given, receives the topmost node this call made (null
/// when none), so that a caller whose later step fails can undo the lookup
/// with `RemoveNodeAnywhere`.
XMP_Node* LocateNode(XMP_Node* xmpTree, const XMP_ExpandedXPath& path, bool createNodes,
                     std::uint32_t leafOptions = 0, XMP_NodePtrPos* ptrPos = nullptr,
                     XMP_Node** firstCreated = nullptr);

/// Unlinks a node from its parent's children or qualifiers and destroys it.
void RemoveNodeAnywhere(XMP_Node* node);

/// Namespace URI of a node (empty for array items and unnamed nodes).
void GetNodeNamespaceURI(const XMP_Node* node, const char** nsURI, std::uint32_t* nsLen);
/// Namespace URI and local name of a node.
void GetNodeNamespaceAndLocalName(const XMP_Node* node, const char** nsURI,
                                  std::uint32_t* nsLen, const char** localName,
                                  std::uint32_t* localLen);

#endif  // VV_XMPCORE_IMPL_HPP
