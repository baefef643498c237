/*
 * Serves the simulated appliance's network side from one poll loop: a UDP discovery socket, two
 * TCP listeners (command and FTP) and the accepted connections. Input read from a connection waits
 * in its inbox and is fed to its session one line at a time. The session answers with actions;
 * each gets a due time chained after the previous one and runs when due. Sent bytes wait in the
 * connection's output until the socket takes them. A restart action closes the listeners and every
 * connection and silences discovery, and the listeners reopen once the scaled down time has
 * passed. Connections leave the list only at the end of a loop pass, so pointers captured while
 * building the poll list stay valid through that pass.
 */
#include "sim/CSimServer.h"

#include "sim/NetAddress.h"
#include "sim/SimLog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace
{
// Poll never sleeps longer than this, so a stop or release signal, the end of a restart and
// transfer deadlines are noticed within about 50 ms.
constexpr int kMaxPollWaitMs = 50;
constexpr std::size_t kReadChunk = 4096;
// Longer datagrams are still recorded with their true size but never answered.
constexpr std::size_t kMaxDatagram = 2048;
// Wait between attempts to reopen the listeners after a restart when binding fails.
constexpr std::chrono::seconds kRebindRetry(1);
// A client that sends without reading gets no more of its input read once this much output
// waits for it, so memory stays bounded whatever it sends.
constexpr std::size_t kMaxWaitingOutput = 4 * 1024 * 1024;
// Feeding stops while this many actions wait to run for one connection.
constexpr std::size_t kMaxWaitingActions = 256;
// At this inbox size the connection is no longer polled for input until the session has taken
// some.
constexpr std::size_t kMaxInbox = 64 * 1024;

// Reads errno, so it must be called straight after the failing call.
std::string SocketError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}
} // namespace

CSimServer::CSimServer(CAppliance& appliance, const CServerOptions& options)
    : m_appliance(appliance), m_options(options), m_discovery(appliance.Scenario())
{
}

// The discovery socket opens before the TCP listeners. Any failure returns false with error set,
// and the start record is written only once all three are open.
bool CSimServer::Start(std::string& error)
{
    if (!ParseAddress(m_options.bindAddress, m_bindAddress))
    {
        error = "bind address '" + m_options.bindAddress + "' is no IPv4 address";
        return false;
    }
    if (!OpenDiscovery(error) || !OpenListeners(error))
        return false;
    m_appliance.Transcript().Record("sim", "start",
                                    CJsonLine()
                                        .Text("version", m_appliance.Version())
                                        .Text("bind", m_options.bindAddress)
                                        .Decimal("time_scale", m_options.timeScale));
    LogLine("serving on " + m_options.bindAddress + ": command " +
            std::to_string(m_options.commandPort) + ", discovery " +
            std::to_string(m_options.discoveryPort) + ", ftp " + std::to_string(m_options.ftpPort) +
            "; version " + m_appliance.Version());
    return true;
}

bool CSimServer::OpenListeners(std::string& error)
{
    return OpenTcpListener(m_options.commandPort, m_commandListener, error) &&
           OpenTcpListener(m_options.ftpPort, m_ftpListener, error);
}

bool CSimServer::OpenTcpListener(std::uint16_t port, CFileDescriptor& listener, std::string& error)
{
    listener.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listener.IsOpen())
    {
        error = SocketError("cannot create a TCP socket");
        return false;
    }
    // SO_REUSEADDR lets the listeners bind the same port again after a restart while earlier
    // connections linger in TIME_WAIT.
    const int on = 1;
    ::setsockopt(listener.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in endpoint = MakeEndpoint(m_bindAddress, port);
    if (::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) !=
            0 ||
        ::listen(listener.Get(), 8) != 0)
    {
        error = SocketError("cannot listen on TCP " + FormatEndpoint(endpoint));
        // A failed listener is left closed, so the poll list skips it and CheckComingBack can try
        // again.
        listener.Reset();
        return false;
    }
    return true;
}

bool CSimServer::OpenDiscovery(std::string& error)
{
    m_discoverySocket.Reset(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!m_discoverySocket.IsOpen())
    {
        error = SocketError("cannot create a UDP socket");
        return false;
    }
    // SO_BROADCAST permits sending to broadcast addresses from this socket.
    const int on = 1;
    ::setsockopt(m_discoverySocket.Get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    const sockaddr_in endpoint = MakeEndpoint(m_bindAddress, m_options.discoveryPort);
    if (::bind(m_discoverySocket.Get(), reinterpret_cast<const sockaddr*>(&endpoint),
               sizeof endpoint) != 0)
    {
        error = SocketError("cannot bind UDP " + FormatEndpoint(endpoint));
        return false;
    }
    return true;
}

// Used on restart and after a failed reopen; the discovery socket stays open throughout.
void CSimServer::CloseListeners()
{
    m_commandListener.Reset();
    m_ftpListener.Reset();
}

// Loops until stop turns nonzero. releases is compared with the last value seen rather than tested
// for zero, so any change, however many signals it covers, releases held transfers once.
void CSimServer::Run(const volatile std::sig_atomic_t& stop,
                     const volatile std::sig_atomic_t& releases)
{
    std::sig_atomic_t released = releases;
    while (stop == 0)
    {
        if (releases != released)
        {
            released = releases;
            m_appliance.ReleaseHolds();
            for (auto& connection : m_connections)
                if (connection.data)
                    connection.data->Release();
        }
        // The poll list is rebuilt every pass because listeners, connections and the events each
        // wants change between passes. entries[i] and fds[i] keep the same order, so each result
        // reaches its own handler.
        std::vector<CPollEntry> entries = CollectPollEntries();
        std::vector<pollfd> fds;
        for (const auto& entry : entries)
            fds.push_back({entry.fd, entry.events, 0});
        const int ready = ::poll(fds.data(), fds.size(), PollTimeoutMs());
        // EINTR, such as from the stop signal, is no error: the loop goes round and tests stop.
        if (ready < 0 && errno != EINTR)
        {
            LogLine(SocketError("poll failed"));
            break;
        }
        for (std::size_t i = 0; ready > 0 && i < fds.size(); ++i)
            if (fds[i].revents != 0)
                entries[i].handler(fds[i].revents);
        // After the handlers, every connection gets its due actions and transfer deadlines, the
        // restart may end, and feeding resumes where output limits held it back. Closed
        // connections are reaped last, so nothing above sees a removed one.
        const Clock::time_point now = Clock::now();
        RunDueActions(now);
        CheckTransfers(now);
        CheckComingBack(now);
        for (auto& connection : m_connections)
            FeedSession(connection);
        ReapClosed();
    }
    m_appliance.Transcript().Record("sim", "stop");
    LogLine("stopped");
}

std::vector<CSimServer::CPollEntry> CSimServer::CollectPollEntries()
{
    std::vector<CPollEntry> entries;
    if (m_commandListener.IsOpen())
        entries.push_back(
            {m_commandListener.Get(), POLLIN, [this](short) { Accept(Service::Command); }});
    if (m_ftpListener.IsOpen())
        entries.push_back({m_ftpListener.Get(), POLLIN, [this](short) { Accept(Service::Ftp); }});
    // Polled even while the appliance is down; ReadDatagram then records the datagram but does not
    // answer.
    entries.push_back({m_discoverySocket.Get(), POLLIN, [this](short) { ReadDatagram(); }});
    for (auto& connection : m_connections)
    {
        if (!connection.fd.IsOpen())
            continue;
        CConnection* target = &connection;
        // Input is polled only while reading is on and the inbox is under 64 KiB, and output only
        // while bytes wait.
        const bool takesInput = connection.reading && connection.inbox.size() < kMaxInbox;
        const short events =
            static_cast<short>((takesInput ? POLLIN : 0) | (connection.out.empty() ? 0 : POLLOUT));
        entries.push_back({connection.fd.Get(), events,
                           [this, target](short revents)
                           {
                               // Writing comes first. A failed write closes the connection, and
                               // the open check then keeps the read off a closed descriptor.
                               if (revents & POLLOUT)
                                   WriteConnection(*target);
                               if (target->fd.IsOpen() && (revents & (POLLIN | POLLHUP | POLLERR)))
                                   ReadConnection(*target);
                           }});
        if (!connection.data)
            continue;
        short dataEvents = 0;
        // A negative descriptor means the data channel has nothing to poll now.
        const int dataFd = connection.data->PollFd(dataEvents);
        if (dataFd < 0)
            continue;
        entries.push_back({dataFd, dataEvents,
                           [this, target](short revents)
                           {
                               CFtpSession::CTransferResult result;
                               // An earlier handler in this pass may have closed the connection
                               // and reset its data channel, hence the checks before Handle.
                               if (target->fd.IsOpen() && target->data &&
                                   target->data->Handle(revents, result))
                                   FinishTransfer(*target, result);
                           }});
    }
    return entries;
}

int CSimServer::PollTimeoutMs() const
{
    // Sleeps until the earliest due action, capped at 50 ms. Only the front of each queue counts,
    // because Queue gives later actions later due times. Example: a front due in 12 ms makes the
    // timeout 12, and an overdue one makes it 0.
    int timeout = kMaxPollWaitMs;
    const Clock::time_point now = Clock::now();
    for (const auto& connection : m_connections)
    {
        if (connection.pending.empty())
            continue;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                              connection.pending.front().first - now)
                              .count();
        timeout = std::min<int>(timeout, static_cast<int>(std::max<long long>(wait, 0)));
    }
    return timeout;
}

void CSimServer::Accept(Service service)
{
    // accept4 makes the new socket nonblocking and close-on-exec in the same call.
    CFileDescriptor& listener = service == Service::Command ? m_commandListener : m_ftpListener;
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    CFileDescriptor fd(::accept4(listener.Get(), reinterpret_cast<sockaddr*>(&peer), &peerLength,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd.IsOpen())
        return;
    // Over the limit, the accepted socket is dropped at once with a log line but no transcript
    // record.
    if (m_connections.size() >= kMaxConnections)
    {
        LogLine("too many connections; refusing " + FormatEndpoint(peer));
        return;
    }
    // The local address the client reached is passed to the FTP data channel.
    sockaddr_in local{};
    socklen_t localLength = sizeof local;
    ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&local), &localLength);

    m_connections.emplace_back();
    CConnection& connection = m_connections.back();
    connection.id = m_nextConnectionId++;
    connection.service = service;
    connection.fd = std::move(fd);
    connection.peer = FormatEndpoint(peer);
    // Starting lastDue now makes the first queued action wait its delay from the moment of
    // connection.
    connection.lastDue = Clock::now();
    m_appliance.Transcript().Record(
        ServiceName(service), "connect",
        CJsonLine().Number("conn", connection.id).Text("peer", connection.peer));
    LogLine(std::string(ServiceName(service)) + " connection " + std::to_string(connection.id) +
            " from " + connection.peer);
    // A command session gets nothing queued at accept, only the chance of an opening fault; an FTP
    // session greets at once.
    if (service == Service::Command)
    {
        connection.command = std::make_unique<CCommandSession>(m_appliance, connection.id);
        TakeOpeningFault(connection);
        return;
    }
    // The data channel is made first because the FTP session is given a reference to it.
    connection.data = std::make_unique<CFtpDataChannel>(m_appliance, local.sin_addr.s_addr);
    connection.ftp = std::make_unique<CFtpSession>(m_appliance, *connection.data, connection.id,
                                                   peer.sin_addr.s_addr);
    Queue(connection, connection.ftp->Greet());
}

// A fault at the opening hits as the connection is accepted: it is closed at once, or left
// open and never read.
void CSimServer::TakeOpeningFault(CConnection& connection)
{
    if (!m_appliance.TakeFault(CScenarioFault::Point::Opening))
        return;
    // Every kind but Close leaves the connection open with reading off, so its input is not polled
    // and no answer comes.
    if (m_appliance.Scenario().fault.kind == CScenarioFault::Kind::Close)
        MarkClosing(connection, "fault: closed at the opening");
    else
        connection.reading = false;
}

void CSimServer::ReadConnection(CConnection& connection)
{
    char buffer[kReadChunk];
    const ssize_t received = ::recv(connection.fd.Get(), buffer, sizeof buffer, 0);
    // Nothing to read yet is no failure; the socket is polled again.
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    // Zero bytes means the peer closed; any other error closes the connection too.
    if (received <= 0)
    {
        CloseConnection(connection,
                        received == 0 ? "closed by the peer" : SocketError("read failed"));
        return;
    }
    // Once closing, input is read only to notice the peer's close, and is thrown away.
    if (connection.closing)
        return;
    connection.inbox.append(buffer, static_cast<std::size_t>(received));
    FeedSession(connection);
}

// Hands the session one line at a time, and only while the answers waiting for this client
// stay below their limits; the rest waits in the inbox, and a full inbox stops the reading.
void CSimServer::FeedSession(CConnection& connection)
{
    // Stops while the FTP session is busy, so commands that arrive during a transfer wait in the
    // inbox until FinishTransfer feeds them.
    while (!connection.inbox.empty() && connection.fd.IsOpen() && !connection.closing &&
           connection.out.size() < kMaxWaitingOutput &&
           connection.pending.size() < kMaxWaitingActions &&
           !(connection.ftp && connection.ftp->IsBusy()))
    {
        const auto feed = connection.inbox.find('\n');
        // Each piece keeps its line feed; a tail without one goes as it is. An inbox of "USER a"
        // plus CR LF plus "PA" is handed over as that first line, then "PA" alone.
        const std::size_t length = feed == std::string::npos ? connection.inbox.size() : feed + 1;
        const std::string piece = connection.inbox.substr(0, length);
        connection.inbox.erase(0, length);
        if (connection.command)
            Queue(connection, connection.command->Receive(piece.data(), piece.size()));
        else
            Queue(connection, connection.ftp->Receive(piece.data(), piece.size()));
    }
}

void CSimServer::WriteConnection(CConnection& connection)
{
    while (!connection.out.empty())
    {
        // MSG_NOSIGNAL keeps a write to a vanished peer from raising SIGPIPE, so it comes back as
        // a failed send instead.
        const ssize_t sent =
            ::send(connection.fd.Get(), connection.out.data(), connection.out.size(), MSG_NOSIGNAL);
        // A full socket buffer leaves the rest in out until the next POLLOUT.
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (sent <= 0)
        {
            CloseConnection(connection, SocketError("write failed"));
            return;
        }
        connection.out.erase(0, static_cast<std::size_t>(sent));
    }
    // A connection marked closing shuts once its output has drained and no action waits.
    if (connection.closing && connection.pending.empty())
        CloseConnection(connection, connection.closeReason);
}

// Due times chain: each action waits its scaled delay after the later of now and the previous due
// time. Example at time scale 2: delays of 100 and 200 give now+50 and now+150 ms. Anything
// already due runs before returning.
void CSimServer::Queue(CConnection& connection, const CSessionActions& actions)
{
    for (const auto& action : actions)
    {
        const Clock::time_point base = std::max(connection.lastDue, Clock::now());
        connection.lastDue = base + std::chrono::milliseconds(ScaledMs(action.delayMs));
        connection.pending.emplace_back(connection.lastDue, action);
    }
    RunDueActions(Clock::now());
}

void CSimServer::RunDueActions(Clock::time_point now)
{
    for (auto& connection : m_connections)
    {
        while (!connection.pending.empty() && connection.pending.front().first <= now)
        {
            // Copied before the pop, since popping destroys the queued element and RunAction may
            // push a repeat back at the front.
            const CSessionAction action = connection.pending.front().second;
            connection.pending.pop_front();
            // A connection that broke while its reply went out sends nothing more, but the
            // restart it asked for still takes place.
            if (connection.fd.IsOpen() || action.kind == CSessionAction::Kind::Reboot)
                RunAction(connection, action);
        }
    }
}

void CSimServer::RunAction(CConnection& connection, const CSessionAction& action)
{
    switch (action.kind)
    {
    case CSessionAction::Kind::Send:
        // A send is recorded when it goes out, not when it was queued.
        m_appliance.Transcript().Record(
            ServiceName(connection.service), action.recordKind,
            CJsonLine().Number("conn", connection.id).Text("text", action.bytes));
        connection.out += action.bytes;
        // A repeated send holds the head of the queue: what was queued after it never goes out.
        if (action.repeat)
            connection.pending.emplace_front(Clock::now() + RepeatPause(action.delayMs), action);
        WriteConnection(connection);
        break;
    case CSessionAction::Kind::StopReading:
        connection.reading = false;
        break;
    case CSessionAction::Kind::Close:
        // Nothing queued after a Close goes out, but output already buffered still drains before
        // the socket closes.
        connection.pending.clear();
        MarkClosing(connection, action.bytes);
        break;
    case CSessionAction::Kind::Reboot:
        BeginReboot();
        break;
    }
}

// Runs every pass, so a transfer whose deadline passes without socket activity still ends.
void CSimServer::CheckTransfers(Clock::time_point now)
{
    for (auto& connection : m_connections)
    {
        CFtpSession::CTransferResult result;
        if (connection.data && connection.fd.IsOpen() &&
            connection.data->CheckDeadline(now, result))
            FinishTransfer(connection, result);
    }
}

void CSimServer::FinishTransfer(CConnection& connection, const CFtpSession::CTransferResult& result)
{
    LogLine("transfer on ftp connection " + std::to_string(connection.id) +
            " ended: " + std::to_string(result.size) + " bytes");
    // The session's reply to the ended transfer is queued, then feeding resumes for commands held
    // back while the transfer ran.
    Queue(connection, connection.ftp->TransferFinished(result));
    FeedSession(connection);
}

void CSimServer::ReadDatagram()
{
    char buffer[kMaxDatagram];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // MSG_TRUNC makes recvfrom return the datagram's full length even when only 2048 bytes fit,
    // which is how an oversized one is recognised.
    const ssize_t received = ::recvfrom(m_discoverySocket.Get(), buffer, sizeof buffer, MSG_TRUNC,
                                        reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (received < 0)
        return;
    const std::size_t kept = std::min(static_cast<std::size_t>(received), sizeof buffer);
    const std::string datagram(buffer, kept);
    // Every datagram is recorded, answered or not. The hex field holds only the kept bytes, while
    // size is the true length.
    m_appliance.Transcript().Record("udp", "datagram",
                                    CJsonLine()
                                        .Text("from", FormatEndpoint(from))
                                        .Text("hex", CJsonLine::Hex(datagram))
                                        .Number("size", static_cast<long long>(received))
                                        .Flag("answered", !m_down));
    if (m_down || static_cast<std::size_t>(received) > kept)
        return;
    // Answers name the local address this host uses toward the sender.
    const std::uint32_t local = LocalAddressFacing(from);
    auto answers = m_discovery.Answer(datagram, local);
    const auto point = CDiscoveryResponder::PointOf(datagram);
    // A datagram that maps to a fault point may have its answers reshaped by the scenario's fault
    // before they go out.
    if (point != CScenarioFault::Point::None && m_appliance.TakeFault(point))
        answers = CDiscoveryResponder::Faulty(answers, m_appliance.Scenario().fault);
    for (const auto& answer : answers)
        SendDatagram(answer, from, local);
}

void CSimServer::SendDatagram(const CDiscoveryResponder::CAnswer& answer, const sockaddr_in& to,
                              std::uint32_t localAddress)
{
    int fd = m_discoverySocket.Get();
    CFileDescriptor otherSocket;
    std::string source = FormatAddress(localAddress);
    // An answer from the other sender goes through a throwaway socket bound to a second local
    // address on an ephemeral port. With no such address it is dropped, and no sent record is
    // written.
    if (answer.fromOtherSender)
    {
        const std::uint32_t other = OtherSenderAddress(localAddress);
        otherSocket.Reset(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        const sockaddr_in endpoint = MakeEndpoint(other, 0);
        if (other == 0 || !otherSocket.IsOpen() ||
            ::bind(otherSocket.Get(), reinterpret_cast<const sockaddr*>(&endpoint),
                   sizeof endpoint) != 0)
        {
            LogLine("no other local address to answer from; reply dropped");
            return;
        }
        fd = otherSocket.Get();
        source = FormatAddress(other);
    }
    const ssize_t sent = ::sendto(fd, answer.bytes.data(), answer.bytes.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
    // ok holds only when the whole answer went out as one datagram.
    m_appliance.Transcript().Record(
        "udp", "sent",
        CJsonLine()
            .Text("to", FormatEndpoint(to))
            .Text("source", source)
            .Text("hex", CJsonLine::Hex(answer.bytes))
            .Flag("ok", sent == static_cast<ssize_t>(answer.bytes.size())));
}

// The address this host uses toward the peer: the one an appliance names as its own.
std::uint32_t CSimServer::LocalAddressFacing(const sockaddr_in& peer) const
{
    // A specific bind address is returned as it is.
    if (m_bindAddress != htonl(INADDR_ANY))
        return m_bindAddress;
    // Connecting a UDP socket sends nothing. It only makes the kernel pick a route, and
    // getsockname then reports the source address it would use; any failure yields 0.
    CFileDescriptor probe(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (!probe.IsOpen() ||
        ::connect(probe.Get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0 ||
        ::getsockname(probe.Get(), reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return local.sin_addr.s_addr;
}

std::uint32_t CSimServer::OtherSenderAddress(std::uint32_t localAddress) const
{
    std::uint32_t chosen = 0;
    if (m_appliance.Scenario().otherSender != "auto")
    {
        ParseAddress(m_appliance.Scenario().otherSender, chosen);
        return chosen;
    }
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return 0;
    for (const ifaddrs* entry = list; entry != nullptr && chosen == 0; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const auto address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        if (address != localAddress && (ntohl(address) >> 24) != 127)
            chosen = address;
    }
    ::freeifaddrs(list);
    return chosen;
}

void CSimServer::BeginReboot()
{
    const CScenario& scenario = m_appliance.Scenario();
    // Restart yields the version the appliance comes back with, which the reboot record names.
    const std::string version = m_appliance.Restart();
    m_down = true;
    // Because of short-circuiting, a never-back scenario leaves the restart fault unconsumed.
    // Otherwise a taken restart fault keeps the appliance down for good.
    m_comesBack = !scenario.neverBack && !m_appliance.TakeFault(CScenarioFault::Point::Restart);
    // Example: down_seconds 30 at time scale 10 gives 3000 ms.
    m_upAt = Clock::now() +
             std::chrono::milliseconds(ScaledMs(static_cast<int>(scenario.downSeconds * 1000)));
    m_appliance.Transcript().Record("cmd", "reboot",
                                    CJsonLine()
                                        .Text("next_version", version)
                                        .Decimal("down_seconds", scenario.downSeconds)
                                        .Flag("comes_back", m_comesBack));
    LogLine("rebooting; " + (m_comesBack ? "back with version " + version : "never back"));
    // With the listeners closed, no new connection is accepted while down. Discovery keeps
    // receiving, but m_down stops its answers.
    CloseListeners();
    for (auto& connection : m_connections)
    {
        // Every connection drops its waiting actions, including any later ones of the connection
        // whose restart is running. Output already buffered still drains before each connection
        // closes.
        connection.pending.clear();
        MarkClosing(connection, "reboot");
    }
}

void CSimServer::CheckComingBack(Clock::time_point now)
{
    // Nothing happens until both the scaled down time and any retry wait have passed.
    if (!m_down || !m_comesBack || now < m_upAt || now < m_nextRetry)
        return;
    std::string error;
    if (!OpenListeners(error))
    {
        LogLine(error + "; retrying");
        // One listener may have opened before the other failed, so both are closed before the next
        // try a second later.
        CloseListeners();
        m_nextRetry = now + kRebindRetry;
        return;
    }
    m_down = false;
    m_appliance.Transcript().Record("cmd", "up",
                                    CJsonLine().Text("version", m_appliance.Version()));
    LogLine("up again with version " + m_appliance.Version());
}

void CSimServer::MarkClosing(CConnection& connection, const std::string& reason)
{
    // Repeated calls do nothing, so the first reason wins. With output waiting, the close happens
    // in WriteConnection once it drains.
    if (!connection.fd.IsOpen() || connection.closing)
        return;
    connection.closing = true;
    connection.closeReason = reason;
    if (connection.out.empty())
        CloseConnection(connection, reason);
}

void CSimServer::CloseConnection(CConnection& connection, const std::string& reason)
{
    if (!connection.fd.IsOpen())
        return;
    // Unread input would make the close a reset, which can cost the peer our last reply.
    ::shutdown(connection.fd.Get(), SHUT_WR);
    char sink[kReadChunk];
    // Drains only input that has already arrived; MSG_DONTWAIT keeps this from waiting on the
    // peer.
    while (::recv(connection.fd.Get(), sink, sizeof sink, MSG_DONTWAIT) > 0)
    {
    }
    connection.fd.Reset();
    // The data channel is dropped with the connection, so no transfer outlives it.
    connection.data.reset();
    m_appliance.Transcript().Record(
        ServiceName(connection.service), "disconnect",
        CJsonLine().Number("conn", connection.id).Text("reason", reason));
    LogLine(std::string(ServiceName(connection.service)) + " connection " +
            std::to_string(connection.id) + " closed: " + reason);
}

void CSimServer::ReapClosed()
{
    // The only place connections leave the list; it runs at the end of a pass, after every
    // handler.
    m_connections.remove_if([](const CConnection& connection) { return !connection.fd.IsOpen(); });
}

// At least a millisecond, so that a repeated send never spins the loop.
std::chrono::milliseconds CSimServer::RepeatPause(int scenarioMs) const
{
    return std::chrono::milliseconds(std::max(ScaledMs(scenarioMs), 1));
}

int CSimServer::ScaledMs(int scenarioMs) const
{
    // Truncates toward zero: 2000 ms at scale 3 gives 666, and a wait below the scale, such as 1
    // ms at scale 4, becomes 0 and runs at once.
    return static_cast<int>(scenarioMs / m_options.timeScale);
}

const char* CSimServer::ServiceName(Service service) const
{
    // Also the service name on every per-connection transcript record.
    return service == Service::Command ? "cmd" : "ftp";
}
