#include <gtest/gtest.h>

#include "vx_sdk/source/runtime/vx_preview_latency.h"

namespace {

real64 gNow = 0.0;
real64 FakeClock() { return gNow; }

class PreviewLatency : public ::testing::Test
{
protected:
    void SetUp() override { gNow = 100.0; }
    vx_preview_latency_stats fStats{&FakeClock};
};

} // namespace

TEST_F(PreviewLatency, BurstIsMeasuredFromItsFirstRequest)
{
    fStats.MarkRequest();
    gNow += 0.010;
    fStats.MarkRequest();
    gNow += 0.090;
    fStats.MarkComplete();
    ASSERT_EQ(fStats.Complete().Samples().size(), 1u);
    EXPECT_NEAR(fStats.Complete().Samples()[0], 0.1, 1e-9);

    // The completion consumed the request; further completions add nothing.
    gNow += 1.0;
    fStats.MarkComplete();
    EXPECT_EQ(fStats.Complete().Samples().size(), 1u);
}

TEST_F(PreviewLatency, CompletionWithoutRequestAddsNothing)
{
    fStats.MarkComplete();
    EXPECT_TRUE(fStats.Complete().Samples().empty());
}

TEST_F(PreviewLatency, HistoryKeepsTheLastHundred)
{
    for (int i = 1; i <= 101; ++i)
    {
        fStats.MarkRequest();
        gNow += i;
        fStats.MarkComplete();
    }
    const auto& samples = fStats.Complete().Samples();
    ASSERT_EQ(samples.size(), 100u);
    EXPECT_DOUBLE_EQ(samples.front(), 2.0);
    EXPECT_DOUBLE_EQ(samples.back(), 101.0);
}

TEST_F(PreviewLatency, ResetDiscardsPendingRequestAndHistory)
{
    fStats.MarkRequest();
    gNow += 1;
    fStats.MarkComplete();
    fStats.MarkRequest();
    fStats.Reset();
    EXPECT_TRUE(fStats.Complete().Samples().empty());
    gNow += 1;
    fStats.MarkComplete();
    EXPECT_TRUE(fStats.Complete().Samples().empty());
}

TEST(PreviewLatencyClock, DefaultClockMeasuresNonNegativeWaits)
{
    vx_preview_latency_stats stats;
    stats.MarkRequest();
    stats.MarkComplete();
    ASSERT_EQ(stats.Complete().Samples().size(), 1u);
    EXPECT_GE(stats.Complete().Samples()[0], 0.0);
}
