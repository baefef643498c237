#include "frontend/CLogFolder.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <tuple>

namespace fs = std::filesystem;

namespace
{
const char kPrefix[] = "upgrade-";
const char kSuffix[] = ".log";
constexpr int kMostSameSecond = 100;
// "upgrade-" and the start "20261213T061502Z".
constexpr std::size_t kStartLength = sizeof kPrefix - 1 + 16;

bool IsLogName(const std::string& name)
{
    const std::string prefix = kPrefix;
    const std::string suffix = kSuffix;
    return name.size() > prefix.size() + suffix.size() &&
           name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}
} // namespace

CLogFolder::CLogFolder(std::string folder) : m_strFolder(std::move(folder)) {}

bool CLogFolder::Make() const
{
    std::error_code error;
    fs::create_directories(m_strFolder, error);
    return fs::is_directory(m_strFolder, error);
}

std::string CLogFolder::NewLogPath(std::chrono::system_clock::time_point start) const
{
    const std::string stem = (fs::path(m_strFolder) / (kPrefix + StartName(start))).string();
    std::string path = stem + kSuffix;
    std::error_code error;
    for (int number = 2; number <= kMostSameSecond && fs::exists(path, error); ++number)
        path = stem + "-" + std::to_string(number) + kSuffix;
    return path;
}

void CLogFolder::KeepNewest(std::size_t keep) const
{
    const std::vector<std::string> logs = Logs();
    std::error_code error;
    for (std::size_t i = 0; i + keep < logs.size(); ++i)
        fs::remove(fs::path(m_strFolder) / logs[i], error);
}

std::vector<std::string> CLogFolder::Logs() const
{
    std::vector<std::string> logs;
    std::error_code error;
    for (fs::directory_iterator entry(m_strFolder, error), end; !error && entry != end;
         entry.increment(error))
    {
        const std::string name = entry->path().filename().string();
        if (IsLogName(name) && entry->is_regular_file(error))
            logs.push_back(name);
    }
    // By start time, then by number among the runs of one second ("-10" after "-9").
    const auto key = [](const std::string& name)
    { return std::make_tuple(name.substr(0, kStartLength), name.size(), name); };
    std::sort(logs.begin(), logs.end(),
              [&key](const std::string& a, const std::string& b) { return key(a) < key(b); });
    return logs;
}

std::string CLogFolder::StartName(std::chrono::system_clock::time_point start)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(start);
    std::tm utc = {};
    if (const std::tm* shared = std::gmtime(&seconds))
        utc = *shared;
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}
