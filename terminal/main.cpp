#include "frontend/TimeScale.h"
#include "terminal/CTerminalApp.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace
{
const char kUsage[] =
    "Usage: corvane-upgrade [--json] [--log FILE]\n"
    "       corvane-upgrade --help | --version\n"
    "\n"
    "Upgrades the Corvane on the local network with the upgrade package in the current folder\n"
    "(UpgradeVersionNumber.txt, RequiredFiles.txt and the files it lists). Run it in the package\n"
    "folder and answer its questions. Ctrl-C cancels a question; during the file copy it asks\n"
    "whether to cancel the upgrade; a second Ctrl-C within two seconds ends the program at once.\n"
    "\n"
    "  --json      write the run to standard output as JSON, one object a line (the terminal's\n"
    "              own text then goes to standard error)\n"
    "  --log FILE  append the run's log to FILE instead of a new log under\n"
    "              $XDG_STATE_HOME/corvane-upgrade (~/.local/state/corvane-upgrade), where the\n"
    "              newest 20 logs are kept\n"
    "  --help      show this text\n"
    "  --version   show the program's version\n"
    "\n"
    "Exit status: 0 when the Corvane reports the package version at the end, 1 when the upgrade\n"
    "failed or was cancelled, 2 when it did not start, 130 when ended at once.\n";
const char kVersion[] = "corvane-upgrade " CORVANE_VERSION "\n";

// The run's options; false, with a message, when an argument is not one of them.
bool ParseRecordOptions(int argc, char** argv, CRunRecord::Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--json")
            options.json = true;
        else if (argument == "--log" && i + 1 < argc && argv[i + 1][0] != '\0')
            options.logPath = argv[++i];
        else
        {
            std::fprintf(stderr, "corvane-upgrade: %s '%s'\n\n%s",
                         argument == "--log" ? "a file name must follow" : "unknown argument",
                         argv[i], kUsage);
            return false;
        }
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 &&
        (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0))
    {
        std::fputs(std::strcmp(argv[1], "--help") == 0 ? kUsage : kVersion, stdout);
        return 0;
    }
    CRunRecord::Options record;
    if (!ParseRecordOptions(argc, argv, record))
        return CTerminalApp::kNotStarted;
    try
    {
        CTerminalApp app(kTimeScale, std::chrono::milliseconds(1000 / kTimeScale), record,
                         CORVANE_VERSION);
        return app.Run();
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "corvane-upgrade: %s\n", error.what());
        return CTerminalApp::kNotUpgraded;
    }
}
