#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "dng/dng_exceptions.h"
#include "vx_sdk/source/runtime/vx_sniffer.h"

namespace {

// Counts polls and throws a user cancel while `cancel` is set.
class counting_sniffer : public vx_sniffer
{
public:
    explicit counting_sniffer(real64 interval = -1.0)
    {
        if (interval >= 0.0)
            SetPollInterval(interval);
    }
    int polls = 0;
    bool cancel = false;

protected:
    void PeriodicSniff() override
    {
        ++polls;
        if (cancel)
            ThrowUserCanceled();
    }
};

class counting_default_sniffer : public vx_default_sniffer
{
public:
    int polls = 0;

protected:
    void PeriodicSniff() override { ++polls; }
};

dng_error_code CodeOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const dng_exception& e)
    {
        return e.ErrorCode();
    }
    return dng_error_none;
}

void SleepSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

enum op_kind
{
    kStart,
    kUpdate,
    kEnd
};

struct progress_step
{
    op_kind op;
    real64 value;
    real64 expectedProgress;
};

struct progress_case
{
    const char* name;
    std::vector<progress_step> steps;
};

class SnifferProgress : public testing::TestWithParam<progress_case>
{
};

TEST_P(SnifferProgress, NestedRangesMapLocalToOverallProgress)
{
    counting_sniffer sniffer;
    int step = 0;
    for (const progress_step& s : GetParam().steps)
    {
        if (s.op == kStart)
            sniffer.StartTask("task", s.value);
        else if (s.op == kUpdate)
            sniffer.UpdateProgress(s.value);
        else
            sniffer.EndTask();
        EXPECT_NEAR(sniffer.Progress(), s.expectedProgress, 1e-12) << "step " << step;
        ++step;
    }
    EXPECT_EQ(sniffer.Depth(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, SnifferProgress,
    testing::Values(
        progress_case{"NoTaskOpen", {{kUpdate, 0.3, 0.3}}},
        progress_case{"HalfTaskFromPointTwo",
                      {{kUpdate, 0.2, 0.2}, {kStart, 0.5, 0.2}, {kUpdate, 0.5, 0.4}, {kEnd, 0, 0.6}}},
        progress_case{"ZeroFractionTaskStaysPut",
                      {{kUpdate, 0.4, 0.4}, {kStart, 0.0, 0.4}, {kUpdate, 0.9, 0.4}, {kEnd, 0, 0.4}}},
        progress_case{"SiblingsShareWhatRemains",
                      {{kStart, 0.5, 0.0}, {kEnd, 0, 0.5}, {kStart, 0.5, 0.5}, {kEnd, 0, 0.75}}},
        progress_case{"NestedTasksStayInsideParent",
                      {{kStart, 0.5, 0.0},
                       {kStart, 0.5, 0.0},
                       {kUpdate, 1.0, 0.25},
                       {kEnd, 0, 0.25},
                       {kUpdate, 0.0, 0.0},
                       {kEnd, 0, 0.5}}}),
    [](const testing::TestParamInfo<progress_case>& info) { return std::string(info.param.name); });

TEST(Sniffer, ConstructionDefaults)
{
    counting_sniffer sniffer;
    EXPECT_EQ(sniffer.Priority(), 2u);
    EXPECT_FALSE(sniffer.ThreadSafe());
    EXPECT_DOUBLE_EQ(sniffer.MaxSniffDelay(5.0), 0.1);
    EXPECT_EQ(sniffer.Depth(), 0);
    EXPECT_EQ(sniffer.Progress(), 0.0);

    vx_default_sniffer quiet;
    EXPECT_TRUE(quiet.ThreadSafe());
    EXPECT_EQ(quiet.Priority(), 2u);
    EXPECT_NO_THROW(dng_abort_sniffer::SniffForAbort(&quiet));
}

TEST(Sniffer, DepthIsLimitedToOneHundred)
{
    counting_sniffer sniffer;
    for (int i = 0; i < vx_sniffer::kMaxDepth; ++i)
        sniffer.StartTask("t", 0.5);
    EXPECT_EQ(CodeOf([&] { sniffer.StartTask("t", 0.5); }), dng_error_unknown);
    EXPECT_EQ(sniffer.Depth(), 100);
    for (int i = 0; i < vx_sniffer::kMaxDepth; ++i)
        sniffer.EndTask();
    EXPECT_EQ(sniffer.Depth(), 0);
    EXPECT_NEAR(sniffer.Progress(), 0.5, 1e-12) << "the outermost task covered half";
}

TEST(Sniffer, UnpairedEndTaskStaysAtRoot)
{
    counting_sniffer sniffer;
    sniffer.EndTask();
    EXPECT_EQ(sniffer.Depth(), 0);
    EXPECT_EQ(sniffer.Progress(), 1.0);
}

TEST(Sniffer, PollsAtMostOncePerInterval)
{
    counting_sniffer sniffer;  // 0.1 s
    sniffer.Sniff();
    sniffer.Sniff();
    EXPECT_EQ(sniffer.polls, 1) << "the first sniff polls, an immediate second does not";
    SleepSeconds(0.15);
    sniffer.Sniff();
    EXPECT_EQ(sniffer.polls, 2);

    counting_default_sniffer quiet;  // 1 s
    quiet.Sniff();
    SleepSeconds(0.15);
    quiet.Sniff();
    EXPECT_EQ(quiet.polls, 1);
}

TEST(Sniffer, CancelPassesOutAndNextSniffPollsAgain)
{
    counting_sniffer sniffer(60.0);
    sniffer.cancel = true;
    EXPECT_EQ(CodeOf([&] { sniffer.Sniff(); }), dng_error_user_canceled);
    EXPECT_EQ(CodeOf([&] { sniffer.Sniff(); }), dng_error_user_canceled);
    EXPECT_EQ(sniffer.polls, 2);
    sniffer.cancel = false;
    sniffer.Sniff();
    sniffer.Sniff();
    EXPECT_EQ(sniffer.polls, 3) << "a successful poll restarts the interval";
}

TEST(Sniffer, CancelSurfacesFromUpdateProgressButNotEndTask)
{
    counting_sniffer sniffer(0.0);
    sniffer.StartTask("t", 0.5);
    sniffer.cancel = true;
    EXPECT_EQ(CodeOf([&] { sniffer.UpdateProgress(0.5); }), dng_error_user_canceled);
    EXPECT_NEAR(sniffer.Progress(), 0.25, 1e-12);
    EXPECT_NO_THROW(sniffer.EndTask());
    EXPECT_EQ(sniffer.Depth(), 0);
    EXPECT_NEAR(sniffer.Progress(), 0.5, 1e-12);

    // The scoped bracket behaves the same way.
    {
        dng_sniffer_task task(&sniffer, "scoped", 0.5);
        EXPECT_EQ(sniffer.Depth(), 1);
    }
    EXPECT_EQ(sniffer.Depth(), 0);
    EXPECT_NEAR(sniffer.Progress(), 0.75, 1e-12);
}

TEST(ProgressEstimator, HalfLifeHasAFloorAndFractionRises)
{
    vx_progress_estimator estimator;
    estimator.Start(0.0);
    EXPECT_DOUBLE_EQ(estimator.fHalfLife, 0.1);
    real64 early = estimator.Fraction();
    EXPECT_GE(early, 0.0);
    EXPECT_LT(early, 0.5);
    SleepSeconds(0.2);
    EXPECT_GE(estimator.Fraction(), 0.75);
    EXPECT_LT(estimator.Fraction(), 1.0);

    estimator.Start(30.0);
    EXPECT_DOUBLE_EQ(estimator.fHalfLife, 30.0);
}

} // namespace
