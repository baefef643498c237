/*
 * Judges whether a typed address could belong to a Corvane. Judge first has CDottedAddress put the
 * text into plain dotted form, then rejects reserved ranges by the first number or the whole form,
 * and only then compares with this computer's own addresses. Reason turns each verdict into the
 * end of a sentence for the operator.
 */
#include "link/CApplianceAddress.h"

#include "link/CDottedAddress.h"
#include "platform/Socket.h"

#include <algorithm>

namespace
{
// The first number of an address in network byte order, whatever the host's byte order.
unsigned FirstOctet(const std::string& dotted)
{
    return static_cast<unsigned>(std::stoul(dotted.substr(0, dotted.find('.'))));
}
} // namespace

CApplianceAddress::Verdict CApplianceAddress::Judge(const std::string& typed, std::string& dotted)
{
    return Judge(typed, LocalIpv4Addresses(), dotted);
}

CApplianceAddress::Verdict CApplianceAddress::Judge(const std::string& typed,
                                                    const std::vector<std::uint32_t>& own,
                                                    std::string& dotted)
{
    // Every later test reads dotted, so nothing is judged unless Normalise accepted the text; the
    // first test that matches decides the verdict.
    if (!CDottedAddress::Normalise(typed, dotted))
        return Verdict::NotIpv4;
    const unsigned first = FirstOctet(dotted);
    if (first == 0)
        return Verdict::ThisNetwork;
    // An exact text comparison, which holds because dotted is already in plain form.
    if (dotted == "255.255.255.255")
        return Verdict::Broadcast;
    if (first >= 224 && first <= 239)
        return Verdict::Multicast;
    if (first == 127)
        return Verdict::Loopback;
    // ParseIpv4Address gives network byte order, the same order as own, so the values are compared
    // directly.
    if (std::find(own.begin(), own.end(), ParseIpv4Address(dotted)) != own.end())
        return Verdict::ThisComputer;
    return Verdict::Possible;
}

const char* CApplianceAddress::Reason(Verdict verdict)
{
    switch (verdict)
    {
    case Verdict::Possible:
        return "";
    case Verdict::NotIpv4:
        return "is no IPv4 address, four numbers from 0 to 255 separated by dots";
    case Verdict::ThisNetwork:
        return "stands for this network (0.x.x.x), not for a host on it";
    case Verdict::Broadcast:
        return "is the broadcast address, which reaches every host";
    case Verdict::Multicast:
        return "is a multicast group (224 to 239), not a host";
    case Verdict::Loopback:
        return "is a loopback address (127.x.x.x), which is this computer";
    case Verdict::ThisComputer:
        return "is an address of this computer";
    }
    // Reached only by a value outside the enumerators, which is given the same empty text as
    // Possible.
    return "";
}
