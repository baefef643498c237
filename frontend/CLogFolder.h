#pragma once
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// The folder that keeps a program's run logs: one file a run, named after the run's start in
// UTC ("upgrade-20261213T061502Z.log", sorting by name sorts by time), and only the newest
// kKeptLogs of them, so that logs never fill the disk. Other files of the folder are left alone.
class CLogFolder
{
public:
    static constexpr std::size_t kKeptLogs = 20;

    explicit CLogFolder(std::string folder);

    // Creates the folder and its parents; false when it is not there afterwards.
    bool Make() const;

    // A path in the folder for a log of a run started at start that names no file there yet
    // ("-2", "-3" ... added when runs start within the same second).
    std::string NewLogPath(std::chrono::system_clock::time_point start) const;

    // Removes the oldest logs until at most keep are left.
    void KeepNewest(std::size_t keep) const;

    // The logs of the folder, oldest first.
    std::vector<std::string> Logs() const;

    // "20261213T061502Z" for start.
    static std::string StartName(std::chrono::system_clock::time_point start);

private:
    const std::string m_strFolder;
};
