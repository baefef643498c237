/*
 * Runs the session's text exchange over an IByteStream. Each read is preceded by a progress pause
 * from m_pause, and ReadChunk takes it as a chunk of at most kChunkSize bytes and hands it to
 * RecordRead. LogIn sends the opening byte and reads the greeting. If the greeting asks for a
 * login, LogIn loops through SendCredentials until a verdict without the refusal text arrives or
 * the dialog is cancelled. SendPassword arms m_passwordMask, so reads that follow in the same
 * object are recorded with the password hidden.
 */
#include "link/CSessionProtocol.h"

#include "link/CredentialStore.h"
#include "link/StatusTexts.h"
#include "platform/Clock.h"
#include "platform/MessageBoxStyle.h"
#include "platform/Notifier.h"
#include "platform/Operator.h"
#include "platform/Socket.h"
#include "platform/UpgradeMessages.h"

#include <cstring>

namespace
{
const char kOpeningByte[] = "Z";
const char kLoginRequest[] = "login";
const char kLoginRefused[] = "Login failed";

using status_texts::kReceivingConnectionData;
using status_texts::kReceivingLoginData;
using status_texts::kValidatingLogin;

const char kWrongCredentialsText[] = "Either the username or password entered is incorrect. Make "
                                     "sure you login as administrator.";
const char kWrongCredentialsTitle[] = "Corvane upgrade utility - Incorrect login username/password";
} // namespace

CSessionProtocol::CSessionProtocol(IByteStream& stream, const CLinkPorts& ports)
    : m_stream(stream), m_ports(ports), m_pause(ports.clock, ports.notifier)
{
}

bool CSessionProtocol::LogIn(ICredentialStore& store, std::string userName, std::string password)
{
    if (!SendText(kOpeningByte))
        return false;
    m_ports.notifier.Post(WM_UPGRADE_STEP, kReceivingConnectionData, 0);
    WaitWithProgress(kReplyPauseMs);
    std::string greeting;
    if (ReadChunk(greeting) == kSocketError)
        return false;
    // A greeting without the login request needs no login, and the session counts as logged in.
    if (greeting.find(kLoginRequest) == std::string::npos)
        return true;

    // Only Cancel in the login dialog ends this loop: refused attempts are not counted.
    for (;;)
    {
        // The dialog is asked only when no name is held: on the first round when the store had
        // none, and after every refusal.
        if (userName.empty() && !AskForCredentials(store, userName, password))
            return false;
        std::string verdict;
        if (!SendCredentials(userName, password, verdict))
            return false;
        if (verdict.find(kLoginRefused) == std::string::npos)
            return true;
        m_ports.op.ShowMessage(kWrongCredentialsText, kWrongCredentialsTitle, box::kSetForeground);
        userName.clear();
        password.clear();
    }
}

bool CSessionProtocol::SendCredentials(const std::string& userName, const std::string& password,
                                       std::string& verdict)
{
    if (!SendText(userName))
        return false;
    m_ports.notifier.Post(WM_UPGRADE_STEP, kReceivingLoginData, 0);
    WaitWithProgress(kReplyPauseMs);
    std::string ignored;
    if (!ReadCredentialReply(ignored))
        return false;

    if (!SendPassword(password))
        return false;
    m_ports.notifier.Post(WM_UPGRADE_STEP, kValidatingLogin, 0);
    WaitWithProgress(kReplyPauseMs);
    return ReadCredentialReply(verdict);
}

bool CSessionProtocol::AskForCredentials(ICredentialStore& store, std::string& userName,
                                         std::string& password)
{
    std::string typedName;
    std::string typedPassword;
    if (!m_ports.op.AskLogin(typedName, typedPassword))
        return false;
    // The line end is what sends each entry, and the store keeps the terminated form, so its
    // copies can be sent as they are on a later login.
    userName = typedName + "\n";
    password = typedPassword + "\n";
    store.SetUserName(userName);
    store.SetPassword(password);
    return true;
}

bool CSessionProtocol::ReadCredentialReply(std::string& reply)
{
    int length = ReadChunk(reply);
    // A lone first byte is dropped: the second read replaces reply.
    if (length == 1)
        length = ReadChunk(reply);
    // A closed connection cannot carry a login on; it must not pass for an accepted one.
    return length != kSocketError && length != 0;
}

bool CSessionProtocol::SendText(const std::string& text)
{
    const bool sent = SendWhole(text);
    m_ports.runLog.Record(sent ? RunFact::Sent : RunFact::SendFailed, text);
    return sent;
}

// The record learns that a password went, never which.
bool CSessionProtocol::SendPassword(const std::string& password)
{
    // What an echo repeats is the password without the line end that sends it.
    m_passwordMask.SetSecret(password.substr(0, password.find_last_not_of("\r\n") + 1));
    const bool sent = SendWhole(password);
    m_ports.runLog.Record(sent ? RunFact::PasswordSent : RunFact::SendFailed, "");
    return sent;
}

bool CSessionProtocol::SendWhole(const std::string& text)
{
    const int length = static_cast<int>(text.size());
    // One Send call only: a partial send counts as failure, with nothing resent.
    return m_stream.Send(text.data(), length) == length;
}

bool CSessionProtocol::ReceiveUntil(std::string& reply, const std::string& terminator)
{
    reply.clear();
    const std::uint32_t start = m_ports.clock.TickCount();
    // Every round pauses kReplyPauseMs before reading, so kMaxReplyReads rounds take at least 20 ×
    // 3 s = 60 s, under the 120 s time bound; the time bound stops rounds whose reads themselves
    // wait long.
    for (int reads = 1;; ++reads)
    {
        WaitWithProgress(kReplyPauseMs);
        std::string chunk;
        const int length = ReadChunk(chunk);
        if (length == kSocketError)
            return false;
        reply += chunk;
        // The terminator is searched in all text gathered, so one split across two chunks is still
        // found; an empty terminator matches after the first read that is not an error.
        if (reply.find(terminator) != std::string::npos)
            return true;
        // Nothing more comes once the peer has closed, and no wait goes on without bound.
        if (length == 0 || reads == kMaxReplyReads)
            return false;
        // Unsigned difference: right across the tick count's wrap as well.
        if (m_ports.clock.TickCount() - start >= kMaxReplyWaitMs)
            return false;
    }
}

void CSessionProtocol::WaitWithProgress(int ms)
{
    m_pause.Wait(ms);
}

int CSessionProtocol::ReadChunk(std::string& text)
{
    char buffer[kChunkSize + 1] = {};
    const int length = m_stream.Receive(buffer, kChunkSize);
    RecordRead(buffer, length);
    // A chunk counts as text: it ends at its first zero byte.
    const std::size_t received = length > 0 ? static_cast<std::size_t>(length) : 0;
    // A failed read (negative length) searches nothing and leaves text empty; bytes after a zero
    // byte are dropped from text but still recorded.
    const void* zero = std::memchr(buffer, 0, received);
    text.assign(buffer, zero ? static_cast<const char*>(zero) - buffer : received);
    return length;
}

void CSessionProtocol::RecordRead(const char* buffer, int length)
{
    // Errors and a closed peer are recorded without data; only received bytes pass through the
    // mask.
    if (length == kSocketError)
        m_ports.runLog.Record(RunFact::ReceiveFailed, "");
    else if (length == 0)
        m_ports.runLog.Record(RunFact::PeerClosed, "");
    else
        m_ports.runLog.Record(RunFact::Received, m_passwordMask.Hide(std::string_view(
                                                     buffer, static_cast<std::size_t>(length))));
}
