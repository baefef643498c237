/*
 * Parses the command line against one table that maps option names to CRunOptions members through
 * pointers-to-member. A row with flag set marks a bool, and a row with value set fills an optional
 * string. CParser walks argv from index 1. A long option carries its value after '=' or in the
 * next argument, a short group is split letter by letter, and '--' ends parsing. The first problem
 * stops the walk and leaves its message in error, and options filled before it stay set.
 */
#include "terminal/CCommandLine.h"

namespace
{
// One row an option: a flag sets a bool, a valued option fills a string.
struct COptionRow
{
    const char* name;
    char shortName; // 0: none
    // Every row of kOptions sets exactly one of flag and value; Apply tests flag first.
    bool CRunOptions::*flag;
    std::optional<std::string> CRunOptions::*value;
};

// Only help and yes have short forms, so '-h' and '-y' are the only short options.
const COptionRow kOptions[] = {
    {"help", 'h', &CRunOptions::help, nullptr},
    {"version", 0, &CRunOptions::version, nullptr},
    {"address", 0, nullptr, &CRunOptions::address},
    {"user", 0, nullptr, &CRunOptions::user},
    {"password-file", 0, nullptr, &CRunOptions::passwordFile},
    {"yes", 'y', &CRunOptions::yes, nullptr},
    {"json", 0, &CRunOptions::json, nullptr},
    {"log", 0, nullptr, &CRunOptions::log},
    {"check", 0, &CRunOptions::check, nullptr},
    {"discover", 0, &CRunOptions::discover, nullptr},
};

const char kUsage[] =
    "Usage: corvane-upgrade [OPTION]...\n"
    "\n"
    "Upgrades the Corvane on the local network with the upgrade package in the current folder\n"
    "(UpgradeVersionNumber.txt, RequiredFiles.txt and the files it lists). Run it in the package\n"
    "folder and answer its questions, or give the answers as options.\n"
    "\n"
    "  --address ADDRESS     the Corvane's IPv4 address: no search by broadcast\n"
    "  --user NAME           the administrator's name for the login\n"
    "  --password-file FILE  the administrator's password: the first line of FILE, which only\n"
    "                        its owner may read; - reads it from standard input\n"
    "  -y, --yes             go on at the introduction and upgrade whatever version the Corvane\n"
    "                        reports\n"
    "      --json            write the run to standard output as JSON, one object a line (the\n"
    "                        terminal's own text then goes to standard error)\n"
    "      --log FILE        append the run's log to FILE instead of a new log under\n"
    "                        $XDG_STATE_HOME/corvane-upgrade (~/.local/state/corvane-upgrade),\n"
    "                        where the newest 20 logs of each Corvane are kept\n"
    "      --check           check that the Corvane is ready for the upgrade and say whether\n"
    "                        it needs one: find it, log in, ask its version, and change\n"
    "                        nothing (exit 0 when an upgrade could start, 1 when not)\n"
    "      --discover        list every Corvane that answers the search by broadcast, with its\n"
    "                        address, gateway and mask; nothing else is sent, no route added\n"
    "                        (exit 0 when at least one answered)\n"
    "  -h, --help            show this help and end\n"
    "      --version         show the program's version and end\n"
    "\n"
    "Without a terminal on standard input every question must be answered by an option.\n"
    "Ctrl-C cancels a question; during the file copy it asks whether to cancel the upgrade; a\n"
    "second Ctrl-C within two seconds ends the program at once. SIGTERM stops the upgrade at its\n"
    "next safe point; SIGHUP cancels the questions still to come.\n"
    "\n"
    "Exit status: 0 when the Corvane reports the package version at the end, 1 when the upgrade\n"
    "failed or was cancelled, 2 when it did not start, 130 when ended at once.\n";

const COptionRow* FindLong(const std::string& name)
{
    for (const COptionRow& row : kOptions)
        if (name == row.name)
            return &row;
    return nullptr;
}

const COptionRow* FindShort(char name)
{
    // The 0 test keeps rows without a short form out of the match.
    for (const COptionRow& row : kOptions)
        if (row.shortName != 0 && row.shortName == name)
            return &row;
    return nullptr;
}

bool IsShortGroup(const std::string& argument)
{
    // A lone '-' has size 1 and is not a group; Take then reports it as an unexpected argument.
    // Anything starting with '--' goes to the long-option path.
    return argument.size() >= 2 && argument[0] == '-' && argument[1] != '-';
}

class CParser
{
public:
    CParser(int argc, const char* const* argv, CRunOptions& options, std::string& error)
        : m_argc(argc), m_argv(argv), m_options(options), m_error(error)
    {
    }

    bool Run()
    {
        // m_index is a member because Apply advances it past a value taken from the next argument.
        for (m_index = 1; m_index < m_argc; ++m_index)
        {
            const std::string argument = m_argv[m_index];
            // Nothing may follow '--': on the last argument, the empty message makes Fail return
            // true, and a later argument is an error.
            if (argument == "--")
                return Fail(m_index + 1 < m_argc
                                ? "unexpected argument '" + std::string(m_argv[m_index + 1]) + "'"
                                : std::string());
            if (!Take(argument))
                return false;
        }
        return true;
    }

private:
    bool Take(const std::string& argument)
    {
        if (IsShortGroup(argument))
            return TakeShortGroup(argument);
        if (argument.rfind("--", 0) != 0)
            return Fail("unexpected argument '" + argument + "'");
        const std::size_t equals = argument.find('=');
        // Without '=', equals is npos and equals - 2 wraps to a huge count, so substr takes the
        // rest of the argument. For '--user=bob', equals is 6 and the name is 'user'.
        const COptionRow* row = FindLong(argument.substr(2, equals - 2));
        if (row == nullptr)
            return Fail("unknown option '" + argument + "'");
        // '--user' alone takes the next argument as its value; '--user=' attaches an empty value,
        // which Apply refuses.
        if (equals == std::string::npos)
            return Apply(*row, argument, std::nullopt);
        return Apply(*row, argument, argument.substr(equals + 1));
    }

    // "-yh" is "-y -h", as getopt bundles them; the short options take no value.
    bool TakeShortGroup(const std::string& argument)
    {
        for (std::size_t index = 1; index < argument.size(); ++index)
        {
            // Only flag rows have short letters, so Apply here never needs a value; argument is
            // passed for messages only.
            const COptionRow* row = FindShort(argument[index]);
            if (row == nullptr)
                return Fail("unknown option '-" + std::string(1, argument[index]) + "'" +
                            (argument.size() > 2 ? " in '" + argument + "'" : std::string()));
            if (!Apply(*row, argument, std::nullopt))
                return false;
        }
        return true;
    }

    bool Apply(const COptionRow& row, const std::string& argument,
               std::optional<std::string> attached)
    {
        // Messages name the long form even when a short letter was typed.
        const std::string shown = std::string("--") + row.name;
        if (row.flag != nullptr)
        {
            // '--yes=1' is refused. A flag may be repeated, since setting it true again changes
            // nothing.
            if (attached)
                return Fail("option '" + shown + "' takes no value");
            m_options.*row.flag = true;
            return true;
        }
        // A value already present in options counts as given, whether it came from an earlier
        // argument or was set before Parse.
        if (m_options.*row.value)
            return Fail("option '" + shown + "' given twice");
        if (!attached)
        {
            // A valued option as the last argument has nothing to take; the message shows the
            // argument as typed.
            if (m_index + 1 >= m_argc)
                return Fail("option '" + argument + "' needs a value");
            // The next argument is taken whatever it looks like, so '--user --yes' sets user to
            // '--yes'.
            attached = m_argv[++m_index];
        }
        // An empty value is refused whether given as '--log=' or as an empty next argument.
        if (attached->empty())
            return Fail("option '" + shown + "' needs a value that is not empty");
        m_options.*row.value = std::move(attached);
        return true;
    }

    // An empty message means the argument list ended well at "--".
    bool Fail(const std::string& message)
    {
        m_error = message;
        // Returns true only for the empty message, so callers can return its result directly.
        return message.empty();
    }

    const int m_argc;
    const char* const* m_argv;
    CRunOptions& m_options;
    std::string& m_error;
    int m_index = 1;
};
} // namespace

bool CCommandLine::Parse(int argc, const char* const* argv, CRunOptions& options,
                         std::string& error)
{
    // Cleared first, so a successful parse, including one ending at '--', leaves error empty.
    error.clear();
    return CParser(argc, argv, options, error).Run();
}

const char* CCommandLine::Usage()
{
    return kUsage;
}
