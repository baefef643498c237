/*
 * Opens the named password file or takes standard input, checks that a named file is private,
 * reads its first line by polling against a deadline and a wake fd, and then checks that line as a
 * password. Read runs these steps in that order. Each failure leaves its reason in error and
 * returns false.
 */
#include "terminal/CPasswordFile.h"

#include "frontend/CPrintableText.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Enough for any line the login takes; a longer first line is refused, not read on for ever.
constexpr std::size_t kMaxRead = 4096;
const char kByteOrderMark[] = "\xEF\xBB\xBF";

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
    // Keeps only the permission and special bits as four octal digits, so a mode of 0100640 gives
    // "0640".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}
} // namespace

bool CPasswordFile::Read(const std::string& path, std::string& password, std::string& error,
                         int wakeFd)
{
    const bool standardInput = path == "-";
    if (standardInput && isatty(STDIN_FILENO) == 1)
    {
        error = "--password-file -: standard input is a terminal; type the password at the "
                "login prompt instead";
        return false;
    }
    // Without O_NONBLOCK, opening a FIFO waits for a writer, and no signal would end that wait.
    const int fd = standardInput ? STDIN_FILENO
                                 : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // Standard input is never closed here, because the closer is given -1 for it.
    const CFileCloser closer(standardInput ? -1 : fd);
    if (fd < 0)
    {
        error = "cannot read the password file " + path + ": " + std::strerror(errno);
        return false;
    }
    // Only a named file goes through CheckPrivate; standard input is read as it is.
    if (!standardInput && !CheckPrivate(fd, path, error))
        return false;
    std::string line;
    if (!ReadFirstLine(fd, wakeFd, line, error))
    {
        // ReadFirstLine gives a bare reason, and the path is added to it here.
        error = "cannot read the password file " + path + ": " + error;
        return false;
    }
    if (!CheckPassword(path, line, error))
        return false;
    password = std::move(line);
    return true;
}

bool CPasswordFile::CheckPrivate(int fd, const std::string& path, std::string& error)
{
    struct stat status = {};
    if (fstat(fd, &status) != 0)
    {
        error = "cannot read the password file " + path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(status.st_mode))
    {
        error = "the password file " + path + " is a folder";
        return false;
    }
    // The file must be owned by this effective user or by root, with no group or other bit set:
    // mode 0640 leaves 040 and is refused, while 0600 passes.
    if (status.st_uid != geteuid() && status.st_uid != 0)
    {
        error = "the password file " + path + " belongs to user " + std::to_string(status.st_uid) +
                ", not to this user or root";
        return false;
    }
    if ((status.st_mode & 077) != 0)
    {
        error = "the password file " + path + " is open to other users (mode " +
                OctalMode(status.st_mode) + "); make it private: chmod 600 " + path;
        return false;
    }
    return true;
}

// Reads without blocking, waiting in poll between reads: a pipe or FIFO that stays silent is
// given up after kWaitSeconds, and a signal on wakeFd ends the wait at once.
bool CPasswordFile::ReadFirstLine(int fd, int wakeFd, std::string& line, std::string& error)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
    std::string read;
    char chunk[512];
    // Stops at the first newline, at kMaxRead bytes or at end of file. A 4096-byte line with no
    // newline leaves the loop whole, and CheckPassword then refuses it as too long.
    while (read.size() < kMaxRead && read.find('\n') == std::string::npos)
    {
        pollfd waits[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Without a wakeFd only the file is polled. The timeout is what remains of the deadline,
        // so retries after EINTR do not lengthen the wait.
        const int ready = poll(waits, wakeFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
        {
            error = std::strerror(errno);
            return false;
        }
        // The wake fd is checked before the file, so a signal wins even when data has arrived at
        // the same time.
        if (waits[1].revents != 0)
        {
            error = "ended by a signal while waiting for the password";
            return false;
        }
        if (ready == 0 || left.count() <= 0)
        {
            error = "no line came within " + std::to_string(kWaitSeconds) + " s";
            return false;
        }
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        // EAGAIN after poll woke means no byte was left to read, so the loop polls again.
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0)
        {
            error = std::strerror(errno);
            return false;
        }
        // End of file ends the read, and a file with no newline gives its whole content as the
        // line.
        if (got == 0)
            break;
        read.append(chunk, static_cast<std::size_t>(got));
    }
    // A byte-order mark, then "secret", then a carriage return and a newline, gives "secret": the
    // line is cut at the newline, then the carriage return and the mark are removed.
    line = read.substr(0, read.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.compare(0, sizeof kByteOrderMark - 1, kByteOrderMark) == 0)
        line.erase(0, sizeof kByteOrderMark - 1);
    return true;
}

bool CPasswordFile::CheckPassword(const std::string& path, std::string& password,
                                  std::string& error)
{
    // The result is read from error, so error must arrive empty, as Read leaves it. The checks run
    // in this order, so an empty line reports that it is empty rather than anything about its
    // length.
    if (password.empty())
        error = "the password file " + path +
                " holds no password (its first line is empty); an empty password is typed at "
                "the login prompt";
    else if (password.size() > kMaxChars)
        error = "the password in " + path + " is longer than 30 characters";
    else if (CPrintableText::HasControlCharacter(password))
        error = "the password in " + path +
                " holds a control character, which the login would not take";
    return error.empty();
}
