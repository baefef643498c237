#pragma once
#include "frontend/CJournalFanOut.h"
#include "frontend/CJsonRunStream.h"
#include "frontend/CRunLogWriter.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

// The terminal program's record of its run: with --json the run as JSON on standard output from
// the program's first word to its last, and the log file, opened once the run may go (where --log
// names it, or a new private file under the user's state folder, of which the newest few of each
// appliance are kept). A log that cannot be written leaves the run as it is, with one warning on
// standard error that names it and the cause.
class CRunRecord
{
public:
    struct Options
    {
        bool json = false;
        std::string logPath; // empty: a new log in the default folder
        std::string address; // given before the run; empty when the run searches
    };

    static constexpr char kProgram[] = "corvane-upgrade";

    CRunRecord(const Options& options, const char* version);
    ~CRunRecord();
    CRunRecord(const CRunRecord&) = delete;
    CRunRecord& operator=(const CRunRecord&) = delete;

    IRunJournal& Journal() { return m_journal; }

    // Opens the log. False, with the reason, only when --log names the JSON stream itself: its
    // lines would break the stream.
    bool OpenLog(std::string& error);

    // Ends the record with the program's exit status and names the log (on standard error when
    // standard output carries JSON).
    void End(int exitStatus);

    // $XDG_STATE_HOME/corvane-upgrade, or the home folder's .local/state/corvane-upgrade (the
    // home folder from HOME, else from the account database, as under cron); empty when neither
    // can be told.
    static std::string DefaultFolder();

private:
    int OpenGivenLog(std::string& error);
    int OpenDefaultLog();
    void Warn(const std::string& cause);

    const Options m_options;
    const std::string m_strProgram;
    const std::chrono::system_clock::time_point m_started = std::chrono::system_clock::now();
    std::string m_logPath;
    std::unique_ptr<CRunLogWriter> m_pLog;
    std::optional<CJsonRunStream> m_json;
    CJournalFanOut m_journal;
    bool m_bWarned = false;
};
