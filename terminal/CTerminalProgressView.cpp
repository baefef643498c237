/*
 * Keeps the progress window's state and shows it as a five-line block that is redrawn in place on
 * a terminal, or as plain printed lines elsewhere. The bar setters change the state and only mark
 * the block dirty. On a terminal the texts wait as well, but elsewhere they are printed at once.
 * Flush, called by the UI thread's loop, redraws once for all pending changes and again whenever
 * the elapsed second changes. NextRedraw and NextTick tell that loop when to wake.
 */
#include "terminal/CTerminalProgressView.h"

#include "frontend/OperatorTexts.h"
#include "platform/MessageBoxStyle.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace
{
// A bar with its brackets; the heading holds its text and the elapsed time "hh:mm:ss".
constexpr std::size_t kLineWidth = CTerminalProgressView::kBarWidth + 2;
// The heading's text plus the eight characters of "hh:mm:ss" must leave at least one space, so the
// padding computed in Lines never goes below zero.
static_assert(kLineWidth > sizeof texts::kProgressHeading + 8, "the heading fits the line");

// Pads on the left only, with half the spare width rounded down: a 10-character text in 52 columns
// gets 21 spaces, and text as wide as the line or wider comes back unchanged.
std::string Centred(const std::string& text, std::size_t width)
{
    if (text.size() >= width)
        return text;
    return std::string((width - text.size()) / 2, ' ') + text;
}

// Splits a count of seconds into hours, minutes and seconds: 3725 gives "01:02:05".
std::string ClockText(long seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}
} // namespace

CTerminalProgressView::CTerminalProgressView(CTerminalConsole& console, CPipe& interrupt,
                                             std::chrono::milliseconds tickPeriod)
    : m_console(console), m_dialog(console, interrupt), m_tickPeriod(tickPeriod)
{
}

// Each bound keeps only its low 16 bits before it is stored back as an int, so a value outside 0
// to 65535 wraps: -1 becomes 65535.
void CTerminalProgressView::SetRange(Bar& bar, int lower, int upper)
{
    bar.lower = static_cast<std::uint16_t>(lower);
    bar.upper = static_cast<std::uint16_t>(upper);
}

// A bar advances and stays within its range; a position below it (0) shows as an empty bar.
void CTerminalProgressView::Delta(Bar& bar, int amount)
{
    // The sum is taken in long, then pinned to the range: at 95 of 0 to 100, a step of 10 gives
    // 100, and a position below the range moves up to the lower bound on any delta.
    const long moved = static_cast<long>(bar.position) + amount;
    bar.position = static_cast<int>(std::clamp<long>(moved, bar.lower, bar.upper));
}

void CTerminalProgressView::SetOverallRange(int lower, int upper)
{
    SetRange(m_overall, lower, upper);
    Invalidate();
}

void CTerminalProgressView::DeltaOverallPos(int amount)
{
    Delta(m_overall, amount);
    Invalidate();
}

void CTerminalProgressView::SetOverallPos(int position)
{
    // Taken as given, with no clamping; BarText and Percent draw a position past the upper bound
    // as full and one below the lower bound as empty.
    m_overall.position = position;
    Invalidate();
}

void CTerminalProgressView::SetStepRange(int lower, int upper)
{
    SetRange(m_step, lower, upper);
    Invalidate();
}

void CTerminalProgressView::GetStepRange(int& lower, int& upper)
{
    lower = m_step.lower;
    upper = m_step.upper;
}

void CTerminalProgressView::DeltaStepPos(int amount)
{
    Delta(m_step, amount);
    Invalidate();
}

void CTerminalProgressView::SetStepPos(int position)
{
    m_step.position = position;
    Invalidate();
}

void CTerminalProgressView::ShowTexts(const std::string& status, const std::string& note)
{
    m_status = status;
    m_note = note;
    // On a terminal the new texts wait for the next Flush; elsewhere nothing redraws, so they are
    // printed now.
    if (m_console.IsOutputTerminal())
        Invalidate();
    else
        PrintChanges();
}

void CTerminalProgressView::PrintChanges()
{
    // A status is printed only when it differs from the last one printed, and a note only when it
    // differs and is not empty; both are remembered either way, so a note that goes empty and
    // comes back is printed again.
    if (m_status != m_printedStatus)
        m_console.PrintProgress(m_status);
    if (m_note != m_printedNote && !m_note.empty())
        m_console.PrintProgress(m_note);
    m_printedStatus = m_status;
    m_printedNote = m_note;
}

void CTerminalProgressView::StartTimer()
{
    m_nextTick = Clock::now() + m_tickPeriod;
}

void CTerminalProgressView::StopTimer()
{
    m_nextTick.reset();
}

void CTerminalProgressView::TickTaken()
{
    // The next due time moves on from the last one rather than from now, so a late tick does not
    // shift the ones after it; a stopped timer stays stopped.
    if (m_nextTick)
        *m_nextTick += m_tickPeriod;
}

void CTerminalProgressView::EnableCancel(bool enable)
{
    m_bCancelEnabled = enable;
}

// The block is always in view on the terminal; nothing to restore.
void CTerminalProgressView::ShowNormal() {}

void CTerminalProgressView::Repaint()
{
    Invalidate();
    Flush();
}

bool CTerminalProgressView::ConfirmCancel()
{
    const CTerminalConsole::CSection section(m_console);
    // Only Yes confirms the cancel; any other result of the box returns false.
    return m_dialog.ShowMessage(texts::kConfirmCancel, texts::kConfirmCancelTitle, box::kYesNo) ==
           box::kIdYes;
}

std::optional<CTerminalProgressView::Clock::time_point> CTerminalProgressView::NextRedraw() const
{
    if (!m_console.IsOutputTerminal())
        return std::nullopt;
    // The next whole second counted from the opening: 2.4 s after it, ElapsedSeconds is 2 and the
    // redraw is due at 3 s.
    return m_opened + std::chrono::seconds(ElapsedSeconds() + 1);
}

void CTerminalProgressView::Flush()
{
    // m_nShownSeconds starts at -1, so the first Flush on a terminal always draws.
    if (m_console.IsOutputTerminal() && (m_bDirty || ElapsedSeconds() != m_nShownSeconds))
        Redraw();
}

long CTerminalProgressView::ElapsedSeconds() const
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - m_opened).count());
}

std::string CTerminalProgressView::BarText(const Bar& bar)
{
    const int span = bar.upper - bar.lower;
    int filled = 0;
    // The filled cells are the position's share of the span in kBarWidth cells, rounded down: at
    // 50 of 0 to 200, 50 * 50 / 200 gives 12 '#' and 38 '-'; an empty or inverted range draws an
    // empty bar.
    if (span > 0 && bar.position >= bar.lower)
        filled = static_cast<int>(static_cast<long>(std::min(bar.position, bar.upper) - bar.lower) *
                                  kBarWidth / span);
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "]";
}

int CTerminalProgressView::Percent(const Bar& bar)
{
    const int span = bar.upper - bar.lower;
    if (span <= 0 || bar.position < bar.lower)
        return 0;
    // Same share as BarText in hundredths: 50 of 0 to 200 is 25.
    return static_cast<int>(static_cast<long>(std::min(bar.position, bar.upper) - bar.lower) *
                            100 / span);
}

std::vector<std::string> CTerminalProgressView::Lines() const
{
    const std::string elapsed = ClockText(ElapsedSeconds());
    // The padding fills what the heading's text leaves of the line, so the clock ends at its right
    // edge; sizeof counts the text's terminating null, hence the minus one.
    const std::string heading =
        texts::kProgressHeading +
        std::string(kLineWidth - (sizeof texts::kProgressHeading - 1) - elapsed.size(), ' ') +
        elapsed;
    return {heading, BarText(m_overall), Centred(m_status, kLineWidth), BarText(m_step), m_note};
}

// Changes are drawn together when the loop flushes them, not one redraw for each.
void CTerminalProgressView::Invalidate()
{
    m_bDirty = true;
}

void CTerminalProgressView::Redraw()
{
    // Clearing the flag and noting the shown second is what lets Flush skip drawing until the next
    // change or the next second.
    m_bDirty = false;
    m_nShownSeconds = ElapsedSeconds();
    m_console.DrawProgress(Lines());
}
