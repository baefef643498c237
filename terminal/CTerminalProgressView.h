#pragma once
#include "frontend/ProgressView.h"
#include "terminal/CTerminalDialog.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The progress window on a terminal. On a terminal it is a block of lines redrawn in place: the
// heading with the elapsed time, the overall bar, the status line, the step bar and the note
// line. Elsewhere (a pipe, a file) it prints a plain line for each change of the status or the
// note. Its timer is kept for the UI thread's loop to run.
class CTerminalProgressView : public IProgressView
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kBarWidth = 50;

    CTerminalProgressView(CTerminalConsole& console, CPipe& interrupt,
                          std::chrono::milliseconds tickPeriod);

    void SetOverallRange(int lower, int upper) override;
    void DeltaOverallPos(int amount) override;
    void SetOverallPos(int position) override;
    void SetStepRange(int lower, int upper) override;
    void GetStepRange(int& lower, int& upper) override;
    void DeltaStepPos(int amount) override;
    void SetStepPos(int position) override;
    void ShowTexts(const std::string& status, const std::string& note) override;
    void StartTimer() override;
    void StopTimer() override;
    void EnableCancel(bool enable) override;
    void ShowNormal() override;
    void Repaint() override;
    bool ConfirmCancel() override;

    bool IsCancelEnabled() const { return m_bCancelEnabled; }
    // When the timer's next tick is due; empty while it does not run.
    std::optional<Clock::time_point> NextTick() const { return m_nextTick; }
    // Called by the loop when a tick is taken: the next falls one period later.
    void TickTaken();
    // When the elapsed time on the screen next changes; empty when it is not shown.
    std::optional<Clock::time_point> NextRedraw() const;
    // Redraws the block when something on it has changed, the elapsed time included.
    void Flush();

    // How full each bar is, in percent, as drawn now.
    int OverallPercent() const { return Percent(m_overall); }
    int StepPercent() const { return Percent(m_step); }

    // The lines of the block as drawn now.
    std::vector<std::string> Lines() const;

private:
    // A progress bar's state, its range stored in 16 bits as the window's bars keep it.
    struct Bar
    {
        int lower = 0;
        int upper = 100;
        int position = 0;
    };

    static void SetRange(Bar& bar, int lower, int upper);
    static void Delta(Bar& bar, int amount);
    static std::string BarText(const Bar& bar);
    static int Percent(const Bar& bar);
    void Invalidate();
    void Redraw();
    void PrintChanges();
    long ElapsedSeconds() const;

    CTerminalConsole& m_console;
    CTerminalDialog m_dialog;
    const std::chrono::milliseconds m_tickPeriod;
    const Clock::time_point m_opened = Clock::now();
    Bar m_overall;
    Bar m_step;
    std::string m_status;
    std::string m_note;
    std::string m_printedStatus;
    std::string m_printedNote;
    std::optional<Clock::time_point> m_nextTick;
    long m_nShownSeconds = -1;
    bool m_bDirty = false;
    bool m_bCancelEnabled = false;
};
