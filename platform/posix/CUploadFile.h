#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A local file being uploaded: a regular file whose size is taken when it is opened, and of
// which exactly that many bytes are handed out. A read error, or a file that ends before its
// size, fails the reading, so that a short image is never sent as if it were whole.
class CUploadFile
{
public:
    CUploadFile() = default;
    ~CUploadFile();
    CUploadFile(const CUploadFile&) = delete;
    CUploadFile& operator=(const CUploadFile&) = delete;

    // False when path cannot be opened for reading or is no regular file (a folder, a device,
    // a pipe), which is opened without waiting for a writer.
    bool Open(const std::string& path);

    std::int64_t Size() const { return m_nSize; }

    // Up to capacity of the bytes still to come: the count, 0 once all Size() bytes have been
    // read, or -1 when reading failed or the file ended early (Failed() then stays true).
    long Read(char* buffer, std::size_t capacity);

    bool Failed() const { return m_bFailed; }
    bool IsComplete() const { return !m_bFailed && m_nLeft == 0; }

private:
    int m_descriptor = -1;
    std::int64_t m_nSize = 0;
    std::int64_t m_nLeft = 0;
    bool m_bFailed = false;
};
