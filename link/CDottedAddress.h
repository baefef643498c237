#pragma once
#include <string>

// An IPv4 address as an operator types it: four decimal numbers from 0 to 255 separated by dots,
// blanks around it allowed. A number with leading zeros is the decimal number it shows ("042" is
// 42), never octal as the classic address parsers read it, which would lead to another host.
class CDottedAddress
{
public:
    // The address in its plain dotted form ("192.168.42.243" for " 192.168.042.243"); false for
    // anything else: a host name, an IPv6 address, more or fewer than four numbers, a number
    // above 255 or of more than three digits, signs or other characters.
    static bool Normalise(const std::string& typed, std::string& dotted);
};
