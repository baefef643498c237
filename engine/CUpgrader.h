#pragma once
#include "engine/CPinnedPackage.h"
#include "engine/CReadiness.h"
#include "engine/UpgraderPorts.h"
#include "link/CredentialStore.h"

#include <functional>
#include <memory>
#include <string>

class CCommandSocket;

// The worker: checks the browser prerequisite, runs one upgrade from start to finish and tells
// the UI thread the outcome. Everything here runs on the worker thread and blocks.
class CUpgrader : public ICredentialStore
{
public:
    // Room for a host name of 255 characters and its terminator.
    static constexpr int kAddressCapacity = 256;

    explicit CUpgrader(const CUpgraderPorts& ports);

    // The whole work of the thread; always false (the thread then ends). Never throws: a failure
    // that escapes the run is reported as an internal failure.
    bool InitInstance();

    // The upgrade run and its final notification, without the browser prerequisite: for a front
    // end on a desk that has no Internet Explorer to check.
    void RunAndReport();

    // 1 when the appliance reports the package version after the upgrade, else 0.
    int RunUpgrade();

    // The run up to its first change and no further: the package version, the appliance found
    // and logged in to, its version and, when the versions are equal, the welcome test; then the
    // session's close. Nothing is switched, restarted or copied. 1 when all of it could be done,
    // with readiness holding what was found; else 0, the failure shown as the run shows it.
    int CheckReadiness(CReadiness& readiness);

    // The check and its final notification: WM_UPGRADE_DONE when an upgrade could start.
    void CheckAndReport(CReadiness& readiness);

    int PostStep(const char* text, long amount);
    int PostTimedStep(const char* text, long seconds);
    void Post(unsigned message);

    // Shows a box of the run's style: no owner, OK, no icon, titled with the kind of failure.
    void ShowFailure(const char* text, const char* kind);
    // Ends the run from outside its own flow (its top, a watchdog): the internal-error box with
    // text, then WM_UPGRADE_FAILED, which goes out even when the box cannot be shown.
    void EndWithFailure(const char* text) noexcept;

    void SetUserName(std::string name) override;
    void SetPassword(std::string password) override;
    void CopyUserName(std::string& name) const override;
    void CopyPassword(std::string& password) const override;

    const CUpgraderPorts& Ports() const { return m_ports; }

    // An address to take as if the operator had typed it into the address dialog: the run then
    // searches for no appliance. Empty (the default): the run finds its appliance itself.
    void GiveAddress(std::string address) { m_strGivenAddress = std::move(address); }
    const std::string& GivenAddress() const { return m_strGivenAddress; }

    // The package as the front end's check pinned it; the run pins the files it sends that the
    // check did not read before anything goes out, and sends each only as pinned.
    void PinPackage(CPinnedPackage pinned) { m_pinned = std::move(pinned); }
    const CPinnedPackage& Pinned() const { return m_pinned; }

    char m_szAddress[kAddressCapacity] = {};

private:
    std::unique_ptr<CCommandSocket> ReadPackageAndLogIn(std::string& packageVersion);
    bool CheckBrowserPrerequisite();
    // Posts WM_UPGRADE_DONE when work reports success, else WM_UPGRADE_FAILED; anything work
    // throws ends as an internal failure.
    void ReportOutcome(const std::function<bool()>& work);

    CUpgraderPorts m_ports;
    std::string m_strUserName;
    std::string m_strPassword;
    std::string m_strGivenAddress;
    CPinnedPackage m_pinned;
};
