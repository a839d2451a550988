// SPDX-License-Identifier: LicenseRef-Velvane
// DOM paths and their segments: making, editing, writing out and the paths
// nodes report for themselves.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "xmp/toolkit/XMPCore/Interfaces/INameSpacePrefixMap_I.h"
#include "xmp/toolkit/XMPCore/source/PathImpl.h"
#include "xmp/toolkit/XMPCore/source/PathSegmentImpl.h"
#include "xmp/toolkit/XMPCore/tests/domnode_support.h"

namespace vv_domnode_test {
namespace {

constexpr const char* kDC = "urn:vv:test:dc";
constexpr const char* kLang = "urn:vv:test:lang";

class PathTest : public NotifierFixture {
protected:
    static spINameSpacePrefixMap Map(std::initializer_list<std::pair<const char*, const char*>> pairs) {
        spINameSpacePrefixMap map = CreateNameSpacePrefixMap();
        for (const auto& [prefix, ns] : pairs) map->Insert(prefix, kNPos, ns, kNPos);
        return map;
    }
    static spIPath PathOf(std::initializer_list<spIPathSegment> segments) {
        spIPath path = CreatePath();
        for (const spIPathSegment& s : segments) path->AppendPathSegment(s);
        return path;
    }
    void ExpectError(const spcIError& error, eErrorDomain domain, eErrorCode code, const std::string& message) {
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetDomain(), domain);
        EXPECT_EQ(error->GetCode(), code);
        EXPECT_EQ(error->GetSeverity(), kSeverityError);
        EXPECT_EQ(Text(error->GetMessage()), message);
        ASSERT_FALSE(fNotifier.fSeen.empty());
        EXPECT_EQ(fNotifier.fSeen.back(), error);
    }
};

TEST_F(PathTest, SegmentKindsCarryTheirFields) {
    struct Case {
        spIPathSegment segment;
        eSegmentType kind;
        const char* name;
        sizet index;
        const char* value;
    };
    const Case cases[] = {
        {CreatePropertyPathSegment(kDC, kNPos, "title", kNPos), kPathSegmentProperty, "title", kNPos, ""},
        {CreateArrayIndexPathSegment(kDC, kNPos, 0), kPathSegmentArrayIndex, "", 0, ""},
        {CreateArrayIndexPathSegment(kDC, kNPos, 7), kPathSegmentArrayIndex, "", 7, ""},
        {CreateQualifierPathSegment(kDC, kNPos, "langXY", 4), kPathSegmentQualifier, "lang", kNPos, ""},
        {CreateQualifierSelectorPathSegment(kDC, kNPos, "lang", kNPos, "de-CH", 2), kPathSegmentQualifierSelector,
         "lang", kNPos, "de"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(c.segment->GetType(), c.kind);
        EXPECT_EQ(Text(c.segment->GetNameSpace()), kDC);
        EXPECT_EQ(Text(c.segment->GetName()), c.name);
        EXPECT_EQ(c.segment->GetIndex(), c.index);
        EXPECT_EQ(Text(c.segment->GetValue()), c.value);

        spIPathSegment copy = c.segment->GetInternalPathSegment()->Clone();
        EXPECT_NE(copy, c.segment);
        EXPECT_NE(copy->GetName(), c.segment->GetName());  // fresh strings, not shared ones
        EXPECT_EQ(copy->GetType(), c.kind);
        EXPECT_EQ(copy->GetIndex(), c.index);
        EXPECT_EQ(Text(copy->GetName()), c.name);
        EXPECT_EQ(Text(copy->GetValue()), c.value);
    }
    EXPECT_TRUE(fNotifier.fSeen.empty());
}

TEST_F(PathTest, SegmentMakersRefuseMissingText) {
    struct Case {
        std::function<void()> make;
        const char* message;
        std::vector<std::string> tail;  // parameters after the pointers
    };
    const Case cases[] = {
        {[] { CreatePropertyPathSegment(kDC, kNPos, "", kNPos); },
         "Parameters to CreatePropertyPathSegment() are not as expected",
         {std::to_string(std::strlen(kDC)), "0", kDC, ""}},
        {[] { CreatePropertyPathSegment(kDC, 0, "t", 1); },
         "Parameters to CreatePropertyPathSegment() are not as expected", {"0", "1", "", "t"}},
        {[] { CreateQualifierPathSegment(nullptr, 3, "t", 1); },
         "Parameters to CreateQualifierPathSegment() are not as expected", {"3", "1", "t"}},
        {[] { CreateQualifierPathSegment(kDC, 3, nullptr, kNPos); },
         "Parameters to CreateQualifierPathSegment() are not as expected", {"3", std::to_string(kNPos), "urn"}},
        {[] { CreateArrayIndexPathSegment("", kNPos, 1); },
         "Parameters to CreateArrayIndexPathSegment() are not as expected", {"0", ""}},
        {[] { CreateArrayIndexPathSegment(nullptr, 4, 1); },
         "Parameters to CreateArrayIndexPathSegment() are not as expected", {"4"}},
        {[] { CreateQualifierSelectorPathSegment(kDC, kNPos, "lang", kNPos, "", kNPos); },
         "Parameters to CreateQualifierSelectorPathSegment() are not as expected",
         {std::to_string(std::strlen(kDC)), "4", "0"}},
        {[] { CreateQualifierSelectorPathSegment(kDC, 2, "lang", 4, nullptr, 1); },
         "Parameters to CreateQualifierSelectorPathSegment() are not as expected", {"2", "4", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        spcIError error = CatchError(c.make);
        ExpectError(error, kDomainGeneral, kGECParametersNotAsExpected, c.message);
        if (!error) continue;
        std::vector<std::string> params = Parameters(*error);
        ASSERT_GE(params.size(), c.tail.size());
        EXPECT_EQ(std::vector<std::string>(params.end() - static_cast<std::ptrdiff_t>(c.tail.size()), params.end()),
                  c.tail);
    }
}

TEST_F(PathTest, EditingKeepsOrderAndSharesSegments) {
    spIPathSegment a = CreatePropertyPathSegment(kDC, kNPos, "a", kNPos);
    spIPathSegment b = CreateArrayIndexPathSegment(kDC, kNPos, 2);
    spIPathSegment c = CreateQualifierPathSegment(kLang, kNPos, "c", kNPos);
    spIPath path = PathOf({a, b, c});
    ASSERT_EQ(path->Size(), 3u);
    EXPECT_EQ(path->GetPathSegment(1), a);
    EXPECT_EQ(path->GetPathSegment(3), c);  // the last index is valid

    spIPath other = PathOf({a});  // one segment object may sit in several paths
    EXPECT_EQ(other->GetPathSegment(1), path->GetPathSegment(1));

    EXPECT_EQ(path->RemovePathSegment(2), b);
    ASSERT_EQ(path->Size(), 2u);
    EXPECT_EQ(path->GetPathSegment(2), c);
    EXPECT_EQ(path->RemovePathSegment(2), c);
    EXPECT_EQ(path->Size(), 1u);

    path->Clear();
    EXPECT_EQ(path->Size(), 0u);
    EXPECT_EQ(other->Size(), 1u);
}

TEST_F(PathTest, IndexAndArgumentErrorsLeaveThePathAlone) {
    spIPath path = PathOf({CreatePropertyPathSegment(kDC, kNPos, "a", kNPos),
                           CreatePropertyPathSegment(kDC, kNPos, "b", kNPos)});
    struct Case {
        std::function<void()> call;
        eErrorCode code;
        const char* message;
        std::vector<std::string> params;
    };
    const Case cases[] = {
        {[&] { path->GetPathSegment(0); }, kGECIndexOutOfBounds,
         "Requested Index to PathImpl::GetPathSegment is out of bounds", {"2", "0"}},
        {[&] { path->GetPathSegment(3); }, kGECIndexOutOfBounds,
         "Requested Index to PathImpl::GetPathSegment is out of bounds", {"2", "3"}},
        {[&] { path->RemovePathSegment(0); }, kGECIndexOutOfBounds,
         "Requested Index to PathImpl::RemovePathSegment is out of bounds", {"2", "0"}},
        {[&] { path->RemovePathSegment(3); }, kGECIndexOutOfBounds,
         "Requested Index to PathImpl::RemovePathSegment is out of bounds", {"2", "3"}},
        {[&] { path->Clone(0, 1); }, kGECIndexOutOfBounds,
         "Requested startIndex to PathImpl::Clone is out of bounds", {"2", "0"}},
        {[&] { path->Clone(3, 1); }, kGECIndexOutOfBounds,
         "Requested startIndex to PathImpl::Clone is out of bounds", {"2", "3"}},
        {[&] { path->AppendPathSegment(spcIPathSegment()); }, kGECParametersNotAsExpected,
         "Parameters to PathImpl::AppendPathSegment are not as expected", {}},
        {[&] { path->SetNameSpacePrefixMap(spcINameSpacePrefixMap()); }, kGECParametersNotAsExpected,
         "Parameters to PathImpl::SetNameSpacePrefixMap are not as expected", {}},
    };
    fNotifier.fAnswer = true;  // thrown whatever the notifier answers
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        spcIError error = CatchError(c.call);
        ExpectError(error, kDomainGeneral, c.code, c.message);
        if (error && !c.params.empty()) {
            EXPECT_EQ(Parameters(*error), c.params);
        }
        EXPECT_EQ(path->Size(), 2u);
    }
}

TEST_F(PathTest, CloneTakesARangeAndCopiesTheOwnMap) {
    spIPath path = PathOf({CreatePropertyPathSegment(kDC, kNPos, "a", kNPos),
                           CreatePropertyPathSegment(kDC, kNPos, "b", kNPos),
                           CreatePropertyPathSegment(kDC, kNPos, "c", kNPos)});
    struct Case {
        sizet start;
        sizet count;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {1, kNPos, {"a", "b", "c"}}, {2, 1, {"b"}}, {2, 5, {"b", "c"}}, {3, 100, {"c"}}, {1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start * 1000 + c.count);
        spIPath copy = path->Clone(c.start, c.count);
        ASSERT_EQ(copy->Size(), c.names.size());
        for (sizet i = 1; i <= copy->Size(); ++i) {
            EXPECT_EQ(copy->GetPathSegment(i), path->GetPathSegment(c.start + i - 1));  // same objects
        }
    }

    // A count of 0 still carries a private copy of the own map.
    spINameSpacePrefixMap map = Map({{"dc", kDC}});
    path->SetNameSpacePrefixMap(map);
    spIPath empty = path->Clone(1, 0);
    empty->AppendPathSegment(CreatePropertyPathSegment(kDC, kNPos, "x", kNPos));
    path->SetNameSpacePrefixMap(Map({{"other", kDC}}));  // must not reach the clone
    EXPECT_EQ(Text(empty->Serialize()), "dc:x");
    spcINameSpacePrefixMap cloneMap = empty->SetNameSpacePrefixMap(map);
    ASSERT_NE(cloneMap, nullptr);
    EXPECT_NE(cloneMap, map);
}

TEST_F(PathTest, SetNameSpacePrefixMapKeepsAPrivateCopy) {
    spIPath path = PathOf({CreatePropertyPathSegment(kDC, kNPos, "title", kNPos)});
    spINameSpacePrefixMap map = Map({{"dc", kDC}});
    EXPECT_EQ(path->SetNameSpacePrefixMap(map), nullptr);
    map->RemoveNameSpace(kDC, kNPos);
    map->Insert("changed", kNPos, kDC, kNPos);
    EXPECT_EQ(Text(path->Serialize()), "dc:title");

    spcINameSpacePrefixMap previous = path->SetNameSpacePrefixMap(map);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(Text(previous->GetPrefix(kDC, kNPos)), "dc");
    EXPECT_EQ(Text(path->Serialize()), "changed:title");
}

TEST_F(PathTest, SerializeWritesEachKind) {
    spINameSpacePrefixMap map = Map({{"dc", kDC}, {"xml", kLang}});
    auto prop = [](const char* ns, const char* name) { return CreatePropertyPathSegment(ns, kNPos, name, kNPos); };
    auto index = [](sizet i) { return CreateArrayIndexPathSegment(kDC, kNPos, i); };
    auto qual = [](const char* ns, const char* name) { return CreateQualifierPathSegment(ns, kNPos, name, kNPos); };
    auto select = [](const char* value) {
        return CreateQualifierSelectorPathSegment(kLang, kNPos, "lang", kNPos, value, kNPos);
    };
    struct Case {
        spIPath path;
        const char* text;
    };
    const Case cases[] = {
        {PathOf({}), ""},
        {PathOf({prop(kDC, "title"), index(2), qual(kLang, "lang")}), "dc:title[2]/@xml:lang"},
        {PathOf({qual(kLang, "lang")}), "@xml:lang"},
        {PathOf({index(0), prop(kDC, "a")}), "[0]/dc:a"},
        {PathOf({prop(kDC, "s"), prop(kDC, "f"), select("x-default"), index(18446744073709551615ull)}),
         "dc:s/dc:f[?lang=\"x-default\"][18446744073709551615]"},
        {PathOf({select("de"), prop(kDC, "b")}), "[?lang=\"de\"]/dc:b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text(c.path->Serialize(map)), c.text);
    }
    EXPECT_EQ(Text(PathOf({})->Serialize()), "");

    // Without any map the namespace itself stands where the prefix goes.
    EXPECT_EQ(Text(PathOf({prop(kDC, "title"), qual(kLang, "lang")})->Serialize()),
              std::string(kDC) + ":title/@" + kLang + ":lang");
}

TEST_F(PathTest, SerializeFallsBackToTheOwnMapThenFails) {
    spIPath path = PathOf({CreatePropertyPathSegment(kDC, kNPos, "title", kNPos),
                           CreateQualifierPathSegment(kLang, kNPos, "lang", kNPos)});
    spINameSpacePrefixMap callers = Map({{"d", kDC}});
    path->SetNameSpacePrefixMap(Map({{"dc", kDC}, {"xml", kLang}}));
    EXPECT_EQ(Text(path->Serialize(callers)), "d:title/@xml:lang");  // caller's map wins where it knows
    EXPECT_EQ(Text(path->Serialize()), "dc:title/@xml:lang");

    // Neither map knows the namespace: an error, for index steps too.
    spIPath unknown = PathOf({CreateArrayIndexPathSegment("urn:vv:test:nowhere", kNPos, 1)});
    for (const spcINameSpacePrefixMap& map : {spcINameSpacePrefixMap(callers), spcINameSpacePrefixMap()}) {
        unknown->SetNameSpacePrefixMap(Map({{"dc", kDC}}));
        fNotifier.fAnswer = true;
        ExpectError(CatchError([&] { unknown->Serialize(map); }), kDomainDataModel, 1,
                    "A required entry missing in the provided mapping table");
    }
    spIPath noOwnMap = PathOf({CreateArrayIndexPathSegment("urn:vv:test:nowhere", kNPos, 1)});
    ExpectError(CatchError([&] { noOwnMap->Serialize(callers); }), kDomainDataModel, 1,
                "A required entry missing in the provided mapping table");
}

TEST_F(PathTest, ParsingPathTextIsRefused) {
    spINameSpacePrefixMap map = Map({{"dc", kDC}});
    for (const char* text : {"dc:title", "", "[1]", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(text ? text : "<null>");
        spcIError error = CatchError([&] { ParsePath(text, kNPos, map); });
        ExpectError(error, kDomainGeneral, kGECNotImplemented, "API is not implemented");
        if (error) {
            EXPECT_EQ(Parameters(*error), std::vector<std::string>{"ParsePath"});
        }
    }
}

TEST_F(PathTest, NodesDescribeTheirPlace) {
    // root / outer (struct) / list (array) / [2] (struct) / leaf, and a
    // qualifier on the leaf and one on a root field.
    spIMetadata root = CreateMetadata();
    spIStructureNode outer = Struct("outer");
    spIArrayNode list = Ordered("list", kNS2);
    spIStructureNode item1 = Struct("i");
    spIStructureNode item2 = Struct("i");
    spISimpleNode leaf = Simple("leaf", "v");
    spISimpleNode leafQualifier = Simple("lang", "de", kNS2);
    spISimpleNode field = Simple("field", "x");
    spISimpleNode fieldQualifier = Simple("q", "y");
    root->InsertNode(outer);
    root->InsertNode(field);
    outer->InsertNode(list);
    list->InsertNodeAtIndex(item1, 1);
    list->InsertNodeAtIndex(item2, 2);
    item2->InsertNode(leaf);
    leaf->InsertQualifier(leafQualifier);
    field->InsertQualifier(fieldQualifier);

    spINameSpacePrefixMap map = Map({{"a", kNS}, {"b", kNS2}});
    struct Case {
        spINode node;
        const char* text;
        std::vector<eSegmentType> kinds;
    };
    const Case cases[] = {
        {root, "", {}},
        {outer, "a:outer", {kPathSegmentProperty}},
        {item2, "a:outer/b:list[2]", {kPathSegmentProperty, kPathSegmentProperty, kPathSegmentArrayIndex}},
        {leafQualifier, "a:outer/b:list[2]/a:leaf/@b:lang",
         {kPathSegmentProperty, kPathSegmentProperty, kPathSegmentArrayIndex, kPathSegmentProperty,
          kPathSegmentQualifier}},
        {fieldQualifier, "a:field/@a:q", {kPathSegmentProperty, kPathSegmentQualifier}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        spIPath path = c.node->GetPath();
        ASSERT_EQ(path->Size(), c.kinds.size());
        for (sizet i = 0; i < c.kinds.size(); ++i) EXPECT_EQ(path->GetPathSegment(i + 1)->GetType(), c.kinds[i]);
        EXPECT_EQ(Text(path->Serialize(map)), c.text);
        if (c.node != root) {
            EXPECT_EQ(root->GetNodeAtPath(path), c.node);  // the path leads back to the node
        }
    }
    // The array-index step names the array's namespace.
    EXPECT_EQ(Text(item2->GetPath()->GetPathSegment(3)->GetNameSpace()), kNS2);

    // A later rename does not alter a path already handed out.
    spIPath before = leaf->GetPath();
    leaf->SetName("renamed", kNPos);
    EXPECT_EQ(Text(before->Serialize(map)), "a:outer/b:list[2]/a:leaf");
    EXPECT_EQ(Text(leaf->GetPath()->Serialize(map)), "a:outer/b:list[2]/a:renamed");
}

}  // namespace
}  // namespace vv_domnode_test
