// SPDX-License-Identifier: LicenseRef-Velvane

#include <expat.h>

#include <cctype>
#include <cstring>
#include <exception>
#include <limits>

#include "xmp/toolkit/source/XMLParserAdapter.hpp"
#include "xmp/toolkit/source/XMP_LibUtils.hpp"

XMP_RegisterNamespaceProc sXMP_RegisterNamespaceProc = nullptr;

// ---------------------------------------------------------------------------
// Error callback

void GenericErrorCallback::NotifyClient(XMP_ErrorSeverity severity, XMP_Error& error, XMP_StringPtr filePath) {
    bool clientSaidGoOn = true;
    if (CanNotify() && !error.IsNotified()) {
        error.SetNotified();
        bool notify = false;
        if (limit == 0) {
            notify = true;
        } else if (severity >= topSeverity) {
            if (severity > topSeverity) {
                topSeverity = severity;
                notificationCount = 1;
            } else if (notificationCount < std::numeric_limits<XMP_Uns32>::max()) {
                ++notificationCount;
            }
            notify = notificationCount <= limit;
        }
        if (notify) clientSaidGoOn = CallClient(filePath, severity, error.GetID(), error.GetErrMsg());
    }
    if (severity != kXMPErrSev_Recoverable || !clientSaidGoOn) throw error;
}

void XMLParserAdapter::NotifyClient(XMP_ErrorSeverity severity, XMP_Error& error) {
    if (errorCallback != nullptr) errorCallback->NotifyClient(severity, error, nullptr);
}

// ---------------------------------------------------------------------------
// Expat adapter

namespace {

constexpr char kFullNameSeparator = '@';

// xml:lang values take the canonical case: first subtag lower case, a
// two-letter second subtag upper case, everything else lower case.
void NormalizeLanguageTag(std::string* tag) {
    size_t subtag = 0;
    size_t start = 0;
    while (start <= tag->size()) {
        size_t end = tag->find('-', start);
        if (end == std::string::npos) end = tag->size();
        const bool upper = (subtag == 1 && end - start == 2);
        for (size_t i = start; i < end; ++i) {
            auto c = static_cast<unsigned char>((*tag)[i]);
            if (c < 0x80) (*tag)[i] = static_cast<char>(upper ? std::toupper(c) : std::tolower(c));
        }
        ++subtag;
        start = end + 1;
    }
}

class ExpatAdapter final : public XMLParserAdapter {
public:
    explicit ExpatAdapter(bool useGlobalNamespaces);
    ~ExpatAdapter() override;

    void ParseBuffer(const void* buffer, size_t length, bool last) override;

private:
    static void XMLCALL StartNamespaceDeclHandler(void* userData, const XML_Char* prefix, const XML_Char* uri);
    static void XMLCALL EndNamespaceDeclHandler(void* userData, const XML_Char* prefix);
    static void XMLCALL StartElementHandler(void* userData, const XML_Char* name, const XML_Char** attrs);
    static void XMLCALL EndElementHandler(void* userData, const XML_Char* name);
    static void XMLCALL CharacterDataHandler(void* userData, const XML_Char* data, int len);
    static void XMLCALL StartCdataSectionHandler(void* userData);
    static void XMLCALL EndCdataSectionHandler(void* userData);
    static void XMLCALL ProcessingInstructionHandler(void* userData, const XML_Char* target, const XML_Char* data);
    static void XMLCALL CommentHandler(void* userData, const XML_Char* data);

    void OnStartNamespace(const char* prefix, const char* uri);
    void OnStartElement(const char* fullName, const char** attrList);
    void OnEndElement();
    void OnCharacterData(const char* data, int length);
    void OnProcessingInstruction(const char* target, const char* data);

    void SetQualifiedName(const char* fullName, XML_Node* node);
    // False (and parsing stopped) once the document has too many nodes.
    bool CountNode();
    void ReportParseFailure();

    // Runs a handler body. Exceptions must not unwind through the C parser:
    // the first one is kept, parsing is stopped, and ParseBuffer rethrows it.
    template <typename Body>
    static void Guarded(void* userData, Body body) {
        auto* self = static_cast<ExpatAdapter*>(userData);
        if (self->pendingException_ || self->stopped_) return;
        try {
            body(self);
        } catch (...) {
            self->pendingException_ = std::current_exception();
            self->StopParsing();
        }
    }

    void StopParsing() {
        if (!stopped_) {
            stopped_ = true;
            XML_StopParser(parser_, XML_FALSE);
        }
    }

    XML_Parser parser_ = nullptr;
    XMP_NamespaceTable* registeredNamespaces_ = nullptr;
    bool privateNamespaces_ = false;
    bool stopped_ = false;         // a limit was hit or a handler failed
    bool limitExceeded_ = false;   // the document broke a nesting or size limit
    std::exception_ptr pendingException_;
    size_t nodeCount_ = 0;
};

ExpatAdapter::ExpatAdapter(bool useGlobalNamespaces) {
    XMP_Enforce(sRegisteredNamespaces != nullptr);
    parser_ = XML_ParserCreateNS(nullptr, kFullNameSeparator);
    if (parser_ == nullptr) {
        XMP_Error error(kXMPErr_NoMemory, "Failure creating Expat parser");
        NotifyClient(kXMPErrSev_ProcessFatal, error);
        return;
    }

    if (useGlobalNamespaces) {
        registeredNamespaces_ = sRegisteredNamespaces;
    } else {
        registeredNamespaces_ = new XMP_NamespaceTable(*sRegisteredNamespaces);
        privateNamespaces_ = true;
    }

    XML_SetUserData(parser_, this);
    XML_SetNamespaceDeclHandler(parser_, StartNamespaceDeclHandler, EndNamespaceDeclHandler);
    XML_SetElementHandler(parser_, StartElementHandler, EndElementHandler);
    XML_SetCharacterDataHandler(parser_, CharacterDataHandler);
    XML_SetCdataSectionHandler(parser_, StartCdataSectionHandler, EndCdataSectionHandler);
    XML_SetProcessingInstructionHandler(parser_, ProcessingInstructionHandler);
    XML_SetCommentHandler(parser_, CommentHandler);

    parseStack.push_back(&tree);
}

ExpatAdapter::~ExpatAdapter() {
    if (parser_ != nullptr) XML_ParserFree(parser_);
    if (privateNamespaces_) delete registeredNamespaces_;
}

void ExpatAdapter::ReportParseFailure() {
    XMP_Error error(kXMPErr_BadXML, "XML parsing failure");
    NotifyClient(kXMPErrSev_Recoverable, error);
}

void ExpatAdapter::ParseBuffer(const void* buffer, size_t length, bool last) {
    if (length == 0 && !last) return;
    if (parser_ == nullptr || limitExceeded_) {
        ReportParseFailure();
        return;
    }

    const char* text = static_cast<const char*>(buffer);
    if (length == 0) {
        text = " ";
        length = 1;
    }

    // Expat takes an int length; larger pieces go in int-sized slices.
    XML_Status status = XML_STATUS_OK;
    while (status == XML_STATUS_OK) {
        const size_t slice = std::min<size_t>(length, static_cast<size_t>(std::numeric_limits<int>::max()));
        const bool finalSlice = (slice == length);
        status = XML_Parse(parser_, text, static_cast<int>(slice), (finalSlice && last) ? XML_TRUE : XML_FALSE);
        if (finalSlice) break;
        text += slice;
        length -= slice;
    }

    if (pendingException_) {
        std::exception_ptr failure = pendingException_;
        pendingException_ = nullptr;
        std::rethrow_exception(failure);
    }
    if (status != XML_STATUS_OK || limitExceeded_) ReportParseFailure();
}

bool ExpatAdapter::CountNode() {
    if (++nodeCount_ <= kXMLMaxNodeCount) return true;
    limitExceeded_ = true;
    StopParsing();
    return false;
}

void ExpatAdapter::OnStartNamespace(const char* prefix, const char* uri) {
    if (uri == nullptr) return;
    if (prefix == nullptr) prefix = "_dflt_";
    if (std::strcmp(uri, kXMP_NS_OldDC) == 0) uri = kXMP_NS_DC;
    if (!privateNamespaces_ && sXMP_RegisterNamespaceProc != nullptr) {
        sXMP_RegisterNamespaceProc(uri, prefix);
    } else {
        registeredNamespaces_->Define(uri, prefix);
    }
}

void ExpatAdapter::SetQualifiedName(const char* fullName, XML_Node* node) {
    const size_t fullLen = std::strlen(fullName);
    size_t sepPos = fullLen;
    for (size_t i = fullLen; i > 0; --i) {
        if (fullName[i - 1] == kFullNameSeparator) {
            sepPos = i - 1;
            break;
        }
    }

    if (sepPos < fullLen) {
        node->ns.assign(fullName, sepPos);
        if (node->ns == kXMP_NS_OldDC) node->ns = kXMP_NS_DC;
        XMP_StringPtr prefix = nullptr;
        XMP_StringLen prefixLen = 0;
        if (!registeredNamespaces_->GetPrefix(node->ns.c_str(), &prefix, &prefixLen)) {
            XMP_Error error(kXMPErr_ExternalFailure, "Unknown URI in Expat full name");
            NotifyClient(kXMPErrSev_OperationFatal, error);
            // Without a callback the report returns; the name then keeps
            // its URI-less local part so the tree stays well formed.
            node->ns.clear();
            node->name.assign(fullName + sepPos + 1);
            node->prefixLen = 0;
            return;
        }
        node->prefixLen = prefixLen;
        node->name.assign(prefix, prefixLen);
        node->name.append(fullName + sepPos + 1);
        return;
    }

    node->name = fullName;
    if (node->parent != nullptr && node->parent->name == "rdf:Description" &&
        (node->name == "about" || node->name == "ID")) {
        node->ns = kXMP_NS_RDF;
        node->name.insert(0, "rdf:");
        node->prefixLen = 4;
    }
}

void ExpatAdapter::OnStartElement(const char* fullName, const char** attrList) {
    size_t attrCount = 0;
    while (attrList[attrCount] != nullptr) ++attrCount;
    if (attrCount % 2 != 0) {
        XMP_Error error(kXMPErr_ExternalFailure, "Expat attribute info has odd length");
        NotifyClient(kXMPErrSev_OperationFatal, error);
        --attrCount;  // only complete pairs are kept when nobody stops us
    }

    // parseStack holds the root too, so its size is the new element's depth.
    if (parseStack.size() > kXMLMaxNestingDepth) {
        limitExceeded_ = true;
        StopParsing();
        return;
    }

    XML_Node* parentNode = parseStack.back();
    if (!CountNode()) return;
    auto* element = new XML_Node(parentNode, "", kElementNode);
    parentNode->content.push_back(element);  // owned by the tree from here on
    SetQualifiedName(fullName, element);

    for (size_t i = 0; i + 1 < attrCount; i += 2) {
        if (!CountNode()) return;
        auto* attr = new XML_Node(element, "", kAttributeNode);
        element->attrs.push_back(attr);
        SetQualifiedName(attrList[i], attr);
        attr->value = attrList[i + 1];
        if (attr->name == "xml:lang") NormalizeLanguageTag(&attr->value);
    }

    parseStack.push_back(element);
    if (element->name == "rdf:RDF" || element->name == "txmp:XMP_Packet") {
        rootNode = element;
        ++rootCount;
    }
}

void ExpatAdapter::OnEndElement() {
    if (parseStack.size() > 1) parseStack.pop_back();
}

void ExpatAdapter::OnCharacterData(const char* data, int length) {
    XML_Node* parentNode = parseStack.back();
    if (!CountNode()) return;
    auto* text = new XML_Node(parentNode, "", kTextNode);
    parentNode->content.push_back(text);
    if (data != nullptr && length > 0) text->value.assign(data, static_cast<size_t>(length));
}

void ExpatAdapter::OnProcessingInstruction(const char* target, const char* data) {
    if (target == nullptr || std::strcmp(target, "xpacket") != 0) return;
    XML_Node* parentNode = parseStack.back();
    if (!CountNode()) return;
    auto* pi = new XML_Node(parentNode, "xpacket", kPINode);
    parentNode->content.push_back(pi);
    if (data != nullptr) pi->value = data;
}

void XMLCALL ExpatAdapter::StartNamespaceDeclHandler(void* userData, const XML_Char* prefix, const XML_Char* uri) {
    Guarded(userData, [&](ExpatAdapter* self) { self->OnStartNamespace(prefix, uri); });
}

void XMLCALL ExpatAdapter::EndNamespaceDeclHandler(void*, const XML_Char*) {}

void XMLCALL ExpatAdapter::StartElementHandler(void* userData, const XML_Char* name, const XML_Char** attrs) {
    Guarded(userData, [&](ExpatAdapter* self) { self->OnStartElement(name, attrs); });
}

void XMLCALL ExpatAdapter::EndElementHandler(void* userData, const XML_Char*) {
    Guarded(userData, [&](ExpatAdapter* self) { self->OnEndElement(); });
}

void XMLCALL ExpatAdapter::CharacterDataHandler(void* userData, const XML_Char* data, int len) {
    Guarded(userData, [&](ExpatAdapter* self) { self->OnCharacterData(data, len); });
}

void XMLCALL ExpatAdapter::StartCdataSectionHandler(void*) {}
void XMLCALL ExpatAdapter::EndCdataSectionHandler(void*) {}

void XMLCALL ExpatAdapter::ProcessingInstructionHandler(void* userData, const XML_Char* target, const XML_Char* data) {
    Guarded(userData, [&](ExpatAdapter* self) { self->OnProcessingInstruction(target, data); });
}

void XMLCALL ExpatAdapter::CommentHandler(void*, const XML_Char*) {}

}  // namespace

XMLParserAdapter* XMP_NewExpatAdapter(bool useGlobalNamespaces) { return new ExpatAdapter(useGlobalNamespaces); }
