#pragma once
#include "link/CAddressReply.h"
#include "platform/RunLog.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CDatagramSocket;
class IClock;
class IOperator;
class IProcessLauncher;

// Finds the appliance on the local network by UDP broadcast: a presence probe whose window
// always runs its full length (so that a second appliance is noticed), then an address query
// answered with the appliance's address, gateway and mask. When the appliance lies outside the
// gateway's subnet, a host route to it is added with the system's route command.
class CApplianceFinder
{
public:
    static constexpr int kFound = 1;
    static constexpr int kNotFound = 0;
    static constexpr int kStop = -2;

    static constexpr unsigned short kDiscoveryPort = 244;
    // Each window lasts this long by the clock's tick count, polled every kPollPauseMs.
    static constexpr std::uint32_t kWindowMs = 2000;
    static constexpr int kPollPauseMs = 1;

    // What a survey of the network heard.
    struct CSurvey
    {
        // The address replies of the appliances that answered both datagrams, as they came.
        std::vector<CAddressReply> appliances;
        // The senders that answered the presence probe but not the address query.
        std::vector<std::uint32_t> unanswered;
    };

    CApplianceFinder(IClock& clock, IOperator& op, IProcessLauncher& processes,
                     IRunLog& runLog = IRunLog::None());

    // kFound with the appliance's dotted address in address (capacity bytes, terminator
    // included); kNotFound when nothing usable answered or the route could not be added
    // (address may be filled then); kStop when the run must end (the message has been shown).
    int FindAppliance(char* address, std::size_t capacity);

    // kFound with the presence reply's dotted sender address, kNotFound, or kStop.
    int ProbeForAppliance(std::string& sender);

    // address is the probe's sender on the way in and the reply's appliance address on the way
    // out; mask and gateway come from the reply. On false nothing is set.
    bool QueryApplianceAddress(std::uint32_t& address, std::uint32_t& mask, std::uint32_t& gateway);

    // Runs "route add <address> <gateway>", both formatted from their 32-bit values so that
    // nothing received from the network can add words to the command.
    bool AddHostRoute(std::uint32_t gateway, std::uint32_t address);

    // Every appliance that answers, for a list rather than a run: the presence probe, whose
    // window runs its full length and takes each sender once (more than one is no fault here),
    // then the address query, whose window ends once each of them has answered. Nothing else is
    // sent and no route is added. False when a datagram cannot be sent (the message has been
    // shown).
    bool SurveyAppliances(CSurvey& survey);

private:
    static constexpr int kStartOver = 2;

    // Polls socket for one window, handing each datagram of at most capacity bytes (no more than
    // an address reply's) to take, until take says it is done (true) or the window closes
    // (false).
    using DatagramTaker =
        std::function<bool(const unsigned char* data, int length, std::uint32_t sender)>;
    bool PollWindow(CDatagramSocket& socket, int capacity, const DatagramTaker& take);

    int ProbeOnce(std::string& sender);
    bool CollectPresenceReplies(std::vector<std::uint32_t>& senders);
    bool CollectAddressReplies(CSurvey& survey);
    bool OpenBroadcastSocket(CDatagramSocket& socket, unsigned char datagram);
    // Records why the search could not be made, as the system gives it, and tells the operator.
    bool SearchFailed(const char* step);
    bool WindowIsOpen(std::uint32_t start);
    void RecordDatagram(RunFact fact, std::uint32_t address, unsigned short port,
                        const unsigned char* data, int length);

    IClock& m_clock;
    IOperator& m_operator;
    IProcessLauncher& m_processes;
    IRunLog& m_runLog;
};
