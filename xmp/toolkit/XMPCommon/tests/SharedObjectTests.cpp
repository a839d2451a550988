// SPDX-License-Identifier: LicenseRef-Velvane
// Reference counting, interface lookup, the safe-call protocol, the
// allocator and per-object locking.

#include <gtest/gtest.h>

#include <cerrno>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <thread>

#include "xmp/toolkit/XMPCommon/ImplHeaders/AutoSharedLock.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/ErrorImpl.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/MemoryManagedObject.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedMutexImpl.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedObjectImpl.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/ThreadSafeImpl.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String_I.h"
#include "xmp/toolkit/XMPCommon/Interfaces/SafeCall.h"
#include "xmp/toolkit/XMPCommon/tests/CommonTestSupport.h"

using namespace OvexaXMPCore_Int;
using namespace vv_xmp_test;

namespace {

// Counts as the toolkit's objects do and says when it is destroyed.
class Probe : public SharedObjectImpl {
public:
    explicit Probe(bool* destroyed) : fDestroyed(destroyed) {}

protected:
    ~Probe() noexcept override { *fDestroyed = true; }

private:
    bool* fDestroyed;
};

TEST(SharedObject, ReleaseWithoutAnyReferenceDestroysAtOnce) {
    bool destroyed = false;
    Probe* probe = new Probe(&destroyed);
    EXPECT_EQ(probe->GetRefCount(), 0u);
    probe->Release();
    EXPECT_TRUE(destroyed);
}

TEST(SharedObject, PendingReferenceIsTakenOverByOneAcquire) {
    bool destroyed = false;
    Probe* probe = new Probe(&destroyed);
    probe->Acquire();
    probe->AcquireInternal();  // handed across the boundary
    EXPECT_EQ(probe->GetRefCount(), 2u);
    EXPECT_EQ(probe->GetInternalRefCount(), 1u);

    probe->Acquire();  // the receiver takes it over
    EXPECT_EQ(probe->GetRefCount(), 2u);
    EXPECT_EQ(probe->GetInternalRefCount(), 0u);

    probe->Acquire();  // a further reference counts normally
    EXPECT_EQ(probe->GetRefCount(), 3u);

    probe->Release();
    probe->Release();
    EXPECT_FALSE(destroyed);
    probe->Release();
    EXPECT_TRUE(destroyed);
}

TEST(SharedObject, SharedPointerLifeFollowsTheObjectsOwnCount) {
    bool destroyed = false;
    auto pointer = CreateSharedPointer(new Probe(&destroyed), "here", 1);
    EXPECT_EQ(pointer->GetRefCount(), 1u);
    Probe* raw = pointer.get();
    raw->Acquire();  // somebody else keeps it
    pointer.reset();
    EXPECT_FALSE(destroyed);
    raw->Release();
    EXPECT_TRUE(destroyed);
}

TEST(SharedObject, CountsStayExactUnderConcurrentUse) {
    bool destroyed = false;
    auto pointer = CreateSharedPointer(new Probe(&destroyed), "here", 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                pointer->AcquireInternal();
                pointer->Acquire();
                pointer->Release();
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(pointer->GetRefCount(), 1u);
    EXPECT_EQ(pointer->GetInternalRefCount(), 0u);
}

TEST(SharedObject, NullObjectForSharedPointerThrowsInternalError) {
    try {
        CreateSharedPointer<Probe>(nullptr, "maker.cpp", 77);
        FAIL() << "did not throw";
    } catch (const spIError_I& error) {
        EXPECT_EQ(error->GetDomain(), kDomainGeneral);
        EXPECT_EQ(error->GetCode(), 6u);
        EXPECT_EQ(error->GetSeverity(), kSeverityError);
        EXPECT_EQ(Text(error->GetMessage()), "NULL pointer provided for creating shared pointer");
        EXPECT_EQ(Text(error->GetLocation()), "maker.cpp:77");
    }
}

class InterfaceLookup : public NotifierFixture {};

TEST_F(InterfaceLookup, KnownIdentifierAndVersions) {
    spIError_I error = CreateError(1, 6, 2);
    EXPECT_EQ(error->FindInterface(kIErrorID, 1), static_cast<void*>(static_cast<IError_v1*>(error.get())));
    EXPECT_EQ(error->FindInterface(kIErrorID, kInternalInterfaceVersion), static_cast<void*>(error.get()));

    spIUTF8String text = CreateUTF8String("x");
    EXPECT_EQ(text->FindInterface(kIUTF8StringID, 1), static_cast<void*>(text.get()));
}

TEST_F(InterfaceLookup, FailuresThrowUnnotifiedInternalErrors) {
    spIError_I error = CreateError(1, 6, 2);
    struct Case {
        uint64 id;
        uint32 version;
        eErrorCode code;
        const char* message;
        std::vector<std::string> parameters;
    } cases[] = {
        {kIErrorID, 2, 2, "Requested Interface Version is not available", {"7945882953386696736", "2"}},
        {kIUTF8StringID, 1, 11, "Requested Interface is not available",
         {"7945882953386696736", "7950353377761916018"}},
    };
    for (const Case& c : cases) {
        try {
            error->FindInterface(c.id, c.version);
            ADD_FAILURE() << "did not throw";
        } catch (const spIError_I& thrown) {
            EXPECT_EQ(thrown->GetCode(), c.code);
            EXPECT_EQ(Text(thrown->GetMessage()), c.message);
            EXPECT_EQ(Parameters(*thrown), c.parameters);
        }
    }
    EXPECT_TRUE(fNotifier.fSeen.empty());
}

TEST_F(InterfaceLookup, SafeFormTurnsLookupErrorsIntoUnknownException) {
    spIError_I error = CreateError(1, 6, 2);
    pcIError_base out = reinterpret_cast<pcIError_base>(0x1);
    EXPECT_EQ(error->FindInterfaceSafe(kIUTF8StringID, 1, out), nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetCode(), 200u);
    EXPECT_EQ(Text(out->GetMessage()), "Unknown Exception Caught");
    EXPECT_EQ(Text(out->GetLocation()), "xmp/toolkit/XMPCommon/source/IError_I:71");
    Drop(out);

    EXPECT_EQ(error->FindInterfaceSafe(kIErrorID, 1, out), static_cast<IError_v1*>(error.get()));
    EXPECT_EQ(out, nullptr);
}

class SafeCallProtocol : public NotifierFixture {};

TEST_F(SafeCallProtocol, PublicErrorIsHandedOutAsTheSameObject) {
    spIError_I raised = CreateError(kDomainDataModel, 5, kSeverityError);
    auto* counted = dynamic_cast<SharedObjectImpl*>(raised.get());
    pcIError_base out = nullptr;
    uint32 result = CallSafe<uint32>(out, 7u, "twin", 3, [&]() -> uint32 { throw spcIError(raised); });
    EXPECT_EQ(result, 7u);
    EXPECT_EQ(out, static_cast<pcIError_base>(raised.get()));
    EXPECT_EQ(counted->GetInternalRefCount(), 1u);
    Drop(out);
    EXPECT_EQ(counted->GetInternalRefCount(), 0u);
    EXPECT_TRUE(fNotifier.fSeen.empty());
}

TEST_F(SafeCallProtocol, AnythingElseBecomesUnknownExceptionAtTheTwinsPosition) {
    std::vector<std::function<void()>> throwers = {
        [] { throw std::bad_alloc(); },
        [] { throw std::out_of_range("x"); },
        [] { throw CreateError(1, 2, 2); },  // internal errors are not public ones
        [] { throw 42; },
    };
    for (auto& thrower : throwers) {
        pcIError_base out = nullptr;
        void* result = CallSafe<void*>(out, nullptr, "twin.cpp", 12, [&]() -> void* {
            thrower();
            return reinterpret_cast<void*>(0x10);
        });
        EXPECT_EQ(result, nullptr);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->GetDomain(), kDomainGeneral);
        EXPECT_EQ(out->GetCode(), 200u);
        EXPECT_EQ(Text(out->GetLocation()), "twin.cpp:12");
        Drop(out);
    }
}

TEST_F(SafeCallProtocol, ObjectResultCarriesOnePendingReference) {
    spIUTF8String text = CreateUTF8String("abc");
    auto* counted = dynamic_cast<SharedObjectImpl*>(text.get());
    pcIError_base out = nullptr;
    IUTF8String_v1* raw = CallSafeReturningObject<IUTF8String_v1>(out, "twin", 1, [&] { return text; });
    EXPECT_EQ(raw, text.get());
    EXPECT_EQ(counted->GetRefCount(), 2u);
    EXPECT_EQ(counted->GetInternalRefCount(), 1u);
    raw->Acquire();
    raw->Release();
    EXPECT_EQ(counted->GetRefCount(), 1u);

    EXPECT_EQ(CallSafeReturningObject<IUTF8String_v1>(out, "twin", 1, [] { return spIUTF8String(); }), nullptr);
    EXPECT_EQ(out, nullptr);
}

TEST_F(SafeCallProtocol, ReportClientErrorGoesOnOnlyForRecoverableErrorsTheNotifierAccepts) {
    struct Case {
        bool answer;
        uint32 severity;
        uint32 expected;
    } cases[] = {{true, 1, 1}, {true, 2, 0}, {false, 1, 0}};
    for (const Case& c : cases) {
        fNotifier.fAnswer = c.answer;
        fNotifier.fSeen.clear();
        pcIError_base out = nullptr;
        EXPECT_EQ(ReportClientError(kDomainParser, 9, c.severity, "bad input", out), c.expected);
        ASSERT_EQ(fNotifier.fSeen.size(), 1u);
        EXPECT_EQ(Text(fNotifier.fSeen[0]->GetLocation()), "xmp/toolkit/XMPCommon/source/IError_I:134");
        if (c.expected == 1) {
            EXPECT_EQ(out, nullptr);
        } else {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(out, fNotifier.fSeen[0].get());
            EXPECT_EQ(out->GetCode(), 9u);
            EXPECT_EQ(Text(out->GetMessage()), "bad input");
            Drop(out);
        }
    }
}

TEST(ReportClientError, DefaultNotifierAnswersBySeverity) {
    pcIError_base out = nullptr;
    EXPECT_EQ(ReportClientError(1, 1, 1, "warn", out), 1u);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ReportClientError(1, 1, 2, "fail", out), 0u);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetSeverity(), 2u);
    Drop(out);
}

class ThrowingNotifier : public IErrorNotifier_I {
public:
    bool Notify(const spcIError&) override { throw std::runtime_error("client bug"); }
};

TEST(ReportClientError, NotifierThatThrowsGivesClientExceptionError) {
    ThrowingNotifier notifier;
    IErrorNotifier_v1* previous = gErrorNotifier;
    gErrorNotifier = &notifier;
    pcIError_base out = nullptr;
    uint32 result = ReportClientError(1, 1, 1, "warn", out);
    gErrorNotifier = previous;
    EXPECT_EQ(result, 0u);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetCode(), 100u);
    EXPECT_EQ(out->GetSeverity(), 1u);
    EXPECT_EQ(Text(out->GetMessage()), "Client Code raised an exception");
    EXPECT_EQ(Text(out->GetLocation()), "xmp/toolkit/XMPCommon/source/IError_I:140");
    Drop(out);
}

// A client allocator that counts what passes through it.
class CountingAllocator : public IMemoryAllocator_v1 {
public:
    void* Allocate(sizet size) noexcept override {
        ++fAllocations;
        fLastSize = size;
        return fFail ? nullptr : std::malloc(size);
    }
    void Deallocate(void* ptr) noexcept override {
        ++fDeallocations;
        std::free(ptr);
    }
    void* Reallocate(void* ptr, sizet size) noexcept override {
        ++fReallocations;
        return std::realloc(ptr, size);
    }
    int fAllocations = 0, fDeallocations = 0, fReallocations = 0;
    sizet fLastSize = 0;
    bool fFail = false;
};

class ClientAllocator : public ::testing::Test {
protected:
    void TearDown() override { gMemoryAllocator->SetClientAllocator(nullptr); }
    CountingAllocator fClient;
};

TEST_F(ClientAllocator, BlocksGoBackToTheirMakerAfterReregistration) {
    gMemoryAllocator->SetClientAllocator(&fClient);
    void* block = gMemoryAllocator->Allocate(24);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(fClient.fAllocations, 1);
    EXPECT_EQ(fClient.fLastSize, 24u + 8u);

    gMemoryAllocator->SetClientAllocator(nullptr);
    void* systemBlock = gMemoryAllocator->Allocate(5);
    EXPECT_EQ(fClient.fAllocations, 1);

    gMemoryAllocator->Deallocate(block);
    EXPECT_EQ(fClient.fDeallocations, 1);
    gMemoryAllocator->Deallocate(systemBlock);
    EXPECT_EQ(fClient.fDeallocations, 1);
}

TEST_F(ClientAllocator, ExhaustionIsNullForAllocateAndBadAllocForObjects) {
    fClient.fFail = true;
    gMemoryAllocator->SetClientAllocator(&fClient);
    EXPECT_EQ(gMemoryAllocator->Allocate(16), nullptr);
    EXPECT_THROW(AllocateManaged(16), std::bad_alloc);
    EXPECT_THROW(CreateError(1, 1, 2), std::bad_alloc);
}

TEST_F(ClientAllocator, ReallocateKeepsTheDataAndUsesTheRegisteredAllocator) {
    gMemoryAllocator->SetClientAllocator(&fClient);
    char* block = static_cast<char*>(gMemoryAllocator->Allocate(4));
    std::memcpy(block, "abc", 4);
    block = static_cast<char*>(gMemoryAllocator->Reallocate(block, 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(fClient.fReallocations, 1);
    EXPECT_STREQ(block, "abc");
    gMemoryAllocator->Deallocate(block);
    EXPECT_EQ(fClient.fDeallocations, 1);
}

class Lockable : public ThreadSafeImpl {
public:
    ~Lockable() noexcept override = default;
};

TEST(ThreadSafety, MutexLifecycle) {
    Lockable object;
    EXPECT_FALSE(object.IsThreadSafe());
    object.UnshareMutex();  // without a mutex it stays without
    EXPECT_FALSE(object.IsThreadSafe());

    object.EnableThreadSafety();
    spISharedMutex own = object.GetThreadSafetyMutex();
    ASSERT_TRUE(own);
    object.EnableThreadSafety();  // keeps the mutex it has
    EXPECT_EQ(object.GetThreadSafetyMutex(), own);
    EXPECT_EQ(object.IsThreadSafeSafe(), 1u);

    Lockable other;
    other.ShareMutex(own);
    EXPECT_EQ(other.GetThreadSafetyMutex(), own);
    other.UnshareMutex();
    EXPECT_TRUE(other.IsThreadSafe());
    EXPECT_NE(other.GetThreadSafetyMutex(), own);

    object.DisableThreadSafety();
    EXPECT_FALSE(object.IsThreadSafe());
    EXPECT_EQ(object.IsThreadSafeSafe(), 0u);
}

TEST(ThreadSafety, SharedLocksCoexistAndExclusiveExcludes) {
    spISharedMutex mutex = CreateSharedMutex();
    // What another thread can take while this one holds the mutex.
    auto fromOtherThread = [&](auto tryIt) {
        ISharedMutex::eMultiThreadingErrorCode result = 0;
        std::thread([&] { result = tryIt(); }).join();
        return result;
    };
    {
        AutoSharedLock reader1(mutex, false);
        AutoSharedLock reader2(mutex, false);
        EXPECT_NE(fromOtherThread([&] { return mutex->TryLock(); }), 0);
        const auto shared = fromOtherThread([&] {
            const auto r = mutex->TryLockShared();
            if (r == 0) mutex->UnlockShared();
            return r;
        });
        EXPECT_EQ(shared, 0);
    }
    {
        AutoSharedLock writer(mutex, true);
        EXPECT_NE(fromOtherThread([&] { return mutex->TryLockShared(); }), 0);
        EXPECT_NE(fromOtherThread([&] { return mutex->TryLock(); }), 0);
    }
    ASSERT_EQ(mutex->TryLock(), 0);
    EXPECT_EQ(mutex->Unlock(), 0);
}

TEST(ThreadSafety, TheExclusiveHolderMayLockAgainAndAReaderCannotUpgrade) {
    spISharedMutex mutex = CreateSharedMutex();
    ASSERT_EQ(mutex->Lock(), 0);
    EXPECT_EQ(mutex->LockShared(), 0);
    EXPECT_EQ(mutex->Lock(), 0);
    EXPECT_EQ(mutex->Unlock(), 0);
    EXPECT_EQ(mutex->UnlockShared(), 0);
    EXPECT_EQ(mutex->Unlock(), 0);
    // Fully released: another thread can take it now.
    ISharedMutex::eMultiThreadingErrorCode other = -1;
    std::thread([&] {
        other = mutex->TryLock();
        if (other == 0) mutex->Unlock();
    }).join();
    EXPECT_EQ(other, 0);

    ASSERT_EQ(mutex->LockShared(), 0);
    EXPECT_EQ(mutex->Lock(), EDEADLK);  // would wait for itself
    EXPECT_EQ(mutex->Unlock(), EPERM);
    EXPECT_EQ(mutex->UnlockShared(), 0);
    EXPECT_EQ(mutex->UnlockShared(), EPERM);
}

// A mutex whose operations answer what the test says.
class ScriptedMutex : public ISharedMutex, public SharedObjectImpl {
public:
    eMultiThreadingErrorCode Lock() noexcept override { return ++fCalls, fLockResult; }
    eMultiThreadingErrorCode TryLock() noexcept override { return ++fCalls, 0; }
    eMultiThreadingErrorCode Unlock() noexcept override { return ++fCalls, fUnlockResult; }
    eMultiThreadingErrorCode LockShared() noexcept override { return ++fCalls, fLockResult; }
    eMultiThreadingErrorCode TryLockShared() noexcept override { return ++fCalls, 0; }
    eMultiThreadingErrorCode UnlockShared() noexcept override { return ++fCalls, fUnlockResult; }
    int fCalls = 0;
    int32 fLockResult = 0, fUnlockResult = 0;
};

class LockFailures : public NotifierFixture {};

TEST_F(LockFailures, LockFailureIsNotifiedAndThrownUnlockFailureOnlyNotified) {
    auto mutex = CreateSharedPointer(new ScriptedMutex, "test", 1);
    mutex->fLockResult = 35;
    spcIError error = CatchError([&] { AutoSharedLock lock(mutex, true); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->GetDomain(), kDomainMultiThreading);
    EXPECT_EQ(error->GetCode(), 35u);
    EXPECT_EQ(error->GetSeverity(), kSeverityFatal);
    EXPECT_EQ(Text(error->GetLocation()), "xmp/toolkit/XMPCommon/source/AutoSharedLock:29");
    ASSERT_EQ(fNotifier.fSeen.size(), 1u);

    mutex->fLockResult = 0;
    mutex->fUnlockResult = 1;
    { AutoSharedLock lock(mutex, false); }
    ASSERT_EQ(fNotifier.fSeen.size(), 2u);
    EXPECT_EQ(Text(fNotifier.fSeen[1]->GetLocation()), "xmp/toolkit/XMPCommon/source/AutoSharedLock:46");

    spISharedMutex none;
    { AutoSharedLock lock(none, true); }  // locks nothing and must not fail
}

}  // namespace
