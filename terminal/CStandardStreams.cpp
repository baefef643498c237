#include "terminal/CStandardStreams.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace
{
bool IsOpen(int fd)
{
    return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// open() returns the lowest free descriptor, which is fd itself while the lower ones are open.
bool OpenNullOn(int fd)
{
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened == fd)
        return true;
    if (opened >= 0)
        close(opened);
    return false;
}
} // namespace

bool CStandardStreams::Prepare()
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (!IsOpen(fd) && !OpenNullOn(fd))
            return false;
    return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
}
