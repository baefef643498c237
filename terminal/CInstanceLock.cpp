#include "terminal/CInstanceLock.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

CInstanceLock::~CInstanceLock()
{
    if (m_fd >= 0)
        close(m_fd);
}

CInstanceLock::Result CInstanceLock::Acquire()
{
    m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return Result::Failed;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a zero byte and is not a file.
    std::memcpy(address.sun_path + 1, kName, sizeof kName - 1);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + sizeof kName);
    if (bind(m_fd, reinterpret_cast<const sockaddr*>(&address), length) == 0)
        return Result::Acquired;
    return errno == EADDRINUSE ? Result::Taken : Result::Failed;
}
