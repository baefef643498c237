#include "terminal/CRunRecord.h"

#include "frontend/CLogFolder.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
const char kStateFolder[] = "/corvane-upgrade";

// Lines reach the disk itself, not just the system, before the run goes on.
bool SyncToDisk(std::FILE* file)
{
    return fsync(fileno(file)) == 0;
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}
} // namespace

CRunRecord::CRunRecord(const Options& options, const char* version) : m_bJson(options.json)
{
    const std::string path = ChooseLogPath(options);
    if (!path.empty())
        m_pLog = std::make_unique<CRunLogWriter>(path, std::string(kProgram) + " " + version,
                                                 SyncToDisk);
    if (m_pLog && m_pLog->IsWriting())
        m_journal.Add(*m_pLog);
    else
        WarnOnce();
    if (m_bJson)
    {
        // SIGPIPE is ignored from the program's start: a script that stops reading only makes
        // the stream's writes fail.
        m_json.emplace(stdout, kProgram, version);
        m_journal.Add(*m_json);
    }
}

std::string CRunRecord::ChooseLogPath(const Options& options)
{
    if (!options.logPath.empty())
        return options.logPath;
    const std::string folder = DefaultFolder();
    if (folder.empty() || !CLogFolder(folder).Make())
        return std::string();
    const CLogFolder logs(folder);
    // One place is left for this run's log among the newest kept.
    logs.KeepNewest(CLogFolder::kKeptLogs - 1);
    return logs.NewLogPath(m_started);
}

std::string CRunRecord::DefaultFolder()
{
    const std::string state = Environment("XDG_STATE_HOME");
    // The base directory rules ignore a relative path.
    if (!state.empty() && state[0] == '/')
        return state + kStateFolder;
    const std::string home = Environment("HOME");
    if (home.empty())
        return std::string();
    return home + "/.local/state" + kStateFolder;
}

void CRunRecord::End(int exitStatus)
{
    m_journal.Ended(exitStatus);
    if (!m_pLog || !m_pLog->IsWriting())
    {
        WarnOnce();
        return;
    }
    // Beside the program's other words about the run rather than its results: standard output
    // stays the results' (or the JSON stream's) alone.
    std::fprintf(stderr, "The log of this run is %s\n", m_pLog->Path().c_str());
    std::fflush(stderr);
}

void CRunRecord::WarnOnce()
{
    if (m_bWarned)
        return;
    m_bWarned = true;
    const std::string path = m_pLog ? m_pLog->Path() : DefaultFolder();
    std::fprintf(stderr, "corvane-upgrade: cannot write the log%s%s; the run goes on without it\n",
                 path.empty() ? "" : " ", path.c_str());
    std::fflush(stderr);
}
