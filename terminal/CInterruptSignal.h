#pragma once
#include "terminal/CPipe.h"

#include <signal.h>
#include <termios.h>

// Ctrl-C (SIGINT) for the terminal program. A press is handed to the program's threads through
// a pipe, to be answered where the program stands (a prompt's cancel, the progress window's
// close box). A second press within kSecondPressMs of the one before ends the program at once,
// from the signal handler: the terminal gets its echo back and the operator is told what state
// the Corvane may be in. Only one object may exist at a time.
class CInterruptSignal
{
public:
    static constexpr long kSecondPressMs = 2000;
    static constexpr int kExitStatus = 130; // the shell's status for an end by SIGINT

    // Throws std::system_error when the handler cannot be installed.
    CInterruptSignal();
    ~CInterruptSignal();
    CInterruptSignal(const CInterruptSignal&) = delete;
    CInterruptSignal& operator=(const CInterruptSignal&) = delete;

    // Readable while a press waits to be taken.
    int Fd() const { return m_presses.ReadFd(); }
    int TakePresses() { return m_presses.Drain(); }
    // For a question that Ctrl-C cancels.
    CPipe& Presses() { return m_presses; }

    // The status of the run that the immediate end reports: a string constant of the program,
    // null until the run has begun.
    static void SetRunStatus(const char* status);

    // The terminal mode to put back when the program ends at once (while echo is off).
    static void RememberTerminal(int fd, const termios& mode);
    static void ForgetTerminal();

private:
    static void OnSignal(int signalNumber);
    static void EndAtOnce();

    CPipe m_presses;
    struct sigaction m_previous = {};
};
