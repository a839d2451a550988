// SPDX-License-Identifier: LicenseRef-Velvane

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "xmp/toolkit/XMPCore/tests/dom_stub_nodes.h"
#include "xmp/toolkit/XMPCore/tests/dom_test_support.h"

namespace {

using namespace vv_dom_test;

std::string Id(uint64 id) { return std::to_string(id); }

// ---- interface lookup ------------------------------------------------------

struct Objects {
    std::shared_ptr<StubSimpleNode> simple = Make<StubSimpleNode>();
    std::shared_ptr<StubArrayNode> array = Make<StubArrayNode>();
    std::shared_ptr<StubStructureNode> structure = Make<StubStructureNode>();
    std::shared_ptr<StubMetadata> metadata = Make<StubMetadata>();
    std::shared_ptr<StubIterator> iterator = Make<StubIterator>();
};

struct LookupCase {
    const char* what;
    std::function<IVersionable*(Objects&)> object;
    uint64 id;
    uint32 version;
    std::function<void*(Objects&)> expected;  // null: the lookup fails
    uint32 code;                               // 2 or 11 when it fails
    uint64 firstParameter;                     // the identifier of the class asked first
    const char* location;
};

template <typename To, typename From>
std::function<void*(Objects&)> View(std::shared_ptr<From> Objects::*member) {
    return [member](Objects& o) -> void* { return static_cast<To*>((o.*member).get()); };
}

template <typename From>
std::function<IVersionable*(Objects&)> Obj(std::shared_ptr<From> Objects::*member) {
    return [member](Objects& o) -> IVersionable* { return (o.*member).get(); };
}

const char* const kNodeFile = "xmp/toolkit/XMPCore/source/";

const LookupCase kLookups[] = {
    {"array as node", Obj(&Objects::array), kINodeID, 1, View<INode_v1>(&Objects::array), 0, 0, nullptr},
    {"array as internal node", Obj(&Objects::array), kINodeID, kInternalInterfaceVersion,
     View<INode_I>(&Objects::array), 0, 0, nullptr},
    {"array as composite", Obj(&Objects::array), kICompositeNodeID, 1, View<ICompositeNode_v1>(&Objects::array), 0,
     0, nullptr},
    {"array as itself", Obj(&Objects::array), kIArrayNodeID, kInternalInterfaceVersion,
     View<IArrayNode_I>(&Objects::array), 0, 0, nullptr},
    {"array version 2", Obj(&Objects::array), kIArrayNodeID, 2, nullptr, 2, kIArrayNodeID, "IArrayNode_I:41"},
    {"array node version 0", Obj(&Objects::array), kINodeID, 0, nullptr, 2, kINodeID, "INode_I:47"},
    {"array as structure", Obj(&Objects::array), kIStructureNodeID, 1, nullptr, 11, kIArrayNodeID,
     "IArrayNode_I:51"},
    {"structure as metadata", Obj(&Objects::structure), kIMetadataID, 1, nullptr, 11, kIStructureNodeID,
     "IStructureNode_I:51"},
    {"structure as composite", Obj(&Objects::structure), kICompositeNodeID, kInternalInterfaceVersion,
     View<ICompositeNode_I>(&Objects::structure), 0, 0, nullptr},
    {"structure composite version 3", Obj(&Objects::structure), kICompositeNodeID, 3, nullptr, 2,
     kICompositeNodeID, "ICompositeNode_I:43"},
    {"metadata as metadata", Obj(&Objects::metadata), kIMetadataID, 1, View<IMetadata_v1>(&Objects::metadata), 0, 0,
     nullptr},
    {"metadata as structure", Obj(&Objects::metadata), kIStructureNodeID, kInternalInterfaceVersion,
     View<IStructureNode_I>(&Objects::metadata), 0, 0, nullptr},
    {"metadata as node", Obj(&Objects::metadata), kINodeID, 1, View<INode_v1>(&Objects::metadata), 0, 0, nullptr},
    {"metadata version 2", Obj(&Objects::metadata), kIMetadataID, 2, nullptr, 2, kIMetadataID, "IMetadata_I:42"},
    {"metadata as array", Obj(&Objects::metadata), kIArrayNodeID, 1, nullptr, 11, kIMetadataID, "IMetadata_I:52"},
    {"simple as simple", Obj(&Objects::simple), kISimpleNodeID, 1, View<ISimpleNode_v1>(&Objects::simple), 0, 0,
     nullptr},
    {"simple as node", Obj(&Objects::simple), kINodeID, kInternalInterfaceVersion, View<INode_I>(&Objects::simple),
     0, 0, nullptr},
    {"simple version 2", Obj(&Objects::simple), kISimpleNodeID, 2, nullptr, 2, kISimpleNodeID, "ISimpleNode_I:43"},
    {"simple as composite", Obj(&Objects::simple), kICompositeNodeID, 1, nullptr, 11, kISimpleNodeID,
     "ISimpleNode_I:52"},
    {"simple as iterator", Obj(&Objects::simple), kINodeIteratorID, 1, nullptr, 11, kISimpleNodeID,
     "ISimpleNode_I:52"},
    {"iterator as itself", Obj(&Objects::iterator), kINodeIteratorID, 1, View<INodeIterator_v1>(&Objects::iterator),
     0, 0, nullptr},
    {"iterator as node", Obj(&Objects::iterator), kINodeID, 1, nullptr, 11, kINodeIteratorID, "INodeIterator_I:48"},
    {"iterator version 2", Obj(&Objects::iterator), kINodeIteratorID, 2, nullptr, 2, kINodeIteratorID,
     "INodeIterator_I:42"},
};

TEST(NodeInterfaceTest, FindInterfaceWalksTheChainOfEachNodeKind) {
    for (const LookupCase& c : kLookups) {
        SCOPED_TRACE(c.what);
        Objects objects;
        IVersionable* object = c.object(objects);
        if (c.expected) {
            EXPECT_EQ(object->FindInterface(c.id, c.version), c.expected(objects));
            continue;
        }
        spIError_I error = CatchInternalError([&] { object->FindInterface(c.id, c.version); });
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetDomain(), kDomainGeneral);
        EXPECT_EQ(error->GetCode(), c.code);
        EXPECT_EQ(Text(error->GetLocation()), std::string(kNodeFile) + c.location);
        const std::string second = c.code == 2 ? std::to_string(c.version) : Id(c.id);
        EXPECT_EQ(Parameters(*error), (std::vector<std::string>{Id(c.firstParameter), second}));
        EXPECT_EQ(Text(error->GetMessage()), c.code == 2 ? "Requested Interface Version is not available"
                                                         : "Requested Interface is not available");
    }
}

TEST(NodeInterfaceTest, FindInterfaceSafeReportsLookupFailuresAsUnknownExceptions) {
    Objects objects;
    pcIError_base error = reinterpret_cast<pcIError_base>(1);
    EXPECT_EQ(objects.structure->FindInterfaceSafe(kIMetadataID, 1, error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), 200u);
    EXPECT_EQ(Text(error->GetMessage()), "Unknown Exception Caught");
    EXPECT_EQ(Text(error->GetLocation()), "xmp/toolkit/XMPCore/source/IStructureNode_I:25");
    EXPECT_EQ(CountsOf(error).pending, 1u);
    Drop(error);

    // A found pointer comes back without a reference.
    const Counts before = CountsOf(objects.array.get());
    EXPECT_EQ(objects.array->FindInterfaceSafe(kINodeID, 1, error), static_cast<INode_v1*>(objects.array.get()));
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(CountsOf(objects.array.get()), before);
}

TEST(NodeInterfaceTest, ViewGettersReturnTheObjectsOwnPointers) {
    Objects o;
    EXPECT_EQ(o.metadata->GetUnderlyingNode(), static_cast<INode_v1*>(o.metadata.get()));
    EXPECT_EQ(o.metadata->GetInternalNode(), static_cast<INode_I*>(o.metadata.get()));
    EXPECT_EQ(o.metadata->GetInternalCompositeNode(), static_cast<ICompositeNode_I*>(o.metadata.get()));
    EXPECT_EQ(o.metadata->GetUnderlyingStructureNode(), static_cast<IStructureNode_v1*>(o.metadata.get()));
    EXPECT_EQ(o.metadata->GetInternalMetadata(), static_cast<IMetadata_I*>(o.metadata.get()));
    EXPECT_EQ(o.array->GetInternalArrayNode(), static_cast<IArrayNode_I*>(o.array.get()));
    EXPECT_EQ(o.simple->GetUnderlyingSimpleNode(), static_cast<ISimpleNode_v1*>(o.simple.get()));
    EXPECT_EQ(o.iterator->GetInternalNodeIterator(), static_cast<INodeIterator_I*>(o.iterator.get()));
    EXPECT_EQ(CountsOf(o.metadata.get()), (Counts{1, 0}));
}

// ---- twins -----------------------------------------------------------------

TEST(NodeInterfaceTest, NodeResultsCrossWithOnePendingReference) {
    auto child = Make<StubSimpleNode>();
    auto parent = Make<StubStructureNode>();
    pcIError_base error = nullptr;

    // No parent: null, no error, no reference taken anywhere.
    EXPECT_EQ(child->GetParentSafe(error), nullptr);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(child->GetParentNodeTypeSafe(error), kNTNone);

    child->fParent = parent;
    const Counts before = CountsOf(parent.get());
    pINode_base raw = child->GetParentSafe(error);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(raw, static_cast<INode_v1*>(parent.get()));
    EXPECT_EQ(CountsOf(parent.get()), (Counts{before.held + 1, 1}));
    {
        spINode held = INode_I::MakeShared(raw);  // the client's first Acquire takes the reference over
        EXPECT_EQ(CountsOf(parent.get()), (Counts{before.held + 1, 0}));
    }
    EXPECT_EQ(CountsOf(parent.get()), before);
    EXPECT_EQ(child->GetParentNodeTypeSafe(error), kNTStructure);

    pcIUTF8String_base name = child->GetNameSafe(error);
    EXPECT_EQ(Text(name), "name");
    EXPECT_EQ(CountsOf(name), (Counts{1, 1}));
    Drop(name);
    pcIUTF8String_base value = child->GetValueSafe(error);
    EXPECT_EQ(Text(value), "value");
    Drop(value);
}

TEST(NodeInterfaceTest, ArgumentsAreHeldForTheCallAndReleasedAfterwards) {
    auto structure = Make<StubStructureNode>();
    auto node = Make<StubSimpleNode>();
    auto path = Make<StubPath>();
    pcIError_base error = nullptr;
    const Counts before = CountsOf(node.get());

    structure->InsertNodeSafe(node.get(), error);
    EXPECT_EQ(error, nullptr);
    EXPECT_TRUE(structure->fCall.nodeGiven);
    EXPECT_EQ(structure->fCall.nodeHeldDuringCall, before.held + 1);
    EXPECT_EQ(CountsOf(node.get()), before);

    // Also when the operation fails.
    structure->fFailure = Failure::kPublicError;
    structure->InsertNodeAtPathSafe(node.get(), path.get(), error);
    ASSERT_NE(error, nullptr);
    Drop(error);
    EXPECT_EQ(CountsOf(node.get()), before);
    EXPECT_EQ(CountsOf(path.get()), (Counts{1, 0}));

    structure->fFailure = Failure::kNone;
    structure->InsertNodeAtPathSafe(nullptr, nullptr, error);
    EXPECT_EQ(error, nullptr);
    EXPECT_FALSE(structure->fCall.nodeGiven);
    EXPECT_FALSE(structure->fCall.pathGiven);
    EXPECT_EQ(structure->GetNodeTypeAtPathSafe(path.get(), error), kNTStructure);
    EXPECT_TRUE(structure->fCall.pathGiven);
}

TEST(NodeInterfaceTest, FlagsCrossAsZeroOrOne) {
    auto node = Make<StubArrayNode>();
    pcIError_base error = nullptr;
    node->ClearSafe(2, 0, error);
    EXPECT_TRUE(node->fCall.flagA);
    EXPECT_FALSE(node->fCall.flagB);
    node->CloneSafe(0, 0xFFFFFFFFu, error);
    EXPECT_FALSE(node->fCall.flagA);
    EXPECT_TRUE(node->fCall.flagB);

    const std::function<uint32()> flags[] = {
        [&] { return node->IsArrayItemSafe(error); },   [&] { return node->IsQualifierNodeSafe(error); },
        [&] { return node->HasQualifiersSafe(error); }, [&] { return node->HasContentSafe(error); },
        [&] { return node->IsEmptySafe(error); },       [&] { return node->HasChangedSafe(error); },
    };
    for (bool value : {true, false}) {
        node->fFlag = value;
        for (const auto& flag : flags) EXPECT_EQ(flag(), value ? 1u : 0u);
    }
    EXPECT_EQ(node->GetArrayFormSafe(error), kAFAlternative);
    EXPECT_EQ(node->GetChildNodeTypeSafe(error), kNTAll);
    EXPECT_EQ(node->GetIndexSafe(error), 7u);
    EXPECT_EQ(error, nullptr);
}

// Every twin answers a failure of its operation with its default result and
// the error; the location names the twin when the failure was not an error.
struct TwinCase {
    const char* what;
    std::function<uint64(StubMetadata&, pcIError_base&)> call;  // result widened to 64 bits
    const char* location;
    bool stringResult = false;  // a successful call hands out a string
};

uint64 P(const void* p) { return reinterpret_cast<uint64>(p); }

const TwinCase kTwins[] = {
    {"GetNodeTypeSafe", [](StubMetadata& n, pcIError_base& e) { return n.GetNodeTypeSafe(e); }, "INode_I:125"},
    {"GetParentSafe", [](StubMetadata& n, pcIError_base& e) { return P(n.GetParentSafe(e)); }, "INode_I:59"},
    {"SetNameSafe", [](StubMetadata& n, pcIError_base& e) { n.SetNameSafe("x", 1, e); return uint64(0); },
     "INode_I:69"},
    {"GetNameSpaceSafe", [](StubMetadata& n, pcIError_base& e) { return P(n.GetNameSpaceSafe(e)); },
     "INode_I:85", true},
    {"GetQualifierNodeTypeSafe",
     [](StubMetadata& n, pcIError_base& e) { return n.GetQualifierNodeTypeSafe("a", 1, "b", 1, e); },
     "INode_I:100"},
    {"IsEmptySafe", [](StubMetadata& n, pcIError_base& e) { return n.IsEmptySafe(e); }, "INode_I:149"},
    {"GetIndexSafe", [](StubMetadata& n, pcIError_base& e) { return n.GetIndexSafe(e); }, "INode_I:137"},
    {"ConvertToMetadataSafe", [](StubMetadata& n, pcIError_base& e) { return P(n.ConvertToMetadataSafe(e)); },
     "INode_I:182"},
    {"GetNodeAtPathSafe", [](StubMetadata& n, pcIError_base& e) { return P(n.GetNodeAtPathSafe(nullptr, e)); },
     "ICompositeNode_I:66"},
    {"IteratorSafe", [](StubMetadata& n, pcIError_base& e) { return P(n.IteratorSafe(e)); }, "ICompositeNode_I:91"},
    {"GetChildNodeTypeSafe",
     [](StubMetadata& n, pcIError_base& e) { return n.GetChildNodeTypeSafe("a", 1, "b", 1, e); },
     "IStructureNode_I:62"},
    {"RemoveNodeSafe", [](StubMetadata& n, pcIError_base& e) { return P(n.RemoveNodeSafe("a", 1, "b", 1, e)); },
     "IStructureNode_I:72"},
    {"GetAboutURISafe", [](StubMetadata& n, pcIError_base& e) { return P(n.GetAboutURISafe(e)); },
     "IMetadata_I:58", true},
};

TEST(NodeInterfaceTest, TwinsNeverThrowAndReportTheirOperationsFailures) {
    for (const TwinCase& c : kTwins) {
        SCOPED_TRACE(c.what);
        auto node = Make<StubMetadata>();

        node->fFailure = Failure::kPublicError;
        pcIError_base error = nullptr;
        EXPECT_EQ(c.call(*node, error), 0u);
        ASSERT_NE(error, nullptr);
        // The very error the operation threw, handed out with one pending reference.
        EXPECT_EQ(error, node->fThrown.get());
        EXPECT_EQ(CountsOf(error), (Counts{2, 1}));
        Drop(error);

        node->fFailure = Failure::kBadAlloc;
        EXPECT_EQ(c.call(*node, error), 0u);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetCode(), 200u);
        EXPECT_EQ(error->GetSeverity(), kSeverityError);
        EXPECT_EQ(Text(error->GetLocation()), std::string(kNodeFile) + c.location);
        Drop(error);

        // Success clears the out-parameter.
        node->fFailure = Failure::kNone;
        error = reinterpret_cast<pcIError_base>(1);
        const uint64 result = c.call(*node, error);
        EXPECT_EQ(error, nullptr);
        if (c.stringResult) {
            ASSERT_NE(result, 0u);
            Drop(reinterpret_cast<pcIUTF8String_base>(result));
        }
    }
}

TEST(NodeInterfaceTest, IteratorTwinsHandOutTheCurrentNode) {
    auto iterator = Make<StubIterator>();
    pcIError_base error = nullptr;
    EXPECT_EQ(iterator->GetNodeTypeSafe(error), kNTNone);
    EXPECT_EQ(iterator->GetNodeSafe(error), nullptr);
    EXPECT_EQ(iterator->NextSafe(error), nullptr);

    auto node = Make<StubSimpleNode>();
    iterator->fNode = node;
    EXPECT_EQ(iterator->GetNodeTypeSafe(error), kNTSimple);
    pINode_base raw = iterator->GetNodeSafe(error);
    EXPECT_EQ(raw, static_cast<INode_v1*>(node.get()));
    EXPECT_EQ(CountsOf(node.get()).pending, 1u);
    Drop(raw);

    iterator->fFailure = Failure::kBadAlloc;
    EXPECT_EQ(iterator->NextSafe(error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(Text(error->GetLocation()), "xmp/toolkit/XMPCore/source/INodeIterator_I:65");
    Drop(error);
}

}  // namespace
