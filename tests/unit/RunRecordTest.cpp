/*
 * Tests the run record: JSON quoting, the plain-text run log writer with its time stamps, masking
 * and end lines, the log folder's naming and pruning, the JSON lines stream, and how the session
 * protocol and the journaling operator feed facts into a log. Small fakes fill the ports: a clock
 * whose Sleep returns at once, a byte stream that plays back fixed reads, an in-memory credential
 * store and a fact list that keeps every Record call. Log files are written into temporary folders
 * and read back line by line, and Body strips the fixed-width time stamp so lines can be compared
 * as text.
 */
#include "engine/CPinnedPackage.h"
#include "frontend/CJournalOperator.h"
#include "frontend/CJsonRunStream.h"
#include "frontend/CJsonText.h"
#include "frontend/CLogFolder.h"
#include "frontend/CRunLogWriter.h"
#include "link/CSessionProtocol.h"
#include "link/CredentialStore.h"
#include "platform/Clock.h"
#include "platform/Socket.h"
#include "platform/UpgradeMessages.h"
#include "platform/posix/CPosixFileSystem.h"
#include "platform/posix/CRecordingNotifier.h"
#include "platform/posix/CScriptedOperator.h"
#include "tests/support/CTempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// A sample stamp used two ways: its length, less the terminating zero, is the width Body strips,
// and its text is what TimeStamp must produce for a known instant.
const char kTimeStamp[] = "2026-12-13T06:15:02.123Z ";

std::vector<std::string> ReadLines(const std::string& path)
{
    // Binary mode keeps any CR inside a line; getline splits on LF only.
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A line without its time stamp; the stamp's own form is checked once, below.
std::string Body(const std::string& line)
{
    // sizeof counts the terminating zero, so one is taken off; a line shorter than a stamp, such
    // as an empty one, is returned whole.
    return line.size() >= sizeof kTimeStamp - 1 ? line.substr(sizeof kTimeStamp - 1) : line;
}

class CFactList : public IRunLog
{
public:
    void Record(RunFact fact, std::string_view detail) override
    {
        // The detail is copied so the stored fact does not depend on the caller's buffer after the
        // call.
        facts.emplace_back(fact, std::string(detail));
    }
    std::vector<std::pair<RunFact, std::string>> facts;
};

class CNoSleepClock : public IClock
{
public:
    void Sleep(int) override {}
    // Sleep returns at once and the tick count never moves.
    std::uint32_t TickCount() override { return 0; }
};

// Plays back reads in order and takes every send.
class CPlaybackStream : public IByteStream
{
public:
    explicit CPlaybackStream(std::deque<std::string> reads) : m_reads(std::move(reads)) {}
    // Every send is reported as fully written and its bytes are dropped.
    int Send(const void*, int length) override { return length; }
    int Receive(void* buffer, int capacity) override
    {
        // With every queued read used, the stream reports kSocketError.
        if (m_reads.empty())
            return kSocketError;
        const std::string next = m_reads.front();
        m_reads.pop_front();
        // Each call hands out one whole queued read, cut to capacity; any part beyond capacity is
        // dropped rather than kept for the next call.
        const int length = std::min(capacity, static_cast<int>(next.size()));
        std::memcpy(buffer, next.data(), static_cast<std::size_t>(length));
        return length;
    }

private:
    std::deque<std::string> m_reads;
};

class CCredentials : public ICredentialStore
{
public:
    void SetUserName(std::string name) override { m_name = std::move(name); }
    void SetPassword(std::string password) override { m_password = std::move(password); }
    void CopyUserName(std::string& name) const override { name = m_name; }
    void CopyPassword(std::string& password) const override { password = m_password; }

private:
    std::string m_name;
    std::string m_password;
};
} // namespace

TEST(JsonTextTest, EscapesWhatJsonForbidsAndKeepsTheBytesRecoverable)
{
    const struct
    {
        std::string raw;
        std::string quoted;
    } cases[] = {
        {"Finding Corvane", "\"Finding Corvane\""},
        {"", "\"\""},
        {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
        {"line\nnext", "\"line\\nnext\""},
        {std::string("nul\0tab\tcr\r", 11), "\"nul\\u0000tab\\u0009cr\\u000d\""},
        {"\x1b[2J", "\"\\u001b[2J\""},
        {"\x7f", "\"\\u007f\""},
        {"caf\xc3\xa9 \xff", "\"caf\\u00c3\\u00a9 \\u00ff\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CJsonText::Quote(c.raw), c.quoted) << c.quoted;
}

TEST(RunLogWriterTest, EachFactIsOnePrintableLineAndThePasswordIsMasked)
{
    const struct
    {
        RunFact fact;
        std::string detail;
        std::string line;
    } cases[] = {
        {RunFact::DatagramSent, "255.255.255.255:244 00",
         "datagram sent to 255.255.255.255:244 00"},
        {RunFact::DatagramReceived, "192.168.42.253:244 02",
         "datagram received from 192.168.42.253:244 02"},
        {RunFact::Sent, "cdb general system mailcheck 0\n",
         "sent: cdb general system mailcheck 0\\x0a"},
        {RunFact::PasswordSent, "", "sent the password: ********"},
        {RunFact::PasswordSent, "corvane\n", "sent the password: ********"},
        {RunFact::Received, std::string("\r\nCorvane ver 4.2.1\x1b]0;x\x07\0>", 27),
         "received: \\x0d\\x0aCorvane ver 4.2.1\\x1b]0;x\\x07\\x00>"},
        {RunFact::PeerClosed, "", "connection closed by the appliance"},
        {RunFact::FtpPutDone, "corvane.sys: 200000 of 200000 bytes",
         "ftp put done, sent corvane.sys: 200000 of 200000 bytes"},
        {RunFact::ApplianceVersion, "4.2.1\xe9", "appliance version 4.2.1\\xe9"},
        {RunFact::Received, "\r\nError:\tfailed\r\n>",
         "received: \\x0d\\x0aError:\\x09failed\\x0d\\x0a>"},
        {RunFact::Readiness, readiness_texts::kNoUpgradeNeeded, "check: no upgrade needed"},
    };
    CTempFolder folder("corvane-record");
    const std::string path = folder.path + "/run.log";
    // The second argument becomes the header line after 'log of'.
    CRunLogWriter writer(path, "corvane-upgrade 1.2.0");
    ASSERT_TRUE(writer.IsWriting());
    for (const auto& c : cases)
        writer.Record(c.fact, c.detail);
    // A notification without text, here the step, writes no line, which is why the three calls
    // after the cases add only two lines.
    writer.Asked("Corvane upgrade utility - Failure", "has failed\n\nPlease", "OK");
    writer.Notified(WM_UPGRADE_STEP, nullptr, 1);
    writer.Notified(WM_UPGRADE_TIMED, "Setting database variables", 94);

    // Read while the writer is still open: every line is in the file as soon as it is written.
    const std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 1 + std::size(cases) + 2);
    EXPECT_EQ(Body(lines[0]), "log of corvane-upgrade 1.2.0");
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Body(lines[i + 1]), cases[i].line);
    EXPECT_EQ(Body(lines[lines.size() - 2]),
              "box [Corvane upgrade utility - Failure] has failed\\x0a\\x0aPlease -> OK");
    EXPECT_EQ(Body(lines.back()), "status Setting database variables (timed step of 94 s)");
    std::ifstream whole(path, std::ios::binary);
    std::stringstream bytes;
    bytes << whole.rdbuf();
    // The password detail with its newline must not reach the file as raw bytes anywhere, not only
    // in its own line.
    EXPECT_EQ(bytes.str().find("corvane\n"), std::string::npos);
}

TEST(RunLogWriterTest, EndLineSaysHowTheRunEnded)
{
    using Ending = CRunLogWriter::Ending;
    const std::pair<Ending, const char*> endings[] = {
        {Ending::Upgraded, "end, upgraded, exit status 0 after "},
        {Ending::NotUpgraded, "end, not upgraded, exit status 0 after "},
        {Ending::Refused, "end, refused before anything was sent, exit status 0 after "},
        {Ending::Cancelled, "end, cancelled, exit status 0 after "},
    };
    CTempFolder folder("corvane-record");
    for (const auto& [ending, words] : endings)
    {
        const std::string path = folder.path + "/" + words + ".log";
        // The writer is a temporary, so it is destroyed at the end of the statement and the file
        // is finished before it is read.
        CRunLogWriter(path, "CorvaneUpgrader 1.2.0").Ended(ending, 0);
        const std::vector<std::string> lines = ReadLines(path);
        ASSERT_EQ(lines.size(), 2u) << words;
        EXPECT_EQ(Body(lines[1]).rfind(words, 0), 0u) << Body(lines[1]);
        // The duration is printed with one decimal, so an immediate end gives 0.0 s.
        EXPECT_EQ(Body(lines[1]).substr(std::string(words).size()), "0.0 s");
    }
}

TEST(RunLogWriterTest, ACheckThatSucceededEndsReadyNotUpgraded)
{
    CTempFolder folder("corvane-record");
    for (const bool checked : {false, true})
    {
        const std::string path = folder.path + (checked ? "/check.log" : "/run.log");
        {
            CRunLogWriter writer(path, "corvane-upgrade 1.2.0");
            // With no readiness fact a DONE notification ends as upgraded; after a readiness fact
            // saying an upgrade is needed, the same DONE ends as a check that found the appliance
            // ready.
            if (checked)
                writer.Record(RunFact::Readiness, readiness_texts::kUpgradeNeeded);
            writer.Notified(WM_UPGRADE_DONE, nullptr, 0);
        }
        EXPECT_EQ(Body(ReadLines(path).back()),
                  checked ? "check ended: ready for the upgrade" : "run ended: upgraded");
    }
}

TEST(RunLogWriterTest, TimeStampIsUtcToTheMillisecond)
{
    const auto when =
        std::chrono::system_clock::from_time_t(1797142502) + std::chrono::milliseconds(123);
    // From a whole second plus 123 ms, TimeStamp must give the sample stamp, in UTC with
    // milliseconds and a trailing Z; the added space is the separator Body strips with it.
    EXPECT_EQ(CRunLogWriter::TimeStamp(when) + " ", kTimeStamp);
}

TEST(RunLogWriterTest, ALogThatCannotBeOpenedKeepsNothingAndRaisesNothing)
{
    // Paths that no one can open, root included: under a plain file, in no folder, none at all.
    CTempFolder folder("corvane-record");
    // A plain file stands where the first path needs a folder.
    std::ofstream(folder.path + "/plain") << "a file";
    for (const std::string& path :
         {folder.path + "/plain/run.log", folder.path + "/missing/run.log", std::string()})
    {
        CRunLogWriter writer(path, "corvane-upgrade 1.2.0");
        EXPECT_FALSE(writer.IsWriting()) << path;
        writer.Record(RunFact::Sent, "ver\n");
        writer.Ended(1);
        // Record and Ended on a writer that never opened must create nothing.
        EXPECT_FALSE(fs::exists(path)) << path;
    }
}

TEST(RunLogWriterTest, AFailedWriteEndsTheLogQuietly)
{
    // /dev/full takes the open but fails every write.
    CRunLogWriter writer("/dev/full", "corvane-upgrade 1.2.0");
    // The open succeeds, but writing the header fails, so the writer already reports not writing
    // right after construction and stays that way.
    EXPECT_FALSE(writer.IsWriting());
    writer.Record(RunFact::Sent, "ver\n");
    EXPECT_FALSE(writer.IsWriting());
}

TEST(RunLogWriterTest, ADurableWriteThatFailsEndsTheLog)
{
    CTempFolder folder("corvane-record");
    int syncs = 0;
    // The third argument replaces the sync step with a function given the FILE; it returns true
    // only for its first two calls. The header and 'one' sync, 'two' fails on the third call and
    // ends the log, and 'three' is never synced, leaving the count at 3.
    CRunLogWriter writer(folder.path + "/run.log", "p",
                         [&syncs](std::FILE*) { return ++syncs < 3; });
    writer.Record(RunFact::Sent, "one");
    EXPECT_TRUE(writer.IsWriting());
    writer.Record(RunFact::Sent, "two");
    EXPECT_FALSE(writer.IsWriting());
    writer.Record(RunFact::Sent, "three");
    EXPECT_EQ(syncs, 3);
}

TEST(LogFolderTest, KeepsTheNewestLogsAndNoOtherFiles)
{
    CTempFolder folder("corvane-record");
    const CLogFolder logs(folder.path + "/a/b");
    // Make creates both missing folder levels.
    ASSERT_TRUE(logs.Make());
    const auto start = std::chrono::system_clock::from_time_t(1797142502);
    std::vector<std::string> made;
    for (int run = 0; run < 25; ++run)
    {
        // Three runs in each second: the later ones get numbers.
        const std::string path = logs.NewLogPath(start + std::chrono::seconds(run / 3));
        std::ofstream(path) << run;
        made.push_back(fs::path(path).filename().string());
    }
    std::ofstream(folder.path + "/a/b/notes.txt") << "kept";
    EXPECT_EQ(made[0], "upgrade-20261213T061502Z.log");
    EXPECT_EQ(made[1], "upgrade-20261213T061502Z-2.log");
    EXPECT_EQ(made[2], "upgrade-20261213T061502Z-3.log");
    // Logs lists only log files, in the order they were made.
    EXPECT_EQ(logs.Logs(), made);

    // The kept list shows kKeptLogs must be 20: the newest 20 stay and the 5 oldest are removed.
    logs.KeepNewest(CLogFolder::kKeptLogs);
    EXPECT_EQ(logs.Logs(), std::vector<std::string>(made.end() - 20, made.end()));
    // notes.txt is not a log, so pruning leaves it alone.
    EXPECT_TRUE(fs::exists(folder.path + "/a/b/notes.txt"));
    logs.KeepNewest(0);
    EXPECT_TRUE(logs.Logs().empty());
}

TEST(LogFolderTest, TheTenthRunOfASecondSortsAfterTheNinth)
{
    CTempFolder folder("corvane-record");
    const CLogFolder logs(folder.path);
    const auto start = std::chrono::system_clock::from_time_t(1797142502);
    for (int run = 0; run < 11; ++run)
        std::ofstream(logs.NewLogPath(start)) << run;
    std::ofstream(logs.NewLogPath(start + std::chrono::seconds(1))) << "next second";
    const std::vector<std::string> names = logs.Logs();
    ASSERT_EQ(names.size(), 12u);
    // Run numbers sort as numbers, not as text: -10 and -11 follow -9 and come before the next
    // second's plain name, where text order would put -10 before -2.
    EXPECT_EQ(names[9], "upgrade-20261213T061502Z-10.log");
    EXPECT_EQ(names[10], "upgrade-20261213T061502Z-11.log");
    EXPECT_EQ(names[11], "upgrade-20261213T061503Z.log");
}

// One appliance's logs, kept apart by their prefix: another appliance's are neither listed nor
// removed, and a log still in use stays however old.
TEST(LogFolderTest, APrefixKeepsOneSetOfLogsAndInUseLogsStay)
{
    CTempFolder folder("corvane-record");
    const CLogFolder mine(folder.path, "upgrade-10.0.0.1-");
    const CLogFolder other(folder.path, "upgrade-10.0.0.12-");
    const auto start = std::chrono::system_clock::from_time_t(1797142502);
    std::vector<std::string> made;
    for (int run = 0; run < 5; ++run)
    {
        // LogPath takes the run number directly: 1 gives the plain name and 2 adds -2.
        std::ofstream(mine.LogPath(start + std::chrono::seconds(run), 1)) << run;
        std::ofstream(other.LogPath(start + std::chrono::seconds(run), 1)) << run;
        made.push_back(fs::path(mine.LogPath(start + std::chrono::seconds(run), 1)).filename());
    }
    EXPECT_EQ(made[0], "upgrade-10.0.0.1-20261213T061502Z.log");
    EXPECT_EQ(fs::path(mine.LogPath(start, 2)).filename(),
              "upgrade-10.0.0.1-20261213T061502Z-2.log");
    EXPECT_EQ(mine.Logs(), made);

    const std::string going = (fs::path(folder.path) / made[0]).string();
    // The callback marks the oldest log as in use, so keeping two leaves the newest two plus that
    // one; the other prefix's five logs stay, though the two prefixes differ only near their end.
    mine.KeepNewest(2, [&going](const std::string& path) { return path == going; });
    EXPECT_EQ(mine.Logs(), (std::vector<std::string>{made[0], made[3], made[4]}));
    EXPECT_EQ(other.Logs().size(), 5u);
}

TEST(RunLogPortTest, ThePasswordNeverReachesThePortAndEveryExchangeDoes)
{
    CNoSleepClock clock;
    CRecordingNotifier notifier;
    CScriptedOperator op;
    op.AnswerLogin(std::make_pair(std::string("admin"), std::string("s3cret")));
    CFactList log;
    // The three reads answer the login in turn; the expected facts show a Z sent first, then the
    // user name with a newline, and the password recorded only as a PasswordSent fact with an
    // empty detail.
    CPlaybackStream stream({"Please login\n", "Password:", "Welcome\n>"});
    CCredentials credentials;
    CSessionProtocol protocol(stream, CLinkPorts{clock, notifier, op, log});
    ASSERT_TRUE(protocol.LogIn(credentials, "", ""));

    const std::vector<std::pair<RunFact, std::string>> expected = {
        {RunFact::Sent, "Z"},        {RunFact::Received, "Please login\n"},
        {RunFact::Sent, "admin\n"},  {RunFact::Received, "Password:"},
        {RunFact::PasswordSent, ""}, {RunFact::Received, "Welcome\n>"},
    };
    EXPECT_EQ(log.facts, expected);
    // No fact holds the password in any form, sent or received.
    for (const auto& fact : log.facts)
        EXPECT_EQ(fact.second.find("s3cret"), std::string::npos);
}

// A command service that echoes its input repeats the password: the record gets the reads with
// the password hidden, also when it is split between two reads.
TEST(RunLogPortTest, APasswordThatTheApplianceEchoesIsHidden)
{
    CNoSleepClock clock;
    CRecordingNotifier notifier;
    CScriptedOperator op;
    op.AnswerLogin(std::make_pair(std::string("admin"), std::string("s3cret")));
    CFactList log;
    // The echoed password arrives split across two reads, the second of which also holds a later
    // repeat.
    CPlaybackStream stream({"login: ", "password: ", "s3c", "ret\r\nWelcome, s3cret\r\n>"});
    CCredentials credentials;
    CSessionProtocol protocol(stream, CLinkPorts{clock, notifier, op, log});
    ASSERT_TRUE(protocol.LogIn(credentials, "", ""));
    std::string reply;
    EXPECT_TRUE(protocol.ReceiveUntil(reply, ">"));

    ASSERT_GE(log.facts.size(), 7u);
    // The sixth fact, the read holding only the first part, is recorded as eight stars, and the
    // seventh masks both the rest of the echo and the repeat; the first part of the password never
    // appears in any fact.
    EXPECT_EQ(log.facts[5], std::make_pair(RunFact::Received, std::string("********")));
    EXPECT_EQ(log.facts[6].second, "********\r\nWelcome, ********\r\n>");
    for (const auto& fact : log.facts)
        EXPECT_EQ(fact.second.find("s3c"), std::string::npos);
}

TEST(JournalOperatorTest, TheLoginAnswerNamesTheUserButNotThePassword)
{
    CTempFolder folder("corvane-record");
    const std::string path = folder.path + "/run.log";
    CRunLogWriter writer(path, "p");
    CScriptedOperator op;
    op.AnswerLogin(std::make_pair(std::string("admin"), std::string("s3cret")));
    // Scripted answers are taken in order: a login, a cancelled login, then box answer 7.
    op.AnswerLogin(std::nullopt);
    op.AnswerBox(7);
    CJournalOperator journal(op, writer);
    std::string name;
    std::string password;
    EXPECT_TRUE(journal.AskLogin(name, password));
    EXPECT_EQ(password, "s3cret");
    EXPECT_FALSE(journal.AskLogin(name, password));
    // The box answer is passed through unchanged, and the log names 7 as No.
    EXPECT_EQ(journal.ShowMessage("Sure?", "Question", 4), 7);
    const std::vector<std::string> lines = ReadLines(path);
    // The header plus one line for each of the three questions.
    ASSERT_EQ(lines.size(), 4u);
    // The login line carries the title, an empty text and the user name, but not the password.
    EXPECT_EQ(Body(lines[1]), "box [Corvane - Login as Administrator]  -> OK, name admin");
    EXPECT_EQ(Body(lines[2]), "box [Corvane - Login as Administrator]  -> Cancel");
    EXPECT_EQ(Body(lines[3]), "box [Question] Sure? -> No");
}

// The lines a JSON stream writes while tell() speaks to it.
template <typename Tell> std::vector<std::string> JsonLines(Tell tell)
{
    CTempFolder folder("corvane-record");
    const std::string path = folder.path + "/run.jsonl";
    std::FILE* out = std::fopen(path.c_str(), "w");
    // An empty result fails every caller's size check.
    if (out == nullptr)
        return {};
    {
        CJsonRunStream json(out, "corvane-upgrade", "1.2.0");
        tell(json);
    }
    std::fclose(out);
    return ReadLines(path);
}

TEST(JsonRunStreamTest, AnAddressGivenBeforeTheRunIsInTheStart)
{
    const std::vector<std::string> lines = JsonLines(
        [](CJsonRunStream& json)
        {
            // An address given to Started goes into the start object; an empty one becomes null,
            // as the next test shows.
            json.Started("4.3.0", "192.168.42.252");
            json.Ended(1);
        });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(
        lines[0],
        R"({"type":"start","program":"corvane-upgrade","version":"1.2.0","package_version":"4.3.0","address":"192.168.42.252"})");
}

TEST(JsonRunStreamTest, TellsTheRunAndThrottlesTheBars)
{
    CTempFolder folder("corvane-record");
    const std::string path = folder.path + "/run.jsonl";
    std::FILE* out = std::fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    {
        CJsonRunStream json(out, "corvane-upgrade", "1.2.0");
        json.Started("4.3.0", "");
        // Sent facts and a step notification without text write no JSON line; the two version
        // facts let the end object report the first as version_before and the last as
        // version_after.
        json.Record(RunFact::Sent, "ver\n");
        json.Record(RunFact::Address, "192.168.42.253");
        json.Notified(WM_UPGRADE_STEP, "Finding Corvane", 0);
        json.Notified(WM_UPGRADE_STEP, nullptr, 1);
        json.Record(RunFact::ApplianceVersion, "4.2.1");
        json.Progressed(10, 50);
        json.Progressed(11, 60); // within the second: left out
        // Quotes in the title and the newline in the text go through the JSON quoting.
        json.Asked("Title \"q\"", "a\nb", "OK");
        json.Noted("Canceling");
        json.Record(RunFact::ApplianceVersion, "4.3.0");
        json.Ended(0);
    }
    std::fclose(out);
    const std::vector<std::string> lines = ReadLines(path);
    const std::vector<std::string> expected = {
        R"({"type":"start","program":"corvane-upgrade","version":"1.2.0","package_version":"4.3.0","address":null})",
        R"({"type":"address","address":"192.168.42.253"})",
        R"({"type":"status","text":"Finding Corvane"})",
        R"({"type":"version","version":"4.2.1"})",
        R"({"type":"progress","overall":10,"step":50})",
        R"({"type":"box","title":"Title \"q\"","text":"a\nb","answer":"OK"})",
        R"({"type":"note","text":"Canceling"})",
        R"({"type":"version","version":"4.3.0"})",
        R"({"type":"end","exit_status":0,"version_before":"4.2.1","version_after":"4.3.0","seconds":0.0})",
    };
    EXPECT_EQ(lines, expected);
}

// A check's verdict comes as one object with what the check learnt; an appliance's text in it is
// escaped like everywhere else.
TEST(JsonRunStreamTest, TellsACheckInOneObject)
{
    const std::vector<std::string> lines = JsonLines(
        [](CJsonRunStream& json)
        {
            json.Started("4.3.0", "192.168.42.253");
            json.Record(RunFact::PackageVersion, "4.3.0");
            json.Record(RunFact::Address, "192.168.42.253");
            json.Record(RunFact::ApplianceVersion, "4.3.0\x1b");
            // Each readiness fact makes its own check object from the address, appliance version
            // and package version recorded before it, and its text decides upgrade_needed.
            json.Record(RunFact::Readiness, readiness_texts::kNoUpgradeNeeded);
            json.Record(RunFact::Readiness, readiness_texts::kUpgradeNeeded);
            json.Ended(0);
        });
    // The two check objects are the fourth and fifth lines, between the facts and the end object.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(
        lines[3],
        R"({"type":"check","address":"192.168.42.253","version":"4.3.0\u001b","package_version":"4.3.0","upgrade_needed":false})");
    EXPECT_EQ(
        lines[4],
        R"({"type":"check","address":"192.168.42.253","version":"4.3.0\u001b","package_version":"4.3.0","upgrade_needed":true})");
}

// Both records name each file as the package check read it: its name, size and SHA-256.
TEST(RunRecordTest, BothRecordsNameEachCheckedFile)
{
    CTempFolder folder("corvane-record");
    // A space and quotes in the name show the difference: the plain record writes the name as is,
    // the JSON record quotes it.
    const std::string file = folder.path + "/cui \"tar\"";
    std::ofstream(file, std::ios::binary) << "abc";
    CPosixFileSystem files;
    CPinnedPackage pinned;
    ASSERT_EQ(pinned.Pin(files, file), FileCheck::Readable);
    // The SHA-256 of the three bytes abc written above.
    const char kAbc[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

    CRunLogWriter writer(folder.path + "/run.log", "corvane-upgrade 1.2.0");
    writer.PackageChecked(pinned);
    const std::vector<std::string> lines = ReadLines(folder.path + "/run.log");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Body(lines[1]), "package file " + file + ": 3 bytes, sha256 " + kAbc);

    const std::vector<std::string> json =
        JsonLines([&pinned](CJsonRunStream& stream) { stream.PackageChecked(pinned); });
    // The start object comes first whatever the stream is told first.
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json[0].rfind(R"({"type":"start",)", 0), 0u) << json[0];
    // Quote's result begins with a quotation mark that the literal already supplies, so substr(1)
    // drops it; its closing mark is kept.
    EXPECT_EQ(json[1], R"({"type":"file","name":")" + CJsonText::Quote(file).substr(1) +
                           R"(,"size":3,"sha256":")" + kAbc + R"("})");
}

TEST(JsonRunStreamTest, AnEndWithoutAStartStillBeginsWithOne)
{
    CTempFolder folder("corvane-record");
    const std::string path = folder.path + "/run.jsonl";
    std::FILE* out = std::fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    // Ended alone still writes a start object first, with null package version and address, and
    // the end object has null for both versions.
    CJsonRunStream(out, "corvane-upgrade", "1.2.0").Ended(2);
    std::fclose(out);
    const std::vector<std::string> expected = {
        R"({"type":"start","program":"corvane-upgrade","version":"1.2.0","package_version":null,"address":null})",
        R"({"type":"end","exit_status":2,"version_before":null,"version_after":null,"seconds":0.0})",
    };
    EXPECT_EQ(ReadLines(path), expected);
}
