#include "terminal/CPasswordFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Enough for any line the login takes; a longer first line is refused, not read on for ever.
constexpr std::size_t kMaxRead = 4096;

class CFileCloser
{
public:
    explicit CFileCloser(int fd) : m_fd(fd) {}
    ~CFileCloser()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    CFileCloser(const CFileCloser&) = delete;
    CFileCloser& operator=(const CFileCloser&) = delete;

private:
    int m_fd;
};

std::string OctalMode(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}
} // namespace

bool CPasswordFile::Read(const std::string& path, std::string& password, std::string& error)
{
    const bool standardInput = path == "-";
    if (standardInput && isatty(STDIN_FILENO) == 1)
    {
        error = "--password-file -: standard input is a terminal; type the password at the "
                "login prompt instead";
        return false;
    }
    const int fd =
        standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    const CFileCloser closer(standardInput ? -1 : fd);
    struct stat status = {};
    if (fd < 0 || fstat(fd, &status) != 0)
    {
        error = "cannot read the password file " + path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(status.st_mode))
    {
        error = "the password file " + path + " is a folder";
        return false;
    }
    if (!standardInput && S_ISREG(status.st_mode) && (status.st_mode & 077) != 0)
    {
        error = "the password file " + path + " is open to other users (mode " +
                OctalMode(status.st_mode) + "); make it private: chmod 600 " + path;
        return false;
    }
    if (!ReadFirstLine(fd, password))
    {
        error = "cannot read the password file " + path + ": " + std::strerror(errno);
        return false;
    }
    if (password.size() > kMaxChars)
    {
        error = "the password in " + path + " is longer than 30 characters";
        return false;
    }
    return true;
}

bool CPasswordFile::ReadFirstLine(int fd, std::string& line)
{
    std::string read;
    char chunk[512];
    while (read.size() < kMaxRead && read.find('\n') == std::string::npos)
    {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        read.append(chunk, static_cast<std::size_t>(got));
    }
    line = read.substr(0, read.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}
