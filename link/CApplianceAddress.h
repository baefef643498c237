#pragma once
#include <cstdint>
#include <string>
#include <vector>

// An address typed or given for the Corvane, judged before anything is sent to it: an IPv4
// address (CDottedAddress) that some appliance on a network could have. This network's
// addresses (0.x.x.x), the limited broadcast, multicast groups, loopback and this computer's
// own addresses can never be an appliance; a run to one of them could only end in "Check the
// cables".
class CApplianceAddress
{
public:
    enum class Verdict
    {
        Possible,
        NotIpv4,
        ThisNetwork,
        Broadcast,
        Multicast,
        Loopback,
        ThisComputer
    };

    // Judges typed against the computer's own addresses as the system tells them; dotted
    // receives the plain dotted form of any IPv4 address.
    static Verdict Judge(const std::string& typed, std::string& dotted);
    // The same against the given own addresses (network byte order).
    static Verdict Judge(const std::string& typed, const std::vector<std::uint32_t>& own,
                         std::string& dotted);

    // Why no Corvane can have such an address, as the end of a sentence ("is the broadcast
    // address"); empty for Possible.
    static const char* Reason(Verdict verdict);
};
