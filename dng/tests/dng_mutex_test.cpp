#include "dng/dng_mutex.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace
{

// True when another thread can take the mutex right now.
bool LockableFromOtherThread(dng_mutex& mutex)
{
    bool locked = false;
    std::thread other(
        [&]
        {
            if (pthread_mutex_trylock(mutex.Native()) == 0)
            {
                locked = true;
                pthread_mutex_unlock(mutex.Native());
            }
        });
    other.join();
    return locked;
}

TEST(Mutex, IsRecursiveAndRecordsNameAndLevel)
{
    dng_mutex mutex("test::fMutex", kDNGMutexLevelLeaf);
    EXPECT_STREQ(mutex.Name(), "test::fMutex");
    EXPECT_EQ(mutex.LockLevel(), 0x70000000u);
    {
        dng_lock_mutex outer(mutex);
        {
            dng_lock_mutex inner(&mutex);
            EXPECT_FALSE(LockableFromOtherThread(mutex));
        }
        EXPECT_FALSE(LockableFromOtherThread(mutex)) << "still held once";
    }
    EXPECT_TRUE(LockableFromOtherThread(mutex));
}

TEST(Mutex, NullScopesDoNothing)
{
    EXPECT_NO_THROW({
        dng_lock_mutex lock(nullptr);
        dng_unlock_mutex unlock(nullptr);
    });
}

TEST(Mutex, UnlockScopeReleasesAndRetakes)
{
    dng_mutex mutex("test");
    dng_lock_mutex lock(mutex);
    {
        dng_unlock_mutex unlock(&mutex);
        EXPECT_TRUE(LockableFromOtherThread(mutex));
    }
    EXPECT_FALSE(LockableFromOtherThread(mutex));
}

TEST(Condition, TimedWaitReportsTheDeadline)
{
    dng_mutex mutex("test");
    dng_condition condition;
    dng_lock_mutex lock(mutex);
    EXPECT_FALSE(condition.Wait(mutex, 0.0));
    EXPECT_FALSE(condition.Wait(mutex, 0.02));
}

TEST(Condition, SignalledWaitsReturnTrue)
{
    for (real64 timeout : {-1.0, 30.0})
    {
        SCOPED_TRACE(timeout);
        dng_mutex mutex("test");
        dng_condition condition;
        bool ready = false;
        std::atomic<bool> stop{false};

        // Keeps waking the waiter until it has seen the flag, so a lost
        // wake-up cannot hang the test.
        std::thread signaller(
            [&]
            {
                {
                    dng_lock_mutex lock(mutex);
                    ready = true;
                }
                while (!stop)
                {
                    {
                        dng_lock_mutex lock(mutex);
                        condition.Broadcast();
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            });

        {
            dng_lock_mutex lock(mutex);
            while (!ready)
                EXPECT_TRUE(condition.Wait(mutex, timeout));
            EXPECT_TRUE(condition.Wait(mutex, timeout)) << "woken by a broadcast";
        }
        stop = true;
        signaller.join();
        condition.Signal();
    }
}

} // namespace
