// SPDX-License-Identifier: LicenseRef-Velvane
// The plain XML tree, the abstract XML parser adapter that builds it from
// pieces of text, and the error-callback record through which parsers and
// file handlers report problems to a client.

#ifndef VV_XMP_XML_PARSER_ADAPTER_HPP
#define VV_XMP_XML_PARSER_ADAPTER_HPP

#include <cstddef>
#include <string>
#include <vector>

#include "xmp/toolkit/public/include/XMP_Const.h"

// ---------------------------------------------------------------------------
// XML tree

enum : XMP_Uns8 {
    kRootNode = 0,
    kElementNode = 1,
    kAttributeNode = 2,
    kTextNode = 3,
    kPINode = 4,
};
// Second spelling used by the file handlers.
enum : XMP_Uns8 {
    kXMLRootKind = kRootNode,
    kXMLElementKind = kElementNode,
    kXMLAttributeKind = kAttributeNode,
    kXMLTextKind = kTextNode,
    kXMLInstructionKind = kPINode,
};

class XML_Node;
using XML_NodePtr = XML_Node*;
using XML_NodeVector = std::vector<XML_NodePtr>;

/// One node of the plain XML tree. A node owns its attribute and content
/// nodes; `parent` does not own. For namespaced elements and attributes
/// `name` is the registered prefix (with colon) followed by the local name
/// and `prefixLen` the prefix length; otherwise `prefixLen` is 0.
///
/// Not thread-safe: a tree belongs to one adapter or handler at a time.
class XML_Node {
public:
    XMP_Uns8 kind;
    std::string ns;
    std::string name;
    std::string value;
    size_t prefixLen;
    XML_NodePtr parent;
    XML_NodeVector attrs;
    XML_NodeVector content;

    /// Makes a detached node; the caller appends it to the parent's lists.
    XML_Node(XML_NodePtr parent, XMP_StringPtr name, XMP_Uns8 kind);
    XML_Node(XML_NodePtr parent, const std::string& name, XMP_Uns8 kind);
    XML_Node(const XML_Node&) = delete;
    XML_Node& operator=(const XML_Node&) = delete;

    /// Deletes every attribute node, then every content node, recursively.
    virtual ~XML_Node();

    /// True for a text node holding only blanks, tabs, CR and LF (or nothing).
    bool IsWhitespaceNode() const;
    /// True for an element with no content or exactly one text child.
    bool IsLeafContentNode() const;
    /// True for an element with no content.
    bool IsEmptyLeafNode() const;

    /// Value of the first attribute without namespace whose name equals
    /// `attrName`; null when there is none.
    XMP_StringPtr GetAttrValue(XMP_StringPtr attrName) const;
    /// Replaces that attribute's value; creates nothing when it is missing.
    void SetAttrValue(XMP_StringPtr attrName, XMP_StringPtr attrValue);

    /// Text of an element's single text child, else "" (never null).
    XMP_StringPtr GetLeafContentValue() const;
    /// The single text child's value for modification, else null.
    std::string* GetLeafContentPtr() const;
    /// Creates the text child of an empty node if needed, then replaces the
    /// first content node's value.
    void SetLeafContentValue(XMP_StringPtr newValue);

    /// Number of content nodes with namespace `nsURI` and local name `localName`.
    size_t CountNamedChildren(XMP_StringPtr nsURI, XMP_StringPtr localName) const;
    /// The `which`-th (0 = first) such content node, or null.
    XML_NodePtr GetNamedElement(XMP_StringPtr nsURI, XMP_StringPtr localName, size_t which = 0);

    /// Writes the node as XML into `buffer` (cleared first). The root writes
    /// a full document with the XML declaration and the namespace
    /// declarations of each top-level element's subtree.
    void Serialize(std::string* buffer) const;

    /// Deletes every attribute node and empties the list.
    void RemoveAttrs();
    /// Deletes every content node and empties the list.
    void RemoveContent();
};

// ---------------------------------------------------------------------------
// Error callback

/// Record through which recoverable and fatal problems reach a client.
/// Subclasses hold the client's procedure and context.
class GenericErrorCallback {
public:
    XMP_Uns32 limit = 0;  ///< notifications allowed at the top severity; 0 = no limit
    XMP_Uns32 notificationCount = 0;
    XMP_ErrorSeverity topSeverity = kXMPErrSev_Recoverable;

    GenericErrorCallback() = default;
    virtual ~GenericErrorCallback() = default;

    /// Whether a client procedure is installed.
    virtual bool CanNotify() const = 0;
    /// Calls the client; true means the client wants to go on.
    virtual bool CallClient(XMP_StringPtr filePath, XMP_ErrorSeverity severity, XMP_Int32 cause,
                            XMP_StringPtr message) const = 0;

    /// Reports `error` at most once (marks it notified), within the limit.
    /// Returns only for a recoverable severity the client accepted (or was
    /// not asked about); otherwise throws a copy of `error`.
    void NotifyClient(XMP_ErrorSeverity severity, XMP_Error& error, XMP_StringPtr filePath = nullptr);
};

// ---------------------------------------------------------------------------
// Parser adapter

/// Deepest element nesting a document may have. Deeper documents are
/// refused with XMP_Error 201 so that no tree walk can run out of stack.
inline constexpr size_t kXMLMaxNestingDepth = 512;
/// Most nodes one document may produce (elements, attributes, text and
/// instructions). About 200 bytes each, this bounds a tree near 100 MB even
/// when entities amplify a tiny document, while real packets stay far below.
inline constexpr size_t kXMLMaxNodeCount = size_t{1} << 19;

/// Feeds XML text in pieces and builds an XML_Node tree. The data is public:
/// the packet reader and file handlers read and edit it directly.
///
/// An adapter belongs to one thread at a time and parses one document.
class XMLParserAdapter {
public:
    XML_Node tree;                    ///< root, kind kRootNode
    XML_NodeVector parseStack;        ///< open elements; bottom is the root
    XML_NodePtr rootNode = nullptr;   ///< last rdf:RDF or txmp:XMP_Packet element
    size_t rootCount = 0;
    XMP_OptionBits charEncoding = 0xFFFFFFFFUL;  ///< all ones: not yet known
    size_t pendingCount = 0;
    XMP_Uns8 pendingInput[16] = {};
    GenericErrorCallback* errorCallback = nullptr;

    XMLParserAdapter() : tree(nullptr, "", kRootNode) {}
    XMLParserAdapter(const XMLParserAdapter&) = delete;
    XMLParserAdapter& operator=(const XMLParserAdapter&) = delete;
    virtual ~XMLParserAdapter() = default;

    /// Feeds the next piece; `last` marks the final one. Pieces may split
    /// characters and tags. Malformed XML is reported as 201 "XML parsing
    /// failure" (severity 0) and throws only when the callback asks for it.
    virtual void ParseBuffer(const void* buffer, size_t length, bool last) = 0;
    /// Stores the callback used by NotifyClient.
    virtual void SetErrorCallback(GenericErrorCallback* callback) { errorCallback = callback; }
    /// Reports through the stored callback; does nothing without one.
    virtual void NotifyClient(XMP_ErrorSeverity severity, XMP_Error& error);
};

/// Namespace registration used by adapters that work on the process-wide
/// table: (URI, suggested prefix). The core installs its own registration
/// (which also feeds the DOM's prefix map); when none is installed the
/// adapter defines the pair in `sRegisteredNamespaces` directly.
using XMP_RegisterNamespaceProc = void (*)(XMP_StringPtr uri, XMP_StringPtr suggestedPrefix);
extern XMP_RegisterNamespaceProc sXMP_RegisterNamespaceProc;

/// Makes a new Expat-backed adapter owned by the caller. With
/// `useGlobalNamespaces` it registers namespaces in the process-wide table
/// (which must exist: error 7 otherwise); without it, in a private copy.
XMLParserAdapter* XMP_NewExpatAdapter(bool useGlobalNamespaces);

#endif  // VV_XMP_XML_PARSER_ADAPTER_HPP
