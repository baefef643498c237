/*
 * Drives CProgressModel through a fake progress view that logs each call, so tests can check both
 * the bars' final state and the exact order of window calls. Upgrade messages go in through Apply
 * with an optional text and amount, timer ticks through OnTimer and cancel clicks through
 * OnCancel; the model turns them into bar, text, timer and cancel-button changes on the view. The
 * fixture runs PrepareBars once and then clears the log, so each test starts from the start-up
 * ranges with no entries. Timed steps, the closing messages and cancelling carry the most state.
 */
#include "frontend/CProgressModel.h"
#include "frontend/ProgressView.h"
#include "platform/UpgradeMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A bar as the logic sees it: a range taken as two 16-bit halves and a position.
struct Bar
{
    int lower = 0;
    int upper = 100;
    int position = 0;
    // A bar counts as empty at or below its lower end, so with lower 1 a position of 0 is empty.
    bool IsEmpty() const { return position <= lower; }
};

// Keeps what the logic did to the window, and a log of every change in order.
class CFakeProgressView : public IProgressView
{
public:
    void SetOverallRange(int lower, int upper) override
    {
        SetRange(overall, lower, upper, "overall");
    }
    void DeltaOverallPos(int amount) override
    {
        overall.position += amount;
        Log("overall.delta " + std::to_string(amount));
    }
    void SetOverallPos(int position) override
    {
        overall.position = position;
        Log("overall.pos " + std::to_string(position));
    }
    void SetStepRange(int lower, int upper) override { SetRange(step, lower, upper, "step"); }
    void GetStepRange(int& lower, int& upper) override
    {
        // Reads are not logged, so they never show up in the log comparisons.
        lower = step.lower;
        upper = step.upper;
    }
    void DeltaStepPos(int amount) override
    {
        step.position += amount;
        Log("step.delta " + std::to_string(amount));
    }
    void SetStepPos(int position) override
    {
        step.position = position;
        Log("step.pos " + std::to_string(position));
    }
    void ShowTexts(const std::string& statusText, const std::string& noteText) override
    {
        status = statusText;
        note = noteText;
        Log("texts");
    }
    void StartTimer() override
    {
        timerRunning = true;
        Log("timer.start");
    }
    void StopTimer() override
    {
        timerRunning = false;
        Log("timer.stop");
    }
    void EnableCancel(bool enable) override
    {
        cancelEnabled = enable;
        Log(enable ? "cancel.enable" : "cancel.disable");
    }
    void ShowNormal() override { Log("show"); }
    void Repaint() override { Log("repaint"); }
    // Logs that the question was asked and gives back whatever the test put in answerYes.
    bool ConfirmCancel() override
    {
        Log("confirm");
        return answerYes;
    }

    Bar overall;
    Bar step;
    std::string status;
    std::string note;
    bool timerRunning = false;
    bool cancelEnabled = false;
    bool answerYes = false;
    std::vector<std::string> log;

private:
    void SetRange(Bar& bar, int lower, int upper, const std::string& name)
    {
        // Each end keeps only its low 16 bits, so 70000 would be stored as 4464.
        bar.lower = lower & 0xFFFF;
        bar.upper = upper & 0xFFFF;
        Log(name + ".range " + std::to_string(bar.lower) + ".." + std::to_string(bar.upper));
    }
    void Log(const std::string& entry) { log.push_back(entry); }
};

class ProgressModelTest : public ::testing::Test
{
protected:
    // The view is declared before the model, so it is built first and the model's reference to it
    // is valid; the log is cleared so tests see only their own calls.
    ProgressModelTest() : model(view)
    {
        model.PrepareBars();
        view.log.clear();
    }

    CProgressModel::Result Post(unsigned message, const char* text = nullptr, long amount = 0)
    {
        return model.Apply(message, text, amount);
    }

    CFakeProgressView view;
    CProgressModel model;
};

TEST_F(ProgressModelTest, PreparesBarsAsStartUpDoes)
{
    CFakeProgressView fresh;
    CProgressModel prepared(fresh);
    prepared.PrepareBars();
    // Start-up sets the overall range 1..2400 and the step range 1..25, then moves the overall bar
    // by 1, the base that later position checks add to.
    EXPECT_EQ(fresh.log, (std::vector<std::string>{"overall.range 1..2400", "step.range 1..25",
                                                   "overall.delta 1"}));
}

class ShortTimedStepTest : public ProgressModelTest, public ::testing::WithParamInterface<long>
{
};

TEST_P(ShortTimedStepTest, RunsAsTwoSecondsOverRangeOneToThreeThenRestores)
{
    // A position other than zero shows that starting a timed step changes the range but leaves the
    // position alone.
    view.step.position = 7;
    ASSERT_EQ(Post(WM_UPGRADE_TIMED, "Copying", GetParam()), CProgressModel::Result::Applied);
    EXPECT_EQ(view.step.lower, 1);
    EXPECT_EQ(view.step.upper, 3);
    EXPECT_EQ(view.step.position, 7) << "starting a timed step leaves the position";
    EXPECT_TRUE(view.timerRunning);

    // Each tick before the last adds one to the position, so 7 becomes 9 after two.
    model.OnTimer();
    model.OnTimer();
    EXPECT_TRUE(view.timerRunning) << "two ticks of three";
    EXPECT_EQ(view.step.upper, 3);
    EXPECT_EQ(view.step.position, 9);

    // The third tick ends the step: the timer stops, the range goes back to 1..25 and the position
    // is set to 0, which is empty because it is below the lower end.
    model.OnTimer();
    EXPECT_FALSE(view.timerRunning);
    EXPECT_FALSE(model.IsTimerActive());
    EXPECT_EQ(view.step.lower, 1);
    EXPECT_EQ(view.step.upper, 25);
    EXPECT_EQ(view.step.position, 0);
    EXPECT_TRUE(view.step.IsEmpty());

    view.log.clear();
    model.OnTimer();
    EXPECT_TRUE(view.log.empty()) << "a tick after the end does nothing";
}

// Zero, one and a negative count of seconds all give the same three-tick step over 1..3.
INSTANTIATE_TEST_SUITE_P(ZeroOneAndNegative, ShortTimedStepTest, ::testing::Values(0L, 1L, -5L));

TEST_F(ProgressModelTest, TimedStepOfNSecondsTicksNPlusOneTimes)
{
    // A step of n seconds uses the range 1..n+1, here 1..6, and the sixth tick ends it.
    Post(WM_UPGRADE_TIMED, nullptr, 5);
    EXPECT_EQ(view.step.upper, 6);
    for (int tick = 0; tick < 5; ++tick)
        model.OnTimer();
    EXPECT_TRUE(view.timerRunning);
    model.OnTimer();
    EXPECT_FALSE(view.timerRunning);
    EXPECT_EQ(view.step.upper, 25);
}

TEST_F(ProgressModelTest, TimedStepTextShowsAtTheFirstTick)
{
    view.status = "before";
    Post(WM_UPGRADE_TIMED, "Copying file corvane.sys to Corvane", 10);
    EXPECT_EQ(model.Status(), "Copying file corvane.sys to Corvane");
    // Status holds the new text at once, but the view's texts are only refreshed on the first
    // tick.
    EXPECT_EQ(view.status, "before") << "not refreshed when the step starts";
    model.OnTimer();
    EXPECT_EQ(view.status, "Copying file corvane.sys to Corvane");
}

TEST_F(ProgressModelTest, SecondTimedStepEndsTheFirstThenStartsAnew)
{
    Post(WM_UPGRADE_TIMED, nullptr, 10);
    model.OnTimer();
    view.log.clear();
    Post(WM_UPGRADE_TIMED, nullptr, 4);
    // A new timed step first ends the running one (stop the timer, restore 1..25, zero the
    // position, show the texts) and only then sets 1..5 for four seconds and starts the timer
    // again.
    EXPECT_EQ(view.log, (std::vector<std::string>{"timer.stop", "step.range 1..25", "step.pos 0",
                                                  "texts", "step.range 1..5", "timer.start"}));
    // TicksLeft reports the 4 seconds given, while ending takes one tick more, so five ticks are
    // needed below.
    EXPECT_EQ(model.TicksLeft(), 4);
    for (int tick = 0; tick < 5; ++tick)
        model.OnTimer();
    EXPECT_EQ(view.step.lower, 1);
    EXPECT_EQ(view.step.upper, 25) << "the range from before the first step comes back";
}

struct NotificationCase
{
    unsigned message;
    bool endsTimedStep;
};

class TimedStepEndTest : public ProgressModelTest,
                         public ::testing::WithParamInterface<NotificationCase>
{
};

TEST_P(TimedStepEndTest, EndsTheTimedStepOrLeavesIt)
{
    // Thirty seconds give the range 1..31; step, tick and tick-reset messages end the step as a
    // new timed step does, while show, nearly-done and the unassigned value leave it running.
    Post(WM_UPGRADE_TIMED, nullptr, 30);
    model.OnTimer();
    Post(GetParam().message, nullptr, 0);
    EXPECT_EQ(model.IsTimerActive(), !GetParam().endsTimedStep);
    if (GetParam().endsTimedStep)
    {
        EXPECT_EQ(view.step.upper, 25);
        EXPECT_EQ(view.step.position, 0);
        EXPECT_FALSE(view.timerRunning);
    }
    else
    {
        EXPECT_EQ(view.step.upper, 31);
        EXPECT_TRUE(view.timerRunning);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryNotification, TimedStepEndTest,
                         ::testing::Values(NotificationCase{WM_UPGRADE_STEP, true},
                                           NotificationCase{WM_UPGRADE_TICK, true},
                                           NotificationCase{WM_UPGRADE_TICK_RESET, true},
                                           NotificationCase{WM_UPGRADE_SHOW, false},
                                           NotificationCase{WM_UPGRADE_NEARLY_DONE, false},
                                           NotificationCase{WM_UPGRADE_UNASSIGNED, false}));

TEST_F(ProgressModelTest, StepWithTextReplacesStatusAndAdvancesOverallBar)
{
    Post(WM_UPGRADE_STEP, "Finding Corvane", 12);
    EXPECT_EQ(view.status, "Finding Corvane");
    // The amount is added to the overall bar as a delta, and the texts are shown only after that,
    // as the log order shows.
    EXPECT_EQ(view.overall.position, 13) << "start-up's 1 plus the step's 12";
    EXPECT_EQ(view.log, (std::vector<std::string>{"overall.delta 12", "texts"}));
}

TEST_F(ProgressModelTest, NotificationsWithoutTextLeaveTheStatusLine)
{
    // Only a message with text changes the status line; the overall bar is at 1 + 1 + 3 = 5
    // because the tick and the timed step move only the step bar.
    Post(WM_UPGRADE_STEP, "Finding Corvane", 1);
    Post(WM_UPGRADE_STEP, nullptr, 3);
    Post(WM_UPGRADE_TICK, nullptr, 2);
    Post(WM_UPGRADE_TIMED, nullptr, 3);
    model.OnTimer();
    EXPECT_EQ(view.status, "Finding Corvane");
    EXPECT_EQ(view.overall.position, 5);
}

TEST_F(ProgressModelTest, TickAdvancesStepBarAndResetEmptiesIt)
{
    Post(WM_UPGRADE_TICK, "Receiving login data", 3);
    EXPECT_EQ(view.step.position, 3);
    EXPECT_EQ(view.status, "Receiving login data");
    // A reset without text still ends with a texts call, after the position has gone back to 0.
    Post(WM_UPGRADE_TICK_RESET);
    EXPECT_EQ(view.step.position, 0);
    EXPECT_EQ(view.log.back(), "texts");
}

TEST_F(ProgressModelTest, ShowEnablesCancelAndShowsTheWindow)
{
    Post(WM_UPGRADE_SHOW);
    EXPECT_EQ(view.log, (std::vector<std::string>{"cancel.enable", "show"}));
}

TEST_F(ProgressModelTest, NearlyDoneFillsOverallBarAndShowsAndPaints)
{
    // The overall bar is set to 2399, one below the top of its 1..2400 range, before the window is
    // shown and repainted.
    Post(WM_UPGRADE_NEARLY_DONE);
    EXPECT_EQ(view.log, (std::vector<std::string>{"overall.pos 2399", "show", "repaint"}));
}

TEST_F(ProgressModelTest, UnassignedValueAndOtherMessagesHaveNoEffect)
{
    // The values just outside the message range, and the unassigned value inside it, cause no view
    // call and no status change even when they carry text.
    EXPECT_EQ(Post(WM_UPGRADE_UNASSIGNED, "text", 5), CProgressModel::Result::Ignored);
    EXPECT_EQ(Post(WM_UPGRADE_STEP - 1, "text", 5), CProgressModel::Result::Ignored);
    EXPECT_EQ(Post(WM_UPGRADE_NEARLY_DONE + 1, "text", 5), CProgressModel::Result::Ignored);
    EXPECT_TRUE(view.log.empty());
    EXPECT_EQ(model.Status(), "");
}

TEST_F(ProgressModelTest, DoneAndFailedCloseOnceAndNothingActsAfterwards)
{
    // Each closing message is tried on its own fresh model with a timed step running; after Close,
    // every message in the range, a tick and a cancel answered yes must all do nothing.
    for (unsigned closing : {WM_UPGRADE_DONE, WM_UPGRADE_FAILED})
    {
        CFakeProgressView fresh;
        CProgressModel closed(fresh);
        closed.Apply(WM_UPGRADE_TIMED, nullptr, 5);
        fresh.log.clear();
        EXPECT_EQ(closed.Apply(closing, nullptr, 0), CProgressModel::Result::Close);
        EXPECT_TRUE(closed.IsClosed());
        for (unsigned message = WM_UPGRADE_STEP; message <= WM_UPGRADE_NEARLY_DONE; ++message)
            EXPECT_EQ(closed.Apply(message, "late", 9), CProgressModel::Result::Ignored);
        closed.OnTimer();
        fresh.answerYes = true;
        EXPECT_FALSE(closed.OnCancel());
        EXPECT_TRUE(fresh.log.empty()) << "the closed window is not touched";
    }
}

TEST_F(ProgressModelTest, CancelAnsweredNoChangesNothing)
{
    Post(WM_UPGRADE_SHOW);
    view.log.clear();
    view.answerYes = false;
    // Answering no only logs the question: the button stays enabled and no note is set.
    EXPECT_FALSE(model.OnCancel());
    EXPECT_EQ(view.log, (std::vector<std::string>{"confirm"}));
    EXPECT_TRUE(view.cancelEnabled);
    EXPECT_EQ(model.Note(), "");
}

TEST_F(ProgressModelTest, CancelAnsweredYesDisablesButtonAndNoteSaysCanceling)
{
    Post(WM_UPGRADE_SHOW);
    view.answerYes = true;
    // Answering yes disables the button at once; the Canceling note appears only when
    // ShowCancelling is called afterwards.
    EXPECT_TRUE(model.OnCancel());
    EXPECT_FALSE(view.cancelEnabled);
    model.ShowCancelling();
    EXPECT_EQ(view.note, "Canceling");
}
} // namespace
