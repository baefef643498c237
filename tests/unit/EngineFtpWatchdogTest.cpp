// The FTP watchdog on a scaled clock: a call that returns, one that keeps moving data for longer
// than the limit, and ones that block or stop moving, which it gives up on once.
#include "engine/CFtpWatchdog.h"
#include "platform/FtpClient.h"
#include "platform/posix/CSteadyClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

namespace
{
// 60 s of the run's clock pass in 0.3 s: a margin for a busy machine.
constexpr double kScale = 200.0;

class FtpWatchdogTest : public ::testing::Test
{
protected:
    // Spends ms of the clock inside the watched call, noting progress every stepMs if given.
    void SpendInCall(CFtpWatchdog& watchdog, int ms, int stepMs = 0)
    {
        const std::uint32_t start = clock.TickCount();
        while (clock.TickCount() - start < static_cast<std::uint32_t>(ms))
        {
            clock.Sleep(stepMs > 0 ? stepMs : 100);
            if (stepMs > 0)
                watchdog.NoteProgress();
        }
    }
    std::function<void()> CountGiveUp()
    {
        return [this]
        {
            ++giveUps;
            gaveUpAt = clock.TickCount();
        };
    }

    CSteadyClock clock{kScale};
    std::atomic<int> giveUps{0};
    std::atomic<std::uint32_t> gaveUpAt{0};
};

TEST_F(FtpWatchdogTest, ACallThatReturnsInTimeIsLeftAlone)
{
    CFtpWatchdog watchdog(clock, CountGiveUp());
    SpendInCall(watchdog, ftp_bounds::kStalledMs / 2);
    EXPECT_FALSE(watchdog.Stop());
    EXPECT_EQ(giveUps, 0);
}

TEST_F(FtpWatchdogTest, AMovingCallIsNeverGivenUpHoweverLongItTakes)
{
    CFtpWatchdog watchdog(clock, CountGiveUp());
    // Three limits' worth of a slow link that moves a piece every 20 s.
    SpendInCall(watchdog, 3 * ftp_bounds::kStalledMs, 20000);
    EXPECT_FALSE(watchdog.Stop());
    EXPECT_EQ(giveUps, 0);
}

TEST_F(FtpWatchdogTest, ACallThatNeverMovesIsGivenUpOnceAtTheLimit)
{
    const std::uint32_t start = clock.TickCount();
    CFtpWatchdog watchdog(clock, CountGiveUp());
    SpendInCall(watchdog, 2 * ftp_bounds::kStalledMs);
    EXPECT_EQ(giveUps, 1);
    EXPECT_GE(gaveUpAt - start, static_cast<std::uint32_t>(ftp_bounds::kStalledMs));
    EXPECT_LT(gaveUpAt - start, static_cast<std::uint32_t>(ftp_bounds::kStalledMs * 3 / 2));
    // The call that returns afterwards learns that its failure has been reported.
    EXPECT_TRUE(watchdog.Stop());
    EXPECT_TRUE(watchdog.Stop());
    EXPECT_EQ(giveUps, 1);
}

TEST_F(FtpWatchdogTest, ACallThatStopsMovingIsGivenUpALimitAfterItsLastProgress)
{
    CFtpWatchdog watchdog(clock, CountGiveUp());
    SpendInCall(watchdog, ftp_bounds::kStalledMs, 10000);
    const std::uint32_t lastProgress = clock.TickCount();
    watchdog.NoteProgress();
    SpendInCall(watchdog, 2 * ftp_bounds::kStalledMs);
    EXPECT_EQ(giveUps, 1);
    EXPECT_GE(static_cast<std::int64_t>(gaveUpAt) - lastProgress, ftp_bounds::kStalledMs);
    EXPECT_TRUE(watchdog.Stop());
}

TEST_F(FtpWatchdogTest, AQuietStretchAnnouncedWithProgressMayLastThatMuchLonger)
{
    struct Case
    {
        const char* what;
        int quietMs;
        int giveUps;
    };
    const int extraMs = ftp_bounds::kStalledMs;
    for (const Case& c : {Case{"within the longer limit", 3 * ftp_bounds::kStalledMs / 2, 0},
                          Case{"past the longer limit", 3 * ftp_bounds::kStalledMs, 1}})
    {
        giveUps = 0;
        CFtpWatchdog watchdog(clock, CountGiveUp());
        watchdog.NoteProgress(extraMs);
        SpendInCall(watchdog, c.quietMs);
        EXPECT_EQ(watchdog.Stop(), c.giveUps == 1) << c.what;
        EXPECT_EQ(giveUps, c.giveUps) << c.what;
    }
}

TEST_F(FtpWatchdogTest, AWatchdogLeftWithoutStopEndsItsWatch)
{
    {
        CFtpWatchdog watchdog(clock, CountGiveUp());
    }
    clock.Sleep(2 * ftp_bounds::kStalledMs);
    EXPECT_EQ(giveUps, 0);
}
} // namespace
