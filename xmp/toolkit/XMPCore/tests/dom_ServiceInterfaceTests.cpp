// SPDX-License-Identifier: LicenseRef-Velvane

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "xmp/toolkit/XMPCommon/ImplHeaders/ConfigurableImpl.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/ConfigurationManagerImpl.h"
#include "xmp/toolkit/XMPCore/Interfaces/ICoreConfigurationManager_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/ICoreObjectFactory_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IDOMImplementationRegistry_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IDOMParser_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IDOMSerializer_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/INameSpacePrefixMap_I.h"
#include "xmp/toolkit/XMPCore/tests/dom_stub_nodes.h"
#include "xmp/toolkit/XMPCore/tests/dom_test_support.h"

namespace {

using namespace vv_dom_test;

std::string Id(uint64 id) { return std::to_string(id); }

class StubFactory : public ICoreObjectFactory_I {
public:
    ~StubFactory() noexcept override = default;
    pIUTF8String_base CreateUTF8String(const char*, sizet, pcIError_base& e) noexcept override { return Null(e); }
    pIError_base CreateError(uint32, uint32, uint32, pcIError_base& e) noexcept override { return Null(e); }
    pINameSpacePrefixMap_base CreateNameSpacePrefixMap(pcIError_base& e) noexcept override { return Null(e); }
    pINameSpacePrefixMap_base GetDefaultNameSpacePrefixMap(pcIError_base& e) noexcept override { return Null(e); }
    pIPathSegment_base CreatePropertyPathSegment(const char*, sizet, const char*, sizet,
                                                 pcIError_base& e) noexcept override {
        return Null(e);
    }
    pIPathSegment_base CreateArrayIndexPathSegment(const char*, sizet, sizet, pcIError_base& e) noexcept override {
        return Null(e);
    }
    pIPathSegment_base CreateQualifierPathSegment(const char*, sizet, const char*, sizet,
                                                  pcIError_base& e) noexcept override {
        return Null(e);
    }
    pIPathSegment_base CreateQualifierSelectorPathSegment(const char*, sizet, const char*, sizet, const char*, sizet,
                                                          pcIError_base& e) noexcept override {
        return Null(e);
    }
    pIPath_base CreatePath(pcIError_base& e) noexcept override { return Null(e); }
    pIPath_base ParsePath(const char*, sizet, pcINameSpacePrefixMap_base, pcIError_base& e) noexcept override {
        return Null(e);
    }
    pISimpleNode_base CreateSimpleNode(const char*, sizet, const char*, sizet, const char*, sizet,
                                       pcIError_base& e) noexcept override {
        return Null(e);
    }
    pIArrayNode_base CreateArrayNode(uint32, const char*, sizet, const char*, sizet,
                                     pcIError_base& e) noexcept override {
        return Null(e);
    }
    pIStructureNode_base CreateStructureNode(const char*, sizet, const char*, sizet,
                                             pcIError_base& e) noexcept override {
        return Null(e);
    }
    pIMetadata_base CreateMetadata(pcIError_base& e) noexcept override { return Null(e); }
    pIDOMImplementationRegistry_base GetDOMImplementationRegistry(pcIError_base& e) noexcept override {
        return Null(e);
    }
    pICoreConfigurationManager_base GetCoreConfigurationManager(pcIError_base& e) noexcept override {
        return Null(e);
    }
    pIMetadata_base ConvertXMPMetaToMetadata(const XMPMeta*, pcIError_base& e) noexcept override { return Null(e); }
    XMPMeta* ConvertMetadataToXMPMeta(pIMetadata_base) noexcept override { return nullptr; }

private:
    static std::nullptr_t Null(pcIError_base& e) {
        e = nullptr;
        return nullptr;
    }
};

class StubCoreConfiguration : public virtual ICoreConfigurationManager_I, public virtual ConfigurationManagerImpl {
public:
    StubCoreConfiguration() : ConfigurationManagerImpl(true) {}
};

class StubParser : public virtual IDOMParser_I,
                   public virtual ConfigurableImpl,
                   public virtual SharedObjectImpl,
                   public MemoryManagedObject,
                   public StubBase {
public:
    spIMetadata Parse(const char*, sizet) override { Hit(); return Make<StubMetadata>(); }
    void ParseWithAction(const char*, sizet, eActionType actionType, spINode& node) override {
        Hit();
        fCall.index = actionType;
        Record(node);
    }
    spIDOMParser Clone() const override { Hit(); return Make<StubParser>(); }
    spINode ParseToNode(const char*, sizet) override { return {}; }
    void SetErrorCallbackInfo(void*) override {}
    spISharedMutex GetMutex() const override { return {}; }
};

class StubSerializer : public virtual IDOMSerializer_I,
                       public virtual ConfigurableImpl,
                       public virtual SharedObjectImpl,
                       public MemoryManagedObject,
                       public StubBase {
public:
    spIUTF8String Serialize(const spINode& node, const spcINameSpacePrefixMap& map) override {
        Hit();
        Record(node);
        fCall.pathGiven = static_cast<bool>(map);
        return CreateUTF8String("<x:xmpmeta/>", kNPos);
    }
    spIDOMSerializer Clone() const override { Hit(); return {}; }
    spIUTF8String SerializeWithOptions(const spINode&, uint32, uint32, const char*, const char*, int32,
                                       const spcINameSpacePrefixMap&) const override {
        return {};
    }
    spISharedMutex GetMutex() const override { return {}; }
};

class StubRegistry : public virtual IDOMImplementationRegistry_I,
                     public virtual SharedObjectImpl,
                     public MemoryManagedObject {
public:
    using IDOMImplementationRegistry_I::RegisterParser;
    using IDOMImplementationRegistry_I::RegisterSerializer;
    spIDOMParser GetParser(const char* name) const override {
        return std::string(name) == "rdf" ? spIDOMParser(Make<StubParser>()) : spIDOMParser();
    }
    spIDOMSerializer GetSerializer(const char*) const override { return {}; }
    bool RegisterParser(const char*, const spIDOMParser_I&) override { return true; }
    bool RegisterSerializer(const char*, const spIDOMSerializer_I&) override { return true; }
};

struct ServiceLookup {
    const char* what;
    uint64 id;
    uint32 version;
    uint32 code;  // 0: found
    uint64 firstParameter;
    const char* location;
};

void CheckLookups(IVersionable& object, const std::vector<ServiceLookup>& cases) {
    for (const ServiceLookup& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.code == 0) {
            EXPECT_NE(object.FindInterface(c.id, c.version), nullptr);
            continue;
        }
        spIError_I error = CatchInternalError([&] { object.FindInterface(c.id, c.version); });
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetCode(), c.code);
        EXPECT_EQ(Text(error->GetLocation()), std::string("xmp/toolkit/XMPCore/source/") + c.location);
        const std::string second = c.code == 2 ? std::to_string(c.version) : Id(c.id);
        EXPECT_EQ(Parameters(*error), (std::vector<std::string>{Id(c.firstParameter), second}));
    }
}

TEST(ServiceInterfaceTest, CoreObjectFactoryAnswersBothOfItsIdentifiers) {
    StubFactory factory;
    EXPECT_EQ(factory.FindInterface(kIObjectFactoryID, 1), static_cast<IObjectFactory_v1*>(&factory));
    EXPECT_EQ(factory.FindInterface(kICoreObjectFactoryID, 1), static_cast<ICoreObjectFactory_v1*>(&factory));
    EXPECT_EQ(factory.FindInterface(kICoreObjectFactoryID, kInternalInterfaceVersion),
              static_cast<ICoreObjectFactory_I*>(&factory));
    CheckLookups(factory, {
                              {"common face has no internal version", kIObjectFactoryID, kInternalInterfaceVersion, 2,
                               kIObjectFactoryID, "ICoreObjectFactory_I:52"},
                              {"core version 2", kICoreObjectFactoryID, 2, 2, kICoreObjectFactoryID,
                               "ICoreObjectFactory_I:41"},
                              {"a parser", kIDOMParserID, 1, 11, kICoreObjectFactoryID, "ICoreObjectFactory_I:60"},
                          });
    pcIError_base error = nullptr;
    EXPECT_EQ(factory.FindInterfaceSafe(kIDOMParserID, 1, error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(Text(error->GetLocation()), "xmp/toolkit/XMPCore/source/ICoreObjectFactory_I:25");
    Drop(error);
    EXPECT_EQ(factory.GetInternalCoreObjectFactory(), &factory);
}

TEST(ServiceInterfaceTest, CoreConfigurationManagerFallsBackToTheCommonLookup) {
    auto manager = Make<StubCoreConfiguration>();
    EXPECT_EQ(manager->FindInterface(kIConfigurationManagerID, 1),
              static_cast<IConfigurationManager_v1*>(manager.get()));
    EXPECT_EQ(manager->FindInterface(kICoreConfigurationManagerID, kInternalInterfaceVersion),
              static_cast<ICoreConfigurationManager_I*>(manager.get()));
    CheckLookups(*manager, {
                               {"core version 2", kICoreConfigurationManagerID, 2, 2, kICoreConfigurationManagerID,
                                "ICoreConfigurationManager_I:41"},
                               {"a map", kINameSpacePrefixMapID, 1, 11, kICoreConfigurationManagerID,
                                "ICoreConfigurationManager_I:52"},
                           });
    EXPECT_TRUE(manager->IsMultiThreaded());
}

TEST(ServiceInterfaceTest, ParsersAndSerializersAnswerOnlyTheirOwnIdentifier) {
    auto parser = Make<StubParser>();
    auto serializer = Make<StubSerializer>();
    auto registry = Make<StubRegistry>();
    EXPECT_EQ(parser->FindInterface(kIDOMParserID, kInternalInterfaceVersion),
              static_cast<IDOMParser_I*>(parser.get()));
    CheckLookups(*parser, {{"a node", kINodeID, 1, 11, kIDOMParserID, "IDOMParser_I:48"},
                           {"version 2", kIDOMParserID, 2, 2, kIDOMParserID, "IDOMParser_I:42"}});
    CheckLookups(*serializer, {{"itself", kIDOMSerializerID, 1, 0, 0, nullptr},
                               {"a metadata", kIMetadataID, 1, 11, kIDOMSerializerID, "IDOMSerializer_I:50"}});
    CheckLookups(*registry,
                 {{"itself", kIDOMImplementationRegistryID, 1, 0, 0, nullptr},
                  {"version 0", kIDOMImplementationRegistryID, 0, 2, kIDOMImplementationRegistryID,
                   "IDOMImplementationRegistry_I:44"},
                  {"a parser", kIDOMParserID, 1, 11, kIDOMImplementationRegistryID, "IDOMImplementationRegistry_I:50"}});
}

TEST(ServiceInterfaceTest, ParserTwinsCrossTheBoundary) {
    auto parser = Make<StubParser>();
    auto node = Make<StubStructureNode>();
    pcIError_base error = nullptr;

    pIMetadata_base metadata = parser->ParseSafe("<x/>", kNPos, error);
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(CountsOf(metadata), (Counts{1, 1}));
    EXPECT_EQ(metadata->GetNodeType(), kNTStructure);
    Drop(metadata);

    parser->ParseWithActionSafe("<x/>", kNPos, 3, node.get(), error);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(parser->fCall.index, 3u);
    EXPECT_TRUE(parser->fCall.nodeGiven);
    EXPECT_EQ(CountsOf(node.get()), (Counts{1, 0}));

    parser->fFailure = Failure::kBadAlloc;
    EXPECT_EQ(parser->CloneSafe(error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(Text(error->GetLocation()), "xmp/toolkit/XMPCore/source/IDOMParser_I:54");
    Drop(error);
}

TEST(ServiceInterfaceTest, SerializerAndRegistryTwinsCrossTheBoundary) {
    auto serializer = Make<StubSerializer>();
    auto node = Make<StubSimpleNode>();
    spINameSpacePrefixMap map = CreateNameSpacePrefixMap();
    pcIError_base error = nullptr;
    pIUTF8String_base text = serializer->SerializeSafe(node.get(), map.get(), error);
    EXPECT_EQ(Text(text), "<x:xmpmeta/>");
    EXPECT_TRUE(serializer->fCall.nodeGiven);
    EXPECT_TRUE(serializer->fCall.pathGiven);
    Drop(text);
    EXPECT_EQ(CountsOf(map.get()), (Counts{1, 0}));

    auto registry = Make<StubRegistry>();
    pIDOMParser_base parser = registry->GetParserSafe("rdf", error);
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(CountsOf(parser), (Counts{1, 1}));
    Drop(parser);
    EXPECT_EQ(registry->GetParserSafe("none", error), nullptr);
    EXPECT_EQ(error, nullptr);

    // A null client object is refused across the boundary, not registered.
    EXPECT_EQ(registry->RegisterParserSafe("client", nullptr, error), 0u);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), kGECParametersNotAsExpected);
    Drop(error);
}

}  // namespace
