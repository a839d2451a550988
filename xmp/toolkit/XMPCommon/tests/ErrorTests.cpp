// SPDX-License-Identifier: LicenseRef-Velvane
// Error objects, notifiers and the configuration manager.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "xmp/toolkit/XMPCommon/ImplHeaders/ConfigurationManagerImpl.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/ErrorImpl.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/ErrorNotifierImpl.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String_I.h"
#include "xmp/toolkit/XMPCommon/tests/CommonTestSupport.h"

using namespace OvexaXMPCore_Int;
using namespace vv_xmp_test;

namespace {

TEST(Error, FreshErrorHasOnlyItsNumbers) {
    spIError_I error = CreateError(1, 6, 2);
    EXPECT_EQ(error->GetCode(), 6u);
    EXPECT_EQ(error->GetDomain(), 1u);
    EXPECT_EQ(error->GetSeverity(), 2u);
    EXPECT_EQ(error->GetParametersCount(), 0u);
    EXPECT_FALSE(error->GetMessage());
    EXPECT_FALSE(error->GetLocation());
    EXPECT_FALSE(error->GetNextError());
}

TEST(Error, MessageAndLocationAreReplacedInPlace) {
    spIError_I error = CreateError(1, 1, 2);
    error->SetMessage("first", kNPos);
    spcIUTF8String handedOut = error->GetMessage();
    error->SetMessage("second message", 6);
    EXPECT_EQ(Text(handedOut), "second");
    EXPECT_EQ(error->GetMessage(), handedOut);

    error->SetLocation("x.cpp", 7);
    error->SetLocation("y.cpp", 12);
    EXPECT_EQ(Text(error->GetLocation()), "y.cpp:12");
}

TEST(Error, ParametersAreWrittenAsText) {
    spIError_I error = CreateError(1, 1, 2);
    error->AppendParameter("abc", 2);
    error->AppendParameter("whole", kNPos);
    error->AppendParameter(static_cast<uint32>(4000000000u));
    error->AppendParameter(static_cast<uint64>(18446744073709551607ULL));
    error->AppendParameter(static_cast<int32>(-2147483647 - 1));
    error->AppendParameter(static_cast<int64>(-5));
    error->AppendParameter(2.0f);
    error->AppendParameter(-1.0 / 3.0);
    error->AppendParameter(true);
    error->AppendParameter(false);
    error->AppendParameter(reinterpret_cast<const void*>(std::uintptr_t{0xBEEF}));
    error->AppendParameter(static_cast<const void*>(nullptr));
    std::vector<std::string> expected = {"ab",    "whole",    "4000000000", "18446744073709551607",
                                         "-2147483648", "-5", "2.000000", "-0.333333",
                                         "true",  "false",    "0xbeef",     "0x0"};
    EXPECT_EQ(Parameters(*error), expected);
}

class ErrorWithNotifier : public NotifierFixture {};

TEST_F(ErrorWithNotifier, ParameterIndexAtTheEndIsNotifiedAndThrown) {
    spIError_I error = CreateError(1, 1, 2);
    error->AppendParameter("a", 1);
    error->AppendParameter("b", 1);
    spcIError thrown = CatchError([&] { error->GetParameter(2); });
    ASSERT_TRUE(thrown);
    EXPECT_EQ(thrown->GetCode(), 1u);
    EXPECT_EQ(Text(thrown->GetMessage()), "Parameter to IError::GetParamater() is out of range");
    EXPECT_EQ(Text(thrown->GetLocation()), "xmp/toolkit/XMPCommon/source/ErrorImpl:68");
    EXPECT_EQ(Parameters(*thrown), (std::vector<std::string>{"2", "2"}));
    ASSERT_EQ(fNotifier.fSeen.size(), 1u);
    EXPECT_EQ(fNotifier.fSeen[0], thrown);
}

TEST_F(ErrorWithNotifier, TwinsReportThroughTheOutParameter) {
    spIError_I error = CreateError(kDomainParser, 3, kSeverityWarning);
    pcIError_base out = nullptr;
    EXPECT_EQ(error->GetCodeSafe(out), 3u);
    EXPECT_EQ(error->GetDomainSafe(out), kDomainParser);
    EXPECT_EQ(error->GetSeveritySafe(out), kSeverityWarning);
    EXPECT_EQ(error->GetMessageSafe(out), nullptr);  // no message is no error
    EXPECT_EQ(out, nullptr);

    EXPECT_EQ(error->GetParameterSafe(0, out), nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetCode(), 1u);  // the operation's own error, not code 200
    Drop(out);

    error->SetMessage("m", kNPos);
    pcIUTF8String_base message = error->GetMessageSafe(out);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(Text(message), "m");
    message->Acquire();
    message->Release();
}

TEST(Error, ChainsAreBuiltAndWalked) {
    spIError_I first = CreateError(1, 1, 2);
    spIError_I second = CreateError(1, 2, 2);
    spIError_I third = CreateError(1, 3, 2);
    EXPECT_FALSE(first->SetNextError(second));
    EXPECT_FALSE(second->SetNextError(third));
    std::vector<eErrorCode> codes;
    for (spIError e = first; e; e = e->GetNextError()) codes.push_back(e->GetCode());
    EXPECT_EQ(codes, (std::vector<eErrorCode>{1, 2, 3}));
    EXPECT_EQ(first->SetNextError(spIError()), second);
    EXPECT_FALSE(first->GetNextError());
}

TEST(Error, SetNextErrorSafeTakesARawErrorAndHandsBackThePrevious) {
    spIError_I error = CreateError(1, 1, 2);
    spIError_I next = CreateError(1, 2, 2);
    auto* nextCounts = dynamic_cast<SharedObjectImpl*>(next.get());
    pcIError_base out = nullptr;
    EXPECT_EQ(error->SetNextErrorSafe(next.get(), out), nullptr);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(error->GetNextError(), next);
    EXPECT_EQ(nextCounts->GetRefCount(), 2u);  // ours and the chain's

    pIError_base previous = error->SetNextErrorSafe(nullptr, out);
    EXPECT_EQ(previous, next.get());
    previous->Acquire();
    previous->Release();
    EXPECT_EQ(nextCounts->GetRefCount(), 1u);
}

TEST(Notifier, DefaultGoesOnOnlyForRecoverableSeverities) {
    DefaultErrorNotifierImpl notifier;
    EXPECT_TRUE(notifier.Notify(CreateError(1, 1, kSeverityWarning)));
    EXPECT_FALSE(notifier.Notify(CreateError(1, 1, kSeverityError)));
    EXPECT_FALSE(notifier.Notify(CreateError(1, 1, kSeverityFatal)));
    EXPECT_TRUE(notifier.Notify(CreateError(1, 1, 0)));
}

// A client notifier seen only through its boundary form.
class ScriptedClientNotifier : public IErrorNotifier_v1 {
public:
    bool Notify(const spcIError&) override { return false; }
    uint32 NotifySafe(pcIError_base error, uint32& exceptionThrown) noexcept override {
        fLastCode = error ? error->GetCode() : 0;
        exceptionThrown = fFlag;
        return fResult;
    }
    uint32 fResult = 1, fFlag = 0;
    eErrorCode fLastCode = 0;
};

TEST(Notifier, WrapperAnswersTrueOnlyForASuccessfulYes) {
    struct Case {
        uint32 result, flag;
        bool expected;
    } cases[] = {{1, 0, true}, {1, 1, false}, {0, 0, false}};
    for (const Case& c : cases) {
        ScriptedClientNotifier client;
        client.fResult = c.result;
        client.fFlag = c.flag;
        ErrorNotifierWrapperImpl_v1 wrapper(&client);
        EXPECT_EQ(wrapper.Notify(CreateError(1, 9, 2)), c.expected);
        EXPECT_EQ(client.fLastCode, 9u);
    }
}

TEST(Notifier, NotifySafeHoldsTheErrorAndTurnsThrowsIntoTheFlag) {
    RecordingNotifier recorder;
    recorder.fAnswer = true;
    spIError_I error = CreateError(1, 1, 2);
    auto* counts = dynamic_cast<SharedObjectImpl*>(error.get());
    uint32 flag = 7;
    EXPECT_EQ(recorder.NotifySafe(error.get(), flag), 1u);
    EXPECT_EQ(flag, 0u);
    ASSERT_EQ(recorder.fSeen.size(), 1u);
    EXPECT_EQ(counts->GetRefCount(), 2u);  // the recorder keeps its copy
    recorder.fSeen.clear();
    EXPECT_EQ(counts->GetRefCount(), 1u);

    class Thrower : public IErrorNotifier_I {
        bool Notify(const spcIError&) override { throw 1; }
    } thrower;
    EXPECT_EQ(thrower.NotifySafe(error.get(), flag), 0u);
    EXPECT_EQ(flag, 1u);
}

class ConfigurationManager : public ::testing::Test {
protected:
    void TearDown() override {
        fManager->RegisterErrorNotifier(nullptr);
        fManager->RegisterMemoryAllocator(nullptr);
    }
    std::shared_ptr<ConfigurationManagerImpl> fManager =
        CreateSharedPointer(new ConfigurationManagerImpl(true), "test", 1);
};

TEST_F(ConfigurationManager, ClientNotifierIsReachedThroughItsSafeFormUntilUnregistered) {
    ScriptedClientNotifier client;
    client.fResult = 1;
    pcIError_base out = nullptr;
    EXPECT_EQ(fManager->RegisterErrorNotifierSafe(&client, out), 1u);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(NotifyError(CreateError(1, 4, kSeverityError)));  // the client says go on
    EXPECT_EQ(client.fLastCode, 4u);

    EXPECT_EQ(fManager->RegisterErrorNotifierSafe(nullptr, out), 1u);
    EXPECT_EQ(gErrorNotifier, GetDefaultErrorNotifier());
    EXPECT_FALSE(NotifyError(CreateError(1, 5, kSeverityError)));
    EXPECT_EQ(client.fLastCode, 4u);
}

TEST_F(ConfigurationManager, MultiThreadingFlagAndLookup) {
    pcIError_base out = nullptr;
    EXPECT_EQ(fManager->IsMultiThreadedSafe(out), 1u);
    EXPECT_EQ(fManager->DisableMultiThreadingSafe(out), 1u);
    EXPECT_FALSE(fManager->IsMultiThreaded());
    EXPECT_EQ(fManager->FindInterface(kIConfigurationManagerID, 1),
              static_cast<void*>(static_cast<IConfigurationManager_v1*>(fManager.get())));
    EXPECT_EQ(fManager->FindInterfaceSafe(kIConfigurationManagerID, 3, out), nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Text(out->GetLocation()), "xmp/toolkit/XMPCommon/source/IConfigurationManager_I:50");
    Drop(out);
}

TEST_F(ConfigurationManager, AllocatorRegistrationReachesTheToolkitAllocator) {
    class Client : public IMemoryAllocator_v1 {
    public:
        void* Allocate(sizet size) noexcept override { return ++fCount, std::malloc(size); }
        void Deallocate(void* p) noexcept override { std::free(p); }
        void* Reallocate(void* p, sizet size) noexcept override { return std::realloc(p, size); }
        int fCount = 0;
    } client;
    pcIError_base out = nullptr;
    EXPECT_EQ(fManager->RegisterMemoryAllocatorSafe(&client, out), 1u);
    { spIError_I error = CreateError(1, 1, 2); }
    EXPECT_GT(client.fCount, 0);
    fManager->RegisterMemoryAllocator(nullptr);
    EXPECT_EQ(gMemoryAllocator->GetClientAllocator(), nullptr);
}

}  // namespace
