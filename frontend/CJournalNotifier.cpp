/*
 * Records each notification in the journal before posting it on, so the journal sees it before the
 * UI thread can.
 */
#include "frontend/CJournalNotifier.h"

#include "frontend/RunJournal.h"

CJournalNotifier::CJournalNotifier(INotifier& next, IRunJournal& journal)
    : m_next(next), m_journal(journal)
{
}

void CJournalNotifier::Post(unsigned message, const char* text, long amount)
{
    m_journal.Notified(message, text, amount);
    m_next.Post(message, text, amount);
}
