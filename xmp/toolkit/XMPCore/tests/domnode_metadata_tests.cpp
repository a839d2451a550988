// SPDX-License-Identifier: LicenseRef-Velvane
// The metadata root: its identity, about URI, features and alias handling.

#include <gtest/gtest.h>

#include "xmp/toolkit/XMPCore/Interfaces/INameSpacePrefixMap_I.h"
#include "xmp/toolkit/XMPCore/source/XMPCore_Impl.hpp"
#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"
#include "xmp/toolkit/XMPCore/source/XMPUtils.hpp"
#include "xmp/toolkit/XMPCore/tests/domnode_support.h"

namespace vv_domnode_test {
namespace {

class MetadataTest : public NotifierFixture {
protected:
    void SetUp() override {
        NotifierFixture::SetUp();
        XMP_CreateCoreState();
        XMPUtils::Initialize();
        CreateDefaultNameSpacePrefixMap();
        for (const auto& [uri, prefix] : std::vector<std::pair<const char*, const char*>>{
                 {kXMP_NS_XML, "xml"}, {kXMP_NS_DC, "dc"}, {kXMP_NS_XMP, "xmp"}, {kXMP_NS_PDF, "pdf"}}) {
            sRegisteredNamespaces->Define(uri, prefix);
            InsertInDefaultNameSpacePrefixMap(prefix, kNPos, uri, kNPos);
        }
        XMPMeta::RegisterAlias(kXMP_NS_XMP, "Author", kXMP_NS_DC, "creator", kXMP_PropArrayOrdered);
        XMPMeta::RegisterAlias(kXMP_NS_XMP, "Authors", kXMP_NS_DC, "publisher", 0);
        XMPMeta::RegisterAlias(kXMP_NS_PDF, "Title", kXMP_NS_DC, "title", kXMP_PropArrayLangAlt);
        fRoot = CreateMetadata();
    }
    void TearDown() override {
        fRoot.reset();
        DestroyDefaultNameSpacePrefixMap();
        XMPUtils::Terminate();
        XMP_DestroyCoreState();
        NotifierFixture::TearDown();
    }
    spINode Field(const char* ns, const char* name) { return fRoot->GetNode(ns, kNPos, name, kNPos); }

    spIMetadata fRoot;
};

TEST_F(MetadataTest, IdentityOfTheRoot) {
    EXPECT_EQ(fRoot->GetNodeType(), kNTStructure);
    EXPECT_EQ(Text(fRoot->GetName()), "");
    EXPECT_EQ(Text(fRoot->GetNameSpace()), "");
    EXPECT_FALSE(fRoot->GetParent());
    EXPECT_EQ(fRoot->GetParentNodeType(), kNTNone);
    EXPECT_NO_THROW(fRoot->SetName("1 not a name", kNPos));
    EXPECT_NO_THROW(fRoot->SetNameSpace(nullptr, 0));
    EXPECT_FALSE(fRoot->HasChanged());
    EXPECT_EQ(Text(fRoot->GetName()), "");
    EXPECT_TRUE(fRoot->ConvertToMetadata());
    EXPECT_TRUE(fRoot->ConvertToStructureNode());
    EXPECT_EQ(fNotifier.fSeen.size(), 0u);
}

TEST_F(MetadataTest, AboutURIClearAndClone) {
    spcIUTF8String about = fRoot->GetAboutURI();
    fRoot->SetAboutURI("uuid:1", kNPos);
    EXPECT_EQ(Text(about), "uuid:1");
    fRoot->InsertNode(Simple("a", "1"));
    fRoot->EnableFeature("alias", kNPos);

    spINode clone = fRoot->Clone();
    spIMetadata copy = clone->ConvertToMetadata();
    ASSERT_TRUE(copy);
    EXPECT_EQ(Text(copy->GetAboutURI()), "uuid:1");
    EXPECT_EQ(copy->ChildCount(), 1u);
    // The copy's alias mode is off: an alias name is stored as it is.
    copy->InsertNode(Simple("Authors", "x", kXMP_NS_XMP));
    EXPECT_TRUE(copy->GetNode(kXMP_NS_XMP, kNPos, "Authors", kNPos));

    // An empty root is never dropped by cloning.
    spIMetadata empty = CreateMetadata();
    EXPECT_TRUE(empty->Clone(true, true));

    fRoot->Clear(true, false);
    EXPECT_EQ(Text(about), "");
    EXPECT_EQ(fRoot->ChildCount(), 0u);
}

TEST_F(MetadataTest, FeatureKeysMustMatchExactly) {
    for (const char* key : {"Alias", "aliases", "alia", "ALIAS"}) {
        fRoot->EnableFeature(key, kNPos);
        fRoot->InsertNode(Simple("Authors", key, kXMP_NS_XMP));
        EXPECT_TRUE(Field(kXMP_NS_XMP, "Authors")) << key;  // stored under the alias name
        fRoot->RemoveNode(kXMP_NS_XMP, kNPos, "Authors", kNPos);
    }
    fRoot->EnableFeature("aliasXYZ", 5);
    fRoot->InsertNode(Simple("Authors", "v", kXMP_NS_XMP));
    EXPECT_FALSE(fRoot->GetNode(kXMP_NS_XMP, kNPos, "Authors", kNPos) &&
                 Field(kXMP_NS_DC, "publisher") == nullptr);
    EXPECT_EQ(Value(Field(kXMP_NS_DC, "publisher")), "v");
}

TEST_F(MetadataTest, SimpleAliasCreatesFindsAndRemovesTheBase) {
    fRoot->EnableFeature("alias", kNPos);
    fRoot->InsertNode(Simple("Authors", "Ann", kXMP_NS_XMP));
    EXPECT_EQ(Value(Field(kXMP_NS_DC, "publisher")), "Ann");
    EXPECT_EQ(fRoot->ChildCount(), 1u);
    EXPECT_EQ(Value(Field(kXMP_NS_XMP, "Authors")), "Ann");
    fRoot->InsertNode(Simple("Authors", "Bob", kXMP_NS_XMP));  // base exists: unchanged
    EXPECT_EQ(Value(Field(kXMP_NS_DC, "publisher")), "Ann");

    spINode old = fRoot->ReplaceNode(Simple("Authors", "Cy", kXMP_NS_XMP));
    EXPECT_EQ(Value(old), "Ann");
    EXPECT_EQ(Value(Field(kXMP_NS_DC, "publisher")), "Cy");

    spINode removed = fRoot->RemoveNode(kXMP_NS_XMP, kNPos, "Authors", kNPos);
    EXPECT_EQ(Value(removed), "Cy");
    EXPECT_EQ(fRoot->ChildCount(), 0u);

    spcIError error = CatchError([&] { fRoot->ReplaceNode(Simple("Authors", "x", kXMP_NS_XMP)); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), 5u);
}

TEST_F(MetadataTest, AliasToFirstItemOfAnOrderedArray) {
    fRoot->EnableFeature("alias", kNPos);
    fRoot->InsertNode(Simple("Author", "Ann", kXMP_NS_XMP));
    spINode base = Field(kXMP_NS_DC, "creator");
    ASSERT_TRUE(base);
    spIArrayNode array = base->ConvertToArrayNode();
    ASSERT_TRUE(array);
    EXPECT_EQ(array->GetArrayForm(), kAFOrdered);
    EXPECT_EQ(array->ChildCount(), 1u);
    EXPECT_EQ(Value(array->GetNodeAtIndex(1)), "Ann");
    fRoot->InsertNode(Simple("Author", "Bob", kXMP_NS_XMP));
    EXPECT_EQ(array->ChildCount(), 1u);
    EXPECT_EQ(Value(Field(kXMP_NS_XMP, "Author")), "Ann");

    // Removing through an item alias takes the whole array.
    spINode removed = fRoot->RemoveNode(kXMP_NS_XMP, kNPos, "Author", kNPos);
    EXPECT_EQ(removed.get(), base.get());
    EXPECT_FALSE(Field(kXMP_NS_DC, "creator"));
}

TEST_F(MetadataTest, AliasToTheDefaultLanguageItem) {
    spIArrayNode alt = CreateAlternativeArrayNode(kXMP_NS_DC, kNPos, "title", kNPos);
    alt->AppendNode(Simple("title", "Hello", kXMP_NS_DC));
    fRoot->InsertNode(alt);
    fRoot->EnableFeature("alias", kNPos);
    EXPECT_FALSE(Field(kXMP_NS_PDF, "Title"));  // no item carries x-default yet

    fRoot->InsertNode(Simple("Title", "Ignored", kXMP_NS_PDF));
    spINode item = alt->GetNodeAtIndex(1);
    EXPECT_EQ(Value(item), "Hello");
    EXPECT_EQ(Value(item->GetQualifier(kXMP_NS_XML, kNPos, "lang", kNPos)), "x-default");
    EXPECT_EQ(Field(kXMP_NS_PDF, "Title").get(), item.get());
    EXPECT_EQ(alt->ChildCount(), 1u);

    // From nothing: a new alternative array whose first item carries it.
    fRoot->RemoveNode(kXMP_NS_DC, kNPos, "title", kNPos);
    fRoot->InsertNode(Simple("Title", "Hi", kXMP_NS_PDF));
    spIArrayNode made = Field(kXMP_NS_DC, "title")->ConvertToArrayNode();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetArrayForm(), kAFAlternative);
    EXPECT_EQ(Value(made->GetNodeAtIndex(1)), "Hi");
    EXPECT_EQ(Value(Field(kXMP_NS_PDF, "Title")), "Hi");
}

}  // namespace
}  // namespace vv_domnode_test
