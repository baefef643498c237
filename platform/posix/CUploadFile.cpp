/*
 * Opens a local file without waiting on a pipe and keeps it only if it is a regular file whose
 * size the pin still allows; Read then hands out its bytes, each piece checked by CPinnedUpload
 * against the size the file has at that moment. Open must come before Read, since Read returns -1
 * while m_upload is empty, and a failure sets m_bFailed, which makes every later Read return -1.
 */
#include "platform/posix/CUploadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

CUploadFile::~CUploadFile()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

bool CUploadFile::Open(const std::string& path, const CFilePin& pin)
{
    m_descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (m_descriptor < 0)
        return false;
    struct stat status;
    if (fstat(m_descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    m_upload.emplace(pin);
    if (!m_upload->MaySend(status.st_size))
        return false;
    m_nSize = status.st_size;
    return true;
}

std::int64_t CUploadFile::SizeNow() const
{
    struct stat status;
    return fstat(m_descriptor, &status) == 0 ? static_cast<std::int64_t>(status.st_size) : -1;
}

long CUploadFile::Read(char* buffer, std::size_t capacity)
{
    if (m_bFailed || !m_upload)
        return -1;
    if (m_upload->Left() == 0)
        return 0;
    // Capped at what is left, so reading never passes the pinned size: with 1000 bytes left and a
    // capacity of 4096, 1000 bytes are asked for.
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(m_upload->Left(), static_cast<std::int64_t>(capacity)));
    ssize_t got;
    do
        got = read(m_descriptor, buffer, wanted);
    while (got < 0 && errno == EINTR);
    // A read of 0 bytes here means the file ended before its pinned size.
    if (got <= 0 || !m_upload->Accept(buffer, static_cast<std::size_t>(got), SizeNow()))
    {
        m_bFailed = true;
        return -1;
    }
    return static_cast<long>(got);
}
