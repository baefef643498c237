#pragma once
#include "frontend/RunJournal.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

// The run as JSON for scripts: one object a line on a stream, each written whole and flushed.
// Every object has "type"; the fields of each type are fixed (the README's table). The start
// always comes first, also for a run that ends before its package is read (its package version
// then null, its address the one given), and the end last. The bars are reported at most once a
// second, and only when they have moved.
class CJsonRunStream : public IRunJournal
{
public:
    static constexpr std::chrono::milliseconds kProgressPeriod{1000};

    // givenAddress: the Corvane's address given before the run; empty when none.
    CJsonRunStream(std::FILE* out, std::string program, std::string version,
                   std::string givenAddress = std::string());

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
    void Emit(const std::string& fields);
    void EmitCheck(bool upgradeNeeded);
    void Keep(std::optional<std::string>& field, std::string_view value);
    void EmitStart(const std::optional<std::string>& packageVersion,
                   const std::optional<std::string>& address);
    void EmitLine(const std::string& fields);
    static std::string OptionalText(const std::optional<std::string>& text);

    std::FILE* const m_out;
    const std::string m_strProgram;
    const std::string m_strVersion;
    const std::optional<std::string> m_givenAddress;
    const std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    std::mutex m_mutex;
    bool m_bStartEmitted = false;
    std::optional<std::string> m_address;
    std::optional<std::string> m_packageVersion;
    std::optional<std::string> m_versionBefore;
    std::optional<std::string> m_versionAfter;
    std::optional<std::chrono::steady_clock::time_point> m_lastProgress;
    int m_nOverall = -1;
    int m_nStep = -1;
};
