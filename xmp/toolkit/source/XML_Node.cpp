// SPDX-License-Identifier: LicenseRef-Velvane

#include <cstring>
#include <map>

#include "xmp/toolkit/source/XMLParserAdapter.hpp"

XML_Node::XML_Node(XML_NodePtr parentNode, XMP_StringPtr nodeName, XMP_Uns8 nodeKind)
    : kind(nodeKind), name(nodeName != nullptr ? nodeName : ""), prefixLen(0), parent(parentNode) {}

XML_Node::XML_Node(XML_NodePtr parentNode, const std::string& nodeName, XMP_Uns8 nodeKind)
    : kind(nodeKind), name(nodeName), prefixLen(0), parent(parentNode) {}

XML_Node::~XML_Node() {
    RemoveAttrs();
    RemoveContent();
}

void XML_Node::RemoveAttrs() {
    for (XML_NodePtr attr : attrs) delete attr;
    attrs.clear();
}

// Iterative so that a deep tree built by a caller cannot exhaust the stack:
// each node's children are detached and queued before the node is deleted.
void XML_Node::RemoveContent() {
    XML_NodeVector pending;
    pending.swap(content);
    while (!pending.empty()) {
        XML_NodePtr node = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), node->content.begin(), node->content.end());
        node->content.clear();
        delete node;
    }
}

bool XML_Node::IsWhitespaceNode() const {
    if (kind != kTextNode) return false;
    for (char c : value) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    }
    return true;
}

bool XML_Node::IsLeafContentNode() const {
    if (kind != kElementNode) return false;
    return content.empty() || (content.size() == 1 && content[0]->kind == kTextNode);
}

bool XML_Node::IsEmptyLeafNode() const { return kind == kElementNode && content.empty(); }

XMP_StringPtr XML_Node::GetAttrValue(XMP_StringPtr attrName) const {
    for (const XML_Node* attr : attrs) {
        if (attr->ns.empty() && attr->name == attrName) return attr->value.c_str();
    }
    return nullptr;
}

void XML_Node::SetAttrValue(XMP_StringPtr attrName, XMP_StringPtr attrValue) {
    for (XML_Node* attr : attrs) {
        if (attr->ns.empty() && attr->name == attrName) {
            attr->value = attrValue != nullptr ? attrValue : "";
            return;
        }
    }
}

XMP_StringPtr XML_Node::GetLeafContentValue() const {
    if (kind != kElementNode || content.size() != 1 || content[0]->kind != kTextNode) return "";
    return content[0]->value.c_str();
}

std::string* XML_Node::GetLeafContentPtr() const {
    if (kind != kElementNode || content.size() != 1 || content[0]->kind != kTextNode) return nullptr;
    return &content[0]->value;
}

void XML_Node::SetLeafContentValue(XMP_StringPtr newValue) {
    if (content.empty()) content.push_back(new XML_Node(this, "", kTextNode));
    content[0]->value = newValue != nullptr ? newValue : "";
}

namespace {

bool MatchesName(const XML_Node* node, XMP_StringPtr nsURI, XMP_StringPtr localName) {
    if (node->ns != (nsURI != nullptr ? nsURI : "")) return false;
    if (node->prefixLen > node->name.size()) return false;
    return std::strcmp(node->name.c_str() + node->prefixLen, localName != nullptr ? localName : "") == 0;
}

}  // namespace

size_t XML_Node::CountNamedChildren(XMP_StringPtr nsURI, XMP_StringPtr localName) const {
    size_t count = 0;
    for (const XML_Node* child : content) {
        if (MatchesName(child, nsURI, localName)) ++count;
    }
    return count;
}

XML_NodePtr XML_Node::GetNamedElement(XMP_StringPtr nsURI, XMP_StringPtr localName, size_t which) {
    for (XML_NodePtr child : content) {
        if (!MatchesName(child, nsURI, localName)) continue;
        if (which == 0) return child;
        --which;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Serialisation

namespace {

constexpr char kDefaultPrefix[] = "_dflt_:";
constexpr size_t kDefaultPrefixLen = sizeof(kDefaultPrefix) - 1;

void AppendName(std::string* out, const std::string& name) {
    if (name.compare(0, kDefaultPrefixLen, kDefaultPrefix) == 0) {
        out->append(name, kDefaultPrefixLen, std::string::npos);
    } else {
        *out += name;
    }
}

void AppendEscaped(std::string* out, const std::string& value, bool forAttribute) {
    static const char kHex[] = "0123456789ABCDEF";
    size_t runStart = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        const bool special = c == '&' || c == '<' || c == '>' || c < 0x20 || (forAttribute && c == '"');
        if (!special) continue;
        out->append(value, runStart, i - runStart);
        runStart = i + 1;
        switch (c) {
            case '&': *out += "&amp;"; break;
            case '<': *out += "&lt;"; break;
            case '>': *out += "&gt;"; break;
            case '"': *out += "&quot;"; break;
            default:
                *out += "&#x";
                if (c >= 0x10) *out += kHex[c >> 4];
                *out += kHex[c & 0x0F];
                *out += ';';
                break;
        }
    }
    out->append(value, runStart, std::string::npos);
}

void CollectNamespaceDecls(std::map<std::string, std::string>* decls, const XML_Node* start) {
    std::vector<const XML_Node*> pending{start};
    while (!pending.empty()) {
        const XML_Node* node = pending.back();
        pending.pop_back();
        if (!node->ns.empty()) {
            (*decls)[node->name.substr(0, node->name.find(':'))] = node->ns;
        }
        for (const XML_Node* attr : node->attrs) {
            if (!attr->ns.empty()) (*decls)[attr->name.substr(0, attr->name.find(':'))] = attr->ns;
        }
        for (auto it = node->content.rbegin(); it != node->content.rend(); ++it) {
            if ((*it)->kind == kElementNode) pending.push_back(*it);
        }
    }
}

void AppendStartTagEnd(std::string* out, const XML_Node* node, bool isEmpty) { *out += isEmpty ? "/>" : ">"; }

// Writes the node iteratively; `decls` is written into the first start tag.
void SerializeOneNode(std::string* out, const XML_Node* start, const std::map<std::string, std::string>* decls) {
    struct Frame {
        const XML_Node* node;
        size_t next;  // next content index
    };
    std::vector<Frame> stack;
    auto open = [&](const XML_Node* node, bool withDecls) {
        switch (node->kind) {
            case kElementNode:
                *out += '<';
                AppendName(out, node->name);
                // A top-level element declares its subtree's namespaces
                // right after its name, before its own attributes.
                if (withDecls && decls != nullptr) {
                    for (const auto& [prefix, uri] : *decls) {
                        *out += " xmlns";
                        if (prefix != "_dflt_") {
                            *out += ':';
                            *out += prefix;
                        }
                        *out += "=\"";
                        AppendEscaped(out, uri, true);
                        *out += '"';
                    }
                }
                for (const XML_Node* attr : node->attrs) {
                    *out += ' ';
                    AppendName(out, attr->name);
                    *out += "=\"";
                    AppendEscaped(out, attr->value, true);
                    *out += '"';
                }
                AppendStartTagEnd(out, node, node->content.empty());
                if (!node->content.empty()) stack.push_back({node, 0});
                break;
            case kAttributeNode:
                *out += ' ';
                AppendName(out, node->name);
                *out += "=\"";
                AppendEscaped(out, node->value, true);
                *out += '"';
                break;
            case kTextNode:
            case kPINode:
                AppendEscaped(out, node->value, false);
                break;
            default:
                break;
        }
    };
    open(start, true);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.node->content.size()) {
            const XML_Node* child = top.node->content[top.next++];
            open(child, false);  // may push and invalidate `top`
            continue;
        }
        *out += "</";
        AppendName(out, top.node->name);
        *out += '>';
        stack.pop_back();
    }
}

}  // namespace

void XML_Node::Serialize(std::string* buffer) const {
    buffer->clear();
    if (kind != kRootNode) {
        SerializeOneNode(buffer, this, nullptr);
        return;
    }
    *buffer += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    for (const XML_Node* child : content) {
        if (child->kind == kElementNode) {
            std::map<std::string, std::string> decls;
            CollectNamespaceDecls(&decls, child);
            SerializeOneNode(buffer, child, &decls);
        } else {
            SerializeOneNode(buffer, child, nullptr);
        }
    }
}
