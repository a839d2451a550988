// SPDX-License-Identifier: LicenseRef-Velvane
// The core object factory across the boundary: raw results with one pending
// reference, errors in the out-parameter, the process-wide services, and
// trees built through it written out with a caller's prefix map.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedObjectImpl.h"
#include "xmp/toolkit/XMPCore/Interfaces/ICoreConfigurationManager_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IPath.h"
#include "xmp/toolkit/XMPCore/Interfaces/IPathSegment.h"
#include "xmp/toolkit/XMPCore/source/CoreConfigurationManagerImpl.h"
#include "xmp/toolkit/XMPCore/source/CoreObjectFactoryImpl.h"
#include "xmp/toolkit/XMPCore/tests/dom_io_support.h"

namespace {

using namespace vv_dom_io_test;
using vv_dom_test::Counts;
using vv_dom_test::CountsOf;

class FactoryTest : public DomIoTest {
protected:
    void TearDown() override {
        DestroyCoreConfigurationManager();
        DomIoTest::TearDown();
    }

    /// Takes over a factory result the way a client does: its first
    /// Acquire takes the pending reference over.
    template <typename T>
    static std::shared_ptr<T> TakeOver(T* raw) {
        if (raw == nullptr) return std::shared_ptr<T>();
        raw->Acquire();
        return std::shared_ptr<T>(raw, [](T* p) { p->Release(); });
    }

    ICoreObjectFactory_v1& fFactory = *GetCoreObjectFactory();
};

TEST_F(FactoryTest, CreationEntriesHandOutObjectsWithOnePendingReference) {
    struct Case {
        const char* what;
        std::function<ISharedObject*(ICoreObjectFactory_v1&, pcIError_base&)> create;
    };
    const Case cases[] = {
        {"string", [](auto& f, auto& e) { return f.CreateUTF8String("abc", kNPos, e); }},
        {"error", [](auto& f, auto& e) { return f.CreateError(1, 2, 3, e); }},
        {"map", [](auto& f, auto& e) { return f.CreateNameSpacePrefixMap(e); }},
        {"property segment", [](auto& f, auto& e) { return f.CreatePropertyPathSegment(kTestNS, kNPos, "p", kNPos, e); }},
        {"index segment", [](auto& f, auto& e) { return f.CreateArrayIndexPathSegment(kTestNS, kNPos, 2, e); }},
        {"qualifier segment",
         [](auto& f, auto& e) { return f.CreateQualifierPathSegment(kTestNS, kNPos, "q", kNPos, e); }},
        {"selector segment",
         [](auto& f, auto& e) {
             return f.CreateQualifierSelectorPathSegment(kXMP_NS_XML, kNPos, "lang", kNPos, "en", kNPos, e);
         }},
        {"path", [](auto& f, auto& e) { return f.CreatePath(e); }},
        {"simple node", [](auto& f, auto& e) { return f.CreateSimpleNode(kTestNS, kNPos, "s", kNPos, "v", kNPos, e); }},
        {"unordered array", [](auto& f, auto& e) { return f.CreateArrayNode(1, kTestNS, kNPos, "a", kNPos, e); }},
        {"structure", [](auto& f, auto& e) { return f.CreateStructureNode(kTestNS, kNPos, "s", kNPos, e); }},
        {"metadata", [](auto& f, auto& e) { return f.CreateMetadata(e); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pcIError_base error = reinterpret_cast<pcIError_base>(0x1);  // must be cleared
        ISharedObject* made = c.create(fFactory, error);
        EXPECT_EQ(error, nullptr);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(CountsOf(made), (Counts{1, 1}));
        made->Acquire();
        EXPECT_EQ(CountsOf(made), (Counts{1, 0}));
        made->Release();
    }

    pcIError_base error = nullptr;
    auto node = TakeOver(fFactory.CreateSimpleNode(kTestNS, kNPos, "title", kNPos, "Hello", kNPos, error));
    EXPECT_EQ(Text(node->GetValue()), "Hello");
    EXPECT_EQ(Text(node->GetName()), "title");
    auto array = TakeOver(fFactory.CreateArrayNode(kAFAlternative, kTestNS, kNPos, "alt", kNPos, error));
    EXPECT_EQ(array->GetArrayForm(), kAFAlternative);
    auto ordered = TakeOver(fFactory.CreateArrayNode(kAFOrdered, kTestNS, kNPos, "seq", kNPos, error));
    EXPECT_EQ(ordered->GetArrayForm(), kAFOrdered);
}

TEST_F(FactoryTest, FailuresComeBackInTheOutParameter) {
    struct Case {
        const char* what;
        std::function<void*(ICoreObjectFactory_v1&, pcIError_base&)> create;
        uint32 domain;
        uint32 code;
        const char* message;
    };
    const Case cases[] = {
        {"simple node without name",
         [](auto& f, auto& e) { return f.CreateSimpleNode(kTestNS, kNPos, "", kNPos, "v", kNPos, e); }, 1, 1,
         "name can't be null or empty"},
        {"structure without namespace",
         [](auto& f, auto& e) { return f.CreateStructureNode("", kNPos, "s", kNPos, e); }, 1, 1,
         "nameSpace can't be null or empty"},
        {"array with a name that is no XML name",
         [](auto& f, auto& e) { return f.CreateArrayNode(2, kTestNS, kNPos, "1st", kNPos, e); }, 100, 102,
         "name is not a valid XML Name"},
        {"paths are not read from text",
         [](auto& f, auto& e) { return f.ParsePath("dc:title", kNPos, nullptr, e); }, 1, 10000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pcIError_base error = nullptr;
        EXPECT_EQ(c.create(fFactory, error), nullptr);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetDomain(), c.domain);
        EXPECT_EQ(error->GetCode(), c.code);
        if (c.message != nullptr) {
            EXPECT_EQ(Text(error->GetMessage()), c.message);
        }
        EXPECT_EQ(CountsOf(error).pending, 1u) << "the client takes the error over";
        vv_dom_test::Drop(error);
    }

    // An unknown array form is no error at all: the out-parameter is kept.
    pcIError_base previous = nullptr;
    auto earlier = TakeOver(fFactory.CreateError(7, 7, 1, previous));
    pcIError_base kept = earlier.get();
    EXPECT_EQ(fFactory.CreateArrayNode(3, kTestNS, kNPos, "a", kNPos, kept), nullptr);
    EXPECT_EQ(kept, earlier.get());
}

TEST_F(FactoryTest, ProcessWideServicesAreSharedUntilDestroyed) {
    pcIError_base error = nullptr;
    auto registry = TakeOver(fFactory.GetDOMImplementationRegistry(error));
    auto again = TakeOver(fFactory.GetDOMImplementationRegistry(error));
    EXPECT_EQ(registry, again);
    spIDOMParser parser = registry->GetParser("rdf");
    EXPECT_TRUE(registry->GetInternalDOMImplementationRegistry()->RegisterParser(
        "copy", spIDOMParser_I(parser, parser->GetInternalDOMParser())));
    DestroyDOMImplementationRegistry();
    auto fresh = TakeOver(fFactory.GetDOMImplementationRegistry(error));
    EXPECT_NE(fresh.get(), registry.get());
    EXPECT_NE(fresh->GetParser("rdf"), nullptr);
    EXPECT_NE(fresh->GetSerializer("rdf"), nullptr);
    EXPECT_EQ(fresh->GetParser("copy"), nullptr);
    EXPECT_NE(registry->GetParser("copy"), nullptr) << "a holder keeps the old registry alive";

    auto manager = TakeOver(fFactory.GetCoreConfigurationManager(error));
    EXPECT_EQ(TakeOver(fFactory.GetCoreConfigurationManager(error)), manager);
    EXPECT_TRUE(manager->IsMultiThreaded());
    EXPECT_TRUE(manager->DisableMultiThreading());
    EXPECT_FALSE(manager->IsMultiThreaded());
    EXPECT_NE(manager->FindInterface(kIConfigurationManagerID, 1), nullptr);
    DestroyCoreConfigurationManager();
    auto renewed = TakeOver(fFactory.GetCoreConfigurationManager(error));
    EXPECT_NE(renewed.get(), manager.get());
    EXPECT_TRUE(renewed->IsMultiThreaded());

    EXPECT_EQ(GetCoreObjectFactory(), &fFactory);
    DestroyCoreObjectFactory();
    EXPECT_EQ(GetCoreObjectFactory(), &fFactory);
    EXPECT_EQ(fFactory.FindInterface(kICoreObjectFactoryID, kInternalInterfaceVersion), GetCoreObjectFactory());
}

TEST_F(FactoryTest, ConversionEntriesReportInsteadOfThrowing) {
    XMPMeta classic;
    ParseWhole(&classic, ReadFileBytes(PacketDir() + "bare.xmp"));
    pcIError_base error = nullptr;
    auto metadata = TakeOver(fFactory.ConvertXMPMetaToMetadata(&classic, error));
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(Text(metadata->GetAboutURI()), classic.tree.name);

    std::unique_ptr<XMPMeta> back(fFactory.ConvertMetadataToXMPMeta(metadata.get()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(SchemasOf(*back), SchemasOf(classic));
    EXPECT_EQ(CountsOf(metadata.get()).pending, 0u);

    // A classic name that is no XML name cannot become a DOM node.
    XMPMeta odd;
    XMP_Node* schema = new XMP_Node(&odd.tree, kXMP_NS_DC, "dc:", kXMP_NodeIsSchema);
    odd.tree.children.push_back(schema);
    schema->children.push_back(new XMP_Node(schema, "dc:1bad", "v", 0));
    EXPECT_EQ(fFactory.ConvertXMPMetaToMetadata(&odd, error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), 102u);
    vv_dom_test::Drop(error);
}

TEST_F(FactoryTest, TreesBuiltThroughTheFactoryAreWrittenWithTheCallersPrefixes) {
    pcIError_base error = nullptr;
    auto metadata = TakeOver(fFactory.CreateMetadata(error));
    auto title = TakeOver(fFactory.CreateSimpleNode(kTestNS, kNPos, "title", kNPos, "Hello", kNPos, error));
    auto list = TakeOver(fFactory.CreateArrayNode(kAFOrdered, kTestNS, kNPos, "list", kNPos, error));
    auto item = TakeOver(fFactory.CreateSimpleNode(kTestNS, kNPos, "list", kNPos, "one", kNPos, error));
    list->AppendNode(item);
    metadata->AppendNode(title);
    metadata->AppendNode(list);

    auto map = TakeOver(fFactory.CreateNameSpacePrefixMap(error));
    map->Insert("mine", kNPos, kTestNS, kNPos);
    spIUTF8String packet = GetDOMImplementationRegistry()->GetSerializer("rdf")->Serialize(metadata, map);
    const std::string text(packet->CStr(), packet->Size());
    EXPECT_NE(text.find("xmlns:mine=\"" + std::string(kTestNS) + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("<mine:title>Hello</mine:title>"), std::string::npos) << text;
    EXPECT_NE(text.find("<rdf:li>one</rdf:li>"), std::string::npos) << text;

    // Duplicate names are refused with the node layer's texts.
    auto twin = TakeOver(fFactory.CreateSimpleNode(kTestNS, kNPos, "title", kNPos, "again", kNPos, error));
    spcIError duplicate = CatchError([&] { metadata->AppendNode(twin); });
    ASSERT_NE(duplicate, nullptr);
    EXPECT_EQ(duplicate->GetCode(), 4u);
    EXPECT_EQ(Text(duplicate->GetMessage()), "a node already exists with the same qualified name");
    auto structure = TakeOver(fFactory.CreateStructureNode(kTestNS, kNPos, "s", kNPos, error));
    spcIError mixed = CatchError([&] { list->AppendNode(structure); });
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(Text(mixed->GetMessage()), "node type is different than what currently array can hold");
}

}  // namespace
