#pragma once
#include "terminal/CPipe.h"

#include <signal.h>
#include <termios.h>

// The signals that reach the terminal program from its operator and its surroundings. Each is
// handed to the program's threads through a pipe, to be answered where the program stands:
// - SIGINT (Ctrl-C): a prompt's cancel, the progress window's close box. A second press within
//   kSecondPressMs of the one before ends the program at once, from the signal handler: the
//   terminal gets its echo back and the operator is told what state the Corvane may be in.
// - SIGTERM: the run stops at its next safe point, never within the copy or the settings.
// - SIGHUP: the terminal is gone; the questions still to come are cancelled.
// - SIGCONT: a password prompt that was stopped (Ctrl-Z) turns the echo off again, since the
//   shell puts its own terminal mode back while the program is stopped.
// Only one object may exist at a time.
class CRunSignals
{
public:
    static constexpr long kSecondPressMs = 2000;
    static constexpr int kExitStatus = 130; // the shell's status for an end by SIGINT

    // What arrived since the last Take.
    struct Arrivals
    {
        int presses = 0;
        bool terminate = false;
        bool hangUp = false;
    };

    // Throws std::system_error when a handler cannot be installed.
    CRunSignals();
    ~CRunSignals();
    CRunSignals(const CRunSignals&) = delete;
    CRunSignals& operator=(const CRunSignals&) = delete;

    // Readable while an arrival waits to be taken.
    int Fd() const { return m_wake.ReadFd(); }
    Arrivals Take();
    // For a question on the UI thread, which any of the signals ends.
    CPipe& Wake() { return m_wake; }

    // Whether SIGTERM or SIGHUP came at any time of this run.
    static bool Terminated();
    static bool HungUp();

    // The status of the run that the immediate end reports: a string constant of the program,
    // null until the run has begun. Called by the UI thread, never by the handler.
    static void SetRunStatus(const char* status);

    // Whether the run is waiting for the Corvane's first restart (it has been told to restart,
    // nothing has been copied yet). Called by the UI thread.
    static bool InFirstRestart();
    // Whether the Corvane has been told to restart and nothing has been copied yet: a run that
    // ends here leaves it with its mail checking off. Called by the UI thread.
    static bool RestartedBeforeCopy();

    // The terminal's mode while echo is off, and the mode to put back when the program ends at
    // once.
    static void RememberTerminal(int fd, const termios& saved, const termios& quiet);
    static void ForgetTerminal();

    // Blocks the signals above in the calling thread, so that only the UI thread takes them.
    static void BlockInThisThread();

private:
    static void OnSignal(int signalNumber);
    static void OnInterrupt();
    static void EndAtOnce();

    CPipe m_wake;
    struct sigaction m_previous[4] = {};
};
