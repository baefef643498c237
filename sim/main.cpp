// corvane-sim: a stand-in for the Corvane appliance on the test network. See README.md.
#include "sim/CAppliance.h"
#include "sim/CScenario.h"
#include "sim/CSimOptions.h"
#include "sim/CSimServer.h"
#include "sim/CTranscript.h"
#include "sim/SimLog.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The version macro must expand to a string literal, since it is joined to its neighbours by
// literal concatenation.
const char kVersion[] = "corvane-sim " CORVANE_VERSION "\n";

// Set by SIGTERM and SIGINT; volatile sig_atomic_t lets the handler write it and the server loop
// read it.
volatile std::sig_atomic_t g_stop = 0;
// Incremented by each SIGUSR1; the server reacts to its changes, not to its value.
volatile std::sig_atomic_t g_releases = 0;

void RequestRelease(int)
{
    g_releases = g_releases + 1;
}

void RequestStop(int)
{
    g_stop = 1;
}

// The help or the version; a write that fails (a full disk, a closed pipe) is an error too.
int Print(const char* text)
{
    // fputs returns a non-negative value on success; fflush pushes buffered output out now, so an
    // error such as a closed pipe is seen here and not lost at exit.
    if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0)
        return 0;
    LogLine(std::string("cannot write to standard output: ") + std::strerror(errno));
    return 1;
}

bool ReadScenario(const std::string& path, CScenario& scenario)
{
    // No path means the default-constructed scenario, which counts as success.
    if (path.empty())
        return true;
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        LogLine("cannot read scenario " + path + ": " + std::strerror(errno));
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    CScenarioReader reader;
    if (reader.Read(text.str(), scenario))
        return true;
    // Every parse error is logged, each prefixed with the scenario path.
    for (const auto& error : reader.Errors())
        LogLine(path + ": " + error);
    return false;
}

bool WriteReadyFile(const std::string& path)
{
    if (path.empty())
        return true;
    // Writing to a .tmp sibling and renaming it means a watcher never reads a half-written ready
    // file, because rename replaces path in one step on the same file system.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << ::getpid() << '\n';
        // Checked after the write, so a failed open and a failed write both return false.
        if (!out)
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

void InstallSignalHandlers()
{
    // Zero-initialised, so sa_flags is 0 for all three handlers.
    struct sigaction action
    {
    };
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    action.sa_handler = RequestRelease;
    sigaction(SIGUSR1, &action, nullptr);
    // With SIGPIPE ignored, a write to a closed socket fails with EPIPE instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);
}
} // namespace

int main(int argc, char** argv)
{
    CSimOptions options;
    std::string error;
    if (!CSimOptions::Parse(argc, argv, options, error))
    {
        std::fprintf(stderr, "corvane-sim: %s\n\n%s", error.c_str(), CSimOptions::Usage());
        // Exit code 2 is used for bad arguments and an unreadable scenario, 1 for failures once
        // the run has begun.
        return 2;
    }
    if (options.help || options.version)
        return Print(options.help ? CSimOptions::Usage() : kVersion);
    CScenario scenario;
    if (!ReadScenario(options.scenarioPath, scenario))
        return 2;
    // A folder that already exists is accepted; any other mkdir failure stops the run.
    if (::mkdir(options.stateDir.c_str(), 0755) != 0 && errno != EEXIST)
    {
        LogLine("cannot create state folder " + options.stateDir + ": " + std::strerror(errno));
        return 1;
    }
    if (options.transcriptPath.empty())
        options.transcriptPath = options.stateDir + "/transcript.jsonl";
    // Appended in binary mode, so earlier transcripts are kept. Declared before transcript,
    // appliance and server, so it is closed only after they are destroyed.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> transcriptFile(
        std::fopen(options.transcriptPath.c_str(), "ab"), &std::fclose);
    if (!transcriptFile)
    {
        LogLine("cannot open transcript " + options.transcriptPath + ": " + std::strerror(errno));
        return 1;
    }
    // Installed before the server starts, so a stop signal during startup sets g_stop instead of
    // ending the process.
    InstallSignalHandlers();
    CTranscript transcript(transcriptFile.get());
    CAppliance appliance(scenario, options.stateDir, transcript);
    CSimServer server(appliance, options.server);
    if (!server.Start(error))
    {
        LogLine(error);
        return 1;
    }
    // Written only after every listener is bound, so whoever waits for the file can connect at
    // once.
    if (!WriteReadyFile(options.readyFile))
    {
        LogLine("cannot write ready file " + options.readyFile);
        return 1;
    }
    server.Run(g_stop, g_releases);
    return 0;
}
