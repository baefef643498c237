#pragma once
#include <optional>
#include <string>

// What the command line asks of a run. An option's value is empty when it was not given.
struct CRunOptions
{
    bool help = false;
    bool version = false;
    // Answers the introduction with OK and the confirmation with "Upgrade".
    bool yes = false;
    // Used as if typed into the address dialog: no broadcast, no probe at the factory address.
    std::optional<std::string> address;
    // With passwordFile, answers the login; "-" names standard input.
    std::optional<std::string> user;
    std::optional<std::string> passwordFile;
    // The run as JSON on standard output, one object a line.
    bool json = false;
    // The log's file; without it a new log under the user's state folder.
    std::optional<std::string> log;
    // The run up to its first change only: the appliance's readiness and whether it needs the
    // upgrade, nothing changed on it.
    bool check = false;
    // Only the search by broadcast, listing every appliance that answers.
    bool discover = false;
};
