#include "frontend/CJsonRunStream.h"

#include "engine/CPinnedPackage.h"
#include "frontend/CJsonText.h"
#include "platform/UpgradeMessages.h"

CJsonRunStream::CJsonRunStream(std::FILE* out, std::string program, std::string version)
    : m_out(out), m_strProgram(std::move(program)), m_strVersion(std::move(version))
{
}

void CJsonRunStream::Record(RunFact fact, std::string_view detail)
{
    if (fact == RunFact::Address)
        Emit("\"type\":\"address\",\"address\":" + CJsonText::Quote(detail));
    if (fact != RunFact::ApplianceVersion)
        return;
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        (m_versionBefore ? m_versionAfter : m_versionBefore) = std::string(detail);
    }
    Emit("\"type\":\"version\",\"version\":" + CJsonText::Quote(detail));
}

void CJsonRunStream::Started(const std::string& packageVersion, const std::string& address)
{
    EmitStart(packageVersion, address.empty() ? std::nullopt : std::optional<std::string>(address));
}

void CJsonRunStream::PackageChecked(const CPinnedPackage& package)
{
    for (const CPinnedPackage::CFile& file : package.Files())
        Emit("\"type\":\"file\",\"name\":" + CJsonText::Quote(file.name) +
             ",\"size\":" + std::to_string(file.pin.size) +
             ",\"sha256\":" + CJsonText::Quote(file.pin.sha256));
}

void CJsonRunStream::Notified(unsigned message, const char* text, long)
{
    if (text != nullptr &&
        (message == WM_UPGRADE_STEP || message == WM_UPGRADE_TICK || message == WM_UPGRADE_TIMED))
        Emit("\"type\":\"status\",\"text\":" + CJsonText::Quote(text));
}

void CJsonRunStream::Asked(const std::string& title, const std::string& text,
                           const std::string& answer)
{
    Emit("\"type\":\"box\",\"title\":" + CJsonText::Quote(title) +
         ",\"text\":" + CJsonText::Quote(text) + ",\"answer\":" + CJsonText::Quote(answer));
}

void CJsonRunStream::Noted(const std::string& note)
{
    Emit("\"type\":\"note\",\"text\":" + CJsonText::Quote(note));
}

void CJsonRunStream::Progressed(int overallPercent, int stepPercent)
{
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        const auto now = std::chrono::steady_clock::now();
        const bool moved = overallPercent != m_nOverall || stepPercent != m_nStep;
        if (!moved || (m_lastProgress && now - *m_lastProgress < kProgressPeriod))
            return;
        m_lastProgress = now;
        m_nOverall = overallPercent;
        m_nStep = stepPercent;
    }
    Emit("\"type\":\"progress\",\"overall\":" + std::to_string(overallPercent) +
         ",\"step\":" + std::to_string(stepPercent));
}

void CJsonRunStream::Ended(int exitStatus)
{
    // A program that ends before it could read its package still begins its stream with a start.
    EmitStart(std::nullopt, std::nullopt);
    const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - m_started)
                            .count() /
                        100;
    std::string versions;
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        versions = ",\"version_before\":" + OptionalText(m_versionBefore) +
                   ",\"version_after\":" + OptionalText(m_versionAfter);
    }
    Emit("\"type\":\"end\",\"exit_status\":" + std::to_string(exitStatus) + versions +
         ",\"seconds\":" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10));
}

void CJsonRunStream::EmitStart(const std::optional<std::string>& packageVersion,
                               const std::optional<std::string>& address)
{
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        if (m_bStartEmitted)
            return;
        m_bStartEmitted = true;
    }
    Emit("\"type\":\"start\",\"program\":" + CJsonText::Quote(m_strProgram) + ",\"version\":" +
         CJsonText::Quote(m_strVersion) + ",\"package_version\":" + OptionalText(packageVersion) +
         ",\"address\":" + OptionalText(address));
}

std::string CJsonRunStream::OptionalText(const std::optional<std::string>& text)
{
    return text ? CJsonText::Quote(*text) : "null";
}

void CJsonRunStream::Emit(const std::string& fields)
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    const std::string line = "{" + fields + "}\n";
    // The stream is only a report: its write errors are not the run's.
    std::fputs(line.c_str(), m_out);
    std::fflush(m_out);
}
