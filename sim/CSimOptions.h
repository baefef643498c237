#pragma once
#include "sim/CServerOptions.h"

#include <string>

// The simulator's command line: "--name VALUE" or "--name=VALUE", "-h" for --help. Every option
// but --state may be left out; --help and --version need no other.
struct CSimOptions
{
    std::string scenarioPath;
    std::string stateDir;
    std::string transcriptPath;
    std::string readyFile;
    CServerOptions server;
    bool help = false;
    bool version = false;

    // False when an argument is unknown, lacks its value or has a bad one, or --state is
    // missing; error then says which.
    static bool Parse(int argc, const char* const* argv, CSimOptions& options, std::string& error);

    static const char* Usage();
};
