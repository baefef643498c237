/*
 * Forwards each journal call unchanged to every journal given to Add, in the order they were
 * added. With none added, each call does nothing. The fan-out owns none of the journals it calls.
 */
#include "frontend/CJournalFanOut.h"

void CJournalFanOut::Record(RunFact fact, std::string_view detail)
{
    // A journal added twice receives each call twice. Nothing here removes duplicates or checks
    // for null.
    for (IRunJournal* journal : m_journals)
        journal->Record(fact, detail);
}

void CJournalFanOut::Started(const std::string& packageVersion, const std::string& address)
{
    for (IRunJournal* journal : m_journals)
        journal->Started(packageVersion, address);
}

void CJournalFanOut::PackageChecked(const CPinnedPackage& package)
{
    for (IRunJournal* journal : m_journals)
        journal->PackageChecked(package);
}

void CJournalFanOut::Notified(unsigned message, const char* text, long amount)
{
    for (IRunJournal* journal : m_journals)
        journal->Notified(message, text, amount);
}

void CJournalFanOut::Asked(const std::string& title, const std::string& text,
                           const std::string& answer)
{
    for (IRunJournal* journal : m_journals)
        journal->Asked(title, text, answer);
}

void CJournalFanOut::Noted(const std::string& note)
{
    for (IRunJournal* journal : m_journals)
        journal->Noted(note);
}

void CJournalFanOut::Said(const std::string& text)
{
    for (IRunJournal* journal : m_journals)
        journal->Said(text);
}

void CJournalFanOut::Progressed(int overallPercent, int stepPercent)
{
    for (IRunJournal* journal : m_journals)
        journal->Progressed(overallPercent, stepPercent);
}

void CJournalFanOut::Ended(int exitStatus)
{
    // Ended reaches the journals one after another, so the order of Add decides which one writes
    // its end first.
    for (IRunJournal* journal : m_journals)
        journal->Ended(exitStatus);
}
