#pragma once
#include "platform/Notifier.h"

class IRunJournal;

// The worker's notifier with a record: each notification goes to the journal, then on to the
// UI thread as before, on the worker's thread and in the order posted.
class CJournalNotifier : public INotifier
{
public:
    CJournalNotifier(INotifier& next, IRunJournal& journal);

    void Post(unsigned message, const char* text, long amount) override;

private:
    INotifier& m_next;
    IRunJournal& m_journal;
};
