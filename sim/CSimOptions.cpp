/*
 * Turns the command line into CSimOptions. Each argument is either a help or version flag, or an
 * option from a table whose row holds a function that checks and stores its value. That value
 * follows '=' in the same argument or is the next argument. Parsing stops at the first bad
 * argument and leaves a message in error.
 */
#include "sim/CSimOptions.h"

#include <cstdlib>

namespace
{
const char kUsage[] =
    "Usage: corvane-sim --state DIR [OPTION]...\n"
    "\n"
    "Plays a Corvane appliance: the discovery responder (UDP 244), the command service (TCP 244)\n"
    "and an FTP server (TCP 21). It keeps the appliance's disk in DIR and records everything it\n"
    "receives in a transcript. Run it only on a private network of its own: it answers every\n"
    "search for a Corvane.\n"
    "\n"
    "      --state DIR              the appliance's disk, made if missing (required)\n"
    "      --scenario FILE          how the appliance behaves; without it, a healthy one\n"
    "      --transcript FILE        append the transcript to FILE instead of\n"
    "                               DIR/transcript.jsonl\n"
    "      --time-scale N           divide every wait of the scenario by N (above 0)\n"
    "      --bind ADDRESS           the IPv4 address the three services listen on\n"
    "                               (default 0.0.0.0, which discovery needs)\n"
    "      --ready-file FILE        write the process id to FILE once every service listens\n"
    "      --command-port PORT      the command service's TCP port instead of 244\n"
    "      --ftp-port PORT          the FTP server's TCP port instead of 21\n"
    "      --discovery-port PORT    the discovery responder's UDP port instead of 244\n"
    "  -h, --help                   show this help and end\n"
    "      --version                show the program's version and end\n"
    "\n"
    "SIGTERM or SIGINT (Ctrl-C) stops it; the transcript then ends with a stop record.\n"
    "\n"
    "Exit status: 0 when stopped by a signal, 1 when a service cannot listen or the state\n"
    "folder or the transcript cannot be made, 2 for a bad command line or scenario.\n";

// Accepts only a whole decimal number from 1 to 65535: "21x" fails because end stops at 'x', and
// "0" or "70000" fail the range test. The empty test is needed because strtol leaves end on the
// terminating zero of an empty string.
bool ParsePort(const std::string& text, std::uint16_t& port)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 1 || value > 65535)
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

bool ParseScale(const std::string& text, double& scale)
{
    char* end = nullptr;
    scale = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && scale > 0 && scale <= 1e6;
}

// Stores any non-empty text; "--state=" with nothing after the sign is refused.
bool ParseText(const std::string& text, std::string& value)
{
    value = text;
    return !text.empty();
}

// One row an option with a value: its name, and what stores the value (false when the option
// cannot take it).
struct CValuedOption
{
    const char* name;
    bool (*store)(const std::string& value, CSimOptions& options);
};

// Every option that takes a value. A name missing here is reported as unknown, so a new valued
// option needs both a row and a field to store into.
const CValuedOption kValuedOptions[] = {
    {"--state", [](const std::string& v, CSimOptions& o) { return ParseText(v, o.stateDir); }},
    {"--scenario",
     [](const std::string& v, CSimOptions& o) { return ParseText(v, o.scenarioPath); }},
    {"--transcript",
     [](const std::string& v, CSimOptions& o) { return ParseText(v, o.transcriptPath); }},
    {"--time-scale",
     [](const std::string& v, CSimOptions& o) { return ParseScale(v, o.server.timeScale); }},
    {"--bind",
     [](const std::string& v, CSimOptions& o) { return ParseText(v, o.server.bindAddress); }},
    {"--ready-file",
     [](const std::string& v, CSimOptions& o) { return ParseText(v, o.readyFile); }},
    {"--command-port",
     [](const std::string& v, CSimOptions& o) { return ParsePort(v, o.server.commandPort); }},
    {"--ftp-port",
     [](const std::string& v, CSimOptions& o) { return ParsePort(v, o.server.ftpPort); }},
    {"--discovery-port",
     [](const std::string& v, CSimOptions& o) { return ParsePort(v, o.server.discoveryPort); }},
};

// Exact-name linear search; null tells Parse the argument is unknown.
const CValuedOption* FindValued(const std::string& name)
{
    for (const CValuedOption& option : kValuedOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}
} // namespace

bool CSimOptions::Parse(int argc, const char* const* argv, CSimOptions& options, std::string& error)
{
    error.clear();
    // Options may repeat, and each store overwrites its field, so the last one wins.
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        // The flags are matched whole before any split at '=', so "--help=1" is unknown. They do
        // not end parsing, so a bad argument after them still fails.
        if (argument == "-h" || argument == "--help")
        {
            options.help = true;
            continue;
        }
        if (argument == "--version")
        {
            options.version = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const CValuedOption* option = FindValued(name);
        if (option == nullptr)
        {
            error = "unknown option '" + argument + "'";
            return false;
        }
        // Without '=', the next argument is taken as the value whatever it looks like. So "--state
        // --scenario x" stores "--scenario" as the state folder and then rejects "x" as unknown.
        if (equals == std::string::npos && i + 1 >= argc)
        {
            error = "option '" + name + "' needs a value";
            return false;
        }
        const std::string value =
            equals == std::string::npos ? argv[++i] : argument.substr(equals + 1);
        if (!option->store(value, options))
        {
            error = "option '" + name + "' cannot take the value '" + value + "'";
            return false;
        }
    }
    // Checked only after every argument is read, so --help without --state still succeeds.
    if (options.stateDir.empty() && !options.help && !options.version)
    {
        error = "option '--state' is required";
        return false;
    }
    return true;
}

const char* CSimOptions::Usage()
{
    return kUsage;
}
