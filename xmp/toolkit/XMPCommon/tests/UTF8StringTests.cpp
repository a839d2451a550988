// SPDX-License-Identifier: LicenseRef-Velvane
// The UTF-8 string: changing operations, searches, comparisons, errors and
// the twins across the boundary.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <cstdlib>
#include <stdexcept>

#include "xmp/toolkit/XMPCommon/ImplHeaders/MemoryManagedObject.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedObjectImpl.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/UTF8StringImpl.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String_I.h"
#include "xmp/toolkit/XMPCommon/tests/CommonTestSupport.h"

using namespace OvexaXMPCore_Int;
using namespace vv_xmp_test;

namespace {

struct EditCase {
    const char* name;
    std::function<spIUTF8String(const spIUTF8String&, const spcIUTF8String& source)> edit;
    const char* expected;
};

// Every case starts from "hello" with the source "WORLD".
const EditCase kEdits[] = {
    {"append up to NUL", [](auto& s, auto&) { return s->Append(" you", kNPos); }, "hello you"},
    {"append counted", [](auto& s, auto&) { return s->Append("abcdef", 2); }, "helloab"},
    {"append null", [](auto& s, auto&) { return s->Append(nullptr, 5); }, "hello"},
    {"append zero", [](auto& s, auto&) { return s->Append("abc", 0); }, "hello"},
    {"append source tail", [](auto& s, auto& src) { return s->Append(src, 3, kNPos); }, "helloLD"},
    {"append source at end", [](auto& s, auto& src) { return s->Append(src, 5, 2); }, "hello"},
    {"append empty source", [](auto& s, auto&) { return s->Append(spcIUTF8String(), 0, 9); }, "hello"},
    {"append itself", [](auto& s, auto&) { return s->Append(s, 1, 2); }, "helloel"},
    {"assign zero clears", [](auto& s, auto&) { return s->Assign("abc", 0); }, ""},
    {"assign null clears", [](auto& s, auto&) { return s->Assign(nullptr, 3); }, ""},
    {"assign counted", [](auto& s, auto&) { return s->Assign("xyz", 2); }, "xy"},
    {"assign source part", [](auto& s, auto& src) { return s->Assign(src, 1, 3); }, "ORL"},
    {"assign own part", [](auto& s, auto&) { return s->Assign(s, 1, 3); }, "ell"},
    {"insert at front", [](auto& s, auto&) { return s->Insert(0, ">>", kNPos); }, ">>hello"},
    {"insert at size appends", [](auto& s, auto&) { return s->Insert(5, "!?", 1); }, "hello!"},
    {"insert source", [](auto& s, auto& src) { return s->Insert(2, src, 0, 2); }, "heWOllo"},
    {"erase tail", [](auto& s, auto&) { return s->Erase(2, kNPos); }, "he"},
    {"erase middle", [](auto& s, auto&) { return s->Erase(1, 3); }, "ho"},
    {"erase zero beyond end", [](auto& s, auto&) { return s->Erase(100, 0); }, "hello"},
    {"replace shorter", [](auto& s, auto&) { return s->Replace(1, 3, "E", kNPos); }, "hEo"},
    {"replace beyond end", [](auto& s, auto&) { return s->Replace(3, 99, "P!", 2); }, "helP!"},
    {"replace zero count", [](auto& s, auto&) { return s->Replace(1, 0, "X", 1); }, "hello"},
    {"replace from source", [](auto& s, auto& src) { return s->Replace(0, 1, src, 4, kNPos); }, "Dello"},
};

class StringEdits : public NotifierFixture {};

TEST_F(StringEdits, EachEditGivesItsTextAndReturnsSelf) {
    spcIUTF8String source = CreateUTF8String("WORLD", kNPos);
    for (const EditCase& c : kEdits) {
        SCOPED_TRACE(c.name);
        spIUTF8String s = CreateUTF8String("hello", kNPos);
        spIUTF8String self = c.edit(s, source);
        EXPECT_EQ(Text(s), c.expected);
        EXPECT_EQ(self, s);
        EXPECT_EQ(s->CStr()[s->Size()], '\0');
    }
    EXPECT_EQ(Text(source), "WORLD");
    EXPECT_TRUE(fNotifier.fSeen.empty());
}

struct FailureCase {
    const char* name;
    std::function<void(const spIUTF8String&, const spcIUTF8String&)> call;
    eErrorDomain domain;
    eErrorCode code;
    const char* message;
    uint64 line;
    std::vector<std::string> parameters;
};

const FailureCase kFailures[] = {
    {"insert past size", [](auto& s, auto&) { s->Insert(6, "x", 1); }, 1, 5, "pos mentioned is out of bounds", 231,
     {"6", "5"}},
    {"erase past size", [](auto& s, auto&) { s->Erase(9, 1); }, 1, 5, "pos mentioned is out of bounds", 231,
     {"9", "5"}},
    {"replace past size", [](auto& s, auto&) { s->Replace(7, 1, "x", 1); }, 1, 5, "pos mentioned is out of bounds",
     231, {"7", "5"}},
    {"copy past size", [](auto& s, auto&) { char b[4]; s->Copy(b, 4, 6); }, 1, 5, "pos mentioned is out of bounds",
     231, {"6", "5"}},
    {"compare past size", [](auto& s, auto&) { s->Compare(6, 1, "x", 1); }, 1, 5, "pos mentioned is out of bounds",
     231, {"6", "5"}},
    {"substr past size", [](auto& s, auto&) { s->Substr(8, 1); }, 1, 5, "pos mentioned is out of bounds", 231,
     {"8", "5"}},
    {"append source past size", [](auto& s, auto& src) { s->Append(src, 6, 1); }, 1, 5,
     "srcPos is greater than length of source", 28, {"6", "5"}},
    {"assign source past size", [](auto& s, auto& src) { s->Assign(src, 9, 1); }, 1, 5,
     "srcPos is greater than length of source", 28, {"9", "5"}},
    {"insert checks position first", [](auto& s, auto& src) { s->Insert(6, src, 9, 1); }, 1, 5,
     "pos mentioned is out of bounds", 231, {"6", "5"}},
    {"resize at the limit", [](auto& s, auto&) { s->Resize(0xFFFFFFFFFFFFFFF7ULL); }, 1, 1,
     "n is equal or greater than max_size", 105, {"18446744073709551607", "18446744073709551607"}},
};

TEST_F(StringEdits, BadPositionsAndSizesRaiseNotifiedErrorsAndLeaveTheText) {
    spcIUTF8String source = CreateUTF8String("WORLD", kNPos);
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.name);
        fNotifier.fSeen.clear();
        spIUTF8String s = CreateUTF8String("hello", kNPos);
        spcIError error = CatchError([&] { c.call(s, source); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->GetDomain(), c.domain);
        EXPECT_EQ(error->GetCode(), c.code);
        EXPECT_EQ(error->GetSeverity(), kSeverityError);
        EXPECT_EQ(Text(error->GetMessage()), c.message);
        EXPECT_EQ(Text(error->GetLocation()),
                  "xmp/toolkit/XMPCommon/source/UTF8StringImpl:" + std::to_string(c.line));
        EXPECT_EQ(Parameters(*error), c.parameters);
        ASSERT_EQ(fNotifier.fSeen.size(), 1u);
        EXPECT_EQ(fNotifier.fSeen[0], error);
        EXPECT_EQ(Text(s), "hello");
    }
}

// Refuses blocks above 1 MiB so that exhaustion can be met on purpose.
class SmallAllocator : public IMemoryAllocator_v1 {
public:
    void* Allocate(sizet size) noexcept override { return size > (1u << 20) ? nullptr : std::malloc(size); }
    void Deallocate(void* p) noexcept override { std::free(p); }
    void* Reallocate(void* p, sizet size) noexcept override {
        return size > (1u << 20) ? nullptr : std::realloc(p, size);
    }
};

TEST_F(StringEdits, ExhaustionWhileGrowingIsAMemoryError) {
    static SmallAllocator small;  // outlives the blocks the notifier keeps
    spIUTF8String s = CreateUTF8String("hello", kNPos);
    gMemoryAllocator->SetClientAllocator(&small);
    spcIError resizeError = CatchError([&] { s->Resize(2u << 20); });
    gMemoryAllocator->SetClientAllocator(nullptr);
    ASSERT_TRUE(resizeError);
    EXPECT_EQ(resizeError->GetDomain(), kDomainMemory);
    EXPECT_EQ(resizeError->GetCode(), 1u);
    EXPECT_EQ(Text(resizeError->GetMessage()), "failed to allocate required memory");
    EXPECT_EQ(Text(resizeError->GetLocation()), "xmp/toolkit/XMPCommon/source/UTF8StringImpl:111");
    EXPECT_EQ(Text(s), "hello");
}

TEST(StringQueries, CopyResizeAndSubstr) {
    spIUTF8String s = CreateUTF8String("hello", kNPos);
    char buffer[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
    EXPECT_EQ(s->Copy(buffer, 8, 3), 2u);
    EXPECT_EQ(std::string(buffer, 3), "lo#");  // no NUL written
    EXPECT_EQ(s->Copy(nullptr, 8, 99), 0u);
    EXPECT_EQ(s->Copy(buffer, 0, 99), 0u);

    spIUTF8String part = s->Substr(1, 3);
    EXPECT_EQ(Text(part), "ell");
    EXPECT_NE(part, s);
    EXPECT_EQ(Text(s->Substr(5, kNPos)), "");

    s->Resize(7);
    EXPECT_EQ(s->Size(), 7u);
    EXPECT_EQ(std::string(s->CStr(), 7), std::string("hello\0\0", 7));
    s->Resize(2);
    EXPECT_EQ(Text(s), "he");
    EXPECT_FALSE(s->Empty());
    s->Clear();
    EXPECT_TRUE(s->Empty());
}

TEST(StringQueries, FindAndRFind) {
    spIUTF8String s = CreateUTF8String("abcabc", kNPos);
    spcIUTF8String bc = CreateUTF8String("bc", kNPos);
    spcIUTF8String empty = CreateUTF8String("", kNPos);
    struct Case {
        const char* name;
        sizet result, expected;
    } cases[] = {
        {"find", s->Find("bc", 0, kNPos), 1},
        {"find from", s->Find("bc", 2, 2), 4},
        {"find none", s->Find("x", 0, 1), kNPos},
        {"find empty needle", s->Find("bc", 0, 0), kNPos},
        {"find null", s->Find(nullptr, 0, 2), kNPos},
        {"find past end", s->Find("a", 7, 1), kNPos},
        {"find source", s->Find(bc, 0, kNPos), 1},
        {"find source prefix", s->Find(bc, 2, 1), 4},
        {"find empty source", s->Find(empty, 0, kNPos), kNPos},
        {"find no source", s->Find(spcIUTF8String(), 0, 2), kNPos},
        {"rfind", s->RFind("bc", kNPos, kNPos), 4},
        {"rfind before", s->RFind("bc", 3, 2), 1},
        {"rfind beyond end", s->RFind("a", 100, 1), 3},
        {"rfind zero", s->RFind("a", 100, 0), kNPos},
        {"rfind source", s->RFind(bc, 100, kNPos), 4},
        {"rfind empty source", s->RFind(empty, 100, 1), kNPos},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
}

TEST(StringQueries, Compare) {
    spIUTF8String s = CreateUTF8String("hello", kNPos);
    spcIUTF8String other = CreateUTF8String("xhellx", kNPos);
    EXPECT_EQ(s->Compare(0, kNPos, "hello", kNPos), 0);
    EXPECT_EQ(s->Compare(0, kNPos, "hello!", kNPos), -1);
    EXPECT_EQ(s->Compare(0, kNPos, "hell", kNPos), 1);
    EXPECT_LT(s->Compare(0, kNPos, "help", kNPos), 0);
    EXPECT_GT(s->Compare(1, 2, "ea", 2), 0);
    EXPECT_EQ(s->Compare(0, 1, nullptr, 1), -1);
    EXPECT_EQ(s->Compare(0, 4, other, 1, 4), 0);
    EXPECT_EQ(s->Compare(0, 5, other, 1, 4), 1);
    EXPECT_EQ(s->Compare(0, 5, spcIUTF8String(), 0, 1), -1);
    EXPECT_THROW(s->Compare(0, 5, other, 0, kNPos), std::out_of_range);
}

TEST(StringOrdering, PrefixFirstAndEmbeddedNulsBySize) {
    UTF8StringLess less;
    spcIUTF8String a = CreateUTF8String("ab", kNPos);
    spcIUTF8String abc = CreateUTF8String("abc", kNPos);
    spcIUTF8String b = CreateUTF8String("b", kNPos);
    spcIUTF8String nul1 = CreateUTF8String("a\0x", 3);
    spcIUTF8String nul2 = CreateUTF8String("a\0yz", 4);
    EXPECT_TRUE(less(a, abc));
    EXPECT_FALSE(less(abc, a));
    EXPECT_TRUE(less(abc, b));
    EXPECT_TRUE(less(nul1, nul2));
    EXPECT_FALSE(less(nul2, nul1));
    EXPECT_FALSE(less(a, CreateUTF8String("ab", kNPos)));

    std::map<spcIUTF8String, int, UTF8StringLess> byName;
    byName[a] = 1;
    EXPECT_EQ(byName.count(CreateUTF8String("ab", kNPos)), 1u);
}

class StringTwins : public NotifierFixture {};

TEST_F(StringTwins, ChainedTwinsWorkOnTheSameObjectWhenOnlyClientsHoldIt) {
    spIUTF8String made = CreateUTF8String("ab", kNPos);
    auto* counts = dynamic_cast<SharedObjectImpl*>(made.get());
    IUTF8String_v1* raw = made.get();
    // Hand the string over the way a client receives it, then drop the
    // library's own pointer: only the client reference holds it now.
    raw->GetInternalSharedObject()->AcquireInternal();
    raw->Acquire();
    made.reset();
    ASSERT_EQ(counts->GetRefCount(), 1u);

    pcIError_base error = nullptr;
    pIUTF8String_base self = raw->AppendSafe("cd", kNPos, error);
    ASSERT_EQ(error, nullptr);
    EXPECT_EQ(self, raw);
    self->Acquire();
    self->Release();
    self = raw->InsertSafe(0, ">", 1, error);
    EXPECT_EQ(self, raw);
    self->Acquire();
    self->Release();
    EXPECT_EQ(Text(raw), ">abcd");
    EXPECT_EQ(counts->GetRefCount(), 1u);
    EXPECT_EQ(counts->GetInternalRefCount(), 0u);
    raw->Release();
}

TEST_F(StringTwins, ErrorsArriveInTheOutParameter) {
    spIUTF8String s = CreateUTF8String("hello", kNPos);
    spcIUTF8String src = CreateUTF8String("xyz", kNPos);
    pcIError_base error = nullptr;

    EXPECT_EQ(s->EraseSafe(10, 1, error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), 5u);  // the operation's own error
    Drop(error);

    s->ResizeSafe(0xFFFFFFFFFFFFFFFFULL, error);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), 1u);
    Drop(error);

    // A standard exception inside a twin becomes "Unknown Exception Caught"
    // located at that twin.
    EXPECT_EQ(s->CompareSafe(0, 5, src.get(), 0, kNPos, error), 0);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), 200u);
    EXPECT_EQ(Text(error->GetLocation()), "xmp/toolkit/XMPCommon/source/IUTF8String_I:115");
    Drop(error);

    EXPECT_EQ(s->CompareSafe(0, 5, "hello", kNPos, error), 0);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(s->FindSafe(src.get(), 0, 1, error), kNPos);
    EXPECT_EQ(s->EmptySafe(error), 0u);
    char buffer[3];
    EXPECT_EQ(s->CopySafe(buffer, 3, 1, error), 3u);
    EXPECT_EQ(error, nullptr);

    pIUTF8String_base sub = s->SubstrSafe(1, 2, error);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(Text(sub), "el");
    sub->Acquire();
    sub->Release();

    pIUTF8String_base self = s->AssignSafe(src.get(), 1, kNPos, error);
    EXPECT_EQ(self, s.get());
    EXPECT_EQ(Text(s), "yz");
    self->Acquire();
    self->Release();
    EXPECT_EQ(dynamic_cast<SharedObjectImpl*>(s.get())->GetRefCount(), 1u);
    EXPECT_EQ(dynamic_cast<const SharedObjectImpl*>(src.get())->GetRefCount(), 1u);
}

}  // namespace

namespace {

TEST(StringSelf, StringThatNothingHoldsChangesButHandsOutNoPointer) {
    auto* loose = new UTF8StringImpl();
    EXPECT_FALSE(loose->Append("xy", kNPos));
    EXPECT_EQ(std::string(loose->CStr()), "xy");
    loose->Release();  // no reference was ever counted: this destroys it
}

TEST(StringParameters, StringTextBecomesAParameter) {
    spIError_I error = CreateError(1, 1, 2);
    AppendStringParameter(error, CreateUTF8String("a\0b", 3));
    AppendStringParameter(error, spcIUTF8String());
    ASSERT_EQ(error->GetParametersCount(), 2u);
    EXPECT_EQ(Text(error->GetParameter(0)), std::string("a\0b", 3));
    EXPECT_EQ(Text(error->GetParameter(1)), "");
}

}  // namespace
