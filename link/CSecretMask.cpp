#include "link/CSecretMask.h"

#include <algorithm>
#include <utility>

void CSecretMask::SetSecret(std::string secret)
{
    m_strSecret = std::move(secret);
    m_nCarried = 0;
}

std::string CSecretMask::Hide(std::string_view read)
{
    if (m_strSecret.empty())
        return std::string(read);
    std::string hidden;
    std::size_t at = TakeContinuation(read, hidden);
    if (m_nCarried > 0)
        return hidden;
    for (std::size_t found; (found = read.find(m_strSecret, at)) != std::string_view::npos;
         at = found + m_strSecret.size())
        hidden.append(read.substr(at, found - at)).append(kMask);
    const std::size_t start = SecretStartAtEnd(read.substr(at));
    hidden.append(read.substr(at, read.size() - at - start));
    if (start > 0)
        hidden.append(kMask);
    m_nCarried = start;
    return hidden;
}

// The rest of a secret that the previous read began: hidden, and its length returned. When this
// read ends before the secret does, m_nCarried grows by what it held.
std::size_t CSecretMask::TakeContinuation(std::string_view read, std::string& hidden)
{
    const std::size_t carried = m_nCarried;
    m_nCarried = 0;
    if (carried == 0)
        return 0;
    const std::string_view rest = std::string_view(m_strSecret).substr(carried);
    const std::size_t length = std::min(rest.size(), read.size());
    if (length == 0 || read.substr(0, length) != rest.substr(0, length))
        return 0;
    hidden.append(kMask);
    if (length < rest.size())
        m_nCarried = carried + length;
    return length;
}

// The length of the longest start of the secret (shorter than the whole) that read ends with.
std::size_t CSecretMask::SecretStartAtEnd(std::string_view read) const
{
    for (std::size_t length = std::min(read.size(), m_strSecret.size() - 1); length > 0; --length)
        if (read.substr(read.size() - length) == std::string_view(m_strSecret).substr(0, length))
            return length;
    return 0;
}
