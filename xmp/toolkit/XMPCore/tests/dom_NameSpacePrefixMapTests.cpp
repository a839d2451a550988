// SPDX-License-Identifier: LicenseRef-Velvane

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "xmp/toolkit/XMPCommon/ImplHeaders/ThreadSafeImpl.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/INameSpacePrefixMap_I.h"
#include "xmp/toolkit/XMPCore/tests/dom_test_support.h"

namespace {

using namespace vv_dom_test;
using namespace OvexaXMPCore;
using namespace OvexaXMPCore_Int;

class PrefixMapTest : public NotifierFixture {
protected:
    void SetUp() override {
        NotifierFixture::SetUp();
        fMap = CreateNameSpacePrefixMap();
    }

    bool Insert(const std::string& prefix, const std::string& nameSpace) {
        return fMap->Insert(prefix.data(), prefix.size(), nameSpace.data(), nameSpace.size());
    }
    std::string NameSpaceOf(const char* prefix) { return Text(fMap->GetNameSpace(prefix, kNPos)); }
    std::string PrefixOf(const char* nameSpace) { return Text(fMap->GetPrefix(nameSpace, kNPos)); }

    spINameSpacePrefixMap fMap;
};

TEST_F(PrefixMapTest, LooksUpBothWaysAndKeepsPairsUniqueInBothDirections) {
    EXPECT_TRUE(Insert("dc", "http://purl.org/dc/elements/1.1/"));
    EXPECT_TRUE(Insert("x", "X:"));
    EXPECT_EQ(NameSpaceOf("dc"), "http://purl.org/dc/elements/1.1/");
    EXPECT_EQ(PrefixOf("X:"), "x");
    EXPECT_EQ(fMap->Size(), 2u);

    // Same prefix, new namespace: the old namespace goes.
    EXPECT_TRUE(Insert("x", "Y:"));
    EXPECT_FALSE(fMap->IsNameSpacePresent("X:", kNPos));
    EXPECT_EQ(NameSpaceOf("x"), "Y:");
    EXPECT_EQ(fMap->Size(), 2u);

    // (a X) (b Y) + (a Y) leaves only (a Y).
    fMap->Clear();
    Insert("a", "X");
    Insert("b", "Y");
    EXPECT_TRUE(Insert("a", "Y"));
    EXPECT_EQ(fMap->Size(), 1u);
    EXPECT_FALSE(fMap->IsPrefixPresent("b", kNPos));
    EXPECT_FALSE(fMap->IsNameSpacePresent("X", kNPos));
    EXPECT_EQ(PrefixOf("Y"), "a");

    // Re-inserting a pair changes nothing.
    EXPECT_TRUE(Insert("a", "Y"));
    EXPECT_EQ(fMap->Size(), 1u);
    EXPECT_EQ(NameSpaceOf("a"), "Y");
}

TEST_F(PrefixMapTest, LookupsAreExactAndUseTheGivenLength) {
    Insert("dc", "ns:dc");
    EXPECT_FALSE(fMap->IsPrefixPresent("DC", kNPos));
    EXPECT_FALSE(fMap->IsPrefixPresent("d", kNPos));
    EXPECT_FALSE(fMap->IsNameSpacePresent("NS:DC", kNPos));
    EXPECT_TRUE(fMap->IsPrefixPresent("dcX", 2));
    EXPECT_TRUE(fMap->Insert("ab-tail", 2, "ns:ab and more", 5));
    EXPECT_EQ(NameSpaceOf("ab"), "ns:ab");
    EXPECT_EQ(fMap->GetNameSpace("zz", kNPos), nullptr);
    EXPECT_EQ(fMap->GetPrefix("ns:none", kNPos), nullptr);
    // No syntax rule applies to namespaces.
    EXPECT_TRUE(Insert("odd", " not a URI \xff"));
    EXPECT_EQ(PrefixOf(" not a URI \xff"), "odd");
}

TEST_F(PrefixMapTest, GettersHandOutTheStoredStringObject) {
    Insert("p", "ns:p");
    EXPECT_EQ(fMap->GetNameSpace("p", kNPos).get(), fMap->GetNameSpace("p", kNPos).get());
    EXPECT_EQ(fMap->GetPrefix("ns:p", kNPos).get(), fMap->GetPrefix("ns:p", kNPos).get());
}

TEST_F(PrefixMapTest, RemovesByEitherKeyAndKeepsTheTablesInverse) {
    Insert("a", "A");
    Insert("b", "B");
    EXPECT_TRUE(fMap->RemovePrefix("a", kNPos));
    EXPECT_FALSE(fMap->IsNameSpacePresent("A", kNPos));
    EXPECT_FALSE(fMap->RemovePrefix("a", kNPos));
    EXPECT_TRUE(fMap->RemoveNameSpace("B", kNPos));
    EXPECT_FALSE(fMap->IsPrefixPresent("b", kNPos));
    EXPECT_FALSE(fMap->RemoveNameSpace("B", kNPos));
    EXPECT_EQ(fMap->Size(), 0u);
    // The prefix of a removed pair is free again.
    EXPECT_TRUE(Insert("a", "B"));
    EXPECT_EQ(PrefixOf("B"), "a");
}

struct NameCase {
    const char* prefix;
    bool valid;
};

TEST_F(PrefixMapTest, InsertAcceptsOnlyXmlNamesWithoutColon) {
    const NameCase cases[] = {
        {"_x", true},          {"a.b-c", true},        {"\xC3\xA9" "1", true},  // é1
        {"a\xC2\xB7", true},   // a followed by a middle dot
        {"\xF0\x90\x80\x80", true},  // U+10000
        {"1a", false},         {"-a", false},          {".a", false},
        {"a:b", false},        {"a b", false},         {"\x80" "a", false},  // lone continuation byte
        {"a\xC3", false},      // cut off by the end
        {"a\xE0\x80\x80", false},  // overlong
        {"a\xED\xA0\x80", false},  // surrogate
        {"a\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xC2\xB7" "a", false},  // middle dot cannot start a name
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.prefix);
        fMap->Clear();
        fNotifier.fSeen.clear();
        fNotifier.fAnswer = true;  // even a lenient notifier cannot absorb it
        if (c.valid) {
            EXPECT_TRUE(Insert(c.prefix, "ns:"));
            EXPECT_EQ(fMap->Size(), 1u);
            continue;
        }
        spcIError error = CatchError([&] { Insert(c.prefix, "ns:"); });
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetDomain(), kDomainDataModel);
        EXPECT_EQ(error->GetCode(), 102u);
        EXPECT_EQ(error->GetSeverity(), kSeverityError);
        EXPECT_EQ(Text(error->GetMessage()), "prefix is not a valid XML Name");
        EXPECT_EQ(Parameters(*error), std::vector<std::string>{c.prefix});
        EXPECT_EQ(fNotifier.fSeen.size(), 1u);
        EXPECT_EQ(fMap->Size(), 0u);
    }
}

// One row per argument check: the operation, the message and the parameter.
struct ArgumentCase {
    const char* what;
    std::function<bool(INameSpacePrefixMap_v1&)> call;  // true when it reported success or found something
    const char* message;
    const char* parameter;  // null: not compared (a pointer's text)
};

const ArgumentCase kArgumentCases[] = {
    {"Insert null prefix", [](INameSpacePrefixMap_v1& m) { return m.Insert(nullptr, kNPos, "ns:", kNPos); },
     "prefix is NULL", nullptr},
    {"Insert empty prefix", [](INameSpacePrefixMap_v1& m) { return m.Insert("p", 0, "ns:", kNPos); },
     "prefixLength is 0", "0"},
    {"Insert npos empty prefix", [](INameSpacePrefixMap_v1& m) { return m.Insert("", kNPos, "ns:", kNPos); },
     "prefixLength is 0", "0"},
    {"Insert null namespace", [](INameSpacePrefixMap_v1& m) { return m.Insert("p", kNPos, nullptr, 3); },
     "nameSpace is NULL", nullptr},
    {"Insert empty namespace", [](INameSpacePrefixMap_v1& m) { return m.Insert("p", kNPos, "ns:", 0); },
     "nameSpaceLength is 0", "0"},
    {"Insert checks the prefix first",
     [](INameSpacePrefixMap_v1& m) { return m.Insert(nullptr, 1, nullptr, 1); }, "prefix is NULL", nullptr},
    {"RemovePrefix", [](INameSpacePrefixMap_v1& m) { return m.RemovePrefix("a", 0); }, "prefixLength is 0", "0"},
    {"RemoveNameSpace", [](INameSpacePrefixMap_v1& m) { return m.RemoveNameSpace(nullptr, kNPos); },
     "nameSpace is NULL", nullptr},
    {"IsPrefixPresent", [](INameSpacePrefixMap_v1& m) { return m.IsPrefixPresent(nullptr, 2); },
     "prefix is NULL", nullptr},
    {"IsNameSpacePresent", [](INameSpacePrefixMap_v1& m) { return m.IsNameSpacePresent("", kNPos); },
     "nameSpaceLength is 0", "0"},
    {"GetNameSpace", [](INameSpacePrefixMap_v1& m) { return m.GetNameSpace("", kNPos) != nullptr; },
     "prefixLength is 0", "0"},
    {"GetPrefix", [](INameSpacePrefixMap_v1& m) { return m.GetPrefix(nullptr, 0) != nullptr; },
     "nameSpace is NULL", nullptr},
    {"GetNameSpace of a string object",
     [](INameSpacePrefixMap_v1& m) {
         return dynamic_cast<INameSpacePrefixMap_I&>(m).GetNameSpace(CreateUTF8String("", 0)) != nullptr;
     },
     "prefixLength is 0", nullptr},
    {"GetPrefix of an empty handle",
     [](INameSpacePrefixMap_v1& m) {
         return dynamic_cast<INameSpacePrefixMap_I&>(m).GetPrefix(spcIUTF8String()) != nullptr;
     },
     "nameSpace is NULL", nullptr},
};

TEST_F(PrefixMapTest, ArgumentErrorsAreAbsorbedWhenTheNotifierSaysSo) {
    Insert("a", "ns:");
    for (const ArgumentCase& c : kArgumentCases) {
        SCOPED_TRACE(c.what);
        fNotifier.fSeen.clear();
        fNotifier.fAnswer = true;
        EXPECT_FALSE(c.call(*fMap));
        ASSERT_EQ(fNotifier.fSeen.size(), 1u);
        const spcIError& error = fNotifier.fSeen[0];
        EXPECT_EQ(error->GetDomain(), kDomainGeneral);
        EXPECT_EQ(error->GetCode(), 1u);
        EXPECT_EQ(error->GetSeverity(), kSeverityWarning);
        EXPECT_EQ(Text(error->GetMessage()), c.message);
        EXPECT_EQ(Text(error->GetLocation()).rfind("xmp/toolkit/XMPCore/source/NameSpacePrefixMapImpl:", 0), 0u);
        if (c.parameter != nullptr) {
            EXPECT_EQ(Parameters(*error), std::vector<std::string>{c.parameter});
        }
        EXPECT_EQ(fMap->Size(), 1u);
        EXPECT_EQ(PrefixOf("ns:"), "a");
    }
}

TEST_F(PrefixMapTest, ArgumentErrorsAreThrownWhenTheNotifierRefuses) {
    for (const ArgumentCase& c : kArgumentCases) {
        SCOPED_TRACE(c.what);
        fNotifier.fAnswer = false;
        spcIError error = CatchError([&] { c.call(*fMap); });
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(Text(error->GetMessage()), c.message);
        EXPECT_EQ(error->GetCode(), 1u);
    }
}

TEST_F(PrefixMapTest, CloneIsIndependentAndSharesTheStrings) {
    spINameSpacePrefixMap empty = fMap->Clone();
    EXPECT_EQ(empty->Size(), 0u);

    Insert("a", "A");
    Insert("b", "B");
    fMap->EnableThreadSafety();
    spINameSpacePrefixMap clone = fMap->Clone();
    EXPECT_FALSE(clone->IsThreadSafe());
    EXPECT_EQ(clone->Size(), 2u);
    EXPECT_EQ(clone->GetNameSpace("a", kNPos).get(), fMap->GetNameSpace("a", kNPos).get());

    clone->Insert("a", kNPos, "C", kNPos);
    clone->RemovePrefix("b", kNPos);
    EXPECT_EQ(NameSpaceOf("a"), "A");
    EXPECT_TRUE(fMap->IsPrefixPresent("b", kNPos));
    EXPECT_EQ(Text(clone->GetNameSpace("a", kNPos)), "C");
}

TEST_F(PrefixMapTest, MergeInsertsEveryPairWithTheReplacementRules) {
    auto& internal = dynamic_cast<INameSpacePrefixMap_I&>(*fMap);
    Insert("a", "A");
    Insert("b", "B");

    internal.Merge(spcINameSpacePrefixMap());
    EXPECT_EQ(fMap->Size(), 2u);

    spINameSpacePrefixMap other = CreateNameSpacePrefixMap();
    other->Insert("a", kNPos, "B", kNPos);  // collides with (a A) and (b B)
    other->Insert("c", kNPos, "C", kNPos);
    internal.Merge(other);
    EXPECT_EQ(fMap->Size(), 2u);
    EXPECT_EQ(NameSpaceOf("a"), "B");
    EXPECT_EQ(NameSpaceOf("c"), "C");
    EXPECT_FALSE(fMap->IsPrefixPresent("b", kNPos));
    EXPECT_EQ(other->Size(), 2u);

    // A map merged into itself keeps its pairs.
    internal.Merge(fMap);
    EXPECT_EQ(fMap->Size(), 2u);
    EXPECT_EQ(NameSpaceOf("a"), "B");
    EXPECT_EQ(NameSpaceOf("c"), "C");
}

// A map implemented elsewhere: its pairs cannot be walked.
class ForeignMap : public virtual INameSpacePrefixMap_I,
                   public virtual SharedObjectImpl,
                   public virtual ThreadSafeImpl,
                   public MemoryManagedObject {
public:
    using INameSpacePrefixMap_I::GetNameSpace;
    using INameSpacePrefixMap_I::GetPrefix;
    bool Insert(const char*, sizet, const char*, sizet) override { return false; }
    bool RemovePrefix(const char*, sizet) override { return false; }
    bool RemoveNameSpace(const char*, sizet) override { return false; }
    bool IsPrefixPresent(const char*, sizet) const override { return true; }
    bool IsNameSpacePresent(const char*, sizet) const override { return true; }
    spcIUTF8String GetNameSpace(const char*, sizet) const override { return {}; }
    spcIUTF8String GetPrefix(const char*, sizet) const override { return {}; }
    sizet Size() const noexcept override { return 1; }
    void Clear() noexcept override {}
    spINameSpacePrefixMap Clone() const override { return {}; }
    spcIUTF8String GetNameSpace(const spcIUTF8String&) const override { return {}; }
    spcIUTF8String GetPrefix(const spcIUTF8String&) const override { return {}; }
    void Merge(const spcINameSpacePrefixMap&) override {}
};

TEST_F(PrefixMapTest, MergingAMapThatCannotBeWalkedFailsInsteadOfDroppingItsPairs) {
    Insert("a", "A");
    spINameSpacePrefixMap foreign = CreateSharedPointer(new ForeignMap(), "test", 1);
    spcIError error = CatchError([&] { dynamic_cast<INameSpacePrefixMap_I&>(*fMap).Merge(foreign); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetDomain(), kDomainGeneral);
    EXPECT_EQ(error->GetCode(), 1u);
    EXPECT_EQ(error->GetSeverity(), kSeverityError);
    EXPECT_EQ(fMap->Size(), 1u);
}

TEST_F(PrefixMapTest, DefaultMapIsProcessWideThreadSafeAndRecreatedAfterShutDown) {
    DestroyDefaultNameSpacePrefixMap();
    spINameSpacePrefixMap first = GetDefaultNameSpacePrefixMap();
    EXPECT_EQ(first->Size(), 0u);
    EXPECT_TRUE(first->IsThreadSafe());
    EXPECT_TRUE(InsertInDefaultNameSpacePrefixMap("dc", kNPos, "http://purl.org/dc/elements/1.1/", kNPos));
    EXPECT_EQ(GetDefaultNameSpacePrefixMap(), first);
    EXPECT_EQ(Text(first->GetNameSpace("dc", kNPos)), "http://purl.org/dc/elements/1.1/");

    CreateDefaultNameSpacePrefixMap();  // already there: kept
    EXPECT_EQ(GetDefaultNameSpacePrefixMap(), first);

    DestroyDefaultNameSpacePrefixMap();
    // Holders keep the old map alive; the next access makes a new one.
    EXPECT_EQ(first->Size(), 1u);
    spINameSpacePrefixMap second = GetDefaultNameSpacePrefixMap();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Size(), 0u);
    DestroyDefaultNameSpacePrefixMap();
}


TEST_F(PrefixMapTest, AThreadSafeMapStaysConsistentUnderConcurrentWriters) {
    fMap->EnableThreadSafety();
    constexpr int kThreads = 4;
    constexpr int kPairs = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([this, t] {
            for (int i = 0; i < kPairs; ++i) {
                std::string prefix = "p";
                prefix.append(std::to_string(t)).append("_").append(std::to_string(i));
                std::string nameSpace = "ns:";
                nameSpace.append(prefix);
                fMap->Insert(prefix.c_str(), kNPos, nameSpace.c_str(), kNPos);
                fMap->IsNameSpacePresent(nameSpace.c_str(), kNPos);
                if (i % 2 == 1) fMap->RemovePrefix(prefix.c_str(), kNPos);
            }
        });
    }
    for (std::thread& w : writers) w.join();
    EXPECT_EQ(fMap->Size(), static_cast<sizet>(kThreads * kPairs / 2));
    EXPECT_EQ(NameSpaceOf("p3_198"), "ns:p3_198");
    EXPECT_FALSE(fMap->IsPrefixPresent("p3_199", kNPos));
}

// ---- the boundary face of a map --------------------------------------------

TEST_F(PrefixMapTest, KeyKindTwinsPickTheNamespaceFormOnlyForTheNamespaceKind) {
    struct Case {
        uint32 keyKind;
        const char* key;
        bool byNameSpace;
    };
    const Case cases[] = {{1, "A", true}, {0, "a", false}, {2, "a", false}, {0xFFFFFFFFu, "a", false}};
    EXPECT_EQ(fMap->fPrefixKeyKind, 0u);
    EXPECT_EQ(fMap->fNameSpaceKeyKind, 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyKind);
        fMap->Clear();
        Insert("a", "A");
        Insert("b", "B");
        pcIError_base error = reinterpret_cast<pcIError_base>(1);
        EXPECT_EQ(fMap->IsPresentSafe(c.keyKind, c.key, kNPos, error), 1u);
        EXPECT_EQ(error, nullptr);
        // The key looked up in the other table finds nothing.
        EXPECT_EQ(fMap->IsPresentSafe(c.keyKind, c.byNameSpace ? "a" : "A", kNPos, error), 0u);

        pcIUTF8String_base found = fMap->GetSafe(c.keyKind, c.key, kNPos, error);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(Text(found), c.byNameSpace ? "a" : "A");
        EXPECT_EQ(CountsOf(found).pending, 1u);
        Drop(found);

        EXPECT_EQ(fMap->RemoveSafe(c.keyKind, c.key, kNPos, error), 1u);
        EXPECT_EQ(error, nullptr);
        EXPECT_EQ(fMap->Size(), 1u);
        EXPECT_TRUE(fMap->IsPrefixPresent("b", kNPos));
    }
    pcIError_base error = nullptr;
    EXPECT_EQ(fMap->GetSafe(fMap->fNameSpaceKeyKind, "ns:missing", kNPos, error), nullptr);
    EXPECT_EQ(error, nullptr);
}

TEST_F(PrefixMapTest, TwinsReturnTheOperationsOwnErrorObject) {
    pcIError_base error = nullptr;
    EXPECT_EQ(fMap->InsertSafe("1bad", kNPos, "ns:", kNPos, error), 0u);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), 102u);
    EXPECT_EQ(error->GetDomain(), kDomainDataModel);
    // The error that was shown to the notifier, not a copy of it.
    ASSERT_EQ(fNotifier.fSeen.size(), 1u);
    EXPECT_EQ(error, fNotifier.fSeen[0]->GetUnderlyingError());
    EXPECT_EQ(CountsOf(error).pending, 1u);
    Drop(error);

    EXPECT_EQ(fMap->InsertSafe("ok", kNPos, "ns:", kNPos, error), 1u);
    EXPECT_EQ(error, nullptr);
}

TEST_F(PrefixMapTest, CloneSafeHandsOutOnePendingReference) {
    Insert("a", "A");
    pcIError_base error = nullptr;
    pINameSpacePrefixMap_base raw = fMap->CloneSafe(error);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(error, nullptr);
    // The library dropped its own handle: only the pending reference keeps it.
    EXPECT_EQ(CountsOf(raw), (Counts{1, 1}));
    spINameSpacePrefixMap held = INameSpacePrefixMap_I::MakeShared(raw);  // takes the pending one over
    EXPECT_EQ(CountsOf(raw), (Counts{1, 0}));
    {
        spINameSpacePrefixMap second = INameSpacePrefixMap_I::MakeShared(raw);
        EXPECT_EQ(CountsOf(raw), (Counts{2, 0}));
        EXPECT_EQ(second->Size(), 1u);
    }
    EXPECT_EQ(CountsOf(raw), (Counts{1, 0}));
    held.reset();  // last reference: the leak checker of the sanitizer build sees it go
    EXPECT_EQ(INameSpacePrefixMap_I::MakeShared(static_cast<pINameSpacePrefixMap_base>(nullptr)), nullptr);
}

TEST_F(PrefixMapTest, FindInterfaceAnswersOnlyItsOwnIdentifier) {
    auto* internal = dynamic_cast<INameSpacePrefixMap_I*>(fMap.get());
    EXPECT_EQ(fMap->FindInterface(kINameSpacePrefixMapID, 1), static_cast<void*>(fMap.get()));
    EXPECT_EQ(fMap->FindInterface(kINameSpacePrefixMapID, kInternalInterfaceVersion), static_cast<void*>(internal));
    EXPECT_EQ(internal->FindInterfaceInternal(kINodeID, 1, false), nullptr);

    spIError_I version = CatchInternalError([&] { fMap->FindInterface(kINameSpacePrefixMapID, 2); });
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->GetCode(), 2u);
    EXPECT_EQ(Text(version->GetMessage()), "Requested Interface Version is not available");
    EXPECT_EQ(Text(version->GetLocation()), "xmp/toolkit/XMPCore/source/INameSpacePrefixMap_I:42");
    EXPECT_EQ(Parameters(*version), (std::vector<std::string>{std::to_string(kINameSpacePrefixMapID), "2"}));

    spIError_I missing = CatchInternalError([&] { fMap->FindInterface(kIPathID, 1); });
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetCode(), 11u);
    EXPECT_EQ(Text(missing->GetLocation()), "xmp/toolkit/XMPCore/source/INameSpacePrefixMap_I:48");
    EXPECT_EQ(Parameters(*missing),
              (std::vector<std::string>{std::to_string(kINameSpacePrefixMapID), std::to_string(kIPathID)}));

    pcIError_base error = nullptr;
    EXPECT_EQ(fMap->FindInterfaceSafe(kIPathID, 1, error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), 200u);
    Drop(error);
    EXPECT_EQ(fMap->FindInterfaceSafe(kINameSpacePrefixMapID, 1, error), static_cast<void*>(fMap.get()));
    EXPECT_EQ(error, nullptr);
}

}  // namespace

namespace {

// Keys compare byte by byte over their whole length: a NUL inside a key is a
// byte like any other, so two keys that differ only after it are two keys.
TEST_F(PrefixMapTest, KeysHoldingNulOrderByAllTheirBytes) {
    const std::string first("urn:a\0one", 9);
    const std::string second("urn:a\0two", 9);
    const std::string shorter("urn:a", 5);
    EXPECT_TRUE(Insert("p1", first));
    EXPECT_TRUE(Insert("p2", second));
    EXPECT_TRUE(Insert("p3", shorter));
    EXPECT_EQ(fMap->Size(), 3u);
    EXPECT_EQ(Text(fMap->GetPrefix(first.data(), first.size())), "p1");
    EXPECT_EQ(Text(fMap->GetPrefix(second.data(), second.size())), "p2");
    EXPECT_EQ(Text(fMap->GetPrefix(shorter.data(), shorter.size())), "p3");
    EXPECT_EQ(Text(fMap->GetNameSpace("p1", kNPos)), first);
    EXPECT_EQ(Text(fMap->GetNameSpace("p2", kNPos)), second);

    // The order is that of the bytes: "urn:a" < "urn:a\0one" < "urn:a\0two".
    UTF8StringLess less;
    spcIUTF8String a = CreateUTF8String(shorter.data(), shorter.size());
    spcIUTF8String b = CreateUTF8String(first.data(), first.size());
    spcIUTF8String c = CreateUTF8String(second.data(), second.size());
    EXPECT_TRUE(less(a, b));
    EXPECT_TRUE(less(b, c));
    EXPECT_FALSE(less(c, b));
    EXPECT_FALSE(less(b, b));

    EXPECT_TRUE(fMap->RemoveNameSpace(first.data(), first.size()));
    EXPECT_EQ(fMap->Size(), 2u);
    EXPECT_TRUE(fMap->IsNameSpacePresent(second.data(), second.size()));
}

}  // namespace
