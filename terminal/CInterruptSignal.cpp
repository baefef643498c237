/*
 * Installs a SIGINT handler that writes one byte to the pipe's write end for each press, which the
 * program's threads pick up through Fd and TakePresses, and records the time of each press. A
 * press that comes within kSecondPressMs of the one before ends the process from the handler
 * instead: it puts back any remembered terminal mode, writes the run's last status to standard
 * error and calls _exit. The handler reads only the namespace statics, which the constructor,
 * SetRunStatus and RememberTerminal fill in.
 */
#include "terminal/CInterruptSignal.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <time.h>
#include <unistd.h>

namespace
{
// What the handler reads: lock-free atomics and a terminal mode written before its fd is set.
std::atomic<int> s_pressFd{-1};
// -1 means no press has come yet, so the first press can never count as a second one.
std::atomic<long> s_lastPressMs{-1};
std::atomic<const char*> s_runStatus{nullptr};
std::atomic<int> s_terminalFd{-1};
termios s_terminalMode;

const char kEndedBeforeRun[] = "\nEnded at once. Nothing was sent to the Corvane.\n";
const char kEndedDuringRun[] = "\nEnded at once, during the upgrade. The last status was: ";
const char kApplianceState[] =
    "\nThe Corvane may be restarting, or may hold only part of the new software, and may be "
    "unusable. Turn the Corvane off, then on again, and run the upgrade again.\n";

long NowMs()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // A monotonic clock, so a change of the wall clock cannot join or separate two presses; 5 s
    // and 250000000 ns give 5250 ms.
    return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Async-signal-safe: write(2) only.
void WriteText(const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0)
    {
        const ssize_t written = write(STDERR_FILENO, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= static_cast<size_t>(written);
    }
}
} // namespace

CInterruptSignal::CInterruptSignal()
{
    s_pressFd = m_presses.WriteFd();
    // Reset so that a press seen under an earlier object does not pair with the first press under
    // this one.
    s_lastPressMs = -1;
    struct sigaction action = {};
    action.sa_handler = &CInterruptSignal::OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGINT, &action, &m_previous) != 0)
        throw std::system_error(errno, std::generic_category(), "sigaction SIGINT");
}

CInterruptSignal::~CInterruptSignal()
{
    sigaction(SIGINT, &m_previous, nullptr);
    s_pressFd = -1;
}

void CInterruptSignal::SetRunStatus(const char* status)
{
    s_runStatus = status;
}

void CInterruptSignal::RememberTerminal(int fd, const termios& mode)
{
    // The mode is stored before the fd, so a handler that reads a valid fd finds the mode already
    // in place.
    s_terminalMode = mode;
    s_terminalFd = fd;
}

void CInterruptSignal::ForgetTerminal()
{
    s_terminalFd = -1;
}

void CInterruptSignal::OnSignal(int)
{
    const int savedErrno = errno;
    const long now = NowMs();
    // exchange stores this press's time and returns the previous one in a single step; presses at
    // 1000 and 2500 ms differ by 1500, which is within 2000, so the second press ends the run.
    const long last = s_lastPressMs.exchange(now);
    if (last >= 0 && now - last <= kSecondPressMs)
        EndAtOnce();
    const int fd = s_pressFd;
    const char byte = 1;
    // A full pipe already holds presses enough, and a handler has no one to tell of a failure.
    const ssize_t written = fd >= 0 ? write(fd, &byte, 1) : 0;
    static_cast<void>(written);
    errno = savedErrno;
}

void CInterruptSignal::EndAtOnce()
{
    const int terminal = s_terminalFd;
    if (terminal >= 0)
        tcsetattr(terminal, TCSANOW, &s_terminalMode);
    const char* status = s_runStatus;
    if (status == nullptr)
    {
        WriteText(kEndedBeforeRun);
    }
    else
    {
        WriteText(kEndedDuringRun);
        WriteText(status);
        WriteText(kApplianceState);
    }
    // _exit runs no destructors or atexit handlers, which a signal handler must not run.
    _exit(kExitStatus);
}
