#include "dng/dng_abort_sniffer.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_exceptions.h"
#include "dng/tests/dng_expect_error.h"

namespace
{

using dng_test::ExpectDngError;
using namespace std::chrono_literals;

class TestSniffer : public dng_abort_sniffer
{
  public:
    explicit TestSniffer(bool priorityWait = false) : fPriorityWait(priorityWait) {}

    bool SupportsPriorityWait() const override { return fPriorityWait; }

    void Sniff() override
    {
        ++fSniffs;
        if (fCancel)
            ThrowUserCanceled();
    }

    void StartTask(const char* name, real64 fraction) override
    {
        fEvents.push_back(std::string("start ") + (name ? name : "") + " " +
                          std::to_string((int)(fraction * 100)));
    }

    void EndTask() override
    {
        fEvents.push_back("end");
        if (fThrowOnEnd)
            ThrowUserCanceled();
    }

    bool fPriorityWait;
    std::atomic<bool> fCancel{false};
    bool fThrowOnEnd = false;
    std::atomic<int> fSniffs{0};
    std::vector<std::string> fEvents;
};

TEST(AbortSniffer, DefaultSlots)
{
    TestSniffer sniffer;
    EXPECT_EQ(sniffer.Priority(), 4u);
    EXPECT_FALSE(sniffer.ThreadSafe());
    EXPECT_FALSE(sniffer.dng_abort_sniffer::SupportsPriorityWait());
    EXPECT_EQ(sniffer.MaxSniffDelay(5.0), 0.1);
}

TEST(AbortSniffer, SniffForAbortPassesTheCancelOn)
{
    dng_abort_sniffer::SniffForAbort(nullptr);

    TestSniffer sniffer;
    dng_abort_sniffer::SniffForAbort(&sniffer);
    EXPECT_EQ(sniffer.fSniffs, 1);

    sniffer.fCancel = true;
    ExpectDngError([&] { dng_abort_sniffer::SniffForAbort(&sniffer); }, dng_error_user_canceled);

    dng_sniffer_task task(&sniffer, "load");
    ExpectDngError([&] { task.Sniff(); }, dng_error_user_canceled);
}

TEST(SnifferTask, BracketsTheTaskAndSwallowsEndErrors)
{
    TestSniffer sniffer;
    sniffer.fThrowOnEnd = true;
    {
        dng_sniffer_task task(&sniffer, "read", 0.25);
    }
    EXPECT_EQ(sniffer.fEvents, (std::vector<std::string>{"start read 25", "end"}));

    dng_sniffer_task none(nullptr, "nothing");
    none.Sniff();
    none.UpdateProgress(0.5);
}

// Runs SniffForAbort on a second thread and reports whether it is still
// blocked after a short grace period. The claims are released by the
// caller; Finish then waits (bounded) for the thread.
class SniffProbe
{
  public:
    explicit SniffProbe(dng_abort_sniffer& sniffer)
        : fDone(std::make_shared<std::atomic<bool>>(false)),
          fThread(
              [done = fDone, &sniffer]
              {
                  dng_abort_sniffer::SniffForAbort(&sniffer);
                  *done = true;
              })
    {
    }

    /// True when the thread finished within the given time.
    bool DoneWithin(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!*fDone && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        return *fDone;
    }

    /// Still waiting after a short grace period.
    bool Blocked() { return !DoneWithin(40ms); }

    /// Joins when the thread finishes within two seconds; a stuck waiter is
    /// detached so it cannot hang the suite.
    bool Finish()
    {
        if (DoneWithin(2000ms))
        {
            fThread.join();
            return true;
        }
        fThread.detach();
        return false;
    }

  private:
    // Shared with the thread, which may outlive the probe if it is stuck.
    std::shared_ptr<std::atomic<bool>> fDone;
    std::thread fThread;
};

struct PriorityCase
{
    std::vector<uint32> claims;
    uint32 snifferPriority;
    bool supportsWait;
    bool pauses;
};

TEST(PriorityManager, LowerPriorityWorkPausesWhileHigherRuns)
{
    const PriorityCase cases[] = {
        {{2}, 1, true, true},   {{2}, 2, true, false}, {{2}, 3, true, false},
        {{4}, 0, true, true},   {{4}, 3, true, true},  {{4}, 4, true, false},
        {{2}, 1, false, false}, {{0}, 0, true, false}, {{3, 1}, 2, true, true},
        {{1}, 0, true, true},   {{}, 0, true, false},
    };
    for (const PriorityCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "claims " << c.claims.size() << " first "
                                          << (c.claims.empty() ? 99 : c.claims[0]) << " sniffer "
                                          << c.snifferPriority << " wait " << c.supportsWait);
        std::vector<std::unique_ptr<dng_priority_scope>> claims;
        for (uint32 p : c.claims)
            claims.push_back(std::make_unique<dng_priority_scope>(p, "test-claim"));

        TestSniffer sniffer(c.supportsWait);
        sniffer.SetPriority(c.snifferPriority);
        SniffProbe probe(sniffer);
        if (c.pauses)
            EXPECT_TRUE(probe.Blocked());
        else
            EXPECT_TRUE(probe.DoneWithin(2000ms)) << "must not wait for the claims";
        claims.clear();
        EXPECT_TRUE(probe.Finish());
        EXPECT_EQ(sniffer.fSniffs, 1);
    }
    EXPECT_EQ(dng_priority_manager::Get().BusyLevel(), 0u);
}

TEST(PriorityManager, ReleasingALowerClaimKeepsTheWaiterPaused)
{
    auto high = std::make_unique<dng_priority_scope>(3, "high");
    auto low = std::make_unique<dng_priority_scope>(1, "low");
    EXPECT_EQ(dng_priority_manager::Get().BusyLevel(), 3u);

    TestSniffer sniffer(true);
    sniffer.SetPriority(2);
    SniffProbe probe(sniffer);
    EXPECT_TRUE(probe.Blocked());
    low.reset();
    EXPECT_TRUE(probe.Blocked()) << "busy level is still 3";
    high.reset();
    EXPECT_TRUE(probe.Finish());
}

TEST(PriorityManager, CancelStillReachesAPausedSniffer)
{
    auto claim = std::make_unique<dng_priority_scope>(4, "dialog-tracking-priority");
    EXPECT_STREQ(claim->Name().Get(), "dialog-tracking-priority");
    TestSniffer sniffer(true);
    sniffer.SetPriority(1);
    sniffer.fCancel = true;

    std::atomic<int> code{0};
    std::atomic<bool> done{false};
    std::thread worker(
        [&]
        {
            try
            {
                dng_abort_sniffer::SniffForAbort(&sniffer);
            }
            catch (const dng_exception& e)
            {
                code = e.ErrorCode();
            }
            done = true;
        });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(done);
    claim.reset();
    worker.join();
    EXPECT_EQ(code, dng_error_user_canceled);
}

TEST(PriorityManager, OutOfRangeClaimsCountAsTopPriority)
{
    {
        dng_priority_scope claim(9, "odd");
        EXPECT_EQ(dng_priority_manager::Get().BusyLevel(), 4u);
    }
    EXPECT_EQ(dng_priority_manager::Get().BusyLevel(), 0u);
}

} // namespace
