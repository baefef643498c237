#pragma once
#include "frontend/CJournalFanOut.h"
#include "frontend/CJsonRunStream.h"
#include "frontend/CRunLogWriter.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

// The terminal program's record of its run: the log file, always (where --log names it, or a
// new file under the user's state folder, of which the newest few are kept), and with --json
// the run as JSON on standard output. A log that cannot be written leaves the run as it is, with
// one warning on standard error.
class CRunRecord
{
public:
    struct Options
    {
        bool json = false;
        std::string logPath; // empty: a new log in the default folder
    };

    static constexpr char kProgram[] = "corvane-upgrade";

    CRunRecord(const Options& options, const char* version);

    IRunJournal& Journal() { return m_journal; }

    // Ends the record with the program's exit status and names the log (on standard error when
    // standard output carries JSON).
    void End(int exitStatus);

    // $XDG_STATE_HOME/corvane-upgrade, or ~/.local/state/corvane-upgrade; empty when neither
    // can be told.
    static std::string DefaultFolder();

private:
    std::string ChooseLogPath(const Options& options);
    void WarnOnce();

    const bool m_bJson;
    const std::chrono::system_clock::time_point m_started = std::chrono::system_clock::now();
    std::unique_ptr<CRunLogWriter> m_pLog;
    std::optional<CJsonRunStream> m_json;
    CJournalFanOut m_journal;
    bool m_bWarned = false;
};
