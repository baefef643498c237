// The libcurl FTP adapter against a real FTP server (pyftpdlib) on loopback: what goes over the
// control connection, what arrives, and how refusals surface.
#include "platform/CSha256.h"
#include "platform/posix/CCurlInternet.h"
#include "tests/support/FileChanges.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Handed to posix_spawn below so the server process gets the test's own environment.
extern char** environ;

namespace
{
namespace fs = std::filesystem;

// The server is started with these credentials and every test but the refused login signs in with
// them, so the log shows them verbatim.
const char kUser[] = "admin";
const char kPassword[] = "corvane";

// A missing file yields an empty string, so Commands() on a log that was never written returns no
// lines.
std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWhole(const fs::path& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the next line reads or uploads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Bytes that a text-mode transfer would change: line ends of both kinds, zeros, high bytes.
std::string BinaryPattern(std::size_t size)
{
    // The pattern is fixed for a size, so PinOf(BinaryPattern(n)) matches a file written from
    // BinaryPattern(n). For example, i = 2 gives 262 % 256 = 6, i = 3 gives 137 (a high byte), and
    // i = 256 gives 0, since 256 % 7 = 4.
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i)
        bytes += static_cast<char>(i % 7 == 0 ? '\r' : i % 7 == 1 ? '\n' : (i * 131) % 256);
    return bytes;
}

// What the package check would pin of a file holding bytes.
CFilePin PinOf(const std::string& bytes)
{
    // The pin is the byte count as a signed 64-bit size plus the hex SHA-256 of the same bytes,
    // computed in one Update call.
    CSha256 hash;
    hash.Update(bytes.data(), bytes.size());
    return {static_cast<std::int64_t>(bytes.size()), hash.FinishHex()};
}

// The recording FTP server of this folder, started for one test and stopped after it.
class CFtpServerProcess
{
public:
    // On any failure here, the port stays 0, which StartServer reports; m_pid stays -1 unless the
    // spawn succeeded.
    CFtpServerProcess(const fs::path& root, const fs::path& log, bool readOnly)
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stdout becomes the pipe's write end, and the child drops the read end it
        // would otherwise inherit.
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        const std::string script =
            fs::path(CORVANE_SOURCE_DIR) / "tests" / "integration" / "UpgradeFtpServer.py";
        std::vector<std::string> args = {
            "/usr/bin/python3", script,    "--root", root.string(), "--user",     kUser,
            "--password",       kPassword, "--log",  log.string(),  "--lifetime", "60"};
        if (readOnly)
            args.push_back("--read-only");
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // posix_spawn does not search PATH, so the interpreter is given by absolute path; a failed
        // spawn resets m_pid so the destructor sends no signal.
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent's write end must be closed before reading, or a server that dies silently
        // would leave fgets waiting forever instead of seeing end of file.
        close(pipeEnds[1]);
        ReadPort(pipeEnds[0]);
        close(pipeEnds[0]);
    }

    ~CFtpServerProcess()
    {
        // A server that never started has no process to stop.
        if (m_pid <= 0)
            return;
        // SIGTERM stops the server; waitpid then reaps it, so no zombie outlives the test.
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }

    unsigned Port() const { return m_port; }

private:
    void ReadPort(int fd)
    {
        // fdopen takes a duplicate so fclose releases only the copy; the constructor still closes
        // the original descriptor itself.
        std::FILE* out = fdopen(dup(fd), "r");
        if (out == nullptr)
            return;
        char line[64] = {};
        // Only the first line is read: "ready 2121\n" sets the port to 2121, and any other text
        // leaves it 0.
        if (std::fgets(line, sizeof line, out) != nullptr)
            std::sscanf(line, "ready %u", &m_port);
        std::fclose(out);
    }

    pid_t m_pid = -1;
    unsigned m_port = 0;
};

class CurlInternetTest : public ::testing::Test
{
protected:
    // Each test gets its own folder named after the process id and the test. "local" holds what
    // the adapter uploads, and "remote" is the server's root.
    void SetUp() override
    {
        // A parameterised test's name holds a "/", which would make the folder a subfolder.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // For example, "FailsThePut/Folder" becomes "FailsThePut-Folder".
        std::replace(name.begin(), name.end(), '/', '-');
        m_folder =
            fs::temp_directory_path() / ("corvane-curl-" + std::to_string(getpid()) + "-" + name);
        // Clears whatever an earlier run with the same pid and name left behind.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "local");
        fs::create_directories(m_folder / "remote");
    }

    void TearDown() override { fs::remove_all(m_folder); }

    void StartServer(bool readOnly = false)
    {
        // The server writes each command it receives to commands.log inside the test's folder.
        m_server = std::make_unique<CFtpServerProcess>(m_folder / "remote", LogPath(), readOnly);
        ASSERT_NE(m_server->Port(), 0u) << "the FTP server did not start";
    }

    std::unique_ptr<IInternetSession> Session(unsigned port)
    {
        // The endpoint carries the server's port and the folder that PutFile's local names are
        // read from, as the first test's upload from "local" shows.
        CCurlInternet internet(CCurlInternet::Endpoint{port, (m_folder / "local").string()});
        return internet.OpenSession("agent");
    }

    fs::path LogPath() const { return m_folder / "commands.log"; }

    // Keeps only each line's first word: "STOR cui.tar" gives "STOR", and a line with no space is
    // kept whole, because find returns npos.
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> lines;
        std::istringstream log(ReadWhole(LogPath()));
        for (std::string line; std::getline(log, line);)
            lines.push_back(line.substr(0, line.find(' ')));
        return lines;
    }

    fs::path m_folder;
    std::unique_ptr<CFtpServerProcess> m_server;
};

// Two uploads share one connection. Their odd sizes and line-end bytes would expose any text-mode
// conversion or truncation.
TEST_F(CurlInternetTest, PutsFilesInBinaryOverActiveConnectionsAfterOneLogin)
{
    StartServer();
    const std::string image = BinaryPattern(300000);
    const std::string archive = BinaryPattern(70001);
    WriteWhole(m_folder / "local" / "corvane.sys", image);
    WriteWhole(m_folder / "local" / "cui.tar", archive);

    auto session = Session(m_server->Port());
    auto connection = session->OpenFtp("127.0.0.1", kUser, kPassword);
    // The progress reported grows to the whole file, so a watcher sees the data move.
    std::vector<std::int64_t> progress;
    const auto record = [&progress](std::int64_t sent) { progress.push_back(sent); };
    // PutFile takes the local name, the remote name, the pin and a progress callback, and returns
    // false on failure.
    ASSERT_TRUE(connection->PutFile("corvane.sys", "corvane.sys", PinOf(image), record));
    ASSERT_FALSE(progress.empty());
    // is_sorted checks the reported amounts never go backwards, and the last one must equal the
    // 300000 bytes.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), static_cast<std::int64_t>(image.size()));
    ASSERT_TRUE(connection->PutFile("cui.tar", "cui.tar", PinOf(archive), [](std::int64_t) {}));
    connection->Close();

    // The comparison sits inside EXPECT_TRUE so a failure does not print both large strings.
    EXPECT_TRUE(ReadWhole(m_folder / "remote" / "corvane.sys") == image);
    EXPECT_TRUE(ReadWhole(m_folder / "remote" / "cui.tar") == archive);
    const std::vector<std::string> commands = Commands();
    const std::string log = ReadWhole(LogPath());
    // PASS must follow USER directly, so the login happened in one exchange.
    EXPECT_NE(log.find("USER admin\nPASS corvane\n"), std::string::npos) << log;
    EXPECT_NE(log.find("TYPE I\n"), std::string::npos) << log;
    EXPECT_NE(log.find("STOR corvane.sys\n"), std::string::npos) << log;
    EXPECT_NE(log.find("STOR cui.tar\n"), std::string::npos) << log;
    for (const std::string& command : commands)
    {
        EXPECT_NE(command, "PASV") << log;
        EXPECT_NE(command, "EPSV") << log;
        EXPECT_NE(command, "EPRT") << log;
    }
    EXPECT_EQ(log.find("TYPE A"), std::string::npos) << log;
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "USER"), 1) << log;
    // Two PORT commands mean one active data connection per STOR, with no passive command tried
    // first.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "PORT"), 2) << log;
}

TEST_F(CurlInternetTest, ARefusedLoginThrowsWhenTheConnectionIsOpened)
{
    StartServer();
    auto session = Session(m_server->Port());
    // The thrown error comes from OpenFtp itself, not from a later put.
    EXPECT_THROW(session->OpenFtp("127.0.0.1", kUser, "wrong"), CInternetError);
    // The server logged the wrong password, so the refusal came after the login was sent, not from
    // a failed connect.
    EXPECT_NE(ReadWhole(LogPath()).find("PASS wrong\n"), std::string::npos);
}

TEST_F(CurlInternetTest, AServerThatDoesNotAnswerThrowsWhenTheConnectionIsOpened)
{
    // A port of this host that nothing listens on: the connection is refused at once.
    auto session = Session(1);
    EXPECT_THROW(session->OpenFtp("127.0.0.1", kUser, kPassword), CInternetError);
}

TEST_F(CurlInternetTest, ARefusedStoreFailsThePut)
{
    // The server runs read-only, so it refuses the STOR.
    StartServer(true);
    WriteWhole(m_folder / "local" / "corvane.sys", BinaryPattern(1000));
    auto session = Session(m_server->Port());
    auto connection = session->OpenFtp("127.0.0.1", kUser, kPassword);
    EXPECT_FALSE(connection->PutFile("corvane.sys", "corvane.sys", PinOf(BinaryPattern(1000)),
                                     [](std::int64_t) {}));
    EXPECT_FALSE(fs::exists(m_folder / "remote" / "corvane.sys"));
}

TEST_F(CurlInternetTest, AMissingLocalFileFailsThePutWithoutStoring)
{
    StartServer();
    auto session = Session(m_server->Port());
    auto connection = session->OpenFtp("127.0.0.1", kUser, kPassword);
    // No local file was written, so the put fails before any data connection is made.
    EXPECT_FALSE(
        connection->PutFile("corvane.sys", "corvane.sys", CFilePin{}, [](std::int64_t) {}));
    const std::vector<std::string> commands = Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "STOR"), 0);
}

TEST_F(CurlInternetTest, AClosedConnectionPutsNothing)
{
    StartServer();
    WriteWhole(m_folder / "local" / "cui.tar", BinaryPattern(100));
    auto session = Session(m_server->Port());
    auto connection = session->OpenFtp("127.0.0.1", kUser, kPassword);
    // Closing first makes the later put fail on the closed connection.
    connection->Close();
    EXPECT_FALSE(
        connection->PutFile("cui.tar", "cui.tar", PinOf(BinaryPattern(100)), [](std::int64_t) {}));
}

// A local file that is not a whole regular file: the put fails, and a file refused as it is
// opened puts no STOR on the wire.
struct HostileUpload
{
    const char* name;
    std::string (*arrange)(const fs::path& file); // why the case cannot run here, or nothing
    // Whether the case gets as far as one STOR before failing.
    bool storeSent;
};

// Points the local name at a system file, or returns why the case must be skipped; an empty string
// means the case runs.
std::string LinkTo(const fs::path& file, const char* target)
{
    // Checks the target exists, so a host without it skips the case instead of failing it.
    if (access(target, F_OK) != 0)
        return std::string(target) + " is not on this machine";
    std::error_code error;
    fs::create_symlink(target, file, error);
    return error ? "cannot make the link" : std::string();
}

class CurlHostileUploadTest : public CurlInternetTest,
                              public ::testing::WithParamInterface<HostileUpload>
{
};

TEST_P(CurlHostileUploadTest, FailsThePut)
{
    StartServer();
    // Each case shapes the local file before the session opens; a non-empty answer skips the test.
    const std::string skip = GetParam().arrange(m_folder / "local" / "corvane.sys");
    if (!skip.empty())
        GTEST_SKIP() << skip;
    auto session = Session(m_server->Port());
    auto connection = session->OpenFtp("127.0.0.1", kUser, kPassword);
    // The size a kernel attribute shows, so that the one whose reading fails gets as far as that.
    EXPECT_FALSE(
        connection->PutFile("corvane.sys", "corvane.sys", CFilePin{4096, ""}, [](std::int64_t) {}));
    const std::vector<std::string> commands = Commands();
    // Only the ReadFails case expects a STOR. There the file opens and its size matches the pin,
    // so the failing read comes after the data connection is up.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "STOR"), GetParam().storeSent ? 1 : 0)
        << ReadWhole(LogPath());
}

// Each case's name becomes the test's suffix, for example FailsThePut/Pipe, which SetUp turns into
// the folder name.
INSTANTIATE_TEST_SUITE_P(
    Files, CurlHostileUploadTest,
    ::testing::Values(
        HostileUpload{"Folder",
                      [](const fs::path& file)
                      { return fs::create_directory(file) ? std::string() : "mkdir"; },
                      false},
        // A pipe would hold the put waiting for a writer, and then send what it was given.
        HostileUpload{"Pipe",
                      [](const fs::path& file)
                      { return mkfifo(file.c_str(), 0644) == 0 ? std::string() : "mkfifo"; },
                      false},
        HostileUpload{"Device", [](const fs::path& file) { return LinkTo(file, "/dev/zero"); },
                      false},
        // A write-only kernel attribute: a regular file that no one may open for reading.
        HostileUpload{"OpenRefused",
                      [](const fs::path& file) { return LinkTo(file, "/sys/bus/pci/rescan"); },
                      false},
        // A kernel attribute of 4096 bytes whose read fails: the data connection is already open.
        HostileUpload{"ReadFails",
                      [](const fs::path& file) { return LinkTo(file, "/sys/class/net/lo/speed"); },
                      true}),
    [](const ::testing::TestParamInfo<HostileUpload>& info)
    { return std::string(info.param.name); });

// A file changed after its check, before the put or while it goes out: nothing of another size
// puts a STOR on the wire, and whatever the change, the server never receives the file whole.
struct ChangedUpload
{
    const char* name;
    void (*change)(const fs::path& file);
    bool duringThePut; // else before it
    // Whether the change still lets the STOR go out. A changed size caught before the put sends
    // none, but a same-size rewrite or any change during the put does.
    bool storeSent;
};

class CurlChangedUploadTest : public CurlInternetTest,
                              public ::testing::WithParamInterface<ChangedUpload>
{
};

TEST_P(CurlChangedUploadTest, FailsThePutBeforeTheFileArrivesWhole)
{
    StartServer();
    const fs::path local = m_folder / "local" / "corvane.sys";
    // 8 << 20 is 8388608 bytes, enough that the transfer reports progress before it ends.
    const std::string image = BinaryPattern(8 << 20);
    WriteWhole(local, image);
    // The pin is taken from the original bytes before any change, so the changed file no longer
    // matches it.
    const CFilePin pin = PinOf(image);
    auto session = Session(m_server->Port());
    auto connection = session->OpenFtp("127.0.0.1", kUser, kPassword);
    bool changed = false;
    // The first progress report applies the change when the case asks for it during the put. The
    // flag is set on every path, so later reports change nothing.
    const auto changeOnce = [&](std::int64_t)
    {
        if (!changed && GetParam().duringThePut)
            GetParam().change(local);
        changed = true;
    };
    // The before-the-put cases change the file here, once, ahead of PutFile.
    if (!GetParam().duringThePut)
        GetParam().change(local);
    EXPECT_FALSE(connection->PutFile("corvane.sys", "corvane.sys", pin, changeOnce));
    const std::vector<std::string> commands = Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "STOR"), GetParam().storeSent ? 1 : 0);
    const fs::path remote = m_folder / "remote" / "corvane.sys";
    // Either nothing was stored or the stored file is shorter than the 8388608 original bytes.
    EXPECT_TRUE(!fs::exists(remote) || fs::file_size(remote) < image.size());
}

INSTANTIATE_TEST_SUITE_P(
    Files, CurlChangedUploadTest,
    ::testing::Values(ChangedUpload{"ShrunkBefore", file_changes::Shrink, false, false},
                      ChangedUpload{"GrownBefore", file_changes::Grow, false, false},
                      ChangedUpload{"RewrittenBefore", file_changes::Rewrite, false, true},
                      ChangedUpload{"ShrunkDuring", file_changes::Shrink, true, true},
                      ChangedUpload{"GrownDuring", file_changes::Grow, true, true},
                      ChangedUpload{"RewrittenDuring", file_changes::Rewrite, true, true}),
    [](const ::testing::TestParamInfo<ChangedUpload>& info)
    { return std::string(info.param.name); });
} // namespace
