// SPDX-License-Identifier: LicenseRef-Velvane
// Shared fixture and helpers of the DOM parser, serializer, factory and
// conversion tests.

#ifndef VV_XMP_DOM_IO_SUPPORT_H
#define VV_XMP_DOM_IO_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "xmp/toolkit/XMPCore/Interfaces/IArrayNode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IMetadata_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/INameSpacePrefixMap_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/INodeIterator_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/ISimpleNode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IStructureNode_I.h"
#include "xmp/toolkit/XMPCore/source/DOMImplementationRegistryImpl.h"
#include "xmp/toolkit/XMPCore/source/MetadataConverterUtilsImpl.h"
#include "xmp/toolkit/XMPCore/tests/dom_test_support.h"
#include "xmp/toolkit/XMPCore/tests/rdf_support.hpp"

namespace vv_dom_io_test {

using namespace OvexaXMPCore_Int;
using vv_dom_test::CatchError;
using vv_dom_test::Parameters;
using vv_dom_test::Text;

inline constexpr char kTestNS[] = "http://ns.example.test/props/";

/// A started toolkit with a recording error notifier; the registry made
/// during a test is dropped after it.
class DomIoTest : public vv_dom_test::NotifierFixture {
protected:
    void SetUp() override {
        NotifierFixture::SetUp();
        ASSERT_TRUE(XMPMeta::Initialize());
    }
    void TearDown() override {
        DestroyDOMImplementationRegistry();
        XMPMeta::Terminate();
        NotifierFixture::TearDown();
    }
};

inline std::vector<std::string> PacketFiles() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(PacketDir())) {
        if (entry.path().extension() == ".xmp") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

/// A classic subtree as text with the order of schemas, properties and
/// structure fields removed (it carries no meaning); items and qualifiers
/// keep theirs. `ignoredOptions` are masked off every node's options.
inline std::string OrderFreeTree(const XMP_Node* node, uint32 ignoredOptions = 0) {
    std::vector<std::string> children;
    for (const XMP_Node* c : node->children) children.push_back(OrderFreeTree(c, ignoredOptions));
    if (node->options & (kXMP_NodeIsSchema | kXMP_PropValueIsStruct) || node->parent == nullptr) {
        std::sort(children.begin(), children.end());
    }
    std::string s = node->name + "=" + node->value + "#" + std::to_string(node->options & ~ignoredOptions) + "{";
    for (const XMP_Node* q : node->qualifiers) s += "?" + OrderFreeTree(q, ignoredOptions);
    for (const std::string& c : children) s += c;
    return s + "}";
}

/// The schemas of a classic object (the root's own name and options left out).
inline std::string SchemasOf(const XMPMeta& meta, uint32 ignoredOptions = 0) {
    std::vector<std::string> schemas;
    for (const XMP_Node* s : meta.tree.children) schemas.push_back(OrderFreeTree(s, ignoredOptions));
    std::sort(schemas.begin(), schemas.end());
    std::string all;
    for (const std::string& s : schemas) all += s + "\n";
    return all;
}

inline spINode Child(const spINode& parent, const char* nameSpace, const char* name) {
    spIStructureNode structure = parent->ConvertToStructureNode();
    return structure ? structure->GetNode(nameSpace, kNPos, name, kNPos) : spINode();
}

inline std::string ValueOf(const spINode& node) {
    spISimpleNode simple = node ? node->ConvertToSimpleNode() : spISimpleNode();
    return simple ? Text(simple->GetValue()) : "<not simple>";
}

inline spISimpleNode Simple(const char* name, const char* value, const char* nameSpace = kTestNS) {
    return CreateSimpleNode(nameSpace, kNPos, name, kNPos, value, kNPos);
}

inline std::vector<std::string> ItemValues(const spINode& array) {
    std::vector<std::string> values;
    for (spINodeIterator it = array->ConvertToArrayNode()->Iterator(); it; it = it->Next()) {
        values.push_back(ValueOf(it->GetNode()));
    }
    return values;
}

}  // namespace vv_dom_io_test

#endif
