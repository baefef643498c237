#pragma once
#include <optional>
#include <string>

// The answers that the command line gives to the worker's questions in advance.
struct CGivenAnswers
{
    // The confirmation is answered "Upgrade".
    bool yes = false;
    // Together they answer the first login; a second login question means they were refused.
    std::optional<std::string> user;
    std::optional<std::string> password;
};
