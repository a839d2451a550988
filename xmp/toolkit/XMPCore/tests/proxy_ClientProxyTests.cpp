// SPDX-License-Identifier: LicenseRef-Velvane

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "xmp/toolkit/XMPCommon/Interfaces/IError_I.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/ClientProxies.h"
#include "xmp/toolkit/XMPCore/tests/dom_test_support.h"

namespace {

using namespace vv_dom_test;
using OvexaXMPCore_Int::CreateError;
using OvexaXMPCore_Int::CreateUTF8String;
using OvexaXMPCore_Int::spIError_I;

// A library string and error, and handing them out as a twin would: a raw
// pointer carrying one pending reference for the receiver.
struct HandedOut {
    spIUTF8String string = CreateUTF8String("hello", kNPos);
    spIError_I error = CreateError(kDomainDataModel, 4, kSeverityWarning);

    HandedOut() {
        error->SetMessage("a node already exists", kNPos);
        error->AppendParameter("dc:title", kNPos);
    }
    pIError_base HandOutError() const {
        error->AcquireInternal();
        return error.get();
    }
    pIUTF8String_base HandOutString() const {
        string->GetInternalSharedObject()->AcquireInternal();
        return string.get();
    }
};

TEST(ClientProxyTest, FactoriesOfNullGiveEmptyPointers) {
    EXPECT_EQ(MakeSharedError(static_cast<pIError_base>(nullptr)), nullptr);
    EXPECT_EQ(MakeSharedString(static_cast<pIUTF8String_base>(nullptr)), nullptr);
}

TEST(ClientProxyTest, AProxyTakesOverThePendingReferenceAndGivesItBackOnce) {
    HandedOut lib;
    EXPECT_EQ(CountsOf(lib.error.get()), (Counts{1, 0}));
    {
        pIError_base raw = lib.HandOutError();
        EXPECT_EQ(CountsOf(lib.error.get()), (Counts{2, 1}));
        spIError proxy = MakeSharedError(raw);
        EXPECT_EQ(CountsOf(lib.error.get()), (Counts{2, 0}));
        // The proxy's own counting does nothing: its shared pointer owns it.
        proxy->Acquire();
        proxy->Release();
        proxy->Release();
        spIError copy = proxy;
        EXPECT_EQ(CountsOf(lib.error.get()), (Counts{2, 0}));
        EXPECT_EQ(proxy->GetUnderlyingError(), lib.error.get());
    }
    EXPECT_EQ(CountsOf(lib.error.get()), (Counts{1, 0}));

    {
        spIUTF8String proxy = MakeSharedString(lib.HandOutString());
        EXPECT_EQ(CountsOf(lib.string.get()), (Counts{2, 0}));
        EXPECT_EQ(proxy->GetInternalSharedObject(), lib.string->GetInternalSharedObject());
    }
    EXPECT_EQ(CountsOf(lib.string.get()), (Counts{1, 0}));
}

TEST(ClientProxyTest, ErrorProxyForwardsEveryQuery) {
    HandedOut lib;
    spIError proxy = MakeSharedError(lib.HandOutError());
    EXPECT_EQ(proxy->GetCode(), 4u);
    EXPECT_EQ(proxy->GetDomain(), kDomainDataModel);
    EXPECT_EQ(proxy->GetSeverity(), kSeverityWarning);
    EXPECT_EQ(Text(proxy->GetMessage()), "a node already exists");
    EXPECT_EQ(proxy->GetLocation(), nullptr);
    EXPECT_EQ(proxy->GetParametersCount(), 1u);
    EXPECT_EQ(Text(proxy->GetParameter(0)), "dc:title");

    // Direct operations change the library object.
    proxy->SetMessage("changed", kNPos);
    proxy->SetLocation("f.cpp", 9);
    proxy->AppendParameter(static_cast<uint32>(12));
    proxy->AppendParameter(true);
    EXPECT_EQ(Text(lib.error->GetMessage()), "changed");
    EXPECT_EQ(Text(lib.error->GetLocation()), "f.cpp:9");
    EXPECT_EQ(Parameters(*lib.error), (std::vector<std::string>{"dc:title", "12", "true"}));

    // The interface lookup answers with the library object's views.
    EXPECT_EQ(proxy->FindInterface(kIErrorID, 1), static_cast<IError_v1*>(lib.error.get()));
    pcIError_base error = nullptr;
    EXPECT_EQ(proxy->FindInterfaceSafe(kIUTF8StringID, 1, error), nullptr);
    ASSERT_NE(error, nullptr);
    Drop(error);
    spcIError thrown = CatchError([&] { proxy->FindInterface(kIUTF8StringID, 1); });
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(thrown->GetCode(), 200u);
}

TEST(ClientProxyTest, AReportedErrorIsRaisedAgainOnTheClientSide) {
    HandedOut lib;
    spIError proxy = MakeSharedError(lib.HandOutError());
    spcIError thrown = CatchError([&] { proxy->GetParameter(5); });
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(thrown->GetDomain(), kDomainGeneral);
    EXPECT_EQ(thrown->GetCode(), 1u);
    EXPECT_EQ(Text(thrown->GetMessage()), "Parameter to IError::GetParamater() is out of range");
    EXPECT_EQ(Parameters(*thrown), (std::vector<std::string>{"1", "5"}));
    // What is thrown is a proxy of its own around a library error.
    EXPECT_NE(thrown->GetUnderlyingError(), static_cast<const IError_v1*>(thrown.get()));
    EXPECT_EQ(CountsOf(thrown->GetUnderlyingError()).pending, 0u);

    // ThrowSharedError itself: the thrown pointer wraps exactly the error given.
    spIError_I raw = CreateError(kDomainParser, 3, kSeverityError);
    raw->AcquireInternal();
    spcIError rethrown = CatchError([&] { ThrowSharedError(raw.get()); });
    ASSERT_NE(rethrown, nullptr);
    EXPECT_EQ(rethrown->GetUnderlyingError(), raw.get());
    EXPECT_EQ(CountsOf(raw.get()), (Counts{2, 0}));
    rethrown.reset();
    EXPECT_EQ(CountsOf(raw.get()), (Counts{1, 0}));
}

TEST(ClientProxyTest, NextErrorsCrossAsTheirLibraryObjects) {
    HandedOut lib;
    spIError proxy = MakeSharedError(lib.HandOutError());
    EXPECT_EQ(proxy->GetNextError(), nullptr);

    spIError_I next = CreateError(kDomainGeneral, 5, kSeverityError);
    next->AcquireInternal();
    spIError nextProxy = MakeSharedError(static_cast<pIError_base>(next.get()));
    EXPECT_EQ(proxy->SetNextError(nextProxy), nullptr);
    // The library object holds the library error, not the client's proxy.
    ASSERT_NE(lib.error->GetNextError(), nullptr);
    EXPECT_EQ(lib.error->GetNextError().get(), static_cast<IError_v1*>(next.get()));

    spIError seen = proxy->GetNextError();
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->GetUnderlyingError(), next.get());
    EXPECT_EQ(seen->GetCode(), 5u);

    // An empty pointer is handed on as null and clears the chain.
    spIError previous = proxy->SetNextError(spIError());
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->GetUnderlyingError(), next.get());
    EXPECT_EQ(lib.error->GetNextError(), nullptr);
    seen.reset();
    previous.reset();
    nextProxy.reset();
    EXPECT_EQ(CountsOf(next.get()), (Counts{1, 0}));
}

TEST(ClientProxyTest, ChangingStringOperationsReturnTheProxyItselfAndKeepCountsBalanced) {
    HandedOut lib;
    spIUTF8String proxy = MakeSharedString(lib.HandOutString());
    const Counts before = CountsOf(lib.string.get());

    spIUTF8String self = proxy->Append(", world", kNPos);
    EXPECT_EQ(self, proxy);
    EXPECT_FALSE(self.owner_before(proxy) || proxy.owner_before(self));  // shares ownership
    self = proxy->Insert(0, ">", 1)->Replace(1, 5, "HELLO", kNPos)->Erase(0, 1);
    EXPECT_EQ(self, proxy);
    EXPECT_EQ(Text(lib.string), "HELLO, world");
    // A twin's returned self pointer carries a pending reference; the proxy
    // must end it, or a later receiver would take over a reference that
    // nobody handed to it.
    EXPECT_EQ(CountsOf(lib.string.get()), before);

    spIUTF8String other = CreateUTF8String("<xyz>", kNPos);
    proxy->Assign(other, 1, 3);
    EXPECT_EQ(Text(proxy), "xyz");
    proxy->Append(spcIUTF8String(), 0, kNPos);  // an empty source changes nothing
    EXPECT_EQ(Text(proxy), "xyz");
    proxy->Resize(5);
    EXPECT_EQ(proxy->Size(), 5u);
    proxy->Clear();
    EXPECT_TRUE(proxy->Empty());
    EXPECT_EQ(CountsOf(lib.string.get()), before);
}

TEST(ClientProxyTest, StringQueriesForwardAndErrorsAreRaised) {
    HandedOut lib;
    spIUTF8String proxy = MakeSharedString(lib.HandOutString());
    EXPECT_EQ(proxy->Find("l", 0, 1), 2u);
    EXPECT_EQ(proxy->RFind("l", kNPos, 1), 3u);
    EXPECT_EQ(proxy->Compare(0, kNPos, "hello", kNPos), 0);
    char buffer[3] = {};
    EXPECT_EQ(proxy->Copy(buffer, 3, 1), 3u);
    EXPECT_EQ(std::string(buffer, 3), "ell");
    EXPECT_STREQ(proxy->CStr(), "hello");

    spIUTF8String sub = proxy->Substr(1, 3);
    ASSERT_NE(sub, nullptr);
    EXPECT_NE(sub, proxy);
    EXPECT_EQ(Text(sub), "ell");
    EXPECT_EQ(CountsOf(sub->GetUnderlyingString()), (Counts{1, 0}));

    spcIError error = CatchError([&] { proxy->Insert(6, "x", 1); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), 5u);
    EXPECT_EQ(Parameters(*error), (std::vector<std::string>{"6", "5"}));
    EXPECT_EQ(Text(lib.string), "hello");
}

TEST(ClientProxyTest, SafeEmptyNeverReportsAnError) {
    HandedOut lib;
    spIUTF8String proxy = MakeSharedString(lib.HandOutString());
    const auto sentinel = reinterpret_cast<pcIError_base>(0x10);
    pcIError_base error = sentinel;
    EXPECT_EQ(proxy->EmptySafe(error), 0u);
    EXPECT_EQ(error, sentinel);
}

TEST(ClientProxyTest, ChangingAProxyNoSharedPointerOwnsThrowsBadWeakPointer) {
    HandedOut lib;
    auto loose = std::make_unique<IUTF8StringProxy>(lib.string.get());
    EXPECT_THROW(loose->Append("x", 1), std::bad_weak_ptr);
    loose.reset();
    EXPECT_EQ(CountsOf(lib.string.get()), (Counts{1, 0}));
}

TEST(ClientProxyTest, CallSafeReturningStringWrapsOrRethrows) {
    HandedOut lib;
    spIUTF8String message = CallSafeReturningString<IError_v1>(lib.error.get(), &IError_v1::GetMessageSafe);
    EXPECT_EQ(Text(message), "a node already exists");
    EXPECT_EQ(CallSafeReturningString<IError_v1>(lib.error.get(), &IError_v1::GetLocationSafe), nullptr);
    spcIError error = CatchError(
        [&] { CallSafeReturningString<IError_v1>(lib.error.get(), &IError_v1::GetParameterSafe, 3); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), 1u);
}

}  // namespace
