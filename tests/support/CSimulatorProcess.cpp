/*
 * Runs the simulator as a child process inside a test-bed network namespace through "ip netns
 * exec". A temporary folder holds the scenario file, the simulator's state subfolder, the
 * transcript, the log and the ready file. The constructor creates that folder and calls Start,
 * which writes the scenario, forks through Launch and polls WaitReady; if the simulator does not
 * get ready, Start stops the child and throws with the log. m_pid is -1 whenever no child is held,
 * which Stop and IsRunning both rely on. The transcript queries re-read the transcript file on
 * every call.
 */
#include "tests/support/CSimulatorProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef CORVANE_SIM_PATH
// Without a path from the build, execvp searches PATH for this name; CORVANE_SIM overrides it at
// run time.
#define CORVANE_SIM_PATH "corvane-sim"
#endif

namespace
{
// A missing file writes nothing into text, so the result is an empty string.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Under TMPDIR when set, so that a caller keeping the state (CORVANE_KEEP_SIM_STATE) finds its
// runs' folders apart from everyone else's.
std::string MakeTemporaryFolder()
{
    // mkdtemp rewrites the trailing XXXXXX in place and creates the folder; writing through data()
    // is valid since C++17.
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-sim.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a state folder for the simulator");
    return pattern;
}

bool Elapsed(std::chrono::steady_clock::time_point start, int ms)
{
    return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(ms);
}
} // namespace

CSimulatorProcess::CSimulatorProcess(const std::string& scenarioText)
    : CSimulatorProcess(scenarioText, COptions())
{
}

CSimulatorProcess::CSimulatorProcess(const std::string& scenarioText, const COptions& options)
    : m_options(options), m_stateDir(MakeTemporaryFolder())
{
    m_readyFile = m_stateDir + "/ready";
    // A constructor that throws never runs the destructor, so the folder must be removed here
    // before rethrowing.
    try
    {
        Start(scenarioText);
    }
    catch (const std::runtime_error&)
    {
        RemoveStateDir();
        throw;
    }
}

void CSimulatorProcess::PowerCycle(const std::string& scenarioText)
{
    Stop();
    // The previous run's ready file must go, or WaitReady would see it and return at once; a file
    // that is already missing (ENOENT) is fine.
    if (::unlink(m_readyFile.c_str()) != 0 && errno != ENOENT)
        throw std::runtime_error("cannot remove the simulator's ready file " + m_readyFile);
    Start(scenarioText);
}

void CSimulatorProcess::Start(const std::string& scenarioText)
{
    const std::string scenarioPath = m_stateDir + "/scenario.txt";
    // The temporary stream is flushed and closed at the end of this statement, before Launch, and
    // trunc lets a shorter scenario replace a longer one.
    std::ofstream(scenarioPath, std::ios::binary | std::ios::trunc) << scenarioText;
    Launch(scenarioPath);
    if (!WaitReady())
    {
        // Stop reaps the child if it still runs; if IsRunning has already reaped it, m_pid is -1
        // and Stop does nothing.
        Stop();
        throw std::runtime_error("corvane-sim did not become ready in " +
                                 NamespaceOf(m_options.appliance) + "; its log:\n" + Log());
    }
}

CSimulatorProcess::~CSimulatorProcess()
{
    Stop();
    RemoveStateDir();
}

void CSimulatorProcess::RemoveStateDir()
{
    // Any value of the variable, even an empty one, keeps the folder for inspection.
    if (std::getenv("CORVANE_KEEP_SIM_STATE") != nullptr)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(m_stateDir, ignored);
}

void CSimulatorProcess::Launch(const std::string& scenarioPath)
{
    // to_string writes the time scale with six decimals, so 1.0 is passed as "1.000000".
    std::vector<std::string> arguments = {"ip",
                                          "netns",
                                          "exec",
                                          NamespaceOf(m_options.appliance),
                                          SimulatorPath(),
                                          "--scenario",
                                          scenarioPath,
                                          "--state",
                                          m_stateDir + "/state",
                                          "--transcript",
                                          TranscriptPath(),
                                          "--time-scale",
                                          std::to_string(m_options.timeScale),
                                          "--ready-file",
                                          m_readyFile};
    if (!m_options.bindAddress.empty())
    {
        arguments.push_back("--bind");
        arguments.push_back(m_options.bindAddress);
    }
    arguments.insert(arguments.end(), m_options.extraArguments.begin(),
                     m_options.extraArguments.end());
    // The pointers point into the strings of arguments, which is built before fork, so the child
    // holds its own copy when execvp runs.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const std::string logPath = LogPath();
    // Everything the child needs is computed before fork, so between fork and exec the child only
    // calls open, dup2, execvp and _exit.
    m_pid = ::fork();
    if (m_pid < 0)
        throw std::runtime_error("cannot fork for the simulator");
    if (m_pid == 0)
    {
        // O_APPEND lets the log of every power cycle pile up in one file; if open fails, the child
        // keeps the parent's stdout and stderr.
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0)
        {
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
        }
        ::execvp(argv[0], argv.data());
        // Reached only when execvp fails; _exit skips the destructors and exit handlers of the
        // copied parent state, and 127 follows the shell's command-not-found convention.
        _exit(127);
    }
}

bool CSimulatorProcess::WaitReady()
{
    const auto start = std::chrono::steady_clock::now();
    // Polls every 20 ms, and gives up early once the child has exited without writing the ready
    // file.
    while (!Elapsed(start, m_options.readyTimeoutMs))
    {
        if (::access(m_readyFile.c_str(), F_OK) == 0)
            return true;
        if (!IsRunning())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool CSimulatorProcess::IsRunning()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    // WNOHANG reaps without blocking; after the child is reaped, m_pid becomes -1 so that a later
    // Stop returns -1 without sending a signal, while a waitpid error still counts as running.
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
    {
        m_pid = -1;
        return false;
    }
    return true;
}

int CSimulatorProcess::Stop()
{
    if (m_pid <= 0)
        return -1;
    ::kill(m_pid, SIGTERM);
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    // The loop ends once waitpid returns nonzero, which is either the reaped child or an error.
    while (::waitpid(m_pid, &status, WNOHANG) == 0)
    {
        if (Elapsed(start, 5000))
        {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = -1;
    // The raw waitpid status, to be read with WIFEXITED and its related macros.
    return status;
}

std::vector<CTranscriptRecord> CSimulatorProcess::Transcript() const
{
    return CTranscriptRecord::ReadFile(TranscriptPath());
}

std::vector<CTranscriptRecord> CSimulatorProcess::Records(const std::string& service,
                                                          const std::string& kind) const
{
    std::vector<CTranscriptRecord> chosen;
    // Each call re-reads the whole transcript, and an empty kind accepts every kind.
    for (auto& record : Transcript())
        if (record.Service() == service && (kind.empty() || record.Kind() == kind))
            chosen.push_back(record);
    return chosen;
}

bool CSimulatorProcess::WaitForRecords(const std::string& service, const std::string& kind,
                                       std::size_t count, int timeoutMs) const
{
    const auto start = std::chrono::steady_clock::now();
    // Re-reads the transcript every 20 ms until there are count matching records or timeoutMs has
    // passed.
    while (Records(service, kind).size() < count)
    {
        if (Elapsed(start, timeoutMs))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string CSimulatorProcess::ReadStateFile(const std::string& name) const
{
    return ReadWholeFile(m_stateDir + "/state/" + name);
}

std::string CSimulatorProcess::Log() const
{
    return ReadWholeFile(LogPath());
}

std::string CSimulatorProcess::BedName()
{
    const char* name = std::getenv("CORVANE_TESTBED");
    // An empty value counts as unset, so the default bed name is used.
    return name != nullptr && *name != '\0' ? name : "cvbed";
}

std::string CSimulatorProcess::NamespaceOf(const std::string& appliance)
{
    return BedName() + "-" + appliance;
}

std::string CSimulatorProcess::AddressOf(const std::string& appliance)
{
    // Any name other than "app2" gets app1's address.
    return appliance == "app2" ? "192.168.42.252" : "192.168.42.253";
}

std::string CSimulatorProcess::SimulatorPath()
{
    const char* path = std::getenv("CORVANE_SIM");
    return path != nullptr && *path != '\0' ? path : CORVANE_SIM_PATH;
}
