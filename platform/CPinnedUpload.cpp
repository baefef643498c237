#include "platform/CPinnedUpload.h"

CPinnedUpload::CPinnedUpload(const CFilePin& pin) : m_pin(pin) {}

bool CPinnedUpload::MaySend(std::int64_t sizeNow) const
{
    return !m_bFailed && sizeNow == m_pin.size;
}

bool CPinnedUpload::Accept(const char* data, std::size_t size, std::int64_t sizeNow)
{
    const auto piece = static_cast<std::int64_t>(size);
    if (m_bFailed || sizeNow != m_pin.size || piece > Left())
    {
        m_bFailed = true;
        return false;
    }
    m_hash.Update(data, size);
    m_nRead += piece;
    // The whole file is read only now: its digest decides whether the last piece goes out.
    if (Left() == 0 && m_hash.FinishHex() != m_pin.sha256)
        m_bFailed = true;
    return !m_bFailed;
}
