#include "terminal/CRunRecord.h"

#include "frontend/CLogFolder.h"
#include "terminal/CInstanceLock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
const char kStateFolder[] = "/corvane-upgrade";
const char kSearchingKey[] = "search";
constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kPrivateFile = 0600;

// Lines reach the disk itself, not just the system, before the run goes on. Only a plain file
// has a disk to reach: a pipe or a terminal takes the line as it is written.
bool SyncToDisk(std::FILE* file)
{
    return fsync(fileno(file)) == 0;
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// cron and some service managers set no HOME; the account database still knows it.
std::string HomeFolder()
{
    const std::string home = Environment("HOME");
    if (!home.empty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry = {};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr)
        return std::string();
    return found->pw_dir;
}

// A log that another run is still writing holds a shared lock on it (below).
bool IsInUse(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool inUse = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return inUse;
}

std::string WhyNot(int error)
{
    // Opening a FIFO for writing without blocking fails so when no one reads it.
    return error == ENXIO ? "no process reads it" : std::strerror(error);
}
} // namespace

CRunRecord::CRunRecord(const Options& options, const char* version)
    : m_options(options), m_strProgram(std::string(kProgram) + " " + version)
{
    if (!m_options.json)
        return;
    // SIGPIPE is ignored from the program's start: a script that stops reading only makes the
    // stream's writes fail.
    m_json.emplace(stdout, kProgram, version, m_options.address);
    m_journal.Add(*m_json);
}

CRunRecord::~CRunRecord() = default;

bool CRunRecord::OpenLog(std::string& error)
{
    const int fd = m_options.logPath.empty() ? OpenDefaultLog() : OpenGivenLog(error);
    if (!error.empty())
        return false;
    if (fd < 0)
        return true;
    struct stat status = {};
    const bool plainFile = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    std::FILE* file = fdopen(fd, "a");
    const int openError = errno;
    if (file == nullptr)
        close(fd);
    // Runs that share one --log file are told apart by their process numbers.
    const std::string runMark =
        m_options.logPath.empty() ? std::string() : "[run " + std::to_string(getpid()) + "]";
    m_pLog = std::make_unique<CRunLogWriter>(
        file, openError, m_logPath, m_strProgram,
        plainFile ? CRunLogWriter::Durable(SyncToDisk) : CRunLogWriter::Durable(), runMark);
    if (!m_pLog->IsWriting())
    {
        Warn(WhyNot(m_pLog->Error()));
        return true;
    }
    m_journal.Add(*m_pLog);
    return true;
}

// Opened without blocking, so that a FIFO with no reader is a log that cannot be written rather
// than a program that waits; its writes block again, as a pipe's do.
int CRunRecord::OpenGivenLog(std::string& error)
{
    m_logPath = m_options.logPath;
    const int fd =
        open(m_logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
             kPrivateFile);
    if (fd < 0)
    {
        Warn(WhyNot(errno));
        return -1;
    }
    struct stat log = {};
    struct stat output = {};
    if (m_options.json && fstat(fd, &log) == 0 && fstat(STDOUT_FILENO, &output) == 0 &&
        log.st_dev == output.st_dev && log.st_ino == output.st_ino)
    {
        close(fd);
        error = "--log " + m_logPath +
                " is the standard output that carries the JSON stream; name another file";
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        Warn(std::strerror(errno));
        close(fd);
        return -1;
    }
    return fd;
}

// A new private file of this run's own, however many runs start in the same second, among the
// logs of its appliance; the oldest of them are removed first, except those of runs still going.
int CRunRecord::OpenDefaultLog()
{
    const std::string folder = DefaultFolder();
    if (folder.empty())
    {
        Warn("neither XDG_STATE_HOME nor a home folder is known");
        return -1;
    }
    m_logPath = folder;
    if (!CLogFolder(folder).Make())
    {
        Warn(std::string("the folder cannot be made: ") + std::strerror(errno));
        return -1;
    }
    if (chmod(folder.c_str(), kPrivateFolder) != 0)
    {
        Warn(std::string("the folder cannot be made private: ") + std::strerror(errno));
        return -1;
    }
    const std::string key =
        m_options.address.empty() ? kSearchingKey : CInstanceLock::ApplianceKey(m_options.address);
    const CLogFolder logs(folder, "upgrade-" + key + "-");
    // One place is left for this run's log among the newest kept.
    logs.KeepNewest(CLogFolder::kKeptLogs - 1, IsInUse);
    for (int number = 1; number <= CLogFolder::kMostSameSecond; ++number)
    {
        m_logPath = logs.LogPath(m_started, number);
        const int fd =
            open(m_logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 kPrivateFile);
        if (fd >= 0)
        {
            // Held until the program ends: no other run's pruning removes this log meanwhile. A
            // file system without locks leaves the log as the newest of its appliance, which
            // pruning reaches only after many more runs: it is used all the same.
            static_cast<void>(flock(fd, LOCK_SH | LOCK_NB));
            return fd;
        }
        if (errno != EEXIST)
        {
            Warn(std::strerror(errno));
            return -1;
        }
    }
    Warn("too many runs started in the same second");
    return -1;
}

std::string CRunRecord::DefaultFolder()
{
    const std::string state = Environment("XDG_STATE_HOME");
    // The base directory rules ignore a relative path.
    if (!state.empty() && state[0] == '/')
        return state + kStateFolder;
    const std::string home = HomeFolder();
    if (home.empty())
        return std::string();
    return home + "/.local/state" + kStateFolder;
}

void CRunRecord::End(int exitStatus)
{
    m_journal.Ended(exitStatus);
    if (!m_pLog)
        return;
    if (!m_pLog->IsWriting())
    {
        Warn(WhyNot(m_pLog->Error()));
        return;
    }
    // Beside the program's other words about the run rather than its results: standard output
    // stays the results' (or the JSON stream's) alone.
    std::fprintf(stderr, "The log of this run is %s\n", m_pLog->Path().c_str());
    std::fflush(stderr);
}

void CRunRecord::Warn(const std::string& cause)
{
    if (m_bWarned)
        return;
    m_bWarned = true;
    std::fprintf(stderr,
                 "corvane-upgrade: cannot write the log%s%s: %s; the run goes on without it\n",
                 m_logPath.empty() ? "" : " ", m_logPath.c_str(), cause.c_str());
    std::fflush(stderr);
}
