#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

class IClock;

// Watches one blocking FTP call from a thread of its own, on the run's clock. WinInet under Wine
// leaves some waits of an upload without any bound (a greeting that never comes, a data
// connection that is never opened, a server that stops reading), and nothing can make such a
// call return. When the call has neither returned nor shown progress for ftp_bounds::kStalledMs,
// the watchdog gives up in the call's place: giveUp shows the failure's box and posts the final
// notification, and the UI thread then ends the program without waiting for the blocked worker.
class CFtpWatchdog
{
public:
    CFtpWatchdog(IClock& clock, std::function<void()> giveUp);
    // Stops watching if the caller has not.
    ~CFtpWatchdog();
    CFtpWatchdog(const CFtpWatchdog&) = delete;
    CFtpWatchdog& operator=(const CFtpWatchdog&) = delete;

    // The watched call moved data: its quiet time starts anew, and may last extraQuietMs beyond
    // the stall limit (for a wait that is known to show no progress of its own).
    void NoteProgress(std::uint32_t extraQuietMs = 0);

    // The watched call returned: ends the watch. True when the watchdog had already given up,
    // and so reported the failure; the caller then must not report it again. Waits while the
    // give-up is under way (its box is open).
    bool Stop();

private:
    enum class State
    {
        Watching,
        Stopped,
        GaveUp
    };

    void Watch();

    IClock& m_clock;
    std::function<void()> m_giveUp;
    std::atomic<std::uint32_t> m_lastProgress;
    std::atomic<std::uint32_t> m_quietLimit;
    std::atomic<State> m_state{State::Watching};
    std::thread m_thread;
};
