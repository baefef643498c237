/*
 * Checks and rewrites a typed IPv4 address: Normalise trims spaces and tabs, then reads four
 * dot-separated octets through ReadOctet, which advances a shared position.
 */
#include "link/CDottedAddress.h"

namespace
{
constexpr int kOctets = 4;
constexpr int kMaxDigits = 3;
constexpr int kMaxOctet = 255;
const char kBlanks[] = " \t";

bool IsDigit(char character)
{
    return character >= '0' && character <= '9';
}

// Reads one octet at text[at...]; moves at past it.
bool ReadOctet(const std::string& text, std::string::size_type& at, int& value)
{
    value = 0;
    int digits = 0;
    while (at < text.size() && IsDigit(text[at]))
    {
        // A fourth digit fails even for zeros, so "0000" is refused.
        if (++digits > kMaxDigits)
            return false;
        value = value * 10 + (text[at++] - '0');
    }
    // No digit at all, as in "1..2.3", fails here.
    return digits > 0 && value <= kMaxOctet;
}
} // namespace

bool CDottedAddress::Normalise(const std::string& typed, std::string& dotted)
{
    const std::string::size_type first = typed.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return false;
    const std::string text = typed.substr(first, typed.find_last_not_of(kBlanks) - first + 1);
    std::string plain;
    std::string::size_type at = 0;
    for (int octet = 0; octet < kOctets; ++octet)
    {
        if (octet > 0 && (at >= text.size() || text[at++] != '.'))
            return false;
        int value = 0;
        if (!ReadOctet(text, at, value))
            return false;
        // to_string drops leading zeros, so "010" is written as "10".
        plain += (octet > 0 ? "." : "") + std::to_string(value);
    }
    // Anything left after the fourth octet, such as a fifth one, fails.
    if (at != text.size())
        return false;
    dotted = plain;
    return true;
}
