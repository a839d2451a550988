// SPDX-License-Identifier: LicenseRef-Velvane

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "xmp/toolkit/source/XMLParserAdapter.hpp"
#include "xmp/toolkit/source/XMP_LibUtils.hpp"

namespace {

// Records every notification and answers with a fixed choice.
class RecordingCallback : public GenericErrorCallback {
public:
    explicit RecordingCallback(bool goOn) : goOn_(goOn) {}
    bool CanNotify() const override { return true; }
    bool CallClient(XMP_StringPtr, XMP_ErrorSeverity severity, XMP_Int32 cause, XMP_StringPtr message) const override {
        calls.push_back({severity, cause, message != nullptr ? message : ""});
        return goOn_;
    }
    struct Call {
        XMP_ErrorSeverity severity;
        XMP_Int32 cause;
        std::string message;
    };
    mutable std::vector<Call> calls;

private:
    bool goOn_;
};

class XMLParser : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (sRegisteredNamespaces == nullptr) {
            sRegisteredNamespaces = new XMP_NamespaceTable;
            sRegisteredNamespaces->Define(kXMP_NS_XML, "xml");
            sRegisteredNamespaces->Define(kXMP_NS_RDF, "rdf");
            sRegisteredNamespaces->Define(kXMP_NS_DC, "dc");
            sRegisteredNamespaces->Define(kXMP_NS_Meta, "x");
        }
    }

    // Parses `text` on a private-table adapter in pieces of `pieceSize`
    // bytes (0 = all at once), then ends with an empty final piece.
    static std::unique_ptr<XMLParserAdapter> ParseText(const std::string& text, size_t pieceSize = 0,
                                                       GenericErrorCallback* callback = nullptr) {
        std::unique_ptr<XMLParserAdapter> adapter(XMP_NewExpatAdapter(false));
        if (callback != nullptr) adapter->SetErrorCallback(callback);
        if (pieceSize == 0) pieceSize = text.size() + 1;
        for (size_t pos = 0; pos < text.size(); pos += pieceSize) {
            adapter->ParseBuffer(text.data() + pos, std::min(pieceSize, text.size() - pos), false);
        }
        adapter->ParseBuffer(nullptr, 0, true);
        return adapter;
    }

    // Text form of a tree with adjacent text nodes merged, since the parser
    // may split character data at any piece boundary.
    static std::string Dump(const XML_Node* node) {
        std::string out = std::to_string(node->kind) + "{" + node->ns + "|" + node->name + "|" +
                          std::to_string(node->prefixLen) + "|" + node->value;
        for (const XML_Node* attr : node->attrs) out += " @" + Dump(attr);
        std::string pendingText;
        bool inText = false;
        for (const XML_Node* child : node->content) {
            EXPECT_EQ(child->parent, node);
            if (child->kind == kTextNode) {
                pendingText += child->value;
                inText = true;
                continue;
            }
            if (inText) out += " T(" + pendingText + ")";
            pendingText.clear();
            inText = false;
            out += " " + Dump(child);
        }
        if (inText) out += " T(" + pendingText + ")";
        return out + "}";
    }
};

const char kPacket[] =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"" VV_XMP_PACKET_ID "\"?>\n"
    "<x:xmpmeta xmlns:x=\"" kXMP_NS_Meta "\">\n"
    " <!-- a comment -->\n"
    " <r:RDF xmlns:r=\"" kXMP_NS_RDF "\">\n"
    "  <r:Description about=\"\" xmlns:dc=\"" kXMP_NS_DC "\" xmlns:ns1=\"urn:test:one\">\n"
    "   <dc:title><r:Alt><r:li xml:lang=\"EN-us\">T\xC3\xADtulo &amp; &#x1F600;</r:li></r:Alt></dc:title>\n"
    "   <ns1:note><![CDATA[a <b> c]]></ns1:note>\n"
    "   <?other data?>\n"
    "  </r:Description>\n"
    " </r:RDF>\n"
    "</x:xmpmeta>\n"
    "<?xpacket end=\"w\"?>";

TEST_F(XMLParser, PieceSizeDoesNotChangeTheTree) {
    const std::string whole = Dump(&ParseText(kPacket)->tree);
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}}) {
        EXPECT_EQ(Dump(&ParseText(kPacket, piece)->tree), whole) << "piece size " << piece;
    }
}

TEST_F(XMLParser, TreeShapeAndNames) {
    RecordingCallback callback(false);
    auto adapter = ParseText(kPacket, 0, &callback);
    EXPECT_TRUE(callback.calls.empty());
    const XML_Node& root = adapter->tree;
    EXPECT_EQ(root.kind, kRootNode);
    ASSERT_EQ(root.content.size(), 3u);  // text outside the root element is not reported
    EXPECT_EQ(root.content[0]->kind, kPINode);
    EXPECT_EQ(root.content[0]->name, "xpacket");
    EXPECT_EQ(root.content[0]->value, "begin=\"\xEF\xBB\xBF\" id=\"" VV_XMP_PACKET_ID "\"");

    XML_Node* meta = root.content[1];
    EXPECT_EQ(meta->name, "x:xmpmeta");
    EXPECT_EQ(meta->ns, kXMP_NS_Meta);
    EXPECT_EQ(meta->prefixLen, 2u);

    // The table's prefix wins over the document's "r".
    XML_Node* rdf = meta->GetNamedElement(kXMP_NS_RDF, "RDF");
    ASSERT_NE(rdf, nullptr);
    EXPECT_EQ(rdf->name, "rdf:RDF");
    EXPECT_EQ(rdf->prefixLen, 4u);
    EXPECT_EQ(adapter->rootNode, rdf);
    EXPECT_EQ(adapter->rootCount, 1u);

    // Comments leave no node: only whitespace text sits beside rdf:RDF.
    for (const XML_Node* child : meta->content) {
        if (child != rdf) {
            EXPECT_TRUE(child->IsWhitespaceNode());
        }
    }

    XML_Node* desc = rdf->GetNamedElement(kXMP_NS_RDF, "Description");
    ASSERT_NE(desc, nullptr);
    ASSERT_EQ(desc->attrs.size(), 1u);
    EXPECT_EQ(desc->attrs[0]->name, "rdf:about");
    EXPECT_EQ(desc->attrs[0]->ns, kXMP_NS_RDF);
    EXPECT_EQ(desc->attrs[0]->prefixLen, 4u);

    XML_Node* li = desc->GetNamedElement(kXMP_NS_DC, "title")->GetNamedElement(kXMP_NS_RDF, "Alt")
                       ->GetNamedElement(kXMP_NS_RDF, "li");
    ASSERT_NE(li, nullptr);
    EXPECT_EQ(li->attrs[0]->name, "xml:lang");
    EXPECT_EQ(li->attrs[0]->value, "en-US");
    std::string text;
    for (const XML_Node* piece : li->content) text += piece->value;
    EXPECT_EQ(text, "T\xC3\xADtulo & \xF0\x9F\x98\x80");

    // CDATA content arrives as text; the other PI is dropped.
    XML_Node* note = desc->GetNamedElement("urn:test:one", "note");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->name.substr(note->prefixLen), "note");
    std::string cdata;
    for (const XML_Node* piece : note->content) cdata += piece->value;
    EXPECT_EQ(cdata, "a <b> c");
    for (const XML_Node* child : desc->content) EXPECT_NE(child->kind, kPINode);
}

TEST_F(XMLParser, SpecialNamesAndNamespaces) {
    auto adapter = ParseText(
        "<root xmlns='urn:test:default' xmlns:old='http://purl.org/dc/1.1/' xmlns:rdf='" kXMP_NS_RDF "'>"
        "<old:creator/><other about='a' ID='b'/><rdf:Description about='c'/>"
        "<rdf:RDF/><rdf:RDF/></root>");
    const XML_Node* root = adapter->tree.content[0];
    EXPECT_EQ(root->name, "_dflt_:root");
    EXPECT_EQ(root->ns, "urn:test:default");
    ASSERT_EQ(root->content.size(), 5u);

    EXPECT_EQ(root->content[0]->ns, kXMP_NS_DC);
    EXPECT_EQ(root->content[0]->name, "dc:creator");

    const XML_Node* other = root->content[1];
    EXPECT_EQ(other->attrs[0]->name, "about");
    EXPECT_TRUE(other->attrs[0]->ns.empty());
    EXPECT_EQ(other->GetAttrValue("ID"), std::string("b"));

    const XML_Node* desc = root->content[2];
    EXPECT_EQ(desc->attrs[0]->name, "rdf:about");
    EXPECT_EQ(desc->GetAttrValue("about"), nullptr);  // now namespaced

    EXPECT_EQ(adapter->rootCount, 2u);
    EXPECT_EQ(adapter->rootNode, root->content[4]);
}

TEST_F(XMLParser, LanguageTagsAreNormalised) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"EN-us", "en-US"}, {"X-Foo-BAR", "x-foo-bar"}, {"de-ch-1996", "de-CH-1996"}, {"x-default", "x-default"},
                 {"zh-HANT-tw", "zh-hant-tw"}, {"", ""}};
    for (const Case& c : cases) {
        auto adapter = ParseText(std::string("<e xml:lang='") + c.in + "'/>");
        EXPECT_EQ(adapter->tree.content[0]->attrs[0]->value, c.out) << c.in;
    }
}

TEST_F(XMLParser, PrivateTableLeavesProcessTableUntouched) {
    ParseText("<p:e xmlns:p='urn:test:private-only'/>");
    EXPECT_FALSE(sRegisteredNamespaces->GetPrefix("urn:test:private-only"));

    std::unique_ptr<XMLParserAdapter> global(XMP_NewExpatAdapter(true));
    const std::string doc = "<p:e xmlns:p='urn:test:global'/>";
    global->ParseBuffer(doc.data(), doc.size(), true);
    XMP_StringPtr prefix = nullptr;
    ASSERT_TRUE(sRegisteredNamespaces->GetPrefix("urn:test:global", &prefix, nullptr));
    EXPECT_EQ(global->tree.content[0]->name, std::string(prefix) + "e");
}

TEST_F(XMLParser, MalformedInputIsReportedThroughTheCallback) {
    const std::string cases[] = {"<a><b></a>", "", "<a>", "<a x='1' x='2'/>", "<p:a/>", "\xFF\xFE<", "<a/><b/>"};
    for (const std::string& doc : cases) {
        SCOPED_TRACE(doc);
        // No callback: nothing is thrown.
        EXPECT_NO_THROW(ParseText(doc));

        // A callback that accepts the problem: reported once per failing piece, not thrown.
        RecordingCallback accepting(true);
        EXPECT_NO_THROW(ParseText(doc, 0, &accepting));
        ASSERT_FALSE(accepting.calls.empty());
        EXPECT_EQ(accepting.calls[0].cause, kXMPErr_BadXML);
        EXPECT_EQ(accepting.calls[0].severity, kXMPErrSev_Recoverable);
        EXPECT_EQ(accepting.calls[0].message, "XML parsing failure");

        // A callback that refuses: the error is thrown, marked as notified.
        RecordingCallback refusing(false);
        try {
            ParseText(doc, 0, &refusing);
            ADD_FAILURE() << "no error";
        } catch (const XMP_Error& e) {
            EXPECT_EQ(e.GetID(), kXMPErr_BadXML);
            EXPECT_TRUE(e.IsNotified());
        }
        EXPECT_EQ(refusing.calls.size(), 1u);
    }
}

TEST_F(XMLParser, EmptyPiecesAreHandled) {
    RecordingCallback callback(true);
    std::unique_ptr<XMLParserAdapter> adapter(XMP_NewExpatAdapter(false));
    adapter->SetErrorCallback(&callback);
    adapter->ParseBuffer("", 0, false);  // not final: nothing happens
    EXPECT_TRUE(callback.calls.empty());
    adapter->ParseBuffer("<a/>", 4, false);
    adapter->ParseBuffer("", 0, true);  // final: parsed as " ", which ends the document
    EXPECT_TRUE(callback.calls.empty());
    ASSERT_EQ(adapter->tree.content.size(), 1u);
}

TEST_F(XMLParser, DeepNestingHitsTheLimitNotTheStack) {
    for (size_t depth : {kXMLMaxNestingDepth, kXMLMaxNestingDepth + 1, size_t{200000}}) {
        SCOPED_TRACE(depth);
        std::string doc;
        for (size_t i = 0; i < depth; ++i) doc += "<a>";
        for (size_t i = 0; i < depth; ++i) doc += "</a>";
        RecordingCallback refusing(false);
        if (depth <= kXMLMaxNestingDepth) {
            EXPECT_NO_THROW(ParseText(doc, 4096, &refusing));
            continue;
        }
        try {
            ParseText(doc, 4096, &refusing);
            ADD_FAILURE() << "no error";
        } catch (const XMP_Error& e) {
            EXPECT_EQ(e.GetID(), kXMPErr_BadXML);
        }
        // Accepted by the client: parsing stops, the tree keeps the allowed part.
        RecordingCallback accepting(true);
        auto adapter = ParseText(doc, 4096, &accepting);
        ASSERT_FALSE(accepting.calls.empty());
        EXPECT_EQ(accepting.calls[0].cause, kXMPErr_BadXML);
        size_t levels = 0;
        for (const XML_Node* n = &adapter->tree; !n->content.empty(); n = n->content[0]) ++levels;
        EXPECT_EQ(levels, kXMLMaxNestingDepth);
    }
}

TEST_F(XMLParser, NodeCountIsBounded) {
    std::string doc = "<a>";
    for (size_t i = 0; i <= kXMLMaxNodeCount; ++i) doc += "<b/>";
    doc += "</a>";
    RecordingCallback accepting(true);
    auto adapter = ParseText(doc, 1 << 20, &accepting);
    ASSERT_FALSE(accepting.calls.empty());
    EXPECT_EQ(accepting.calls[0].cause, kXMPErr_BadXML);
    EXPECT_LT(adapter->tree.content[0]->content.size(), kXMLMaxNodeCount);
}

TEST_F(XMLParser, EntityExpansionDoesNotRunAway) {
    std::string doc = "<!DOCTYPE a [<!ENTITY e0 '<b/><b/><b/><b/><b/><b/><b/><b/><b/><b/>'>";
    for (int i = 1; i < 8; ++i) {
        doc += "<!ENTITY e" + std::to_string(i) + " '";
        for (int k = 0; k < 10; ++k) doc += "&e" + std::to_string(i - 1) + ";";
        doc += "'>";
    }
    doc += "]><a>&e7;</a>";
    RecordingCallback accepting(true);
    auto adapter = ParseText(doc, 0, &accepting);
    ASSERT_FALSE(accepting.calls.empty());
    EXPECT_EQ(accepting.calls[0].cause, kXMPErr_BadXML);
}

// ---------------------------------------------------------------------------
// Error-callback record

TEST(GenericErrorCallbackLimit, CountsPerTopSeverity) {
    RecordingCallback callback(true);
    callback.limit = 1;

    XMP_Error first(kXMPErr_BadXML, "first");
    EXPECT_NO_THROW(callback.NotifyClient(kXMPErrSev_Recoverable, first));
    XMP_Error second(kXMPErr_BadXML, "second");
    EXPECT_NO_THROW(callback.NotifyClient(kXMPErrSev_Recoverable, second));  // over the limit: silent
    XMP_Error fatal(kXMPErr_BadParam, "fatal");
    EXPECT_THROW(callback.NotifyClient(kXMPErrSev_OperationFatal, fatal), XMP_Error);
    XMP_Error lower(kXMPErr_BadXML, "lower");
    EXPECT_NO_THROW(callback.NotifyClient(kXMPErrSev_Recoverable, lower));  // below top severity

    ASSERT_EQ(callback.calls.size(), 2u);
    EXPECT_EQ(callback.calls[0].message, "first");
    EXPECT_EQ(callback.calls[1].message, "fatal");
    EXPECT_EQ(callback.calls[1].severity, kXMPErrSev_OperationFatal);
    EXPECT_EQ(callback.topSeverity, kXMPErrSev_OperationFatal);
}

TEST(GenericErrorCallbackLimit, AnErrorIsReportedOnlyOnce) {
    RecordingCallback callback(false);
    XMP_Error error(kXMPErr_BadXML, "once");
    try {
        callback.NotifyClient(kXMPErrSev_Recoverable, error);
        FAIL() << "refused error not thrown";
    } catch (XMP_Error& thrown) {
        EXPECT_TRUE(thrown.IsNotified());
        // An outer level passing it on does not reach the client again.
        EXPECT_NO_THROW(callback.NotifyClient(kXMPErrSev_Recoverable, thrown));
    }
    EXPECT_EQ(callback.calls.size(), 1u);
}

// ---------------------------------------------------------------------------
// XML_Node queries and output

class XMLNodeOps : public XMLParser {};

TEST_F(XMLNodeOps, LeafQueries) {
    auto adapter = ParseText("<r xmlns:ns1='urn:test:q'><e/><t>x</t><s><c/></s>"
                             "<ns1:item n='1' ns1:n='p'/><ns1:item n='2'/></r>");
    XML_Node* root = adapter->tree.content[0];
    struct Case {
        size_t index;
        const char* leafValue;
        bool isLeaf;
        bool isEmpty;
    } cases[] = {{0, "", true, true}, {1, "x", true, false}, {2, "", false, false}};
    for (const Case& c : cases) {
        const XML_Node* node = root->content[c.index];
        EXPECT_STREQ(node->GetLeafContentValue(), c.leafValue) << node->name;
        EXPECT_EQ(node->IsLeafContentNode(), c.isLeaf) << node->name;
        EXPECT_EQ(node->IsEmptyLeafNode(), c.isEmpty) << node->name;
        EXPECT_EQ(node->GetLeafContentPtr() != nullptr, c.index == 1) << node->name;
    }

    EXPECT_EQ(root->CountNamedChildren("urn:test:q", "item"), 2u);
    EXPECT_EQ(root->CountNamedChildren("", "item"), 0u);
    XML_Node* second = root->GetNamedElement("urn:test:q", "item", 1);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetAttrValue("n"), "2");
    EXPECT_EQ(root->GetNamedElement("urn:test:q", "item", 2), nullptr);

    XML_Node* first = root->GetNamedElement("urn:test:q", "item");
    EXPECT_STREQ(first->GetAttrValue("n"), "1");  // the prefixed ns1:n is never found
    first->SetAttrValue("n", "changed");
    first->SetAttrValue("missing", "x");
    EXPECT_STREQ(first->GetAttrValue("n"), "changed");
    EXPECT_EQ(first->attrs.size(), 2u);

    XML_Node* empty = root->content[0];
    empty->SetLeafContentValue("one");
    empty->SetLeafContentValue("two");
    ASSERT_EQ(empty->content.size(), 1u);
    EXPECT_EQ(empty->content[0]->kind, kTextNode);
    EXPECT_EQ(empty->content[0]->parent, empty);
    EXPECT_STREQ(empty->GetLeafContentValue(), "two");
}

TEST_F(XMLNodeOps, SerializeWritesDeclarationsAndEscapes) {
    auto adapter = ParseText("<doc xmlns='urn:test:serialize-default' xmlns:q='urn:test:serialize-q' a='&quot;&lt;'>"
                             "<q:i q:k='v'>1 &lt; 2 &amp; 3</q:i><e/></doc>");
    std::string out;
    adapter->tree.Serialize(&out);
    EXPECT_EQ(out,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<doc xmlns=\"urn:test:serialize-default\" xmlns:q=\"urn:test:serialize-q\" a=\"&quot;&lt;\">"
              "<q:i q:k=\"v\">1 &lt; 2 &amp; 3</q:i><e/></doc>");

    // The written document parses back to the same tree.
    auto again = ParseText(out);
    EXPECT_EQ(Dump(&again->tree), Dump(&adapter->tree));

    // A non-root node is written alone, control characters as references.
    adapter->tree.content[0]->content[1]->SetLeafContentValue("a\tb\"");
    adapter->tree.content[0]->content[1]->Serialize(&out);
    EXPECT_EQ(out, "<e>a&#x9;b\"</e>");
}

TEST_F(XMLNodeOps, DeepTreesAreFreedAndWrittenWithoutRecursion) {
    auto* root = new XML_Node(nullptr, "", kRootNode);
    XML_Node* parent = root;
    for (int i = 0; i < 200000; ++i) {
        auto* child = new XML_Node(parent, "d", kElementNode);
        parent->content.push_back(child);
        parent = child;
    }
    std::string out;
    root->Serialize(&out);
    EXPECT_EQ(out.size(), std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n").size() + 200000 * 7 - 3);
    delete root;
}

}  // namespace
