#include "terminal/CInstanceLock.h"

#include "frontend/HexDigits.h"
#include "link/CDottedAddress.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char kCommonName[] = "corvane-upgrade.lock";
// Sticky and open to all: every user's runs make their lock files here, and none may remove
// another's.
constexpr mode_t kFolderMode = 01777;
// Readable by all, so that any user's run can open a lock file that another user made and lock
// it; flock needs no write access.
constexpr mode_t kFileMode = 0644;

std::string Why(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}
} // namespace

CInstanceLock::CInstanceLock(std::string folder) : m_folder(std::move(folder)) {}

CInstanceLock::~CInstanceLock()
{
    for (const int fd : {m_applianceFd, m_commonFd, m_folderFd})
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
        AppendHexDigits(hex, static_cast<unsigned char>(ch));
    return hex;
}

CInstanceLock::Result CInstanceLock::Acquire(const std::string& address)
{
    if (!OpenFolder())
        return Result::Failed;
    if (address.empty())
    {
        const Result alone = Lock(m_commonFd, kCommonName, LOCK_EX);
        if (alone == Result::Taken)
            m_reason = "another run is under way on this computer, and a run that searches for "
                       "its Corvane by broadcast runs alone; give --address to run beside it";
        return alone;
    }
    const Result shared = Lock(m_commonFd, kCommonName, LOCK_SH);
    if (shared == Result::Taken)
        m_reason = "a run that searches for its Corvane by broadcast is under way";
    if (shared != Result::Acquired)
        return shared;
    const Result own =
        Lock(m_applianceFd, "corvane-upgrade-" + ApplianceKey(address) + ".lock", LOCK_EX);
    if (own == Result::Taken)
        m_reason = "another run is upgrading the Corvane at " + address;
    return own;
}

// Made if missing; used only when it is a real folder (no link followed) that no other user but
// root owns and that, if others may write in it, is sticky: otherwise another user could remove
// or replace the lock files and two runs would reach one appliance.
bool CInstanceLock::OpenFolder()
{
    if (mkdir(m_folder.c_str(), kFolderMode) == 0)
    {
        // The umask narrows mkdir's mode; the folder must be open to every user's runs.
        if (chmod(m_folder.c_str(), kFolderMode) != 0)
        {
            m_reason = Why("cannot open the guard folder " + m_folder + " to all users");
            return false;
        }
    }
    else if (errno != EEXIST)
    {
        m_reason = Why("cannot make the guard folder " + m_folder);
        return false;
    }
    m_folderFd = open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_folderFd < 0)
    {
        const int error = errno;
        struct stat status = {};
        const bool link = lstat(m_folder.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
        errno = error;
        m_reason = Why("cannot open the guard folder " + m_folder +
                       (link               ? " (it is a link; it must be a folder)"
                        : error == ENOTDIR ? " (it must be a folder)"
                                           : ""));
        return false;
    }
    return CheckFolder(m_folderFd);
}

bool CInstanceLock::CheckFolder(int fd)
{
    struct stat status = {};
    if (fstat(fd, &status) != 0)
    {
        m_reason = Why("cannot examine the guard folder " + m_folder);
        return false;
    }
    const bool trustedOwner = status.st_uid == 0 || status.st_uid == geteuid();
    const bool openToOthers = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (trustedOwner && (!openToOthers || (status.st_mode & S_ISVTX) != 0))
        return true;
    m_reason = "the guard folder " + m_folder + " is not safe to use (" +
               (trustedOwner ? std::string("others may write in it and it is not sticky")
                             : "it belongs to user " + std::to_string(status.st_uid)) +
               "); it must belong to root and, as others may write in it, be sticky (chmod 1777)";
    return false;
}

CInstanceLock::Result CInstanceLock::Lock(int& fd, const std::string& name, int operation)
{
    const std::string path = m_folder + "/" + name;
    fd = openat(m_folderFd, name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                kFileMode);
    struct stat status = {};
    if (fd < 0 || fstat(fd, &status) != 0)
    {
        m_reason = Why("cannot open the lock file " + path);
        return Result::Failed;
    }
    if (!S_ISREG(status.st_mode))
    {
        m_reason = "the lock file " + path + " is not a plain file; as root, remove it";
        return Result::Failed;
    }
    if (status.st_uid == geteuid() && (status.st_mode & 07777) != kFileMode &&
        fchmod(fd, kFileMode) != 0)
    {
        m_reason = Why("cannot open the lock file " + path + " to all users");
        return Result::Failed;
    }
    if (flock(fd, operation | LOCK_NB) == 0)
        return Result::Acquired;
    if (errno == EWOULDBLOCK)
        return Result::Taken;
    m_reason = Why("cannot lock " + path);
    return Result::Failed;
}
