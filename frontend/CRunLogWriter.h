#pragma once
#include "frontend/RunJournal.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// The log of a run: one line for each thing that happened, stamped with the UTC time to the
// millisecond, appended to a text file. Each line is handed to the system as soon as it is
// written (and made durable when the front end gives the means), so whatever ends the program
// or the machine, the lines before stay. Every text is made printable first, so a line is always
// one line and nothing the appliance sends can steer a terminal that shows the log.
// A log that cannot be opened or written is left out: the writer then keeps nothing more, and
// the run goes on as if there were no log.
class CRunLogWriter : public IRunJournal
{
public:
    // How a run ended, for a front end whose exit status does not tell.
    enum class Ending
    {
        Upgraded,
        NotUpgraded,
        Refused, // before anything was sent
        Cancelled
    };

    // Makes what has been written to the file survive a power cut; false when it cannot.
    using Durable = std::function<bool(std::FILE*)>;

    // program names the program and its version for the log's first line.
    CRunLogWriter(const std::string& path, const std::string& program, Durable durable = {});
    // A log already opened (file, owned from now on; null when opening failed with openError).
    // runMark, when not empty, starts every line after its time stamp, so that the lines of runs
    // that share one file can be told apart.
    CRunLogWriter(std::FILE* file, int openError, const std::string& path,
                  const std::string& program, Durable durable, std::string runMark);

    // False when the file could not be opened or a line could not be written.
    bool IsWriting() const;
    // The errno of the open or write that failed; 0 while writing.
    int Error() const;
    const std::string& Path() const { return m_strPath; }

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
    // The last line with the ending in words before the exit status.
    void Ended(Ending ending, int exitStatus);

    // What a line says of a fact, before its detail.
    static const char* FactWords(RunFact fact);
    // A line's time stamp, as "2026-12-13T06:15:02.123Z".
    static std::string TimeStamp(std::chrono::system_clock::time_point when);

private:
    struct CCloseFile
    {
        void operator()(std::FILE* file) const;
    };

    void Write(std::string_view what, std::string_view detail);
    void WriteEnd(const std::string& what, int exitStatus);

    const std::string m_strPath;
    const Durable m_durable;
    const std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    const std::string m_strRunMark;
    mutable std::mutex m_mutex;
    std::unique_ptr<std::FILE, CCloseFile> m_file;
    // A check's success is no upgrade: set once its verdict has been recorded.
    std::atomic<bool> m_bChecked{false};
    int m_nError = 0;
};
