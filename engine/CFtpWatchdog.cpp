#include "engine/CFtpWatchdog.h"

#include "platform/Clock.h"
#include "platform/FtpClient.h"

namespace
{
// How often the watch looks at the call: a small part of the limit, and the longest a returned
// call waits for the watch to end.
constexpr int kLookEveryMs = 100;
} // namespace

CFtpWatchdog::CFtpWatchdog(IClock& clock, std::function<void()> giveUp)
    : m_clock(clock), m_giveUp(std::move(giveUp)), m_lastProgress(clock.TickCount()),
      m_quietLimit(ftp_bounds::kStalledMs), m_thread(&CFtpWatchdog::Watch, this)
{
}

CFtpWatchdog::~CFtpWatchdog()
{
    Stop();
}

void CFtpWatchdog::NoteProgress(std::uint32_t extraQuietMs)
{
    // The limit before the mark: a longer limit is in place by the time the watch sees the mark.
    m_quietLimit = ftp_bounds::kStalledMs + extraQuietMs;
    m_lastProgress = m_clock.TickCount();
}

bool CFtpWatchdog::Stop()
{
    State watching = State::Watching;
    m_state.compare_exchange_strong(watching, State::Stopped);
    if (m_thread.joinable())
        m_thread.join();
    return m_state == State::GaveUp;
}

void CFtpWatchdog::Watch()
{
    while (m_state == State::Watching)
    {
        m_clock.Sleep(kLookEveryMs);
        // The progress mark is read before the clock, so that it is never the later of the two;
        // the unsigned difference is right across the tick count's wrap as well.
        const std::uint32_t lastProgress = m_lastProgress;
        if (m_clock.TickCount() - lastProgress < m_quietLimit)
            continue;
        // Only one side decides: the call returning (Stop) or the watch giving up.
        State watching = State::Watching;
        if (m_state.compare_exchange_strong(watching, State::GaveUp))
            m_giveUp();
        return;
    }
}
