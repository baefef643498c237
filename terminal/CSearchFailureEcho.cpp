/*
 * Passes every fact on to the next log first. For a failed search alone, it also writes the
 * detail, made printable, to standard error.
 */
#include "terminal/CSearchFailureEcho.h"

#include "frontend/CPrintableText.h"
#include "terminal/CTerminalConsole.h"

CSearchFailureEcho::CSearchFailureEcho(IRunLog& next, CTerminalConsole& console)
    : m_next(next), m_console(console)
{
}

void CSearchFailureEcho::Record(RunFact fact, std::string_view detail)
{
    m_next.Record(fact, detail);
    if (fact == RunFact::SearchFailed)
        m_console.Write("corvane-upgrade: the search for the Corvane failed: " +
                            CPrintableText::From(detail) + "\n",
                        CTerminalConsole::Stream::Errors);
}
