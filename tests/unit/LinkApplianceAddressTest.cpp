/*
 * Checks CApplianceAddress::Judge, which takes typed text and returns Possible, or the verdict
 * that refuses it. The refusals are: not IPv4, this network (0.x.x.x), broadcast, multicast,
 * loopback, or one of this computer's own addresses. The first test passes a fixed own-address
 * list. The second uses the system's addresses through the overload without a list. Reason must
 * give text for every refusal and none for Possible.
 */
#include "link/CApplianceAddress.h"
#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Verdict = CApplianceAddress::Verdict;

struct JudgedCase
{
    const char* typed;
    Verdict verdict;
};

const JudgedCase kCases[] = {
    {"192.168.42.253", Verdict::Possible},
    {" 010.000.000.010 ", Verdict::Possible},
    {"1.0.0.0", Verdict::Possible},
    {"223.255.255.254", Verdict::Possible},
    {"240.0.0.1", Verdict::Possible},
    {"255.255.255.254", Verdict::Possible},
    {"corvane.local", Verdict::NotIpv4},
    {"192.168.42.256", Verdict::NotIpv4},
    {"0.0.0.0", Verdict::ThisNetwork},
    {"0.1.2.3", Verdict::ThisNetwork},
    {"000.000.000.000", Verdict::ThisNetwork},
    {"255.255.255.255", Verdict::Broadcast},
    {"224.0.0.1", Verdict::Multicast},
    {"239.255.255.250", Verdict::Multicast},
    {"127.0.0.1", Verdict::Loopback},
    {"127.255.0.9", Verdict::Loopback},
    {"10.1.2.3", Verdict::ThisComputer},
    {" 192.168.001.009", Verdict::ThisComputer},
};

TEST(ApplianceAddressTest, RefusesAddressesNoApplianceCanHave)
{
    const std::vector<std::uint32_t> own = {ParseIpv4Address("10.1.2.3"),
                                            ParseIpv4Address("192.168.1.9")};
    for (const JudgedCase& c : kCases)
    {
        std::string dotted;
        EXPECT_EQ(CApplianceAddress::Judge(c.typed, own, dotted), c.verdict) << c.typed;
        // Reason is empty exactly when the verdict is Possible, so every refusal has a message to
        // show.
        EXPECT_EQ(std::string(CApplianceAddress::Reason(c.verdict)).empty(),
                  c.verdict == Verdict::Possible)
            << c.typed;
    }
}

// What the system tells of this computer: its loopback at least, which is refused as loopback
// before it is looked for among the computer's addresses; every other one of them is refused.
TEST(ApplianceAddressTest, TheComputersOwnAddressesAreRefused)
{
    // ASSERT because an empty list would let the loop pass without checking anything.
    const std::vector<std::uint32_t> own = LocalIpv4Addresses();
    ASSERT_FALSE(own.empty());
    for (const std::uint32_t address : own)
    {
        const std::string dotted = FormatIpv4Address(address);
        std::string judged;
        const Verdict verdict = CApplianceAddress::Judge(dotted, judged);
        EXPECT_TRUE(verdict == Verdict::ThisComputer || verdict == Verdict::Loopback) << dotted;
        // The dotted text Judge writes back equals the system's own formatting of the same
        // address.
        EXPECT_EQ(judged, dotted);
    }
}
} // namespace
