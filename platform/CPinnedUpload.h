#pragma once
#include "platform/CSha256.h"
#include "platform/FtpClient.h"

#include <cstddef>
#include <cstdint>

// The bytes of one upload held against the pin its file got at the package check. The file is
// sent only while its size is the pinned one, and its last piece goes out only when everything
// read hashes to the pinned digest, so a file changed after its check (cut short, grown, or
// rewritten with the same size) never reaches the appliance whole. Both FTP adapters send
// through it.
class CPinnedUpload
{
public:
    explicit CPinnedUpload(const CFilePin& pin);

    // Whether a file of sizeNow bytes may be sent at all.
    bool MaySend(std::int64_t sizeNow) const;

    // A piece just read from the file, before it is handed on; sizeNow is the file's size now.
    // False, and from then on, when the piece must not be sent: the file's size is no longer the
    // pinned one, the piece goes past it, or it completes the file and the bytes read differ
    // from the pinned ones.
    bool Accept(const char* data, std::size_t size, std::int64_t sizeNow);

    // The bytes still to read by the pin.
    std::int64_t Left() const { return m_pin.size - m_nRead; }

private:
    const CFilePin m_pin;
    CSha256 m_hash;
    std::int64_t m_nRead = 0;
    bool m_bFailed = false;
};
