/*
 * Wraps one pipe whose two ends are close-on-exec and non-blocking, so that Signal and Drain never
 * wait.
 */
#include "terminal/CPipe.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

CPipe::CPipe()
{
    if (pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
}

CPipe::~CPipe()
{
    close(m_fds[0]);
    close(m_fds[1]);
}

void CPipe::Signal()
{
    const char byte = 1;
    // EAGAIN means the pipe is full and therefore already readable, so the lost byte changes
    // nothing for the reader.
    if (write(m_fds[1], &byte, 1) < 0 && errno != EAGAIN)
        throw std::system_error(errno, std::generic_category(), "write to a wake-up pipe");
}

int CPipe::Drain()
{
    int count = 0;
    char bytes[64];
    for (;;)
    {
        // Reads until EAGAIN shows the pipe is empty, so three Signals before a Drain make it
        // return 3. EINTR retries the read.
        const ssize_t got = read(m_fds[0], bytes, sizeof bytes);
        if (got > 0)
        {
            count += static_cast<int>(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno != EAGAIN)
            throw std::system_error(errno, std::generic_category(), "read from a wake-up pipe");
        return count;
    }
}
