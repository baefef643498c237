/*
 * Names, lists and prunes per-run log files in one folder. A name is the prefix, the run's UTC
 * start and ".log", with "-N" inserted for later runs of the same second. Logs returns the
 * matching regular files oldest first, and KeepNewest prunes from the front of that list.
 * Filesystem failures are caught in error codes rather than thrown.
 */
#include "frontend/CLogFolder.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <tuple>

namespace fs = std::filesystem;

namespace
{
const char kSuffix[] = ".log";
// The start "20261213T061502Z".
constexpr std::size_t kStartLength = 16;
} // namespace

CLogFolder::CLogFolder(std::string folder, std::string prefix)
    : m_strFolder(std::move(folder)), m_strPrefix(std::move(prefix))
{
}

bool CLogFolder::IsLogName(const std::string& name) const
{
    const std::string suffix = kSuffix;
    // The name must be longer than prefix plus suffix, so "upgrade-.log", with nothing between
    // them, does not count.
    return name.size() > m_strPrefix.size() + suffix.size() &&
           name.compare(0, m_strPrefix.size(), m_strPrefix) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool CLogFolder::Make() const
{
    std::error_code error;
    fs::create_directories(m_strFolder, error);
    // The result depends only on whether a directory is there afterwards, so a folder that already
    // existed counts as success.
    return fs::is_directory(m_strFolder, error);
}

std::string CLogFolder::NewLogPath(std::chrono::system_clock::time_point start) const
{
    std::string path = LogPath(start, 1);
    std::error_code error;
    // Numbers 2 to kMostSameSecond are tried in turn. If all are taken, the last path tried is
    // returned even though it exists. An error from exists stops the search at the current path.
    for (int number = 2; number <= kMostSameSecond && fs::exists(path, error); ++number)
        path = LogPath(start, number);
    return path;
}

std::string CLogFolder::LogPath(std::chrono::system_clock::time_point start, int number) const
{
    const std::string stem = (fs::path(m_strFolder) / (m_strPrefix + StartName(start))).string();
    // Number 1 has no number in its name. Number 3 gives the stem followed by "-3.log".
    return number <= 1 ? stem + kSuffix : stem + "-" + std::to_string(number) + kSuffix;
}

void CLogFolder::KeepNewest(std::size_t keep,
                            const std::function<bool(const std::string& path)>& inUse) const
{
    const std::vector<std::string> logs = Logs();
    std::error_code error;
    // The test is written as i + keep < size so that a keep larger than the list does not wrap
    // around. With 22 logs and keep 20, only the two oldest are candidates. A log spared because
    // it is in use still takes one of those places, so more than keep may remain.
    for (std::size_t i = 0; i + keep < logs.size(); ++i)
    {
        const std::string path = (fs::path(m_strFolder) / logs[i]).string();
        if (!inUse || !inUse(path))
            fs::remove(path, error);
    }
}

std::vector<std::string> CLogFolder::Logs() const
{
    std::vector<std::string> logs;
    std::error_code error;
    // A listing error ends the loop and returns the names gathered so far.
    for (fs::directory_iterator entry(m_strFolder, error), end; !error && entry != end;
         entry.increment(error))
    {
        const std::string name = entry->path().filename().string();
        if (IsLogName(name) && entry->is_regular_file(error))
            logs.push_back(name);
    }
    // By start time, then by number among the runs of one second ("-10" after "-9").
    const std::size_t startEnd = m_strPrefix.size() + kStartLength;
    // Names from one second share their first startEnd characters. Among them the shorter name
    // sorts first: the unnumbered log, then "-9", then "-10".
    const auto key = [startEnd](const std::string& name)
    { return std::make_tuple(name.substr(0, startEnd), name.size(), name); };
    std::sort(logs.begin(), logs.end(),
              [&key](const std::string& a, const std::string& b) { return key(a) < key(b); });
    return logs;
}

std::string CLogFolder::StartName(std::chrono::system_clock::time_point start)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(start);
    std::tm utc = {};
    // If gmtime fails, utc stays zeroed instead of being read through a null pointer.
    if (const std::tm* shared = std::gmtime(&seconds))
        utc = *shared;
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}
