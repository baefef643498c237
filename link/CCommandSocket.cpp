/*
 * Drives one command connection. Login opens the socket and hands the greeting and login to a
 * CSessionProtocol built over it, and SendCommand and ReceiveUntil each build a fresh
 * CSessionProtocol over the same socket for one exchange. Reboot sends the restart command, closes
 * the socket and pauses with progress. m_bConnected is set only by a finished login and refreshed
 * by IsConnected; the destructor sends the close message only while it holds and the socket is
 * still open.
 */
#include "link/CCommandSocket.h"

#include "link/CSessionProtocol.h"
#include "link/CredentialStore.h"
#include "link/StatusTexts.h"
#include "platform/Notifier.h"
#include "platform/Operator.h"
#include "platform/UpgradeMessages.h"

#include <string>
#include <string_view>

namespace
{
const char kRebootCommand[] = "reboot\n";
using status_texts::kRebooting;
const char kCannotReboot[] = "Cannot reboot Corvane";

// Two 32-bit integers in network byte order: 2, then 0.
const unsigned char kCloseMessage[8] = {0, 0, 0, 2, 0, 0, 0, 0};
} // namespace

// Only the low 16 bits of port are kept, so 65537 becomes port 1; a null host becomes an empty
// host name.
CCommandSocket::CCommandSocket(const char* host, unsigned port, const CLinkPorts& ports)
    : m_nPort(static_cast<unsigned short>(port & 0xFFFFu)), m_strHost(host ? host : ""),
      m_ports(ports)
{
}

CCommandSocket::~CCommandSocket()
{
    SendCloseMessage();
}

bool CCommandSocket::Login(ICredentialStore& upgrader)
{
    std::string userName;
    std::string password;
    upgrader.CopyUserName(userName);
    upgrader.CopyPassword(password);
    m_ports.runLog.Record(RunFact::Connecting, m_strHost + ":" + std::to_string(m_nPort));
    // A failed create or connect returns before m_bConnected is set, so the destructor sends no
    // close message.
    if (!m_socket.Create() || !m_socket.Connect(m_strHost, m_nPort))
    {
        m_ports.runLog.Record(RunFact::ConnectFailed, "");
        return false;
    }
    // Any failed or cancelled login also leaves m_bConnected false.
    if (!CSessionProtocol(m_socket, m_ports).LogIn(upgrader, userName, password))
        return false;
    m_bConnected = true;
    return true;
}

bool CCommandSocket::SendCommand(std::string command, std::string terminator)
{
    CSessionProtocol protocol(m_socket, m_ports);
    std::string reply;
    // The reply is dropped; only whether terminator arrived counts. An empty terminator is found
    // at once, so any read that is not a socket error succeeds.
    return protocol.SendText(command) && protocol.ReceiveUntil(reply, terminator);
}

bool CCommandSocket::ReceiveUntil(std::string& reply, std::string terminator)
{
    return CSessionProtocol(m_socket, m_ports).ReceiveUntil(reply, terminator);
}

bool CCommandSocket::Reboot(int waitMs, ICredentialStore&)
{
    m_ports.notifier.Post(WM_UPGRADE_TICK, nullptr, 1);
    if (!SendCommand(kRebootCommand, ""))
    {
        m_ports.op.ShowApplicationMessage(kCannotReboot);
        return false;
    }
    // Closing here makes the destructor skip the close message.
    m_socket.Close();
    m_ports.notifier.Post(WM_UPGRADE_STEP, kRebooting, 1);
    WaitWithProgress(waitMs);
    m_ports.notifier.Post(WM_UPGRADE_STEP, nullptr, 1);
    return true;
}

bool CCommandSocket::IsConnected()
{
    m_bConnected = m_socket.IsOpen();
    return m_bConnected;
}

void CCommandSocket::WaitWithProgress(int ms)
{
    CProgressPause(m_ports.clock, m_ports.notifier).Wait(ms);
}

int CCommandSocket::Send(const void* data, int length)
{
    const int sent = m_socket.Send(data, length);
    RecordSend(data, length, sent);
    return sent;
}

void CCommandSocket::Close()
{
    m_socket.Close();
}

void CCommandSocket::SendCloseMessage()
{
    // A socket already closed (by Reboot or the caller) carries nothing more; asking it would
    // only put a failed send on the run's record.
    if (!m_bConnected || !m_socket.IsOpen())
        return;
    Send(kCloseMessage, sizeof kCloseMessage);
    m_bConnected = false;
}

void CCommandSocket::RecordSend(const void* data, int length, int sent)
{
    const std::string_view bytes(static_cast<const char*>(data),
                                 length > 0 ? static_cast<std::size_t>(length) : 0);
    m_ports.runLog.Record(sent == length ? RunFact::Sent : RunFact::SendFailed, bytes);
}
