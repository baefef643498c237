#pragma once
#include <string>

// The single-instance guard of the whole machine: lock files in one folder (kMachineFolder, the
// system's folder for lock files) whoever runs the program and whatever its environment, so that
// a run from cron and one from an SSH login, or two users' runs, never reach one appliance
// together. The folder is root's, sticky and open to every user, as /tmp is: each may make lock
// files there, none may remove another's.
// A run that searches for its appliance by broadcast may find any appliance, so it runs alone;
// runs given an address take the common lock shared and the appliance's own lock alone, so that
// they run side by side, but two never at one appliance. The kernel releases the locks when the
// process ends, however it ends.
class CInstanceLock
{
public:
    enum class Result
    {
        Acquired, // this run may go on
        Taken,    // another run holds what this one needs
        Failed    // the guard could not be made or is not safe to use
    };

    static constexpr char kMachineFolder[] = "/run/lock";

    explicit CInstanceLock(std::string folder = kMachineFolder);
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // address empty: a run that searches by broadcast. Otherwise the run at that appliance.
    Result Acquire(const std::string& address);
    // Why Acquire did not return Acquired, for the operator.
    const std::string& Reason() const { return m_reason; }

    // The name of an appliance's lock: a dotted address in its plain decimal form, so that
    // "192.168.042.7" and "192.168.42.7" are one appliance; any other text spelled out in hex.
    static std::string ApplianceKey(const std::string& address);

private:
    bool OpenFolder();
    bool CheckFolder(int fd);
    Result Lock(int& fd, const std::string& name, int operation);

    const std::string m_folder;
    int m_folderFd = -1;
    int m_commonFd = -1;
    int m_applianceFd = -1;
    std::string m_reason;
};
