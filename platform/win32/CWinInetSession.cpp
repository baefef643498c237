#include "platform/win32/CWinInetSession.h"

#include "platform/win32/CWinInetFtpConnection.h"

namespace
{
// Our own context value, handed to every WinInet call that takes one.
constexpr DWORD_PTR kContext = 1;
} // namespace

CWinInetSession::CWinInetSession(const std::string& agentName)
    : m_session(InternetOpenA(agentName.c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0))
{
    if (!m_session)
        throw CInternetError(CWinInetHandle::FailureText("InternetOpen"));
    // The session's own context: WinInet has no argument for it in InternetOpen.
    DWORD_PTR context = kContext;
    if (!InternetSetOptionA(m_session.Get(), INTERNET_OPTION_CONTEXT_VALUE, &context,
                            sizeof context))
        throw CInternetError(CWinInetHandle::FailureText("InternetSetOption"));
    SetTimeouts();
}

void CWinInetSession::SetTimeouts()
{
    // Windows bounds its waits by these; Wine leaves some waits unbounded whatever they say,
    // which the run's own watchdog covers.
    const struct
    {
        DWORD option;
        DWORD ms;
    } timeouts[] = {
        {INTERNET_OPTION_CONNECT_TIMEOUT, ftp_bounds::kConnectTimeoutMs},
        {INTERNET_OPTION_RECEIVE_TIMEOUT, ftp_bounds::kReplyTimeoutMs},
        {INTERNET_OPTION_SEND_TIMEOUT, ftp_bounds::kReplyTimeoutMs},
        {INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, ftp_bounds::kReplyTimeoutMs},
        {INTERNET_OPTION_DATA_SEND_TIMEOUT, ftp_bounds::kStalledMs},
    };
    for (const auto& timeout : timeouts)
    {
        DWORD ms = timeout.ms;
        if (!InternetSetOptionA(m_session.Get(), timeout.option, &ms, sizeof ms))
            throw CInternetError(CWinInetHandle::FailureText("InternetSetOption"));
    }
}

std::unique_ptr<IFtpConnection> CWinInetSession::OpenFtp(const std::string& server,
                                                         const std::string& user,
                                                         const std::string& password)
{
    // No INTERNET_FLAG_PASSIVE: the appliance's FTP server is driven in active mode.
    HINTERNET connection =
        InternetConnectA(m_session.Get(), server.c_str(), INTERNET_INVALID_PORT_NUMBER,
                         user.c_str(), password.c_str(), INTERNET_SERVICE_FTP, 0, kContext);
    if (connection == nullptr)
        throw CInternetError(CWinInetHandle::FailureText("InternetConnect"));
    return std::make_unique<CWinInetFtpConnection>(connection);
}
