/*
 * Finds a Corvane by UDP broadcast to the discovery port. FindAppliance runs the presence probe,
 * repeated while the operator asks for a retry after more than one reply, then the address query
 * for that sender, and adds a host route when the gateway lies outside the appliance's subnet.
 * SurveyAppliances sends the same two datagrams but gathers every answer. Every listening window
 * goes through PollWindow, which polls for kWindowMs by the clock and logs each datagram received.
 */
#include "link/CApplianceFinder.h"

#include "link/CAddressReply.h"
#include "link/CPresenceWindow.h"
#include "link/RunMessages.h"
#include "platform/Clock.h"
#include "platform/MessageBoxStyle.h"
#include "platform/Operator.h"
#include "platform/ProcessLauncher.h"
#include "platform/Socket.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr std::uint32_t kLimitedBroadcast = 0xFFFFFFFFu;
constexpr unsigned char kPresenceProbe = 0x00;
constexpr unsigned char kAddressQuery = 0x02;

const char kInternalErrorTitle[] = "Corvane upgrade utility - Internal error";
const char kCannotStartProcess[] =
    "Cannot create this process. Your computer memory may be low. "
    "Restart the computer and run the Corvane upgrade utility again.";
const char kTooManyTitle[] = "Corvane upgrade utility - Too many Corvanes";
const char kTooManyText[] = "You have more than one Corvane on this network. Power off all except "
                            "the one you want to upgrade and click OK. If you want to stop the "
                            "upgrade utility click cancel.";
} // namespace

// Only references are kept, so the clock, operator, launcher and log must outlive the finder.
CApplianceFinder::CApplianceFinder(IClock& clock, IOperator& op, IProcessLauncher& processes,
                                   IRunLog& runLog)
    : m_clock(clock), m_operator(op), m_processes(processes), m_runLog(runLog)
{
}

int CApplianceFinder::FindAppliance(char* address, std::size_t capacity)
{
    std::string sender;
    // kNotFound and kStop from the probe are passed up unchanged.
    const int probed = ProbeForAppliance(sender);
    if (probed != kFound)
        return probed;
    std::uint32_t appliance = ParseIpv4Address(sender);
    if (appliance == kAddressNone)
        return kNotFound;
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;
    // appliance goes in as the probe's sender and comes back as the address the reply gives.
    if (!QueryApplianceAddress(appliance, mask, gateway))
        return kNotFound;
    // Written before the subnet test, so the address is there even when the route fails.
    std::snprintf(address, capacity, "%s", FormatIpv4Address(appliance).c_str());
    if ((gateway & mask) != (appliance & mask))
        return AddHostRoute(gateway, appliance) ? kFound : kNotFound;
    return kFound;
}

int CApplianceFinder::ProbeForAppliance(std::string& sender)
{
    // Each start-over gets a new socket and a new window; only the operator ends the round.
    for (;;)
    {
        // Only kStartOver repeats; any other result ends the round.
        const int result = ProbeOnce(sender);
        if (result != kStartOver)
            return result;
    }
}

int CApplianceFinder::ProbeOnce(std::string& sender)
{
    CDatagramSocket socket;
    if (!OpenBroadcastSocket(socket, kPresenceProbe))
        return kStop;
    CPresenceWindow window;
    // True only when Take reports TooMany; otherwise the window runs its full length so that a
    // second appliance still has time to answer.
    const bool tooMany =
        PollWindow(socket, 1,
                   [&window](const unsigned char* data, int length, std::uint32_t from) {
                       return window.Take(data, length, from) == CPresenceWindow::Outcome::TooMany;
                   });
    if (tooMany)
    {
        const int answer = m_operator.ShowMessage(kTooManyText, kTooManyTitle,
                                                  box::kOkCancel | box::kSetForeground);
        // OK starts over with a new probe; any other answer ends the run.
        return answer == box::kIdOk ? kStartOver : kStop;
    }
    if (!window.HasFound())
        return kNotFound;
    sender = window.Sender();
    return kFound;
}

bool CApplianceFinder::QueryApplianceAddress(std::uint32_t& address, std::uint32_t& mask,
                                             std::uint32_t& gateway)
{
    CDatagramSocket socket;
    if (!OpenBroadcastSocket(socket, kAddressQuery))
        return false;
    CAddressReply reply;
    const bool answered =
        PollWindow(socket, CAddressReply::kLength,
                   [&reply, address](const unsigned char* data, int length, std::uint32_t from)
                   { return CAddressReply::FromDatagram(data, length, from, address, reply); });
    if (!answered)
        return false;
    gateway = reply.m_nGateway;
    address = reply.m_nAddress;
    mask = reply.m_nMask;
    return true;
}

bool CApplianceFinder::SurveyAppliances(CSurvey& survey)
{
    // Reset first so that a reused survey keeps nothing from an earlier one.
    survey = CSurvey{};
    // Whoever answered the probe waits in unanswered until its address reply comes.
    if (!CollectPresenceReplies(survey.unanswered))
        return false;
    // With no presence replies, no address query is sent and the result is true with an empty
    // survey.
    return survey.unanswered.empty() || CollectAddressReplies(survey);
}

bool CApplianceFinder::CollectPresenceReplies(std::vector<std::uint32_t>& senders)
{
    CDatagramSocket socket;
    if (!OpenBroadcastSocket(socket, kPresenceProbe))
        return false;
    // The taker always returns false, so this window runs its full length; a second datagram from
    // the same sender is not added again.
    PollWindow(socket, 1,
               [&senders](const unsigned char* data, int length, std::uint32_t from)
               {
                   if (length == 1 && data[0] == CPresenceWindow::kPresenceReply &&
                       std::find(senders.begin(), senders.end(), from) == senders.end())
                       senders.push_back(from);
                   return false;
               });
    return true;
}

bool CApplianceFinder::CollectAddressReplies(CSurvey& survey)
{
    CDatagramSocket socket;
    if (!OpenBroadcastSocket(socket, kAddressQuery))
        return false;
    // pending aliases survey.unanswered, so each sender that answers is moved out, and whoever is
    // left when the window closes stays unanswered.
    std::vector<std::uint32_t>& pending = survey.unanswered;
    PollWindow(socket, CAddressReply::kLength,
               [&pending, &survey](const unsigned char* data, int length, std::uint32_t from)
               {
                   const auto sender = std::find(pending.begin(), pending.end(), from);
                   CAddressReply reply;
                   if (sender == pending.end() ||
                       !CAddressReply::FromDatagram(data, length, from, from, reply))
                       return false;
                   survey.appliances.push_back(reply);
                   pending.erase(sender);
                   // Ends the window early once every pending sender has answered.
                   return pending.empty();
               });
    return true;
}

bool CApplianceFinder::PollWindow(CDatagramSocket& socket, int capacity, const DatagramTaker& take)
{
    // Sized for the longest datagram taken, an address reply; callers must keep capacity within
    // it.
    unsigned char datagram[CAddressReply::kLength];
    const std::uint32_t start = m_clock.TickCount();
    while (WindowIsOpen(start))
    {
        std::uint32_t from = 0;
        unsigned short port = 0;
        const int length = socket.ReceiveFrom(datagram, capacity, from, port);
        // Logged before take sees it; RecordDatagram skips negative lengths itself.
        RecordDatagram(RunFact::DatagramReceived, from, port, datagram, length);
        // A negative length means nothing was received, so take is not called.
        if (length >= 0 && take(datagram, length, from))
            return true;
        // Pauses kPollPauseMs between polls instead of spinning on the socket.
        m_clock.Sleep(kPollPauseMs);
    }
    return false;
}

bool CApplianceFinder::AddHostRoute(std::uint32_t gateway, std::uint32_t address)
{
    const std::string command =
        "route add " + FormatIpv4Address(address) + " " + FormatIpv4Address(gateway);
    m_runLog.Record(RunFact::RouteCommand, command);
    // When the command cannot be run, the operator is told and no route is assumed.
    if (!m_processes.RunAndWait(command))
    {
        m_operator.ShowMessage(kCannotStartProcess, kInternalErrorTitle, box::kSetForeground);
        return false;
    }
    return true;
}

// Creates the socket, allows broadcast and sends the one-byte datagram; tells the operator when
// any of it fails, and the log why.
bool CApplianceFinder::OpenBroadcastSocket(CDatagramSocket& socket, unsigned char datagram)
{
    if (!socket.Create())
        return SearchFailed("cannot make the search's socket");
    if (!socket.AllowBroadcast())
        return SearchFailed("cannot allow broadcasts on the search's socket");
    if (socket.SendTo(&datagram, 1, kLimitedBroadcast, kDiscoveryPort) == kSocketError)
        return SearchFailed("cannot send the search datagram to 255.255.255.255");
    RecordDatagram(RunFact::DatagramSent, kLimitedBroadcast, kDiscoveryPort, &datagram, 1);
    return true;
}

bool CApplianceFinder::SearchFailed(const char* step)
{
    // The parentheses make the right-hand part a std::string first, since two character pointers
    // cannot be added.
    m_runLog.Record(RunFact::SearchFailed, step + (": " + LastSocketError()));
    m_operator.ShowMessage(run_messages::kCannotConnect, kInternalErrorTitle, box::kSetForeground);
    return false;
}

// Measured as time since the start, so that a tick count that wraps round neither ends the
// window at once nor keeps it open for ever.
bool CApplianceFinder::WindowIsOpen(std::uint32_t start)
{
    // Unsigned subtraction absorbs wrap-round: start 0xFFFFFF00 and now 0x00000100 differ by 512,
    // still under 2000, so the window stays open.
    return m_clock.TickCount() - start < kWindowMs;
}

// Polls that found nothing waiting are not datagrams and are left out.
void CApplianceFinder::RecordDatagram(RunFact fact, std::uint32_t address, unsigned short port,
                                      const unsigned char* data, int length)
{
    if (length < 0)
        return;
    static constexpr char kHex[] = "0123456789abcdef";
    // Each byte follows as a space and two hex digits; byte 0xAB, for example, becomes " ab".
    std::string detail = FormatIpv4Address(address) + ":" + std::to_string(port);
    for (int i = 0; i < length; ++i)
    {
        detail += ' ';
        detail += kHex[data[i] >> 4];
        detail += kHex[data[i] & 0x0F];
    }
    m_runLog.Record(fact, detail);
}
