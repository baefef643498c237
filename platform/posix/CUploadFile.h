#pragma once
#include "platform/CPinnedUpload.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// A local file being uploaded: a regular file that must still have the size pinned at the
// package check when it is opened, and of which exactly that many bytes are handed out, each
// piece only while the file keeps that size, the last only when all of them hash to the pinned
// digest (CPinnedUpload). A read error, a file that ends before its size or changes in any way
// fails the reading, so that a changed image is never sent as if it were whole.
class CUploadFile
{
public:
    CUploadFile() = default;
    ~CUploadFile();
    CUploadFile(const CUploadFile&) = delete;
    CUploadFile& operator=(const CUploadFile&) = delete;

    // False when path cannot be opened for reading, is no regular file (a folder, a device,
    // a pipe), which is opened without waiting for a writer, or no longer has the pinned size.
    bool Open(const std::string& path, const CFilePin& pin);

    std::int64_t Size() const { return m_nSize; }

    // Up to capacity of the bytes still to come: the count, 0 once all Size() bytes have been
    // read, or -1 when reading failed, the file ended early or changed (Failed() then stays true).
    long Read(char* buffer, std::size_t capacity);

    bool Failed() const { return m_bFailed; }
    bool IsComplete() const { return !m_bFailed && m_upload && m_upload->Left() == 0; }

private:
    // The file's size now, or -1 when it cannot be told.
    std::int64_t SizeNow() const;

    int m_descriptor = -1;
    std::int64_t m_nSize = 0;
    std::optional<CPinnedUpload> m_upload;
    bool m_bFailed = false;
};
