/*
 * Drives a CProgressModel into a CTerminalProgressView whose console writes to a nonblocking pipe,
 * then checks the bar cells, the rendered lines and the text printed. SetUp builds pipe, console,
 * view and model in that order, each from the one before. TearDown undoes them in reverse. Each
 * test feeds messages through Apply and timer callbacks through OnTimer, then reads the view's
 * Lines() or drains the pipe with Printed().
 */
#include "frontend/CProgressModel.h"
#include "platform/UpgradeMessages.h"
#include "terminal/CTerminalProgressView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
// The progress window's logic driving the terminal's view, with the output in a pipe (so the
// view prints plain lines, and its block's lines are read back from the view itself).
class TerminalProgressViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // O_NONBLOCK lets Printed stop when the pipe is empty instead of blocking. O_CLOEXEC keeps
        // both ends out of any child process. The ASSERT ends the test before any object is built
        // on a failed pipe.
        ASSERT_EQ(pipe2(m_output, O_CLOEXEC | O_NONBLOCK), 0);
        m_console = std::make_unique<CTerminalConsole>(m_output[0], m_output[1]);
        m_view = std::make_unique<CTerminalProgressView>(*m_console, m_interrupt,
                                                         std::chrono::milliseconds(1000));
        m_model = std::make_unique<CProgressModel>(*m_view);
        // Must run before any Apply; the first test expects the overall bar to be empty straight
        // after it.
        m_model->PrepareBars();
    }

    // Destroys in reverse order of construction so each object goes before the one it was built
    // from, and the console is gone before its descriptors are closed.
    void TearDown() override
    {
        m_model.reset();
        m_view.reset();
        m_console.reset();
        close(m_output[0]);
        close(m_output[1]);
    }

    // How many of the bar's 50 cells are filled: line 1 is the overall bar, line 3 the step bar.
    long Filled(std::size_t line) const
    {
        // The expected width is the 50 cells plus two characters, so each bar line is 52 long. The
        // bar text is attached to the failure message.
        const std::string bar = m_view->Lines()[line];
        EXPECT_EQ(bar.size(), CTerminalProgressView::kBarWidth + 2u) << bar;
        return std::count(bar.begin(), bar.end(), '#');
    }

    std::string Printed()
    {
        std::string printed;
        char chunk[1024];
        // The write end stays open, so an empty pipe makes read return -1 with EAGAIN rather than
        // 0. Either result ends the loop with everything written so far.
        for (ssize_t got; (got = read(m_output[0], chunk, sizeof chunk)) > 0;)
            printed.append(chunk, static_cast<size_t>(got));
        return printed;
    }

    int m_output[2] = {-1, -1};
    // Handed to the view only; nothing writes to it in these tests.
    CPipe m_interrupt;
    std::unique_ptr<CTerminalConsole> m_console;
    std::unique_ptr<CTerminalProgressView> m_view;
    std::unique_ptr<CProgressModel> m_model;
};
} // namespace

// The fill is the amount times 50 divided by 2399, truncated. 1199 gives 59950/2399 = 24 cells,
// and nearly done gives 119900/2399 = 49, one cell short of full.
TEST_F(TerminalProgressViewTest, OverallBarFollowsTheRunFromStartToNearlyDone)
{
    EXPECT_EQ(Filled(1), 0);
    m_model->Apply(WM_UPGRADE_STEP, "Finding Corvane", 1199);
    EXPECT_EQ(Filled(1), 1199L * 50 / 2399);
    m_model->Apply(WM_UPGRADE_NEARLY_DONE, nullptr, 0);
    EXPECT_EQ(Filled(1), 2398L * 50 / 2399);
    EXPECT_EQ(m_view->Lines()[2], std::string((52 - 15) / 2, ' ') + "Finding Corvane");
    EXPECT_EQ(m_view->Lines()[0].substr(0, 17), "Upgrading Corvane");
}

// A timed step of 4 runs the step range 1..5 and ticks the step bar across. One timer call past
// the last tick empties it, stops the ticking and restores the default range 1..25.
TEST_F(TerminalProgressViewTest, TimedStepTicksAcrossTheStepBarThenEmptiesIt)
{
    m_model->Apply(WM_UPGRADE_TIMED, "Copying file corvane.sys to Corvane", 4);
    // ASSERT because the loop below needs the tick timer running.
    ASSERT_TRUE(m_view->NextTick());
    int lower = 0, upper = 0;
    m_view->GetStepRange(lower, upper);
    EXPECT_EQ(std::make_pair(lower, upper), std::make_pair(1, 5));
    for (int tick = 1; tick <= 4; ++tick)
    {
        // TickTaken comes before each OnTimer, and the fill lags one tick behind: ticks 1 to 4
        // give 0, 12, 25 and 37 cells (150/4 truncated).
        m_view->TickTaken();
        m_model->OnTimer();
        EXPECT_EQ(Filled(3), (tick - 1) * 50 / 4) << "tick " << tick;
    }
    m_model->OnTimer();
    EXPECT_EQ(Filled(3), 0);
    EXPECT_FALSE(m_view->NextTick());
    m_view->GetStepRange(lower, upper);
    EXPECT_EQ(std::make_pair(lower, upper), std::make_pair(1, 25));
}

TEST_F(TerminalProgressViewTest, PlainOutputPrintsEachNewStatusAndNoteOnce)
{
    m_model->Apply(WM_UPGRADE_STEP, "Finding Corvane", 1);
    m_model->Apply(WM_UPGRADE_TICK, nullptr, 1);
    m_model->Apply(WM_UPGRADE_TICK, "Receiving connection data", 1);
    m_model->Apply(WM_UPGRADE_SHOW, nullptr, 0);
    EXPECT_TRUE(m_view->IsCancelEnabled());
    m_model->ShowCancelling();
    m_model->Apply(WM_UPGRADE_STEP, nullptr, 1);
    // Printed drains the whole pipe, so this is the full output of the test, one line per new
    // text.
    EXPECT_EQ(Printed(), "Finding Corvane\nReceiving connection data\nCanceling\n");
    EXPECT_EQ(m_view->Lines()[4], "Canceling");
}
