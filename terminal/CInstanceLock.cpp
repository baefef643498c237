#include "terminal/CInstanceLock.h"

#include "link/CDottedAddress.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char kCommonName[] = "corvane-upgrade.lock";

std::string Why(const char* what, const std::string& path)
{
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}
} // namespace

CInstanceLock::~CInstanceLock()
{
    for (const int fd : {m_applianceFd, m_commonFd})
        if (fd >= 0)
            close(fd);
}

std::string CInstanceLock::ApplianceKey(const std::string& address)
{
    std::string plain;
    if (CDottedAddress::Normalise(address, plain))
        return plain;
    std::string hex = "x";
    for (const char ch : address)
    {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(ch));
        hex += digits;
    }
    return hex;
}

CInstanceLock::Result CInstanceLock::Acquire(const std::string& address)
{
    std::string folder;
    if (!OpenFolder(folder))
        return Result::Failed;
    const std::string common = folder + "/" + kCommonName;
    // As on Windows, a second run that searches ends without a word.
    if (address.empty())
        return Lock(m_commonFd, common, LOCK_EX);
    const Result shared = Lock(m_commonFd, common, LOCK_SH);
    if (shared == Result::Taken)
        m_reason = "a run that searches for its Corvane by broadcast is under way";
    if (shared != Result::Acquired)
        return shared;
    const Result own = Lock(
        m_applianceFd, folder + "/corvane-upgrade-" + ApplianceKey(address) + ".lock", LOCK_EX);
    if (own == Result::Taken)
        m_reason = "another run is upgrading the Corvane at " + address;
    return own;
}

// The runtime folder belongs to the user by its definition; the one under /tmp must be shown
// to be ours and closed to others, or another user could hold our locks.
bool CInstanceLock::OpenFolder(std::string& folder)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
    {
        folder = runtime;
        return true;
    }
    folder = "/tmp/corvane-upgrade-" + std::to_string(geteuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        m_reason = Why("cannot make the folder", folder);
        return false;
    }
    struct stat status = {};
    if (lstat(folder.c_str(), &status) != 0)
    {
        m_reason = Why("cannot examine the folder", folder);
        return false;
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != geteuid() || (status.st_mode & 077) != 0)
    {
        m_reason = "the folder " + folder +
                   " is not a private folder of this user's; remove it, or set XDG_RUNTIME_DIR";
        return false;
    }
    return true;
}

CInstanceLock::Result CInstanceLock::Lock(int& fd, const std::string& path, int operation)
{
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
    {
        m_reason = Why("cannot open the lock file", path);
        return Result::Failed;
    }
    if (flock(fd, operation | LOCK_NB) == 0)
        return Result::Acquired;
    if (errno == EWOULDBLOCK)
        return Result::Taken;
    m_reason = Why("cannot lock", path);
    return Result::Failed;
}
