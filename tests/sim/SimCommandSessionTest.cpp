/*
 * Drives a CCommandSession built over a CSimTestAppliance by feeding it raw bytes and checking the
 * actions each Receive call returns. Collect folds one batch of actions into a CExchange, which
 * holds the sent text joined in order, a count of sends and flags for close and reboot, and keeps
 * the raw actions for tests that check delays or splitting. The fixture's Start must run before
 * Feed: it builds the appliance from a scenario and a fresh session numbered 1, and calling it
 * again replaces both. Some tests open a second session on the same appliance to show that
 * counters such as refused logins and command numbers belong to the appliance, not the connection.
 */
#include "SimTestAppliance.h"

#include "engine/CVersionReply.h"
#include "engine/CWelcomeAnswer.h"
#include "sim/CCommandSession.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Summary of one Receive call; sent joins every Send payload in order, so tests can compare text
// without caring how it was split across actions.
struct CExchange
{
    std::string sent;
    bool closed = false;
    bool reboot = false;
    // Counts Send actions only, so a test can tell a single send from a reply split into several.
    std::size_t sends = 0;
    // The unfolded actions, kept for tests that look at delays or at how a reply was chunked.
    std::vector<CSessionAction> actions;
};

// One pass over the actions; closed and reboot become true if any action anywhere in the batch has
// that kind, and nothing resets them.
CExchange Collect(const CSessionActions& actions)
{
    CExchange exchange;
    exchange.actions = actions;
    for (const auto& action : actions)
    {
        if (action.kind == CSessionAction::Kind::Send)
        {
            exchange.sent += action.bytes;
            ++exchange.sends;
        }
        exchange.closed |= action.kind == CSessionAction::Kind::Close;
        exchange.reboot |= action.kind == CSessionAction::Kind::Reboot;
    }
    return exchange;
}

class CommandSessionTest : public ::testing::Test
{
protected:
    // Replaces any earlier appliance and session; the session gets connection number 1 and works
    // on m_bed's appliance, so appliance-wide counters carry over only to sessions opened on that
    // same m_bed.
    void Start(const CScenario& scenario = CScenario())
    {
        m_bed = std::make_unique<CSimTestAppliance>(scenario);
        m_session = std::make_unique<CCommandSession>(m_bed->Appliance(), 1);
    }
    CExchange Feed(const std::string& bytes)
    {
        // The explicit size lets embedded zero bytes reach the session.
        return Collect(m_session->Receive(bytes.data(), bytes.size()));
    }
    // Opening byte and a correct login; returns the verdict's bytes.
    std::string LogIn()
    {
        Feed("Z");
        Feed("admin\n");
        // Only the verdict is returned; the greeting and the password prompt are dropped.
        return Feed("corvane\n").sent;
    }

    std::unique_ptr<CSimTestAppliance> m_bed;
    std::unique_ptr<CCommandSession> m_session;
};

TEST_F(CommandSessionTest, AnyOpeningByteButZClosesWithoutAGreeting)
{
    // Only a single uppercase Z is an accepted opening; a lowercase z, a newline and a zero byte
    // each close with nothing sent.
    for (const std::string& opening :
         std::vector<std::string>{"z", "\n", std::string(1, '\0'), "ZZ"})
    {
        Start();
        const CExchange exchange = Feed(opening);
        // Two bytes starting with the accepted opening are not a failed opening: the first byte is
        // taken as the opening and the connection stays open, so only that is checked.
        if (opening == "ZZ")
        {
            EXPECT_FALSE(exchange.closed);
            continue;
        }
        // Streaming the opening into the failure message names the case that failed.
        EXPECT_TRUE(exchange.closed) << opening;
        EXPECT_EQ(exchange.sent, "");
        EXPECT_TRUE(m_session->IsClosed());
    }
}

TEST_F(CommandSessionTest, GreetingHoldsLoginOnlyWhenTheScenarioAsksForOne)
{
    // The default scenario asks for a login, so the greeting holds a login prompt and stays within
    // 200 bytes.
    Start();
    const std::string withLogin = Feed("Z").sent;
    EXPECT_NE(withLogin.find("login"), std::string::npos);
    EXPECT_LE(withLogin.size(), 200u);

    CScenario open;
    open.greetingLogin = false;
    Start(open);
    const std::string withoutLogin = Feed("Z").sent;
    EXPECT_EQ(withoutLogin.find("login"), std::string::npos);
    // Without a login the greeting ends in the command prompt character.
    EXPECT_EQ(withoutLogin.back(), '>');
    // Without a login the session takes commands at once.
    EXPECT_EQ(Feed("ver\n").sent, "\r\nCorvane ver 4.2.1\r\n>");
}

TEST_F(CommandSessionTest, CorrectLoginGetsTheSuccessTextAndThePrompt)
{
    Start();
    const std::string verdict = LogIn();
    EXPECT_EQ(verdict.find("Login failed"), std::string::npos);
    EXPECT_EQ(verdict.back(), '>');
    // An empty line after login gets just a fresh prompt line.
    EXPECT_EQ(Feed("\n").sent, "\r\n>");
}

TEST_F(CommandSessionTest, WrongCredentialsGetLoginFailedAndTheNextLineIsAUserNameAgain)
{
    Start();
    Feed("Z");
    EXPECT_EQ(Feed("admin\n").sent, "\r\npassword: ");
    // A failed password gets the failure text followed by the login prompt, and the session goes
    // back to expecting a user name.
    EXPECT_NE(Feed("wrong\n").sent.find("Login failed"), std::string::npos);
    // No new greeting: the next line is taken as the user name.
    EXPECT_EQ(Feed("root\n").sent, "\r\npassword: ");
    // A wrong user name with the correct password still fails, so both parts are checked.
    EXPECT_NE(Feed("corvane\n").sent.find("Login failed"), std::string::npos);
    Feed("admin\n");
    EXPECT_EQ(Feed("corvane\n").sent.find("Login failed"), std::string::npos);
    // Credentials are compared without a carriage return a telnet client adds.
    Start();
    Feed("Z");
    // The carriage return before the newline is stripped before comparing, so CRLF lines log in
    // just as LF lines do.
    Feed("admin\r\n");
    EXPECT_EQ(Feed("corvane\r\n").sent, "\r\nLogin successful\r\n>");
}

TEST_F(CommandSessionTest, EchoesThePasswordLineWhenTheScenarioSays)
{
    CScenario scenario;
    scenario.echoPassword = true;
    Start(scenario);
    // With echo on, the password line is sent back followed by CRLF before the verdict; a typed
    // CRLF is not doubled, as the wrong-password case shows.
    EXPECT_EQ(LogIn(), "corvane\r\n\r\nLogin successful\r\n>");
    Start(scenario);
    Feed("Z");
    Feed("admin\n");
    EXPECT_EQ(Feed("wrong\r\n").sent, "wrong\r\n\r\nLogin failed\r\nlogin: ");
}

TEST_F(CommandSessionTest, RefusesTheFirstCorrectLoginsAsTheScenarioSays)
{
    CScenario scenario;
    // The first two correct logins on this appliance are answered as failures, and the third
    // succeeds.
    scenario.refuseLogins = 2;
    Start(scenario);
    Feed("Z");
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        Feed("admin\n");
        EXPECT_NE(Feed("corvane\n").sent.find("Login failed"), std::string::npos) << attempt;
    }
    Feed("admin\n");
    EXPECT_EQ(Feed("corvane\n").sent.find("Login failed"), std::string::npos);
    // The count is the appliance's, not the connection's.
    CCommandSession second(m_bed->Appliance(), 2);
    second.Receive("Z", 1);
    second.Receive("admin\n", 6);
    EXPECT_EQ(Collect(second.Receive("corvane\n", 8)).sent, "\r\nLogin successful\r\n>");
}

TEST_F(CommandSessionTest, SingleByteReplyComesAsOneByteThenTheRestAfterAPause)
{
    CScenario scenario;
    // The fault hits the reply to the password line: it goes out as a one-byte send, then a send
    // carrying the rest after singleByteDelayMs.
    scenario.singleByteReply = CScenario::SingleByte::Password;
    scenario.singleByteDelayMs = 4000;
    Start(scenario);
    Feed("Z");
    // The reply to the user name is untouched and arrives as one send.
    EXPECT_EQ(Feed("admin\n").sends, 1u);
    const CExchange verdict = Feed("corvane\n");
    ASSERT_EQ(verdict.actions.size(), 2u);
    EXPECT_EQ(verdict.actions[0].bytes.size(), 1u);
    // The delay sits on the second action, so the client sees one byte and then nothing for 4000
    // ms.
    EXPECT_EQ(verdict.actions[1].delayMs, 4000);
    // The stream holds the same bytes as without the fault.
    EXPECT_EQ(verdict.sent, "\r\nLogin successful\r\n>");
}

// The replies as the client reads them: the version query's and the welcome test's parsers are
// the client's own, run over the simulator's exact bytes.
TEST_F(CommandSessionTest, VersionReplyParsesToTheRunningVersion)
{
    // The versions include one with a space and one made only of words, so the parser must return
    // the whole version text, not only dotted digits.
    for (const std::string version : {"4.2.1", "5.0 beta", "The 6th"})
    {
        CScenario scenario;
        scenario.version = version;
        Start(scenario);
        LogIn();
        const std::string reply = Feed("ver\n").sent;
        std::string parsed;
        ASSERT_TRUE(CVersionReply::Parse(reply, parsed)) << reply;
        EXPECT_EQ(parsed, version);
    }
}

TEST_F(CommandSessionTest, WelcomeReplyReadsAsPresentOrMissing)
{
    for (const bool present : {true, false})
    {
        CScenario scenario;
        // welcomePresent decides whether listing welcome.msg succeeds, and the client's parser
        // must map each reply to the matching result.
        scenario.welcomePresent = present;
        Start(scenario);
        LogIn();
        const std::string reply = Feed("ls welcome.msg\n").sent;
        EXPECT_EQ(CWelcomeAnswer::Parse(reply),
                  present ? CWelcomeAnswer::Result::Present : CWelcomeAnswer::Result::Missing)
            << reply;
    }
}

TEST_F(CommandSessionTest, ScenarioVerReplyIsSentAsGiven)
{
    CScenario scenario;
    // hasVerReply makes the session send verReply byte for byte in place of the generated reply,
    // even when the client's parser rejects it.
    scenario.hasVerReply = true;
    scenario.verReply = "no such reply\r\n>";
    Start(scenario);
    LogIn();
    const std::string reply = Feed("ver\n").sent;
    EXPECT_EQ(reply, "no such reply\r\n>");
    std::string parsed;
    EXPECT_FALSE(CVersionReply::Parse(reply, parsed));
}

// One command, newline included, and the exact reply it must get.
struct CReplyCase
{
    std::string command;
    std::string reply;
};

// Each parameter logs in on a fresh appliance and checks the whole reply to a single command.
class CommandReplyTest : public CommandSessionTest, public ::testing::WithParamInterface<CReplyCase>
{
};

TEST_P(CommandReplyTest, AnswersWithTextEndingInThePrompt)
{
    Start();
    LogIn();
    EXPECT_EQ(Feed(GetParam().command).sent, GetParam().reply);
}

// Replies start with CRLF and end with the prompt. cdb sets and echoes a value; ddb without a
// value reports the setting unset and with a value resets it; a short cdb gets the usage text; an
// unknown database or command is named; a zero byte or high bytes before the newline get the
// invalid-characters reply.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandReplyTest,
    ::testing::Values(
        CReplyCase{"\n", "\r\n>"},
        CReplyCase{"cdb general system mailcheck 0\n", "\r\nsystem mailcheck = 0\r\n>"},
        CReplyCase{"cdb general system NewUserGreeting Welcome!\n",
                   "\r\nsystem NewUserGreeting = Welcome!\r\n>"},
        CReplyCase{"ddb general system catchall\n", "\r\nsystem catchall not set\r\n>"},
        CReplyCase{"ddb general smtp MaxResolves 3\n", "\r\nsmtp MaxResolves reset to 3\r\n>"},
        CReplyCase{"wdb general\n", "\r\nDatabase general written\r\n>"},
        CReplyCase{"cdb general system\n", "\r\nUsage: cdb DATABASE GROUP NAME VALUE\r\n>"},
        CReplyCase{"cdb special a b c\n", "\r\nUnknown database special\r\n>"},
        CReplyCase{"ls nothing.txt\n", "\r\nCan't open nothing.txt\r\n>"},
        CReplyCase{"frobnicate now\n", "\r\nUnknown command: frobnicate\r\n>"},
        CReplyCase{std::string("ver\0\n", 5), "\r\nInvalid characters in command\r\n>"},
        CReplyCase{"\xff\xfe\xfd\n", "\r\nInvalid characters in command\r\n>"}));

TEST_F(CommandSessionTest, WrittenSettingsSurviveARestartAndUnwrittenOnesDoNot)
{
    // Only changes written with wdb survive a restart: CronReboot is set and written and then
    // deleted without a write, and MaxSessions is set without a write.
    Start();
    LogIn();
    Feed("cdb general system CronReboot 1\n");
    Feed("wdb general\n");
    Feed("cdb general http MaxSessions 5\n");
    Feed("ddb general system CronReboot\n");
    // reboot sends no prompt, returns a Reboot action and closes the session.
    const CExchange reboot = Feed("reboot\n");
    EXPECT_TRUE(reboot.reboot);
    EXPECT_EQ(reboot.sent.find('>'), std::string::npos);
    EXPECT_TRUE(m_session->IsClosed());

    // After the restart the written value is back despite the unwritten delete, and the unwritten
    // MaxSessions is gone.
    m_bed->Appliance().Restart();
    std::string value;
    EXPECT_TRUE(m_bed->Appliance().Database().Get("system", "CronReboot", value));
    EXPECT_EQ(value, "1");
    EXPECT_FALSE(m_bed->Appliance().Database().Get("http", "MaxSessions", value));
}

// The run switches mail checking off before its first restart and relies on it staying off
// until it switches it on again, whatever restarts or power cycles come between.
TEST_F(CommandSessionTest, TheMailCheckingSwitchLastsWithoutAWriteAcrossRestartsAndPowerCycles)
{
    struct CSwitchCase
    {
        const char* command;
        bool set;
        const char* value;
    };
    // Each case first sets mailcheck to 7, so a final 0, 1 or unset can only come from the command
    // under test: cdb and ddb with a value leave that value, and ddb without one leaves it unset,
    // all without wdb.
    for (const CSwitchCase& c : {CSwitchCase{"cdb general system mailcheck 0\n", true, "0"},
                                 CSwitchCase{"cdb general system mailcheck 1\n", true, "1"},
                                 CSwitchCase{"ddb general system mailcheck 0\n", true, "0"},
                                 CSwitchCase{"ddb general system mailcheck\n", false, ""}})
    {
        Start();
        LogIn();
        Feed("cdb general system mailcheck 7\n");
        Feed(c.command);
        // MaxSessions is an ordinary unwritten setting and must be gone after the restart, which
        // shows the restart did drop unwritten changes.
        Feed("cdb general http MaxSessions 5\n");
        m_bed->Appliance().Restart();
        std::string value;
        EXPECT_EQ(m_bed->Appliance().Database().Get("system", "mailcheck", value), c.set)
            << c.command;
        EXPECT_EQ(value, c.value) << c.command;
        EXPECT_FALSE(m_bed->Appliance().Database().Get("http", "MaxSessions", value));

        // A second CAppliance built from the same folder with a default scenario must see the same
        // mailcheck result, so the switch is kept in the folder, not only in the first appliance's
        // memory.
        CTranscript transcript(nullptr);
        CAppliance poweredOnAgain(CScenario(), m_bed->Folder(), transcript);
        // value still holds the earlier result, so it is cleared to make the check depend on this
        // Get.
        value.clear();
        EXPECT_EQ(poweredOnAgain.Database().Get("system", "mailcheck", value), c.set) << c.command;
        EXPECT_EQ(value, c.value) << c.command;
    }
}

TEST_F(CommandSessionTest, CloseMessageIsRecognisedInAnyPieces)
{
    Start();
    LogIn();
    // Three bytes alone do not close; the session keeps them until the next chunk arrives.
    EXPECT_FALSE(Feed(std::string("\0\0\0", 3)).closed);
    // The two chunks together form the recognised message, which closes without a reply and is
    // recorded in the transcript as a close message.
    const CExchange exchange = Feed(std::string("\2\0\0\0\0", 5));
    EXPECT_TRUE(exchange.closed);
    EXPECT_EQ(exchange.sent, "");
    EXPECT_NE(m_bed->TranscriptText().find("\"kind\":\"close-message\""), std::string::npos);
}

TEST_F(CommandSessionTest, OtherBinaryDataClosesTheConnection)
{
    Start();
    LogIn();
    // Binary input that is not that message also closes, and is recorded as binary.
    EXPECT_TRUE(Feed(std::string("\0\1\2\3\4\5\6\7", 8)).closed);
    EXPECT_NE(m_bed->TranscriptText().find("\"kind\":\"binary\""), std::string::npos);
}

TEST_F(CommandSessionTest, OverLongLineIsAnsweredAndClosedInEveryState)
{
    // kMaxLineLength + 1 bytes with no newline are enough to get a reply holding too long and a
    // close, both at the user-name step and after login.
    const std::string longLine(CCommandSession::kMaxLineLength + 1, 'a');
    for (int loggedIn = 0; loggedIn < 2; ++loggedIn)
    {
        Start();
        if (loggedIn)
            LogIn();
        else
            Feed("Z");
        const CExchange exchange = Feed(longLine);
        EXPECT_TRUE(exchange.closed);
        EXPECT_NE(exchange.sent.find("too long"), std::string::npos);
    }
    // A line of exactly the limit is still a line.
    Start();
    LogIn();
    // kMaxLineLength bytes plus the newline are accepted, so the limit counts the text before the
    // terminator.
    EXPECT_FALSE(Feed(std::string(CCommandSession::kMaxLineLength, 'a') + "\n").closed);
}

TEST_F(CommandSessionTest, ByteByByteInputGivesTheSameAnswersAsWholeLines)
{
    // The opening byte, both login lines, several commands and an empty line; fed whole or one
    // byte per call they must give identical text, so partial lines are kept across calls.
    const std::string input = "Zadmin\ncorvane\nver\ncdb general a b c\nls welcome.msg\n\n";
    Start();
    const std::string whole = Feed(input).sent;
    Start();
    std::string pieces;
    for (char c : input)
        pieces += Feed(std::string(1, c)).sent;
    EXPECT_EQ(pieces, whole);
    EXPECT_NE(whole.find("Corvane ver 4.2.1"), std::string::npos);
}

TEST_F(CommandSessionTest, DropsOrFailsTheNthCommandCountedOverConnections)
{
    CScenario scenario;
    // Both counts run over commands on the appliance, across sessions; after login the two empty
    // lines are commands 1 and 2, so the cdb is number 3 and is dropped with nothing sent.
    scenario.dropAtCommand = 3;
    scenario.failCommand = 4;
    Start(scenario);
    LogIn();
    EXPECT_FALSE(Feed("\n").closed);
    EXPECT_FALSE(Feed("\n").closed);
    const CExchange dropped = Feed("cdb general http QueueSize 50\n");
    EXPECT_TRUE(dropped.closed);
    EXPECT_EQ(dropped.sent, "");

    // A new session on the same appliance; its first command is number 4 overall, so it gets an
    // error text with no prompt and a close.
    CCommandSession next(m_bed->Appliance(), 2);
    const std::string login = "Zadmin\ncorvane\n";
    next.Receive(login.data(), login.size());
    const CExchange failed = Collect(next.Receive("\n", 1));
    EXPECT_TRUE(failed.closed);
    EXPECT_NE(failed.sent.find("Error"), std::string::npos);
    EXPECT_EQ(failed.sent.find('>'), std::string::npos);
}

TEST_F(CommandSessionTest, DropOnMatchesTheBeginningOfTheCommand)
{
    CScenario scenario;
    // dropOn matches only at the start of the command line; the same word among the arguments does
    // not trigger it.
    scenario.dropOn = "wdb";
    Start(scenario);
    LogIn();
    EXPECT_FALSE(Feed("cdb general system wdb 1\n").closed);
    EXPECT_TRUE(Feed("wdb general\n").closed);
}

TEST_F(CommandSessionTest, ZeroByteChunkHidesThePromptUntilTheSecondChunk)
{
    CScenario scenario;
    // In mode All each command's reply is split in two: the first chunk holds a zero byte and no
    // prompt before it, and the second chunk is the prompt alone.
    scenario.zeroByteChunk.mode = CScenarioMatch::Mode::All;
    Start(scenario);
    LogIn();
    const CExchange exchange = Feed("cdb general system mailcheck 0\n");
    ASSERT_EQ(exchange.actions.size(), 2u);
    const std::string& first = exchange.actions[0].bytes;
    ASSERT_NE(first.find('\0'), std::string::npos);
    // c_str stops at the first zero byte, so only what a C-string reader would see is searched.
    EXPECT_EQ(std::string(first.c_str()).find('>'), std::string::npos);
    EXPECT_EQ(exchange.actions[1].bytes, ">");
}

TEST_F(CommandSessionTest, HugeReplyIsPaddedBeforeItsPrompt)
{
    CScenario scenario;
    // Only ver is padded, to at least hugeReplyBytes; the single prompt is still the last byte,
    // the version still parses, and the next reply is back to normal size.
    scenario.hugeReply.mode = CScenarioMatch::Mode::Some;
    scenario.hugeReply.items = {"ver"};
    scenario.hugeReplyBytes = 5000;
    Start(scenario);
    LogIn();
    const std::string reply = Feed("ver\n").sent;
    EXPECT_GE(reply.size(), 5000u);
    EXPECT_EQ(reply.find('>'), reply.size() - 1);
    std::string parsed;
    ASSERT_TRUE(CVersionReply::Parse(reply, parsed));
    EXPECT_EQ(parsed, "4.2.1");
    EXPECT_LT(Feed("\n").sent.size(), 10u);
}

TEST_F(CommandSessionTest, SlowRepliesWaitBeforeEveryAnswer)
{
    CScenario scenario;
    // Every reply, greeting and login steps included, comes as one action carrying the 2500 ms
    // delay.
    scenario.slowReplyMs = 2500;
    Start(scenario);
    for (const std::string& input :
         {std::string("Z"), std::string("admin\n"), std::string("corvane\n"), std::string("ver\n")})
    {
        const CExchange exchange = Feed(input);
        ASSERT_EQ(exchange.actions.size(), 1u) << input;
        EXPECT_EQ(exchange.actions[0].delayMs, 2500) << input;
    }
}

TEST_F(CommandSessionTest, RandomJunkIsAnsweredOrClosedWithBoundedOutput)
{
    // A linear congruential generator with a fixed seed makes the 200 rounds produce the same junk
    // on each run.
    unsigned state = 7;
    for (int round = 0; round < 200; ++round)
    {
        Start();
        std::string junk;
        // round * 13 is taken modulo 3000, then 1 is added; round 199 gives 199 * 13 % 3000 + 1 =
        // 2588 bytes.
        const int length = 1 + round * 13 % 3000;
        for (int i = 0; i < length; ++i)
        {
            state = state * 1103515245 + 12345;
            // The byte is taken from bits 16 and up of the state, truncated to a char.
            junk += static_cast<char>(state >> 16);
        }
        // Odd rounds log in first so the junk reaches the command state; even rounds leave it at
        // the login step.
        const std::string input = (round % 2 ? "Zadmin\ncorvane\n" : "Z") + junk;
        const CExchange exchange = Feed(input);
        // Every answer is bounded by the input: no line yields more than a short reply.
        EXPECT_LT(exchange.sent.size(), 200 + 64 * (input.size() + 1));
    }
}
} // namespace
