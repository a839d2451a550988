// SPDX-License-Identifier: LicenseRef-Velvane
// Arrays, structures, paths over them and node iterators.

#include <gtest/gtest.h>

#include <functional>

#include "xmp/toolkit/XMPCore/tests/domnode_support.h"

namespace vv_domnode_test {
namespace {

class ArrayTest : public NotifierFixture {
protected:
    void SetUp() override {
        NotifierFixture::SetUp();
        fArray = Ordered("arr");
        for (const char* v : {"1", "2", "3"}) fArray->AppendNode(Simple("i", v));
    }
    std::vector<std::string> Values() {
        std::vector<std::string> out;
        for (sizet i = 1; i <= fArray->ChildCount(); ++i) {
            spINode item = fArray->GetNodeAtIndex(i);
            EXPECT_EQ(item->GetIndex(), i);
            out.push_back(Value(item));
        }
        return out;
    }
    spIArrayNode fArray;
};

TEST_F(ArrayTest, FormsAndKinds) {
    EXPECT_EQ(CreateUnorderedArrayNode(kNS, kNPos, "a", kNPos)->GetArrayForm(), kAFUnordered);
    EXPECT_EQ(CreateOrderedArrayNode(kNS, kNPos, "a", kNPos)->GetArrayForm(), kAFOrdered);
    EXPECT_EQ(CreateAlternativeArrayNode(kNS, kNPos, "a", kNPos)->GetArrayForm(), kAFAlternative);
    EXPECT_EQ(fArray->GetNodeType(), kNTArray);
    EXPECT_EQ(fArray->GetChildNodeType(), kNTSimple);
    EXPECT_TRUE(fArray->ConvertToArrayNode());
    EXPECT_FALSE(fArray->ConvertToStructureNode());
}

TEST_F(ArrayTest, IndexBounds) {
    EXPECT_FALSE(fArray->GetNodeAtIndex(0));
    EXPECT_FALSE(fArray->GetNodeAtIndex(4));
    EXPECT_FALSE(fArray->RemoveNodeAtIndex(0));
    EXPECT_FALSE(fArray->RemoveNodeAtIndex(4));
    for (sizet bad : {sizet{0}, sizet{5}}) {
        spcIError error = CatchError([&] { fArray->InsertNodeAtIndex(Simple("x"), bad); });
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetDomain(), kDomainGeneral);
        EXPECT_EQ(error->GetCode(), 5u);
        EXPECT_EQ(Text(error->GetMessage()), "Trying to insert a node at an invalid index");
    }
    spcIError error = CatchError([&] { fArray->ReplaceNodeAtIndex(Simple("x"), 4); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), 5u);
    EXPECT_EQ(Values(), (std::vector<std::string>{"1", "2", "3"}));

    fArray->InsertNodeAtIndex(Simple("x", "4"), 4);
    fArray->InsertNodeAtIndex(Simple("x", "0"), 1);
    EXPECT_EQ(Values(), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
}

TEST_F(ArrayTest, RemoveAndReplaceRenumber) {
    spINode second = fArray->GetNodeAtIndex(2);
    spINode removed = fArray->RemoveNodeAtIndex(2);
    EXPECT_EQ(removed.get(), second.get());
    EXPECT_EQ(removed->GetIndex(), 0u);
    EXPECT_FALSE(removed->IsArrayItem());
    EXPECT_EQ(removed->GetParentNodeType(), kNTNone);
    EXPECT_EQ(Values(), (std::vector<std::string>{"1", "3"}));

    spINode old = fArray->ReplaceNodeAtIndex(removed, 1);  // detached again: may go back in
    EXPECT_EQ(Value(old), "1");
    EXPECT_EQ(Values(), (std::vector<std::string>{"2", "3"}));
}

TEST_F(ArrayTest, ItemKindIsFixedByTheFirstItem) {
    spIArrayNode empty = Ordered("e");
    EXPECT_EQ(empty->GetChildNodeType(), kNTAll);
    empty->AppendNode(Struct("s"));
    spcIError error = CatchError([&] { empty->AppendNode(Simple("x")); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetDomain(), kDomainDataModel);
    EXPECT_EQ(error->GetCode(), 6u);
    EXPECT_EQ(Parameters(*error), (std::vector<std::string>{"4", "1"}));

    // Replacing the only item by another kind is refused too.
    error = CatchError([&] { empty->ReplaceNodeAtIndex(Simple("x"), 1); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), 6u);
    EXPECT_EQ(empty->GetChildNodeType(), kNTStructure);

    empty->RemoveNodeAtIndex(1);
    EXPECT_NO_THROW(empty->AppendNode(Simple("x")));
}

TEST_F(ArrayTest, RefusedNodes) {
    spcIError error = CatchError([&] { fArray->AppendNode(spINode()); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetDomain(), kDomainGeneral);
    EXPECT_EQ(error->GetCode(), 1u);
    error = CatchError([&] { Ordered("other")->AppendNode(fArray->GetNodeAtIndex(1)); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), 3u);
    EXPECT_EQ(Text(error->GetMessage()), "node is already a part of tree");
    EXPECT_EQ(fArray->ChildCount(), 3u);
}

TEST_F(ArrayTest, ClearDetachesItems) {
    spINode first = fArray->GetNodeAtIndex(1);
    fArray->Clear(true, false);
    EXPECT_EQ(fArray->ChildCount(), 0u);
    EXPECT_FALSE(fArray->HasContent());
    EXPECT_FALSE(fArray->Iterator());
    EXPECT_EQ(first->GetParentNodeType(), kNTNone);
    EXPECT_EQ(HeldCount(first), 1u);
}

class StructureTest : public NotifierFixture {};

TEST_F(StructureTest, FieldsByQualifiedNameInKeyOrder) {
    spIStructureNode s = Struct("s");
    for (const auto& [ns, name] : std::vector<std::pair<const char*, const char*>>{
             {kNS2, "a"}, {kNS, "bb"}, {kNS, "b"}, {kNS, "B"}, {kNS, "a"}}) {
        s->InsertNode(Simple(name, ns, ns));
    }
    std::vector<std::string> order;
    for (spINodeIterator it = s->Iterator(); it; it = it->Next()) {
        order.push_back(Text(it->GetNode()->GetNameSpace()).substr(12) + "/" + Text(it->GetNode()->GetName()));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"a/B", "a/a", "a/b", "a/bb", "b/a"}));
    EXPECT_EQ(s->ChildCount(), 5u);

    EXPECT_EQ(s->GetChildNodeType(kNS2, kNPos, "a", kNPos), kNTSimple);
    EXPECT_EQ(s->GetChildNodeType(kNS2, kNPos, "b", kNPos), kNTNone);
    EXPECT_FALSE(s->GetNode(kNS, kNPos, "", kNPos));
    EXPECT_FALSE(s->GetNode(kNS, kNPos, nullptr, 0));
    EXPECT_FALSE(s->RemoveNode(kNS, kNPos, "zz", kNPos));
}

TEST_F(StructureTest, InsertReplaceRemoveErrors) {
    spIStructureNode s = Struct("s");
    s->InsertNode(Simple("a", "1"));
    spcIError error = CatchError([&] { s->InsertNode(Simple("a", "2")); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), 4u);
    EXPECT_EQ(Text(error->GetMessage()), "a node already exists with the same qualified name");
    EXPECT_EQ(Parameters(*error), (std::vector<std::string>{kNS, "a"}));

    error = CatchError([&] { s->ReplaceNode(Simple("b", "2")); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), 5u);
    EXPECT_EQ(s->ChildCount(), 1u);

    spINode old = s->ReplaceNode(Simple("a", "3"));
    EXPECT_EQ(Value(old), "1");
    EXPECT_EQ(old->GetParentNodeType(), kNTNone);
    EXPECT_EQ(Value(s->GetNode(kNS, kNPos, "a", kNPos)), "3");

    spINode removed = s->RemoveNode(kNS, kNPos, "a", kNPos);
    EXPECT_EQ(Value(removed), "3");
    EXPECT_EQ(s->ChildCount(), 0u);
    EXPECT_NO_THROW(Struct("t")->InsertNode(removed));  // free again
}

TEST_F(StructureTest, PathNavigation) {
    spIStructureNode root = Struct("root");
    spIArrayNode arr = Ordered("arr");
    root->InsertNode(arr);
    for (const char* lang : {"fr-x", "fr", "en"}) {
        spISimpleNode item = Simple("i", lang);
        item->InsertQualifier(Simple("lang", lang, kNS2));
        arr->AppendNode(item);
    }
    spISimpleNode leaf = Simple("leaf", "v");
    leaf->InsertQualifier(Simple("q", "qv"));
    root->InsertNode(leaf);

    struct Case {
        const char* what;
        std::vector<Seg> path;
        std::string expected;
    };
    const Case cases[] = {
        {"empty path is this node", {}, "<not simple>"},
        {"property", {{1, kNS, "leaf", 0, nullptr}}, "v"},
        {"property on a simple node passes over", {{1, kNS, "leaf", 0, nullptr}, {1, kNS, "z", 0, nullptr}}, "v"},
        {"missing property", {{1, kNS, "nope", 0, nullptr}}, "<none>"},
        {"array index", {{1, kNS, "arr", 0, nullptr}, {2, kNS, "", 2, nullptr}}, "fr"},
        {"index out of range", {{1, kNS, "arr", 0, nullptr}, {2, kNS, "", 4, nullptr}}, "<none>"},
        {"index on a non-array", {{1, kNS, "leaf", 0, nullptr}, {2, kNS, "", 1, nullptr}}, "<none>"},
        {"qualifier", {{1, kNS, "leaf", 0, nullptr}, {4, kNS, "q", 0, nullptr}}, "qv"},
        {"missing qualifier", {{1, kNS, "arr", 0, nullptr}, {4, kNS, "q", 0, nullptr}}, "<none>"},
        {"selector matches exactly", {{1, kNS, "arr", 0, nullptr}, {8, kNS2, "lang", 0, "fr"}}, "fr"},
        {"selector without match", {{1, kNS, "arr", 0, nullptr}, {8, kNS2, "lang", 0, "de"}}, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spINode found = root->GetNodeAtPath(MakePath(c.path));
        EXPECT_EQ(Value(found), c.expected);
        EXPECT_EQ(root->GetNodeTypeAtPath(MakePath(c.path)),
                  found ? found->GetNodeType() : kNTNone);
    }
    EXPECT_FALSE(root->GetNodeAtPath(spcIPath()));

    spcIError error = CatchError([&] { root->GetNodeAtPath(MakePath({{16, kNS, "x", 0, nullptr}})); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), 4u);
    EXPECT_EQ(Text(error->GetMessage()), "unhandled situtation occured");

    for (const auto& call : {std::function<void()>([&] { root->InsertNodeAtPath(Simple("x"), MakePath({})); }),
                             std::function<void()>([&] { root->ReplaceNodeAtPath(Simple("x"), MakePath({})); })}) {
        spcIError notYet = CatchError(call);
        ASSERT_NE(notYet, nullptr);
        EXPECT_EQ(notYet->GetCode(), kGECNotImplemented);
    }
}

TEST_F(StructureTest, RemoveNodeAtPathRemovesFromTheHoldingParent) {
    spIStructureNode root = Struct("root");
    spIArrayNode arr = Ordered("arr");
    root->InsertNode(arr);
    arr->AppendNode(Simple("i", "1"));
    arr->AppendNode(Simple("i", "2"));
    spISimpleNode leaf = Simple("leaf");
    leaf->InsertQualifier(Simple("q", "qv"));
    root->InsertNode(leaf);

    spINode item = root->RemoveNodeAtPath(MakePath({{1, kNS, "arr", 0, nullptr}, {2, kNS, "", 1, nullptr}}));
    EXPECT_EQ(Value(item), "1");
    EXPECT_EQ(Value(arr->GetNodeAtIndex(1)), "2");
    spINode q = root->RemoveNodeAtPath(MakePath({{1, kNS, "leaf", 0, nullptr}, {4, kNS, "q", 0, nullptr}}));
    EXPECT_EQ(Value(q), "qv");
    EXPECT_FALSE(leaf->HasQualifiers());
    EXPECT_FALSE(root->RemoveNodeAtPath(MakePath({{1, kNS, "none", 0, nullptr}})));
    EXPECT_FALSE(root->RemoveNodeAtPath(MakePath({})));  // a root has nowhere to be removed from
    spINode field = root->RemoveNodeAtPath(MakePath({{1, kNS, "leaf", 0, nullptr}}));
    EXPECT_EQ(field.get(), leaf.get());
    EXPECT_EQ(root->ChildCount(), 1u);
}

TEST_F(StructureTest, IteratorEndsAndStaysTheSameObject) {
    spIArrayNode arr = Ordered("arr");
    arr->AppendNode(Simple("i", "1"));
    arr->AppendNode(Simple("i", "2"));
    spINodeIterator it = arr->Iterator();
    ASSERT_TRUE(it);
    EXPECT_EQ(Value(it->GetNode()), "1");
    spINodeIterator next = it->Next();
    EXPECT_EQ(next.get(), it.get());
    EXPECT_EQ(Value(it->GetNode()), "2");
    EXPECT_FALSE(it->Next());
    EXPECT_EQ(it->GetNodeType(), kNTNone);
    EXPECT_FALSE(it->GetNode());
    EXPECT_FALSE(it->Next());
}

}  // namespace
}  // namespace vv_domnode_test
