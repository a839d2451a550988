// SPDX-License-Identifier: LicenseRef-Velvane
// The common node and simple nodes through their public interfaces.

#include <gtest/gtest.h>

#include "xmp/toolkit/XMPCore/tests/domnode_support.h"

namespace vv_domnode_test {
namespace {

class NodeTest : public NotifierFixture {};

TEST_F(NodeTest, NameRules) {
    struct Case {
        const char* name;
        sizet length;
        bool ok;
        eErrorDomain domain;
        eErrorCode code;
    };
    const Case cases[] = {
        {"[]", kNPos, true, 0, 0},
        {"title", kNPos, true, 0, 0},
        {"_a-b.c9", kNPos, true, 0, 0},
        {"\xC3\xA9" "12", kNPos, true, 0, 0},  // U+00E9 then digits
        {"dc:title", kNPos, false, kDomainDataModel, 102},
        {"9lives", kNPos, false, kDomainDataModel, 102},
        {"-x", kNPos, false, kDomainDataModel, 102},
        {"[a]", kNPos, false, kDomainDataModel, 102},
        {"a\xC3", kNPos, false, kDomainDataModel, 102},  // truncated UTF-8
        {"abc", 2, true, 0, 0},
        {"", kNPos, false, kDomainGeneral, 1},
        {"abc", 0, false, kDomainGeneral, 1},
        {nullptr, 3, false, kDomainGeneral, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "<null>");
        if (c.ok) {
            spISimpleNode node = CreateSimpleNode(kNS, kNPos, c.name, c.length, nullptr, 0);
            EXPECT_EQ(Text(node->GetName()), std::string(c.name, c.length == kNPos ? strlen(c.name) : c.length));
            continue;
        }
        spcIError error = CatchError([&] { CreateSimpleNode(kNS, kNPos, c.name, c.length, nullptr, 0); });
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetDomain(), c.domain);
        EXPECT_EQ(error->GetCode(), c.code);
        EXPECT_EQ(Text(error->GetMessage()),
                  c.code == 1 ? "name can't be null or empty" : "name is not a valid XML Name");
    }
    EXPECT_EQ(fNotifier.fSeen.size(), 8u);  // every refusal is shown to the notifier
}

TEST_F(NodeTest, NameSpaceRules) {
    EXPECT_NO_THROW(CreateStructureNode("x", kNPos, "a", kNPos));
    for (const char* ns : {static_cast<const char*>(nullptr), ""}) {
        spcIError error = CatchError([&] { CreateStructureNode(ns, kNPos, "a", kNPos); });
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetCode(), 1u);
        EXPECT_EQ(Text(error->GetMessage()), "nameSpace can't be null or empty");
    }
}

TEST_F(NodeTest, RenameRegistersChangeOnlyWhenTheNameDiffers) {
    spISimpleNode node = Simple("a");
    node->SetName("a", kNPos);
    node->SetNameSpace(kNS, kNPos);
    EXPECT_FALSE(node->HasChanged());
    spcIUTF8String before = node->GetName();
    node->SetName("b", kNPos);
    EXPECT_TRUE(node->HasChanged());
    EXPECT_EQ(Text(before), "a");  // names are replaced, not edited in place
    EXPECT_EQ(Text(node->GetName()), "b");
    EXPECT_ANY_THROW(node->SetName("1b", kNPos));
    EXPECT_EQ(Text(node->GetName()), "b");
}

TEST_F(NodeTest, RenamingOntoASiblingFailsAndChangesNothing) {
    spIStructureNode parent = Struct("s");
    spISimpleNode a = Simple("a", "1"), b = Simple("b", "2");
    parent->InsertNode(a);
    parent->InsertNode(b);
    spcIError error = CatchError([&] { b->SetName("a", kNPos); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetDomain(), kDomainDataModel);
    EXPECT_EQ(error->GetCode(), 4u);
    EXPECT_EQ(Value(parent->GetNode(kNS, kNPos, "a", kNPos)), "1");
    EXPECT_EQ(Value(parent->GetNode(kNS, kNPos, "b", kNPos)), "2");

    // A free name moves the field to its new key.
    b->SetNameSpace(kNS2, kNPos);
    EXPECT_FALSE(parent->GetNode(kNS, kNPos, "b", kNPos));
    EXPECT_EQ(parent->GetNode(kNS2, kNPos, "b", kNPos).get(), b.get());

    // Items of an array never collide.
    spIArrayNode array = Ordered("arr");
    spISimpleNode i1 = Simple("x", "1"), i2 = Simple("y", "2");
    array->AppendNode(i1);
    array->AppendNode(i2);
    EXPECT_NO_THROW(i2->SetName("x", kNPos));
    EXPECT_EQ(Text(i1->GetName()), "arr");  // items report the array's name
    EXPECT_EQ(Text(i1->GetNameSpace()), kNS);
}

TEST_F(NodeTest, QualifiersAndTheirParent) {
    spIStructureNode owner = Struct("s");
    EXPECT_FALSE(owner->RemoveQualifier(kNS, kNPos, "q", kNPos));
    EXPECT_FALSE(owner->HasQualifiers());
    EXPECT_TRUE(owner->IsEmpty());

    spISimpleNode q = Simple("q", "v");
    owner->InsertQualifier(q);
    EXPECT_TRUE(q->IsQualifierNode());
    EXPECT_EQ(owner->QualifiersCount(), 1u);
    EXPECT_FALSE(owner->IsEmpty());
    EXPECT_EQ(q->GetParent().get(), owner.get());  // the owner, not the private container
    EXPECT_EQ(q->GetParentNodeType(), kNTStructure);
    EXPECT_EQ(owner->GetQualifierNodeType(kNS, kNPos, "q", kNPos), kNTSimple);
    EXPECT_EQ(owner->GetQualifier(kNS, kNPos, "q", kNPos).get(), q.get());

    spcIError dup = CatchError([&] { owner->InsertQualifier(Simple("q")); });
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->GetCode(), 4u);

    spISimpleNode q2 = Simple("q", "w");
    spINode old = owner->ReplaceQualifier(q2);
    EXPECT_EQ(old.get(), q.get());
    EXPECT_FALSE(q->IsQualifierNode());
    EXPECT_EQ(q->GetParentNodeType(), kNTNone);
    EXPECT_TRUE(q2->IsQualifierNode());
    EXPECT_EQ(Visit(owner->QualifiersIterator()), std::vector<std::string>{"q"});

    spINode removed = owner->RemoveQualifier(kNS, kNPos, "q", kNPos);
    EXPECT_EQ(removed.get(), q2.get());
    EXPECT_FALSE(q2->IsQualifierNode());
    EXPECT_FALSE(owner->QualifiersIterator());

    // A qualifier elsewhere cannot be inserted as a child.
    spISimpleNode q3 = Simple("q3");
    owner->InsertQualifier(q3);
    spcIError busy = CatchError([&] { Struct("t")->InsertNode(q3); });
    ASSERT_NE(busy, nullptr);
    EXPECT_EQ(busy->GetCode(), 3u);
}

TEST_F(NodeTest, SimpleValueAndFlag) {
    spISimpleNode node = Simple("a");
    EXPECT_FALSE(node->HasContent());
    EXPECT_TRUE(node->IsEmpty());
    spcIUTF8String kept = node->GetValue();
    node->SetValue("x", kNPos);
    EXPECT_EQ(Text(kept), "x");  // the handle is the value string itself
    node->AcknowledgeChanges();
    node->SetValue("x", kNPos);
    EXPECT_TRUE(node->HasChanged());  // same value still counts

    node->SetURIType(true);
    node->Clear(true, false);
    EXPECT_EQ(Text(node->GetValue()), "");
    EXPECT_TRUE(node->IsURIType());
    EXPECT_TRUE(node->ConvertToSimpleNode());
    EXPECT_FALSE(node->ConvertToArrayNode());
    EXPECT_FALSE(node->ConvertToStructureNode());
    EXPECT_FALSE(node->ConvertToMetadata());
}

TEST_F(NodeTest, ChangesPropagateToTheRootAndAreAcknowledged) {
    spIMetadata root = CreateMetadata();
    spIStructureNode s = Struct("s");
    spIArrayNode a = Ordered("a");
    spISimpleNode leaf = Simple("leaf", "v");
    root->InsertNode(s);
    s->InsertNode(a);
    a->AppendNode(leaf);
    root->AcknowledgeChanges();
    for (const spINode& n : std::vector<spINode>{root, s, a, leaf}) EXPECT_FALSE(n->HasChanged());

    leaf->SetValue("w", kNPos);
    for (const spINode& n : std::vector<spINode>{root, s, a, leaf}) EXPECT_TRUE(n->HasChanged());
    root->AcknowledgeChanges();
    for (const spINode& n : std::vector<spINode>{root, s, a, leaf}) EXPECT_FALSE(n->HasChanged());
}

TEST_F(NodeTest, ReferenceCountsAndParentPinning) {
    spISimpleNode leaf = Simple("leaf", "v");
    INode_v1* rootRaw;
    {
        spIStructureNode root = Struct("root");
        root->InsertNode(leaf);
        rootRaw = root.get();
        EXPECT_EQ(CountsOf(rootRaw).held, 2u);  // our handle + the leaf's pin
        EXPECT_EQ(HeldCount(leaf), 2u);         // our handle + the child list
    }
    // The leaf keeps its parent alive.
    EXPECT_EQ(CountsOf(rootRaw).held, 1u);
    spINode parent = leaf->GetParent();
    EXPECT_EQ(parent.get(), rootRaw);
    EXPECT_EQ(parent->ConvertToStructureNode()->ChildCount(), 1u);
    parent.reset();

    // Detached: no pin, only our handle.
    spINode taken = leaf->GetParent()->ConvertToStructureNode()->RemoveNode(kNS, kNPos, "leaf", kNPos);
    EXPECT_EQ(HeldCount(leaf), 2u);  // leaf + taken
    taken.reset();
    EXPECT_EQ(HeldCount(leaf), 1u);
    EXPECT_FALSE(leaf->GetParent());
}

TEST_F(NodeTest, CloneOptionsAndQualifiers) {
    spISimpleNode withQualifier = Simple("a");
    withQualifier->InsertQualifier(Simple("q", "v"));
    withQualifier->SetURIType(true);

    spINode keep = withQualifier->Clone(true, false);
    ASSERT_TRUE(keep);
    EXPECT_EQ(keep->QualifiersCount(), 1u);
    EXPECT_TRUE(keep->GetQualifier(kNS, kNPos, "q", kNPos)->IsQualifierNode());
    EXPECT_EQ(keep->GetQualifier(kNS, kNPos, "q", kNPos)->GetParent().get(), keep.get());
    EXPECT_TRUE(keep->ConvertToSimpleNode()->IsURIType());
    EXPECT_TRUE(keep->HasChanged());
    EXPECT_EQ(keep->GetParentNodeType(), kNTNone);
    EXPECT_FALSE(withQualifier->Clone(true, true));

    spISimpleNode bare = Simple("b");
    EXPECT_FALSE(bare->Clone(true, false));
    spINode copy = bare->Clone(false, false);
    ASSERT_TRUE(copy);
    EXPECT_EQ(Value(copy), "");

    // Deep copy: changing the copy leaves the original alone.
    spIStructureNode s = Struct("s");
    spIStructureNode inner = Struct("inner");
    inner->InsertNode(Simple("x", "1"));
    s->InsertNode(inner);
    spINode deep = s->Clone();
    spINode deepX = deep->ConvertToStructureNode()->GetNodeAtPath(
        MakePath({{1, kNS, "inner", 0, nullptr}, {1, kNS, "x", 0, nullptr}}));
    deepX->ConvertToSimpleNode()->SetValue("2", kNPos);
    EXPECT_EQ(Value(inner->GetNode(kNS, kNPos, "x", kNPos)), "1");

    // A structure whose only field is empty disappears when empties are dropped.
    spIStructureNode hollow = Struct("h");
    hollow->InsertNode(Simple("e"));
    EXPECT_FALSE(hollow->Clone(true, false));
}

TEST_F(NodeTest, DetachedNodeHasAnEmptyPath) {
    spIPath path = Simple("a")->GetPath();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->Size(), 0u);
}

}  // namespace
}  // namespace vv_domnode_test
