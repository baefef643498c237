#include "terminal/CStandardStreams.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
bool IsDevNull(int fd)
{
    struct stat opened = {};
    struct stat null = {};
    return fstat(fd, &opened) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(opened.st_mode) &&
           opened.st_rdev == null.st_rdev;
}

// In a child process, so that the test's own descriptors stay as they are. The child's exit
// status is a bit set of what went wrong.
int RunWithClosed(int fd)
{
    const pid_t child = fork();
    if (child == 0)
    {
        close(fd);
        int failures = CStandardStreams::Prepare() ? 0 : 1;
        if (!IsDevNull(fd))
            failures |= 2;
        // The next descriptor made is above the standard three.
        const int next = open("/dev/null", O_RDONLY);
        if (next <= STDERR_FILENO)
            failures |= 4;
        struct sigaction pipe = {};
        if (sigaction(SIGPIPE, nullptr, &pipe) != 0 || pipe.sa_handler != SIG_IGN)
            failures |= 8;
        _exit(failures);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(StandardStreams, AClosedStandardDescriptorIsOpenedOnDevNullBeforeAnythingElse)
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        EXPECT_EQ(RunWithClosed(fd), 0) << "descriptor " << fd;
}
