/*
 * Keeps a simulated appliance's state: its version, whether the welcome file is present, login
 * refusals left, a database from the state folder and the names of stored files. Once both the
 * system image and the interface archive are noted, Restart moves the version on and marks the
 * welcome file present; it always clears the stored names and reloads the database from disk, so
 * only what WriteDatabase or KeepSwitchOnDisk wrote survives it. An empty state folder means no
 * file is read or written.
 */
#include "sim/CAppliance.h"

#include "sim/CImageVersion.h"
#include "sim/SimLog.h"

#include <sys/stat.h>

namespace
{
const char kDatabaseFile[] = "general.db";
const char kSystemImage[] = "corvane.sys";
const char kInterfaceArchive[] = "cui.tar";

bool IsMailCheckingSwitch(const std::string& group, const std::string& name)
{
    return group == "system" && name == "mailcheck";
}
} // namespace

CAppliance::CAppliance(const CScenario& scenario, const std::string& stateDir,
                       CTranscript& transcript)
    : m_scenario(scenario), m_stateDir(stateDir), m_transcript(transcript),
      m_version(scenario.version), m_welcomePresent(scenario.welcomePresent),
      m_refusalsLeft(scenario.refuseLogins)
{
    if (!m_stateDir.empty())
        m_database.Load(m_stateDir + "/" + kDatabaseFile);
}

bool CAppliance::WriteDatabase()
{
    if (m_stateDir.empty())
        return true;
    return m_database.Save(m_stateDir + "/" + kDatabaseFile);
}

void CAppliance::KeepSwitchOnDisk(const std::string& group, const std::string& name)
{
    if (m_stateDir.empty() || !IsMailCheckingSwitch(group, name))
        return;
    // Changes only the mail-checking switch in a fresh copy from disk, so other in-memory changes
    // not yet written stay off disk while this switch still survives a Restart.
    const std::string path = m_stateDir + "/" + kDatabaseFile;
    CApplianceDatabase disk;
    disk.Load(path);
    std::string value;
    if (m_database.Get(group, name, value))
        disk.Set(group, name, value);
    else
        disk.Delete(group, name);
    if (!disk.Save(path))
        LogLine("cannot keep " + group + " " + name + " in " + path);
}

bool CAppliance::TakeFault(CScenarioFault::Point point, const std::string& target)
{
    const CScenarioFault& fault = m_scenario.fault;
    if (fault.point == CScenarioFault::Point::None || point != fault.point ||
        target != fault.target)
        return false;
    // Counts only matching point and target pairs: with occurrence 2, the first match returns
    // false, the second true, and the third false again.
    if (++m_faultPointsSeen != fault.occurrence)
        return false;
    m_transcript.Record("sim", "fault",
                        CJsonLine().Number("occurrence", fault.occurrence).Text("target", target));
    return true;
}

bool CAppliance::TakeLoginRefusal()
{
    if (m_refusalsLeft <= 0)
        return false;
    // Counts down from the scenario's refuseLogins; at zero every login is accepted.
    --m_refusalsLeft;
    return true;
}

bool CAppliance::IsAcceptableFileName(const std::string& name)
{
    // Only letters, digits, dot, underscore and hyphen, up to 64 characters and not starting with
    // a dot, so a name holds no slash and FilePath stays inside the state folder.
    if (name.empty() || name.size() > 64 || name[0] == '.')
        return false;
    for (char c : name)
    {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!allowed)
            return false;
    }
    return true;
}

std::string CAppliance::FilePath(const std::string& name) const
{
    return m_stateDir + "/" + name;
}

long long CAppliance::FileSize(const std::string& name) const
{
    // -1 for a rejected name, no state folder, or an entry that is missing or no regular file.
    if (!IsAcceptableFileName(name) || m_stateDir.empty())
        return -1;
    struct stat status
    {
    };
    if (stat(FilePath(name).c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return static_cast<long long>(status.st_size);
}

void CAppliance::NoteStored(const std::string& name)
{
    m_received.insert(name);
}

bool CAppliance::PackageReceived() const
{
    return m_received.count(kSystemImage) > 0 && m_received.count(kInterfaceArchive) > 0;
}

std::string CAppliance::NextVersion() const
{
    // Before the whole package has arrived, the version stays as it is.
    if (!PackageReceived())
        return m_version;
    if (!m_scenario.versionAfter.empty())
        return m_scenario.versionAfter;
    std::string imageVersion;
    if (CImageVersion::ReadFile(FilePath(kSystemImage), imageVersion))
        return imageVersion;
    LogLine("the received system image names no version; keeping " + m_version);
    return m_version;
}

std::string CAppliance::Restart()
{
    // The unpacked interface archive carries the welcome file.
    if (PackageReceived())
        m_welcomePresent = true;
    // Must run before the stored names are cleared, since NextVersion asks PackageReceived.
    m_version = NextVersion();
    m_received.clear();
    // Reset first so entries that exist only in memory are dropped rather than merged with what is
    // loaded.
    m_database = CApplianceDatabase();
    if (!m_stateDir.empty())
        m_database.Load(m_stateDir + "/" + kDatabaseFile);
    return m_version;
}
