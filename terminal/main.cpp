#include "frontend/TimeScale.h"
#include "terminal/CTerminalApp.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace
{
const char kUsage[] =
    "Usage: corvane-upgrade [--help | --version]\n"
    "\n"
    "Upgrades the Corvane on the local network with the upgrade package in the current folder\n"
    "(UpgradeVersionNumber.txt, RequiredFiles.txt and the files it lists). Run it in the package\n"
    "folder and answer its questions. Ctrl-C cancels a question; during the file copy it asks\n"
    "whether to cancel the upgrade; a second Ctrl-C within two seconds ends the program at once.\n"
    "\n"
    "Exit status: 0 when the Corvane reports the package version at the end, 1 when the upgrade\n"
    "failed or was cancelled, 2 when it did not start, 130 when ended at once.\n";
const char kVersion[] = "corvane-upgrade " CORVANE_VERSION "\n";
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
    {
        const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
        const bool version = argc == 2 && std::strcmp(argv[1], "--version") == 0;
        if (help || version)
        {
            std::fputs(help ? kUsage : kVersion, stdout);
            return 0;
        }
        std::fprintf(stderr, "corvane-upgrade: unknown argument '%s'\n\n%s", argv[1], kUsage);
        return CTerminalApp::kNotStarted;
    }
    try
    {
        CTerminalApp app(kTimeScale, std::chrono::milliseconds(1000 / kTimeScale));
        return app.Run();
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "corvane-upgrade: %s\n", error.what());
        return CTerminalApp::kNotUpgraded;
    }
}
