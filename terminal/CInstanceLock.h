#pragma once
#include <string>

// The single-instance guard, per user: lock files in the user's runtime folder
// ($XDG_RUNTIME_DIR, else a folder of the user's own under /tmp that no one else may enter), so
// that no other user can hold them. A run that searches for its appliance by broadcast may find
// any appliance, so it runs alone; runs given an address take the common lock shared and the
// appliance's own lock alone, so that they run side by side, but two never at one appliance.
// The kernel releases the locks when the process ends, however it ends.
class CInstanceLock
{
public:
    enum class Result
    {
        Acquired, // this run may go on
        Taken,    // another run holds what this one needs
        Failed    // the guard could not be made
    };

    CInstanceLock() = default;
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // address empty: a run that searches by broadcast. Otherwise the run at that appliance.
    Result Acquire(const std::string& address);
    // What went wrong when Acquire did not return Acquired, for the operator.
    const std::string& Reason() const { return m_reason; }

    // The name of an appliance's lock: a dotted address in its plain decimal form, so that
    // "192.168.042.7" and "192.168.42.7" are one appliance; any other text spelled out in hex.
    static std::string ApplianceKey(const std::string& address);

private:
    bool OpenFolder(std::string& folder);
    Result Lock(int& fd, const std::string& path, int operation);

    int m_commonFd = -1;
    int m_applianceFd = -1;
    std::string m_reason;
};
