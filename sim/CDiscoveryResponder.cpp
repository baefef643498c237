/*
 * Turns one discovery datagram into the datagrams to send back. Answer classifies a one-byte
 * request, and AnswerPresence or AnswerAddress builds the healthy reply, bent as the scenario's
 * presence and addressReply settings say. PointOf names the fault point a datagram is, and Faulty
 * reshapes already built answers when the scenario's fault applies.
 */
#include "sim/CDiscoveryResponder.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>

namespace
{
std::string AddressBytes(std::uint32_t networkOrder)
{
    // The four bytes are copied as they lie in memory, so an address held in network order comes
    // out in network order.
    char bytes[4];
    std::memcpy(bytes, &networkOrder, sizeof bytes);
    return std::string(bytes, sizeof bytes);
}

std::uint32_t ParseAddress(const std::string& text)
{
    in_addr address{};
    inet_pton(AF_INET, text.c_str(), &address);
    return address.s_addr;
}
} // namespace

CDiscoveryResponder::CDiscoveryResponder(const CScenario& scenario) : m_scenario(scenario) {}

std::vector<CDiscoveryResponder::CAnswer>
CDiscoveryResponder::Answer(const std::string& datagram, std::uint32_t localAddress) const
{
    // Only single-byte datagrams are requests; an empty or longer datagram gets no answer.
    if (datagram.size() != 1)
        return {};
    // Taken as unsigned so that it compares correctly with the unsigned constants.
    const auto value = static_cast<unsigned char>(datagram[0]);
    if (value == kPresenceProbe)
        return AnswerPresence();
    if (value == kAddressQuery)
        return AnswerAddress(localAddress);
    return {};
}

std::vector<CDiscoveryResponder::CAnswer> CDiscoveryResponder::AnswerPresence() const
{
    const std::string reply(1, static_cast<char>(kPresenceReply));
    // Twice sends two datagrams; Long sends one datagram holding the reply byte twice; Wrong
    // answers with a different byte.
    switch (m_scenario.presence)
    {
    case CScenario::Presence::Normal:
        return {{reply, false}};
    case CScenario::Presence::None:
        return {};
    case CScenario::Presence::Twice:
        return {{reply, false}, {reply, false}};
    case CScenario::Presence::Wrong:
        return {{std::string(1, '\x03'), false}};
    case CScenario::Presence::Long:
        return {{reply + reply, false}};
    }
    return {};
}

std::vector<CDiscoveryResponder::CAnswer>
CDiscoveryResponder::AnswerAddress(std::uint32_t localAddress) const
{
    const std::uint32_t appliance =
        m_scenario.replyAddress == "auto" ? localAddress : ParseAddress(m_scenario.replyAddress);
    const std::string reply = AddressBytes(ParseAddress(m_scenario.gateway)) +
                              AddressBytes(appliance) + AddressBytes(ParseAddress(m_scenario.mask));
    switch (m_scenario.addressReply)
    {
    case CScenario::AddressReply::Normal:
        return {{reply, false}};
    case CScenario::AddressReply::None:
        return {};
    case CScenario::AddressReply::Short:
        // Short keeps the gateway and appliance address and drops the mask; Long appends four zero
        // bytes; OtherSender keeps the bytes but flags them to come from another sender.
        return {{reply.substr(0, 8), false}};
    case CScenario::AddressReply::Long:
        return {{reply + std::string(4, '\0'), false}};
    case CScenario::AddressReply::OtherSender:
        return {{reply, true}};
    }
    return {};
}

CScenarioFault::Point CDiscoveryResponder::PointOf(const std::string& datagram)
{
    if (datagram.size() != 1)
        return CScenarioFault::Point::None;
    const auto value = static_cast<unsigned char>(datagram[0]);
    if (value == kPresenceProbe)
        return CScenarioFault::Point::Presence;
    if (value == kAddressQuery)
        return CScenarioFault::Point::Address;
    return CScenarioFault::Point::None;
}

std::vector<CDiscoveryResponder::CAnswer>
CDiscoveryResponder::Faulty(const std::vector<CAnswer>& answers, const CScenarioFault& fault)
{
    using Kind = CScenarioFault::Kind;
    if (fault.AnswersNothing())
        return {};
    std::vector<CAnswer> faulty;
    // Each answer is reshaped on its own, so a doubled presence reply under a fault gives two
    // faulty datagrams.
    for (const auto& answer : answers)
    {
        switch (fault.kind)
        {
        case Kind::Empty:
            faulty.push_back({"", answer.fromOtherSender});
            break;
        case Kind::SingleByte:
            faulty.push_back({answer.bytes.substr(0, 1), answer.fromOtherSender});
            break;
        case Kind::ZeroBytes:
            faulty.push_back({std::string(answer.bytes.size(), '\0'), answer.fromOtherSender});
            break;
        case Kind::Huge:
            // The length is capped, so a fault.bytes of 100000 gives 65000 dots.
            faulty.push_back(
                {std::string(std::min<std::size_t>(fault.bytes, kMaxFaultDatagram), '.'),
                 answer.fromOtherSender});
            break;
        // Every kind not listed above lands here; a 12-byte address reply becomes 12 one-byte
        // datagrams.
        default: // a trickle: the answer a byte at a time
            for (char byte : answer.bytes)
                faulty.push_back({std::string(1, byte), answer.fromOtherSender});
            break;
        }
    }
    return faulty;
}
