/*
 * Installs one handler for SIGINT, SIGTERM, SIGHUP and SIGCONT. The handler records each arrival
 * in the file-scope atomics and writes a byte to the wake pipe, so that the UI thread's poll
 * returns and Take collects and resets the counts. The UI thread reports each run status through
 * SetRunStatus, and the stage worked out from it chooses the text that an immediate end prints
 * about the Corvane. A second SIGINT within kSecondPressMs ends the process from inside the
 * handler. The destructor puts the previous actions back and clears the wake descriptor.
 */
#include "terminal/CRunSignals.h"

#include "link/StatusTexts.h"
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <pthread.h>
#include <system_error>
#include <time.h>
#include <unistd.h>

namespace
{
// m_previous saves the previous action of each signal at the same index as this list, so both must
// keep four entries in the same order.
const int kHandled[] = {SIGINT, SIGTERM, SIGHUP, SIGCONT};

// What the handler reads and writes: lock-free atomics, and terminal modes written before the
// descriptor that announces them is set.
std::atomic<int> s_wakeFd{-1};
// -1 means no press yet, so the first press can never count as a second one.
std::atomic<long> s_lastPressMs{-1};
std::atomic<int> s_presses{0};
std::atomic<bool> s_terminate{false};
std::atomic<bool> s_hangUp{false};
std::atomic<bool> s_everTerminated{false};
std::atomic<bool> s_everHungUp{false};
// Only string constants are stored here, so the handler can print them at any moment without
// copying them.
std::atomic<const char*> s_runStatus{nullptr};
std::atomic<const char*> s_applianceState{nullptr};
std::atomic<int> s_terminalFd{-1};
termios s_savedMode;
termios s_quietMode;

// The stage the run has reached, as far as its statuses tell; it only ever grows.
enum Stage
{
    kNotStarted,
    kLocating,
    kLoggingIn,
    kFirstRestart,
    kCopying,
    kFinalRestart
};
int s_stage = kNotStarted; // the UI thread's alone

const char kEndedBeforeRun[] = "\nEnded at once. Nothing was sent to the Corvane.\n";
const char kEndedDuringRun[] = "\nEnded at once, during the upgrade. The last status was: ";
// One text for each Stage, in the order of the enumerators: for example, kCopying (4) picks the
// text about holding only part of the new software.
const char* const kApplianceStates[] = {
    "\n",
    "\nNothing on the Corvane was changed.\n",
    "\nThe Corvane's mail checking may have been switched off. Run the upgrade again: a new run "
    "completes the upgrade and switches it back on.\n",
    "\nThe Corvane may be restarting, with its mail checking off. Wait until it is back, then run "
    "the upgrade again: a new run completes the upgrade.\n",
    "\nThe Corvane may be restarting, or may hold only part of the new software, and may be "
    "unusable. Turn the Corvane off, then on again, and run the upgrade again.\n",
    "\nThe Corvane holds the new software and may be restarting, with its mail checking still "
    "off. Wait until it is back, then run the upgrade again to complete the upgrade.\n",
};

const char* const kLoginStatuses[] = {status_texts::kReceivingConnectionData,
                                      status_texts::kReceivingLoginData,
                                      status_texts::kValidatingLogin};
const char* const kCopyStatuses[] = {status_texts::kCopyingSystemImage,
                                     status_texts::kCheckingFiles, status_texts::kExplodingArchive,
                                     status_texts::kSettingVariables,
                                     status_texts::kWritingVariables};
const char* const kRestartStatus = status_texts::kRebooting;

bool IsOneOf(const char* status, const char* const* list, std::size_t count)
{
    for (std::size_t index = 0; index < count; ++index)
        if (std::strcmp(status, list[index]) == 0)
            return true;
    return false;
}

// Example: from kLoggingIn, the restart status gives kFirstRestart. A copy status then gives
// kCopying, and the restart status after that gives kFinalRestart.
int StageAfter(int stage, const char* status)
{
    if (IsOneOf(status, kCopyStatuses, std::size(kCopyStatuses)))
        return kCopying;
    if (std::strcmp(status, kRestartStatus) == 0)
        return stage >= kCopying ? kFinalRestart : kFirstRestart;
    if (IsOneOf(status, kLoginStatuses, std::size(kLoginStatuses)))
        return stage < kLoggingIn ? kLoggingIn : stage;
    // Any other status, such as one from the search, moves a run that has not started to kLocating
    // and otherwise keeps the stage.
    return stage < kLocating ? kLocating : stage;
}

long NowMs()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The monotonic clock is not moved by changes to the wall clock, so the time between two
    // presses is measured correctly.
    return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Async-signal-safe: write(2) only. A standard error that cannot be written has no one to tell.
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

void WakeThreads()
{
    // The descriptor is read once, so the check and the write use the same value.
    const int fd = s_wakeFd;
    const char byte = 1;
    // A full pipe already wakes its reader, and a handler has no one to tell of a failure.
    const ssize_t written = fd >= 0 ? write(fd, &byte, 1) : 0;
    static_cast<void>(written);
}

sigset_t HandledSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int number : kHandled)
        sigaddset(&set, number);
    return set;
}
} // namespace

CRunSignals::CRunSignals()
{
    s_wakeFd = m_wake.WriteFd();
    s_lastPressMs = -1;
    struct sigaction action = {};
    action.sa_handler = &CRunSignals::OnSignal;
    // The handler runs with every other of these blocked, so that it never interrupts itself.
    action.sa_mask = HandledSet();
    // SA_RESTART makes interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t index = 0; index < std::size(kHandled); ++index)
        if (sigaction(kHandled[index], &action, &m_previous[index]) != 0)
            throw std::system_error(errno, std::generic_category(), "sigaction");
}

CRunSignals::~CRunSignals()
{
    for (std::size_t index = 0; index < std::size(kHandled); ++index)
        sigaction(kHandled[index], &m_previous[index], nullptr);
    s_wakeFd = -1;
}

CRunSignals::Arrivals CRunSignals::Take()
{
    // The pipe is drained before the flags are taken. A signal that lands in between leaves a new
    // byte, so the next poll wakes again and the arrival is not lost.
    m_wake.Drain();
    Arrivals arrivals;
    arrivals.presses = s_presses.exchange(0);
    arrivals.terminate = s_terminate.exchange(false);
    arrivals.hangUp = s_hangUp.exchange(false);
    return arrivals;
}

bool CRunSignals::Terminated()
{
    return s_everTerminated;
}

bool CRunSignals::HungUp()
{
    return s_everHungUp;
}

void CRunSignals::SetRunStatus(const char* status)
{
    s_stage = status == nullptr ? kNotStarted : StageAfter(s_stage, status);
    // The appliance text is stored before the status, and the handler reads the status first. So
    // once the handler sees a status, the matching text is already in place.
    s_applianceState = kApplianceStates[s_stage];
    s_runStatus = status;
}

bool CRunSignals::InFirstRestart()
{
    const char* status = s_runStatus;
    // The stage stays kFirstRestart through later login or other statuses until a copy status
    // arrives. Comparing the text limits the answer to the time when the latest status is the
    // restart itself.
    return s_stage == kFirstRestart && status != nullptr &&
           std::strcmp(status, kRestartStatus) == 0;
}

bool CRunSignals::RestartedBeforeCopy()
{
    return s_stage == kFirstRestart;
}

void CRunSignals::RememberTerminal(int fd, const termios& saved, const termios& quiet)
{
    s_savedMode = saved;
    s_quietMode = quiet;
    s_terminalFd = fd;
}

void CRunSignals::ForgetTerminal()
{
    s_terminalFd = -1;
}

void CRunSignals::BlockInThisThread()
{
    const sigset_t set = HandledSet();
    // pthread_sigmask returns its error number and does not set errno, which is why that number is
    // thrown.
    const int failed = pthread_sigmask(SIG_BLOCK, &set, nullptr);
    if (failed != 0)
        throw std::system_error(failed, std::generic_category(), "pthread_sigmask");
}

void CRunSignals::OnSignal(int signalNumber)
{
    // write and tcsetattr may change errno, and the interrupted code may be about to read it.
    const int savedErrno = errno;
    switch (signalNumber)
    {
    case SIGINT:
        OnInterrupt();
        break;
    case SIGTERM:
        s_terminate = true;
        s_everTerminated = true;
        break;
    case SIGHUP:
        s_hangUp = true;
        s_everHungUp = true;
        break;
    case SIGCONT:
        if (const int terminal = s_terminalFd; terminal >= 0)
            tcsetattr(terminal, TCSANOW, &s_quietMode);
        break;
    default:
        break;
    }
    // A resume is no news for the program's threads: a question must not take it for a cancel.
    if (signalNumber != SIGCONT)
        WakeThreads();
    errno = savedErrno;
}

void CRunSignals::OnInterrupt()
{
    const long now = NowMs();
    // Example: presses at 10000 and 11500 ms are 1500 ms apart, which is within 2000, so the
    // program ends at once. A press exactly 2000 ms after the one before still ends it.
    const long last = s_lastPressMs.exchange(now);
    if (last >= 0 && now - last <= kSecondPressMs)
        EndAtOnce();
    ++s_presses;
}

void CRunSignals::EndAtOnce()
{
    const int terminal = s_terminalFd;
    // The echo comes back before any text is written, so the shell the operator returns to works
    // normally.
    if (terminal >= 0)
        tcsetattr(terminal, TCSANOW, &s_savedMode);
    const char* status = s_runStatus;
    if (status == nullptr)
    {
        WriteText(kEndedBeforeRun);
    }
    else
    {
        WriteText(kEndedDuringRun);
        WriteText(status);
        WriteText(s_applianceState);
    }
    // _exit skips atexit functions and destructors, which may not be run from a handler, and ends
    // with 130.
    _exit(kExitStatus);
}
