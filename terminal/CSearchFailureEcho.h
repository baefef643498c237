#pragma once
#include "platform/RunLog.h"

class CTerminalConsole;

// The worker's facts on their way to the run's record. The one that a person or a script at the
// terminal needs at once, why the search by broadcast could not be made (no route, no network),
// is also told on standard error: the box that follows only says that no connection was made.
class CSearchFailureEcho : public IRunLog
{
public:
    CSearchFailureEcho(IRunLog& next, CTerminalConsole& console);

    void Record(RunFact fact, std::string_view detail) override;

private:
    IRunLog& m_next;
    CTerminalConsole& m_console;
};
