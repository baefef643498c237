#pragma once
#include "terminal/CRunOptions.h"

#include <string>

// The program's options in the GNU style: "--name VALUE" or "--name=VALUE", short forms where
// they exist, "--" ending the options. The program takes no other argument.
class CCommandLine
{
public:
    // False when an argument is unknown, lacks its value, is repeated or is not an option;
    // error then says which.
    static bool Parse(int argc, const char* const* argv, CRunOptions& options, std::string& error);

    static const char* Usage();
};
