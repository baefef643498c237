#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The folder that keeps a program's run logs: one file a run, named after the run's start in
// UTC ("upgrade-20261213T061502Z.log", sorting by name sorts by time), and only the newest
// kKeptLogs of them, so that logs never fill the disk. A longer prefix than "upgrade-" makes a
// set of its own among the folder's logs (one appliance's, "upgrade-192.168.42.7-..."), listed
// and kept apart from the others. Other files of the folder are left alone.
class CLogFolder
{
public:
    static constexpr std::size_t kKeptLogs = 20;
    // The most runs of one second that get logs of their own.
    static constexpr int kMostSameSecond = 100;

    explicit CLogFolder(std::string folder, std::string prefix = "upgrade-");

    // Creates the folder and its parents; false when it is not there afterwards.
    bool Make() const;

    // A path in the folder for a log of a run started at start that names no file there yet
    // ("-2", "-3" ... added when runs start within the same second).
    std::string NewLogPath(std::chrono::system_clock::time_point start) const;
    // The path of the number-th log of runs started at start (1: the first, with no number).
    std::string LogPath(std::chrono::system_clock::time_point start, int number) const;

    // Removes the oldest logs until at most keep are left, besides those that inUse tells are
    // still being written, which stay whatever their age.
    void KeepNewest(std::size_t keep,
                    const std::function<bool(const std::string& path)>& inUse = {}) const;

    // The logs of the folder, oldest first.
    std::vector<std::string> Logs() const;

    // "20261213T061502Z" for start.
    static std::string StartName(std::chrono::system_clock::time_point start);

private:
    bool IsLogName(const std::string& name) const;

    const std::string m_strFolder;
    const std::string m_strPrefix;
};
