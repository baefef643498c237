/*
 * Declares a journal that holds pointers to other journals and replays each of the nine
 * IRunJournal calls on them. Calls made before a journal is added never reach it.
 */
#pragma once
#include "frontend/RunJournal.h"

#include <vector>

// One journal that hands every call to several: the log file and the JSON stream.
class CJournalFanOut : public IRunJournal
{
public:
    // Only the address is kept, so the journal must stay alive as long as calls can arrive.
    void Add(IRunJournal& journal) { m_journals.push_back(&journal); }

    void Record(RunFact fact, std::string_view detail) override;
    void Started(const std::string& packageVersion, const std::string& address) override;
    void PackageChecked(const CPinnedPackage& package) override;
    void Notified(unsigned message, const char* text, long amount) override;
    void Asked(const std::string& title, const std::string& text,
               const std::string& answer) override;
    void Noted(const std::string& note) override;
    void Progressed(int overallPercent, int stepPercent) override;
    void Said(const std::string& text) override;
    void Ended(int exitStatus) override;

private:
    std::vector<IRunJournal*> m_journals;
};
