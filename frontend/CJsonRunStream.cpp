/*
 * Turns journal calls into JSON lines. Record keeps the address and versions under m_mutex, and
 * every other call formats one object and hands it to Emit. Emit writes the start line first if
 * none has been written yet. The check and end objects are built from the kept facts, so those
 * facts must be recorded before readiness and end arrive. All writing goes through EmitLine with
 * the lock held, so lines from several threads never interleave.
 */
#include "frontend/CJsonRunStream.h"

#include "engine/CPinnedPackage.h"
#include "frontend/CJsonText.h"
#include "platform/UpgradeMessages.h"

CJsonRunStream::CJsonRunStream(std::FILE* out, std::string program, std::string version,
                               std::string givenAddress)
    : m_out(out), m_strProgram(std::move(program)), m_strVersion(std::move(version)),
      m_givenAddress(givenAddress.empty() ? std::nullopt
                                          : std::optional<std::string>(std::move(givenAddress)))
{
}

void CJsonRunStream::Record(RunFact fact, std::string_view detail)
{
    switch (fact)
    {
    case RunFact::Address:
        // The address is kept for the check object and also reported at once.
        Keep(m_address, detail);
        Emit("\"type\":\"address\",\"address\":" + CJsonText::Quote(detail));
        break;
    case RunFact::PackageVersion:
        Keep(m_packageVersion, detail);
        break;
    case RunFact::ApplianceVersion:
        // The first appliance version fills m_versionBefore. Every later one overwrites
        // m_versionAfter, so the end object shows the first version read and the last.
        Keep(m_versionBefore ? m_versionAfter : m_versionBefore, detail);
        Emit("\"type\":\"version\",\"version\":" + CJsonText::Quote(detail));
        break;
    case RunFact::Readiness:
        // Readiness becomes a check object whose upgrade_needed is true only when the detail
        // equals the upgrade-needed text exactly.
        EmitCheck(detail == readiness_texts::kUpgradeNeeded);
        break;
    // Other facts, such as sent and received traffic, have no object in the stream.
    default:
        break;
    }
}

void CJsonRunStream::Keep(std::optional<std::string>& field, std::string_view value)
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    field = std::string(value);
}

void CJsonRunStream::EmitCheck(bool upgradeNeeded)
{
    std::string fields;
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        // The fields are copied under the lock, and the lock is released before Emit takes it
        // again. std::mutex is not recursive, so holding it across Emit would deadlock.
        fields = ",\"address\":" + OptionalText(m_address) +
                 ",\"version\":" + OptionalText(m_versionBefore) +
                 ",\"package_version\":" + OptionalText(m_packageVersion);
    }
    Emit("\"type\":\"check\"" + fields +
         ",\"upgrade_needed\":" + (upgradeNeeded ? "true" : "false"));
}

void CJsonRunStream::Started(const std::string& packageVersion, const std::string& address)
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    // If an earlier object has already forced the start out, this package version is written
    // nowhere.
    EmitStart(packageVersion, address.empty() ? m_givenAddress : address);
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
    // Only notifications that carry status text are streamed, and their amount is dropped.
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

void CJsonRunStream::Said(const std::string& text)
{
    Emit("\"type\":\"message\",\"text\":" + CJsonText::Quote(text));
}

void CJsonRunStream::Progressed(int overallPercent, int stepPercent)
{
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        const auto now = std::chrono::steady_clock::now();
        // A call is dropped when the bars have not moved, or when less than kProgressPeriod has
        // passed since the last line written. The comparison is with the last written values, not
        // the last seen. Example: 10/5 is written at 0 s, 11/5 at 0.4 s is dropped, and 11/5 again
        // at 1.2 s is written.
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
    // Elapsed time is counted in whole tenths: 65,432 ms gives 654, written as 65.4.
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

// Under the stream's lock: nothing can come between the start and the object it goes before.
void CJsonRunStream::EmitStart(const std::optional<std::string>& packageVersion,
                               const std::optional<std::string>& address)
{
    // Only the first caller writes the start. Later calls return without output.
    if (m_bStartEmitted)
        return;
    m_bStartEmitted = true;
    EmitLine("\"type\":\"start\",\"program\":" + CJsonText::Quote(m_strProgram) +
             ",\"version\":" + CJsonText::Quote(m_strVersion) + ",\"package_version\":" +
             OptionalText(packageVersion) + ",\"address\":" + OptionalText(address));
}

std::string CJsonRunStream::OptionalText(const std::optional<std::string>& text)
{
    // An absent value becomes the JSON literal null, and a present one a quoted string.
    return text ? CJsonText::Quote(*text) : "null";
}

// A program that ends, or shows a box, before it could read its package still begins its stream
// with a start.
void CJsonRunStream::Emit(const std::string& fields)
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    // EmitStart expects m_mutex held, and this lock provides it for both lines.
    EmitStart(std::nullopt, m_givenAddress);
    EmitLine(fields);
}

void CJsonRunStream::EmitLine(const std::string& fields)
{
    // Each object is exactly one line, so a reader can parse the stream line by line.
    const std::string line = "{" + fields + "}\n";
    // The stream is only a report: its write errors are not the run's.
    std::fputs(line.c_str(), m_out);
    std::fflush(m_out);
}
