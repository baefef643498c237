/*
 * Keeps the progress window's state and drives an IProgressView. Apply routes each notification to
 * a handler, which updates the status, moves a bar and refreshes the two text lines. A timed step
 * replaces the step bar's range for a while and lets OnTimer advance it, and StopTimedStep puts
 * the saved range back. Once a done or failed notification is applied, the model is closed and
 * ignores further notifications, timer ticks and cancel requests.
 */
#include "frontend/CProgressModel.h"

#include "frontend/ProgressView.h"
#include "platform/UpgradeMessages.h"

#include <climits>

namespace
{
const char kCancelling[] = "Canceling";

// The amounts arrive as long; the bars take int.
int ToInt(long value)
{
    // The value is clamped rather than truncated: a long above INT_MAX becomes INT_MAX.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}
} // namespace

CProgressModel::CProgressModel(IProgressView& view) : m_view(view) {}

void CProgressModel::PrepareBars()
{
    m_view.SetOverallRange(1, kOverallUnits);
    m_view.SetStepRange(1, kStepUnits);
    m_view.DeltaOverallPos(1);
}

CProgressModel::Result CProgressModel::Apply(unsigned message, const char* text, long amount)
{
    // Messages that IsUpgradeNotification rejects, and everything after closing, return Ignored.
    if (m_bClosed || !IsUpgradeNotification(message))
        return Result::Ignored;
    switch (message)
    {
    case WM_UPGRADE_STEP:
        Step(text, amount);
        return Result::Applied;
    case WM_UPGRADE_DONE:
    case WM_UPGRADE_FAILED:
        // Destroying the window kills its timer.
        m_bTimerActive = 0;
        m_bClosed = true;
        return Result::Close;
    case WM_UPGRADE_SHOW:
        Show();
        return Result::Applied;
    case WM_UPGRADE_TICK:
        Tick(text, amount);
        return Result::Applied;
    case WM_UPGRADE_TICK_RESET:
        ResetTick();
        return Result::Applied;
    case WM_UPGRADE_TIMED:
        BeginTimedStep(text, amount);
        return Result::Applied;
    case WM_UPGRADE_NEARLY_DONE:
        NearlyDone();
        return Result::Applied;
    default:
        return Result::Ignored;
    }
}

void CProgressModel::Step(const char* text, long amount)
{
    // Any timed step ends first, so the step bar has its normal range and zero position before the
    // status changes.
    StopTimedStep();
    SetStatus(text);
    m_view.DeltaOverallPos(ToInt(amount));
    ShowTexts();
}

void CProgressModel::Tick(const char* text, long amount)
{
    StopTimedStep();
    SetStatus(text);
    m_view.DeltaStepPos(ToInt(amount));
    ShowTexts();
}

void CProgressModel::ResetTick()
{
    // The position is zeroed before stopping. If a timed step was running, StopTimedStep zeroes it
    // again after restoring the range.
    m_view.SetStepPos(0);
    StopTimedStep();
    ShowTexts();
}

void CProgressModel::BeginTimedStep(const char* text, long seconds)
{
    // Stopping first restores any earlier saved range. GetStepRange then reads the normal range,
    // not a timed one, and that is what gets saved.
    StopTimedStep();
    int lower = 0;
    int upper = 0;
    m_view.GetStepRange(lower, upper);
    // Fewer seconds than kShortestTimedStep, zero and negative included, become 2.
    long clamped = seconds < kShortestTimedStep ? kShortestTimedStep : seconds;
    // The range's upper end is n + 1 and must stay an int.
    if (clamped > INT_MAX - 1)
        clamped = INT_MAX - 1;
    const int ticks = static_cast<int>(clamped);
    // The new text shows at the first tick, or when another notification refreshes the window.
    SetStatus(text);
    // Example: 30 seconds sets the range from 1 to 31.
    m_view.SetStepRange(1, ticks + 1);
    StartTimedStep(ticks, lower, upper);
}

void CProgressModel::StartTimedStep(int ticks, int lower, int upper)
{
    m_nTicksLeft = ticks;
    m_nSavedLower = lower;
    m_nSavedUpper = upper;
    m_bTimerActive = 1;
    m_view.StartTimer();
}

void CProgressModel::StopTimedStep()
{
    if (m_bTimerActive == 0)
        return;
    m_bTimerActive = 0;
    m_view.StopTimer();
    m_view.SetStepRange(m_nSavedLower, m_nSavedUpper);
    m_view.SetStepPos(0);
    ShowTexts();
}

void CProgressModel::OnTimer()
{
    // Ticks that arrive after closing or after stopping are ignored.
    if (m_bClosed || m_bTimerActive == 0)
        return;
    m_view.DeltaStepPos(1);
    ShowTexts();
    // The count is checked before it is decremented, so a timed step of n ticks moves the bar on n
    // + 1 timer calls, and the last call restores the saved range. With 2, the third call stops
    // it.
    if (m_nTicksLeft == 0)
        StopTimedStep();
    else
        --m_nTicksLeft;
}

void CProgressModel::Show()
{
    m_view.EnableCancel(true);
    m_view.ShowNormal();
}

void CProgressModel::NearlyDone()
{
    m_view.SetOverallPos(kNearlyDonePos);
    m_view.ShowNormal();
    m_view.Repaint();
}

bool CProgressModel::OnCancel()
{
    // Only an explicit Yes cancels: a box that could not be shown has asked nobody.
    if (m_bClosed || !m_view.ConfirmCancel())
        return false;
    // Cancel is disabled only after a confirmed Yes, so the same request cannot be asked for
    // again.
    m_view.EnableCancel(false);
    return true;
}

void CProgressModel::ShowCancelling()
{
    // The note keeps this text, and every later ShowTexts shows it beside the current status.
    m_strNote = kCancelling;
    ShowTexts();
}

void CProgressModel::SetStatus(const char* text)
{
    // A null text keeps the previous status, so notifications that only move a bar do not blank
    // the line.
    if (text != nullptr)
        m_strStatus = text;
}

void CProgressModel::ShowTexts()
{
    m_view.ShowTexts(m_strStatus, m_strNote);
}
