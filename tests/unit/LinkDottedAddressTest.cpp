/*
 * Checks that CDottedAddress::Normalise accepts four dot-separated decimal parts of 0 to 255, each
 * at most three digits, with surrounding whitespace trimmed. Its output is the form without
 * leading zeros. Any other text is refused and leaves the output string as it was.
 */
#include "link/CDottedAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct AddressCase
{
    const char* typed;
    const char* dotted; // null when the text is refused
};

class DottedAddressTest : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(DottedAddressTest, ReadsFourDecimalNumbersOnly)
{
    // A sentinel: a refused text must leave the caller's string untouched.
    std::string dotted = "unchanged";
    const bool accepted = CDottedAddress::Normalise(GetParam().typed, dotted);
    EXPECT_EQ(accepted, GetParam().dotted != nullptr) << GetParam().typed;
    EXPECT_EQ(dotted, GetParam().dotted != nullptr ? GetParam().dotted : "unchanged");
}

// "192.168.42.0255" is refused although 0255 is 255, because a fourth digit is too many. Hex, a
// single integer, IPv6, names, signs, inner spaces and empty parts are all refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, DottedAddressTest,
    ::testing::Values(
        AddressCase{"192.168.42.253", "192.168.42.253"},
        // Leading zeros are decimal: octal would make 042 into 34 and reach another host.
        AddressCase{"192.168.042.243", "192.168.42.243"},
        AddressCase{"010.000.000.010", "10.0.0.10"}, AddressCase{"0.0.0.0", "0.0.0.0"},
        AddressCase{"255.255.255.255", "255.255.255.255"},
        AddressCase{"  192.168.42.7\t", "192.168.42.7"}, AddressCase{"192.168.42.256", nullptr},
        AddressCase{"192.168.42.0255", nullptr}, AddressCase{"192.168.42", nullptr},
        AddressCase{"192.168.42.1.5", nullptr}, AddressCase{"192.168.42.", nullptr},
        AddressCase{".192.168.42.1", nullptr}, AddressCase{"192..42.1", nullptr},
        AddressCase{"0x7f.0.0.1", nullptr}, AddressCase{"3232246525", nullptr},
        AddressCase{"::1", nullptr}, AddressCase{"::ffff:192.168.42.1", nullptr},
        AddressCase{"corvane.local", nullptr}, AddressCase{"localhost", nullptr},
        AddressCase{"192.168.42.1 x", nullptr}, AddressCase{"192.168. 42.1", nullptr},
        AddressCase{"+192.168.42.1", nullptr}, AddressCase{"-1.168.42.1", nullptr},
        AddressCase{"   ", nullptr}, AddressCase{"", nullptr}));
} // namespace
