// SPDX-License-Identifier: LicenseRef-Velvane
// Trees whose nodes guard themselves with their locks: every composite
// operation that reaches into children or parents must complete on the
// calling thread without waiting on a lock that thread already holds.

#include <gtest/gtest.h>

#include <thread>

#include "xmp/toolkit/XMPCore/tests/domnode_support.h"

namespace vv_domnode_test {
namespace {

class ThreadSafeTreeTest : public NotifierFixture {
protected:
    void SetUp() override {
        NotifierFixture::SetUp();
        fRoot = Struct("root");
        fArray = Ordered("arr");
        fRoot->EnableThreadSafety();
        fArray->EnableThreadSafety();
        fRoot->AppendNode(fArray);
        for (const char* v : {"1", "2", "3"}) {
            spISimpleNode item = Simple("i", v);
            item->EnableThreadSafety();
            fArray->AppendNode(item);
        }
    }
    spIStructureNode fRoot;
    spIArrayNode fArray;
};

TEST_F(ThreadSafeTreeTest, OperationsAcrossParentsAndChildrenComplete) {
    // Each step touches the locks of a node and of its parent or children.
    spINode item = fArray->GetNodeAtIndex(2);
    ASSERT_TRUE(item);
    EXPECT_EQ(Value(item), "2");
    EXPECT_EQ(item->GetIndex(), 2u);
    EXPECT_TRUE(item->GetParent());
    EXPECT_TRUE(item->GetPath());
    EXPECT_EQ(Visit(fArray->Iterator()).size(), 3u);
    spINode clone = fRoot->Clone();
    ASSERT_TRUE(clone);
    fArray->RemoveNodeAtIndex(1);
    EXPECT_EQ(fArray->ChildCount(), 2u);
    EXPECT_EQ(item->GetIndex(), 1u);
    fRoot->Clear();
    EXPECT_FALSE(item->GetParent() && item->GetParent()->GetParent());
}

TEST_F(ThreadSafeTreeTest, ConcurrentReadersAndAWriterFinish) {
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([this] {
            for (int i = 0; i < 200; ++i) {
                for (sizet k = 1; k <= 3; ++k) {
                    spINode n = fArray->GetNodeAtIndex(k);
                    if (n) (void)n->GetPath();
                }
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        spISimpleNode extra = Simple("x", "9");
        extra->EnableThreadSafety();
        fArray->AppendNode(extra);
        fArray->RemoveNodeAtIndex(fArray->ChildCount());
    }
    for (auto& r : readers) r.join();
    EXPECT_EQ(fArray->ChildCount(), 3u);
}

}  // namespace
}  // namespace vv_domnode_test
