/*
 * Receives one FTP upload at a time over a data connection and stores it in the state folder. The
 * control side opens a passive listener or names an active endpoint, then calls StartStore. After
 * that, PollFd gives the descriptor and events to wait for, Handle runs when it is ready, and
 * CheckDeadline runs regularly; each returns true once the transfer has ended and its result is
 * filled in. Bytes go to a hidden ".name.partial" file and are hashed and counted as written, and
 * Finish renames the file to its final name only for a stored transfer. Scenario faults can
 * withhold the connection, drop it, stop reading, or slow it to a trickle until Release.
 */
#include "sim/CFtpDataChannel.h"

#include "sim/CAppliance.h"
#include "sim/CJsonLine.h"
#include "sim/NetAddress.h"
#include "sim/SimLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

namespace
{
// The limit for making a data connection; once receiving, kIdleTimeout is the limit between reads,
// renewed by Touch.
constexpr std::chrono::seconds kConnectionTimeout(30);
constexpr std::chrono::seconds kIdleTimeout(60);
constexpr std::size_t kChunkSize = 64 * 1024;
// The receive buffer requested for a held active connection.
constexpr int kHeldBufferBytes = 4096;
// A held transfer reads this much at this pace (about 20 KiB a second): the client sees its
// data move, so that its own stall limits never end the copy, yet a large file stays far from
// its end for minutes.
constexpr std::size_t kTrickleBytes = 4096;
constexpr std::chrono::milliseconds kTricklePace(200);
} // namespace

CFtpDataChannel::CFtpDataChannel(CAppliance& appliance, std::uint32_t localAddress)
    : m_appliance(appliance), m_localAddress(localAddress)
{
}

CFtpDataChannel::~CFtpDataChannel()
{
    // A partial file left by an unfinished transfer is removed along with the channel.
    if (!m_temporaryPath.empty())
        ::unlink(m_temporaryPath.c_str());
}

bool CFtpDataChannel::OpenPassive(std::uint32_t& address, std::uint16_t& port)
{
    // A new passive request drops any data connection accepted from an earlier listener.
    m_data.Reset();
    m_listener.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!m_listener.IsOpen())
        return false;
    // Port 0 lets the system choose a free port, which getsockname reads back; the backlog is 1
    // because only one data connection is taken.
    sockaddr_in endpoint = MakeEndpoint(m_localAddress, 0);
    socklen_t length = sizeof endpoint;
    if (::bind(m_listener.Get(), reinterpret_cast<sockaddr*>(&endpoint), sizeof endpoint) != 0 ||
        ::listen(m_listener.Get(), 1) != 0 ||
        ::getsockname(m_listener.Get(), reinterpret_cast<sockaddr*>(&endpoint), &length) != 0)
    {
        m_listener.Reset();
        return false;
    }
    address = m_localAddress;
    port = ntohs(endpoint.sin_port);
    return true;
}

void CFtpDataChannel::ClosePassive()
{
    m_listener.Reset();
    // While a transfer is using the connection it stays open; when idle, a connection accepted
    // early without a STOR is dropped too.
    if (m_state == State::Idle)
        m_data.Reset();
}

void CFtpDataChannel::StartStore(const std::string& name, Mode mode, std::uint32_t address,
                                 std::uint16_t port, bool ascii, Fault fault)
{
    using Outcome = CFtpSession::CTransferResult::Outcome;
    m_name = name;
    m_ascii = ascii;
    m_pendingCarriageReturn = false;
    m_fault = fault;
    // A release that came before this transfer cancels its hold at the start, so it runs unheld.
    if (m_fault == Fault::Hold && m_appliance.HoldsReleased())
    {
        m_fault = Fault::None;
        RecordRelease();
    }
    m_size = 0;
    m_hash = CSha256();
    m_earlyEnd.reset();
    // Withheld is never polled and CheckDeadline skips it, so no timeout ends it.
    if (fault == Fault::NeverOpen)
        m_state = State::Withheld;
    else if (mode == Mode::Active)
    {
        m_state = State::Connecting;
        if (!StartConnect(address, port))
            m_earlyEnd = Outcome::NoConnection;
    }
    else
    {
        // If the client connected before STOR, the connection was already accepted and reading
        // starts now; otherwise it waits for the accept.
        m_state = m_data.IsOpen() ? State::Receiving : State::Accepting;
        if (m_state == State::Accepting && !m_listener.IsOpen())
            m_earlyEnd = Outcome::NoConnection;
        if (m_state == State::Receiving && !OpenFile())
            m_earlyEnd = Outcome::WriteFailed;
    }
    Touch();
}

bool CFtpDataChannel::StartConnect(std::uint32_t address, std::uint16_t port)
{
    m_data.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!m_data.IsOpen())
        return false;
    // A held transfer takes little into its buffer, so that a large file's sender is still well
    // short of its end while the transfer crawls.
    if (m_fault == Fault::Hold)
    {
        const int small = kHeldBufferBytes;
        ::setsockopt(m_data.Get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    const sockaddr_in endpoint = MakeEndpoint(address, port);
    // A non-blocking connect usually reports EINPROGRESS; Handle reads the real result from
    // SO_ERROR.
    if (::connect(m_data.Get(), reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) !=
            0 &&
        errno != EINPROGRESS)
        return false;
    return true;
}

int CFtpDataChannel::PollFd(short& events) const
{
    switch (m_state)
    {
    case State::Connecting:
        events = POLLOUT;
        return m_earlyEnd ? -1 : m_data.Get();
    case State::Receiving:
        events = POLLIN;
        return m_earlyEnd ? -1 : m_data.Get();
    case State::Withheld:
        return -1;
    case State::Trickling:
        events = POLLIN;
        // A trickle is polled only after its pace time has passed, which spaces its reads
        // kTricklePace apart.
        return Clock::now() >= m_nextTrickle ? m_data.Get() : -1;
    case State::Accepting:
    case State::Idle:
        // A passive client may connect before it sends STOR; accept it early.
        events = POLLIN;
        // Once a connection has been accepted, the listener is no longer polled.
        return m_data.IsOpen() ? -1 : m_listener.Get();
    }
    return -1;
}

bool CFtpDataChannel::Handle(short revents, CFtpSession::CTransferResult& result)
{
    using Outcome = CFtpSession::CTransferResult::Outcome;
    if (m_state == State::Connecting)
    {
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(m_data.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0 ||
            (revents & (POLLERR | POLLHUP)) != 0)
            return Finish(Outcome::NoConnection, result);
        m_state = State::Receiving;
        Touch();
        // False means the transfer goes on.
        return OpenFile() ? false : Finish(Outcome::WriteFailed, result);
    }
    if (m_state == State::Receiving || m_state == State::Trickling)
        return Receive(result);
    // Idle or Accepting: the listener is readable.
    m_data.Reset(::accept4(m_listener.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    // A failed accept leaves the channel waiting for the next readiness; after a success the
    // listener closes, so only one data connection is taken.
    if (!m_data.IsOpen())
        return false;
    m_listener.Reset();
    // A connection accepted while Idle waits unread until StartStore finds m_data open.
    if (m_state == State::Accepting)
    {
        m_state = State::Receiving;
        Touch();
        if (!OpenFile())
            return Finish(Outcome::WriteFailed, result);
    }
    return false;
}

bool CFtpDataChannel::CheckDeadline(Clock::time_point now, CFtpSession::CTransferResult& result)
{
    using Outcome = CFtpSession::CTransferResult::Outcome;
    if (m_state == State::Idle || m_state == State::Withheld)
        return false;
    if (m_earlyEnd)
        return Finish(*m_earlyEnd, result);
    if (now < m_deadline)
        return false;
    LogLine("data connection for " + m_name + " timed out");
    const bool receiving = m_state == State::Receiving || m_state == State::Trickling;
    // A timeout after reading began counts as Dropped; before that, it counts as NoConnection.
    return Finish(receiving ? Outcome::Dropped : Outcome::NoConnection, result);
}

bool CFtpDataChannel::OpenFile()
{
    // The leading dot gives a name IsAcceptableFileName refuses, so no client name can reach the
    // partial file.
    m_temporaryPath = m_appliance.FilePath("." + m_name + ".partial");
    m_file.Reset(::open(m_temporaryPath.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!m_file.IsOpen())
    {
        LogLine("cannot create " + m_temporaryPath + ": " + std::strerror(errno));
        m_temporaryPath.clear();
        return false;
    }
    return true;
}

bool CFtpDataChannel::Receive(CFtpSession::CTransferResult& result)
{
    using Outcome = CFtpSession::CTransferResult::Outcome;
    char buffer[kChunkSize];
    const ssize_t received = ::recv(m_data.Get(), buffer,
                                    m_state == State::Trickling ? kTrickleBytes : sizeof buffer, 0);
    if (received < 0)
    {
        // A transient error leaves the transfer waiting for the next readiness.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return false;
        return Finish(Outcome::Dropped, result);
    }
    if (received == 0)
    {
        // At end of stream, a CR held back from the last chunk is written as a plain CR; Drop
        // still reports Dropped.
        if (m_pendingCarriageReturn && !WriteBytes("\r", 1))
            return Finish(Outcome::WriteFailed, result);
        return Finish(m_fault == Fault::Drop ? Outcome::Dropped : Outcome::Stored, result);
    }
    Touch();
    // Drop ends the transfer at its first received bytes, without writing them.
    if (m_fault == Fault::Drop)
        return Finish(Outcome::Dropped, result);
    // This chunk is still written; after it, Withheld is never polled, so nothing more is read.
    if (m_fault == Fault::StopReading)
        m_state = State::Withheld;
    // The hold begins at the first chunk and is recorded once, because later chunks arrive already
    // in Trickling.
    if (m_fault == Fault::Hold && m_state == State::Receiving)
    {
        m_state = State::Trickling;
        m_appliance.Transcript().Record("sim", "held", CJsonLine().Text("name", m_name));
    }
    m_nextTrickle = Clock::now() + kTricklePace;
    if (!m_ascii)
    {
        if (!WriteBytes(buffer, static_cast<std::size_t>(received)))
            return Finish(Outcome::WriteFailed, result);
    }
    else
    {
        // ASCII mode stores the network's CRLF line ends as LF; a CR at a chunk's end waits.
        std::string text;
        // Example: chunks "a\r" then "\nb" write "a" then "\nb", because the waiting CR is dropped
        // before an LF; "a\rb" keeps its CR.
        for (ssize_t i = 0; i < received; ++i)
        {
            if (m_pendingCarriageReturn && buffer[i] != '\n')
                text += '\r';
            m_pendingCarriageReturn = buffer[i] == '\r';
            if (!m_pendingCarriageReturn)
                text += buffer[i];
        }
        if (!WriteBytes(text.data(), text.size()))
            return Finish(Outcome::WriteFailed, result);
    }
    // Checked after writing, so the file can pass kMaxFileSize by up to one chunk before TooLarge
    // ends it.
    if (m_size > kMaxFileSize)
        return Finish(Outcome::TooLarge, result);
    return false;
}

void CFtpDataChannel::Release()
{
    // A transfer still on its way to its first bytes is let go as well.
    if (m_fault != Fault::Hold || m_state == State::Idle)
        return;
    // A trickling transfer goes back to full-speed reading with a fresh idle deadline; one not yet
    // trickling simply never starts.
    m_fault = Fault::None;
    if (m_state == State::Trickling)
    {
        m_state = State::Receiving;
        Touch();
    }
    RecordRelease();
}

void CFtpDataChannel::RecordRelease()
{
    m_appliance.Transcript().Record("sim", "released", CJsonLine().Text("name", m_name));
}

bool CFtpDataChannel::WriteBytes(const char* data, std::size_t length)
{
    // Hash and size count the bytes meant for the file, after ASCII conversion, before the write
    // is tried.
    m_hash.Update(data, length);
    m_size += static_cast<long long>(length);
    while (length > 0)
    {
        const ssize_t written = ::write(m_file.Get(), data, length);
        // EINTR retries the write, a short write goes on with the remainder, and zero or another
        // error fails.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

bool CFtpDataChannel::Finish(CFtpSession::CTransferResult::Outcome outcome,
                             CFtpSession::CTransferResult& result)
{
    using Outcome = CFtpSession::CTransferResult::Outcome;
    m_data.Reset();
    m_listener.Reset();
    const bool wasOpen = m_file.IsOpen();
    m_file.Reset();
    // Only a stored transfer with an open file is renamed to its final name; a failed rename turns
    // into WriteFailed and the partial file is removed.
    if (outcome == Outcome::Stored && wasOpen &&
        std::rename(m_temporaryPath.c_str(), m_appliance.FilePath(m_name).c_str()) != 0)
        outcome = Outcome::WriteFailed;
    if (outcome != Outcome::Stored && !m_temporaryPath.empty())
        ::unlink(m_temporaryPath.c_str());
    // A stored outcome without an open file is reported as WriteFailed.
    if (outcome == Outcome::Stored && !wasOpen)
        outcome = Outcome::WriteFailed;
    m_temporaryPath.clear();
    m_earlyEnd.reset();
    // Idle with listener and data closed, ready for the next OpenPassive or StartStore.
    m_state = State::Idle;
    result.outcome = outcome;
    // Size and hash are reported for every outcome, failures included.
    result.size = m_size;
    result.sha256 = m_hash.FinishHex();
    return true;
}

void CFtpDataChannel::Touch()
{
    const bool receiving = m_state == State::Receiving || m_state == State::Trickling;
    // Before data flows, the shorter connection limit applies; while receiving, each read renews
    // the idle limit.
    m_deadline = Clock::now() + (receiving ? kIdleTimeout : kConnectionTimeout);
}
