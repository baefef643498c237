/*
 * Prepares the standard streams and parses the command line, then prints the help or the version,
 * or runs the terminal app. Each failure becomes an exit code: kNotStarted before the run,
 * kNotUpgraded when the app throws.
 */
#include "frontend/TimeScale.h"
#include "terminal/CCommandLine.h"
#include "terminal/CStandardStreams.h"
#include "terminal/CTerminalApp.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace
{
const char kVersion[] = "corvane-upgrade " CORVANE_VERSION "\n";
const char kTryHelp[] = "Try 'corvane-upgrade --help' for more information.\n";

// The help or the version; a write that fails (a full disk, a closed pipe) is an error too.
int Print(const char* text)
{
    // fflush catches a write that failed in the buffer after fputs appeared to succeed.
    if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0)
        return 0;
    std::fprintf(stderr, "corvane-upgrade: cannot write to standard output: %s\n",
                 std::strerror(errno));
    return CTerminalApp::kNotStarted;
}
} // namespace

int main(int argc, char** argv)
{
    if (!CStandardStreams::Prepare())
        return CTerminalApp::kNotStarted;
    CRunOptions options;
    std::string error;
    if (!CCommandLine::Parse(argc, argv, options, error))
    {
        std::fprintf(stderr, "corvane-upgrade: %s\n%s", error.c_str(), kTryHelp);
        return CTerminalApp::kNotStarted;
    }
    if (options.help || options.version)
        return Print(options.help ? CCommandLine::Usage() : kVersion);
    try
    {
        // The tick period shrinks as the time scale grows: 1000 ms at scale 1, 100 ms at scale 10.
        CTerminalApp app(options, kTimeScale, std::chrono::milliseconds(1000 / kTimeScale),
                         CORVANE_VERSION);
        return app.Run();
    }
    catch (const std::exception& failure)
    {
        std::fprintf(stderr, "corvane-upgrade: %s\n", failure.what());
        return CTerminalApp::kNotUpgraded;
    }
}
