#include "engine/CUpgrader.h"

#include "browser/CBrowserCheck.h"
#include "engine/CConfirmationText.h"
#include "engine/CLocatePhase.h"
#include "engine/CMessageBuffer.h"
#include "engine/CPackageFiles.h"
#include "engine/CRestartPhase.h"
#include "engine/CSettingsPhase.h"
#include "engine/CTransferPhase.h"
#include "engine/CVerificationPhase.h"
#include "engine/CVersionCheckPhase.h"
#include "link/RunMessages.h"
#include "platform/FtpClient.h"
#include "platform/MessageBoxStyle.h"
#include "platform/Notifier.h"
#include "platform/Operator.h"
#include "platform/UpgradeMessages.h"

#include <memory>
#include <string>

namespace
{
const char kIncorrectBrowser[] = "Incorrect browser version";
const char kIncorrectBrowserText[] =
    "The Internet Explorer web browser on your computer needs to be version 3.02 or higher. "
    "Rerun the Corvane user software setup and install the browser software when prompted.";
const char kInternalFailureText[] =
    "The upgrade stopped because of an internal failure of the Corvane upgrade utility. Try "
    "running the Corvane upgrade utility again.";
} // namespace

CUpgrader::CUpgrader(const CUpgraderPorts& ports) : m_ports(ports) {}

bool CUpgrader::InitInstance()
{
    ReportOutcome([this] { return CheckBrowserPrerequisite() && RunUpgrade() != 0; });
    return false;
}

void CUpgrader::RunAndReport()
{
    ReportOutcome([this] { return RunUpgrade() != 0; });
}

void CUpgrader::CheckAndReport(CReadiness& readiness)
{
    ReportOutcome([this, &readiness] { return CheckReadiness(readiness) != 0; });
}

void CUpgrader::ReportOutcome(const std::function<bool()>& work)
{
    // The thread must not end without a word: whatever escapes the work ends it here, with a box
    // and the final notification.
    try
    {
        Post(work() ? WM_UPGRADE_DONE : WM_UPGRADE_FAILED);
    }
    catch (...)
    {
        EndWithFailure(kInternalFailureText);
    }
}

void CUpgrader::EndWithFailure(const char* text) noexcept
{
    // The box goes first: the UI thread ends the program on the final notification.
    try
    {
        ShowFailure(text, run_messages::kInternalError);
    }
    catch (...)
    {
        // Out of means even for the box; the notification below still closes the window.
    }
    Post(WM_UPGRADE_FAILED);
}

int CUpgrader::RunUpgrade()
{
    // Declared in the reverse of the order of release: the command session goes first, then
    // the strings, the archive's FTP connection, and the Internet session last.
    const std::unique_ptr<IInternetSession> internet = CTransferPhase::OpenInternetSession(*this);
    if (!internet)
        return 0;
    CTransferPhase transfer(*this, *internet);
    std::string packageVersion;
    CMessageBuffer message;
    CTransferPhase::PinSentFiles(m_ports.files, m_pinned);
    const std::unique_ptr<CCommandSocket> session = ReadPackageAndLogIn(packageVersion);
    if (!session)
        return 0;
    if (!CRestartPhase(*this, *session).SwitchMailCheckingOffAndRestart())
        return 0;
    if (!CVersionCheckPhase(*this, *session).Run(packageVersion, message))
        return 0;
    if (!transfer.Run(*session))
        return 0;
    if (!CSettingsPhase(*this, *session).Run())
        return 0;
    return CVerificationPhase(*this, *session).Run(packageVersion, message);
}

int CUpgrader::CheckReadiness(CReadiness& readiness)
{
    std::string packageVersion;
    const std::unique_ptr<CCommandSocket> session = ReadPackageAndLogIn(packageVersion);
    if (!session)
        return 0;
    std::string applianceVersion;
    CConfirmationText::Kind kind{};
    if (!CVersionCheckPhase(*this, *session).Assess(packageVersion, applianceVersion, kind))
        return 0;
    readiness = CReadiness{m_szAddress, packageVersion, applianceVersion,
                           kind != CConfirmationText::Kind::SameVersion};
    m_ports.runLog.Record(RunFact::Readiness, readiness.upgradeNeeded
                                                  ? readiness_texts::kUpgradeNeeded
                                                  : readiness_texts::kNoUpgradeNeeded);
    return 1;
}

// The start that the run and the check share: the package version read, the appliance found
// and logged in to. Null when either failed (the box, if any, has been shown).
std::unique_ptr<CCommandSocket> CUpgrader::ReadPackageAndLogIn(std::string& packageVersion)
{
    if (!CPackageFiles(m_ports.files, m_ports.op).ReadPackageVersion(packageVersion))
        return nullptr;
    m_ports.runLog.Record(RunFact::PackageVersion, packageVersion);
    return CLocatePhase(*this).Run();
}

bool CUpgrader::CheckBrowserPrerequisite()
{
    if (CBrowserCheck(m_ports.registry).CheckBrowser())
        return true;
    m_ports.op.ShowMessage(kIncorrectBrowserText,
                           std::string(run_messages::kTitlePrefix) + kIncorrectBrowser,
                           box::kOk | box::kIconWarning | box::kSetForeground);
    return false;
}

int CUpgrader::PostStep(const char* text, long amount)
{
    m_ports.notifier.Post(WM_UPGRADE_STEP, text, amount);
    return 1;
}

int CUpgrader::PostTimedStep(const char* text, long seconds)
{
    m_ports.notifier.Post(WM_UPGRADE_TIMED, text, seconds);
    return 1;
}

void CUpgrader::Post(unsigned message)
{
    m_ports.notifier.Post(message, nullptr, 0);
}

void CUpgrader::ShowFailure(const char* text, const char* kind)
{
    m_ports.op.ShowMessage(text, std::string(run_messages::kTitlePrefix) + kind,
                           box::kOk | box::kSetForeground);
}

void CUpgrader::SetUserName(std::string name)
{
    m_strUserName = std::move(name);
}
void CUpgrader::SetPassword(std::string password)
{
    m_strPassword = std::move(password);
}
void CUpgrader::CopyUserName(std::string& name) const
{
    name = m_strUserName;
}
void CUpgrader::CopyPassword(std::string& password) const
{
    password = m_strPassword;
}
