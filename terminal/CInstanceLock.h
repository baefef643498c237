#pragma once

// The single-instance guard: a unix socket bound to an abstract name. The kernel frees the name
// when the process ends, however it ends, so a copy that crashed leaves nothing behind.
class CInstanceLock
{
public:
    enum class Result
    {
        Acquired, // this is the only copy
        Taken,    // another copy runs
        Failed    // the guard could not be made
    };

    static constexpr char kName[] = "corvane-upgrade";

    CInstanceLock() = default;
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    Result Acquire();

private:
    int m_fd = -1;
};
