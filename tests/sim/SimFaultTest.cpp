// The scenario's injected fault: how it is read, and what the command session and the discovery
// responder do at the exchange it hits.
#include "SimTestAppliance.h"

#include "sim/CCommandSession.h"
#include "sim/CDiscoveryResponder.h"
#include "sim/CFaultyReply.h"
#include "sim/CScenario.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Kind = CScenarioFault::Kind;
using Point = CScenarioFault::Point;

// Fails the current test, showing the reader's first error, when the text is refused; the scenario
// is returned either way.
CScenario Read(const std::string& text)
{
    CScenario scenario;
    CScenarioReader reader;
    EXPECT_TRUE(reader.Read(text, scenario)) << (reader.Errors().empty() ? "" : reader.Errors()[0]);
    return scenario;
}

TEST(ScenarioFaultTest, ReadsThePointTheTargetAndTheKind)
{
    // fault_at takes a point and, after a colon, a target; a command target is the whole command
    // line, spaces included.
    const CScenario s = Read("fault_at = command:cdb general system mailcheck 0\n"
                             "fault = zero-bytes\nfault_occurrence = 3\nfault_pace_ms = 50\n"
                             "fault_bytes = 1000\n");
    EXPECT_EQ(s.fault.point, Point::Command);
    EXPECT_EQ(s.fault.target, "cdb general system mailcheck 0");
    EXPECT_EQ(s.fault.kind, Kind::ZeroBytes);
    EXPECT_EQ(s.fault.occurrence, 3);
    EXPECT_EQ(s.fault.paceMs, 50);
    EXPECT_EQ(s.fault.bytes, 1000);
    // An empty command target is accepted and stays empty; it selects the empty line.
    EXPECT_EQ(Read("fault_at = command:\nfault = stall\n").fault.target, "");
    EXPECT_EQ(Read("fault_at = ftp-data:cui.tar\nfault = deaf\n").fault.point, Point::FtpData);
    // Text with no fault keys leaves the point at None.
    EXPECT_EQ(Read("").fault.point, Point::None);
}

TEST(ScenarioFaultTest, RefusesUnknownPointsKindsAndFaultsAPointCannotHave)
{
    // Refused: an unknown point, an ftp point with no target, a target on a point that takes none,
    // an unknown kind, a zero occurrence or pace, a byte count above 1048576, and kinds a point
    // cannot take, such as stall at restart, huge on FTP data or trickle at the opening.
    for (const std::string text :
         {"fault_at = nowhere\n", "fault_at = ftp:\n", "fault_at = banner:x\n", "fault = slow\n",
          "fault_occurrence = 0\n", "fault_pace_ms = 0\n", "fault_bytes = 1048577\n",
          "fault_at = restart\nfault = stall\n", "fault_at = ftp-data:cui.tar\nfault = huge\n",
          "fault_at = opening\nfault = trickle\n"})
    {
        CScenario scenario;
        CScenarioReader reader;
        EXPECT_FALSE(reader.Read(text, scenario)) << text;
    }
}

struct ReplyCase
{
    Kind kind;
    std::vector<CSessionAction::Kind> actions;
    // Checked only when the first action is a Send.
    std::string bytes; // of the first action
    // Whether the first Send is marked to go out again, as for the trickle and zero-byte faults.
    bool repeat;
};

class FaultyReplyTest : public ::testing::TestWithParam<ReplyCase>
{
};

TEST_P(FaultyReplyTest, TakesThePlaceOfTheReply)
{
    CScenarioFault fault;
    fault.kind = GetParam().kind;
    fault.bytes = 5;
    // fault.bytes sizes the huge reply. The healthy reply "\r\n>" is where single-byte takes its
    // one byte and where empty takes the bytes before the prompt.
    const CSessionActions actions = CFaultyReply::Replace(fault, "\r\n>", "reply", 7);
    std::vector<CSessionAction::Kind> kinds;
    for (const auto& action : actions)
        kinds.push_back(action.kind);
    EXPECT_EQ(kinds, GetParam().actions);
    // Kinds whose first action is not a send, or that return nothing, have no bytes to compare.
    if (actions.empty() || actions[0].kind != CSessionAction::Kind::Send)
        return;
    EXPECT_EQ(actions[0].bytes, GetParam().bytes);
    EXPECT_EQ(actions[0].repeat, GetParam().repeat);
    // A reply without its terminator must not end the client's wait by chance.
    if (actions[0].repeat || fault.kind == Kind::Huge)
    {
        EXPECT_EQ(actions[0].bytes.find_first_of(">\n"), std::string::npos);
    }
}

using A = CSessionAction::Kind;
// Close closes, Stall returns no actions and Deaf stops reading, so none of them sends; Huge pads
// with fault.bytes dots, five here.
INSTANTIATE_TEST_SUITE_P(Kinds, FaultyReplyTest,
                         ::testing::Values(ReplyCase{Kind::Close, {A::Close}, "", false},
                                           ReplyCase{Kind::Stall, {}, "", false},
                                           ReplyCase{Kind::Deaf, {A::StopReading}, "", false},
                                           ReplyCase{Kind::Empty, {A::Send}, "\r\n", false},
                                           ReplyCase{Kind::SingleByte, {A::Send}, "\r", false},
                                           ReplyCase{Kind::ZeroBytes,
                                                     {A::Send},
                                                     std::string(CFaultyReply::kZeroChunk, '\0'),
                                                     true},
                                           ReplyCase{Kind::Huge, {A::Send}, ".....", false},
                                           ReplyCase{Kind::Trickle, {A::Send}, ".", true}));

class CommandFaultTest : public ::testing::Test
{
protected:
    void Start(const std::string& scenarioText)
    {
        m_bed = std::make_unique<CSimTestAppliance>(Read(scenarioText));
        m_session = std::make_unique<CCommandSession>(m_bed->Appliance(), 1);
    }
    CSessionActions Feed(const std::string& bytes)
    {
        return m_session->Receive(bytes.data(), bytes.size());
    }
    // Shows non-send actions as bracketed markers, so a single string also shows where in the
    // order they came.
    static std::string Sent(const CSessionActions& actions)
    {
        std::string sent;
        for (const auto& action : actions)
            sent += action.kind == CSessionAction::Kind::Send     ? action.bytes
                    : action.kind == CSessionAction::Kind::Close  ? "<close>"
                    : action.kind == CSessionAction::Kind::Reboot ? "<reboot>"
                                                                  : "<stop reading>";
        return sent;
    }
    void LogIn()
    {
        Feed("Z");
        Feed("admin\n");
        // A failed ASSERT in a void helper leaves only LogIn; the calling test goes on.
        ASSERT_EQ(Sent(Feed("corvane\n")), "\r\nLogin successful\r\n>");
    }

    std::unique_ptr<CSimTestAppliance> m_bed;
    std::unique_ptr<CCommandSession> m_session;
};

TEST_F(CommandFaultTest, ALoginFaultReplacesItsReplyAndTheLoginGoesOn)
{
    Start("fault_at = username\nfault = single-byte\n");
    EXPECT_EQ(Sent(Feed("Z")), "\r\nVeltrix Olvana Corvane mail server\r\nlogin: ");
    // The single-byte fault at the user name sends only the first byte of the password prompt, yet
    // the next line is still taken as the password.
    EXPECT_EQ(Sent(Feed("admin\n")), "\r");
    EXPECT_EQ(Sent(Feed("corvane\n")), "\r\nLogin successful\r\n>");
    // Each fault that fires is also recorded in the transcript.
    EXPECT_NE(m_bed->TranscriptText().find("\"kind\":\"fault\""), std::string::npos);
}

TEST_F(CommandFaultTest, AClosedGreetingEndsTheSession)
{
    Start("fault_at = greeting\nfault = close\n");
    EXPECT_EQ(Sent(Feed("Z")), "<close>");
    EXPECT_TRUE(m_session->IsClosed());
}

TEST_F(CommandFaultTest, AStalledSessionRecordsWhatComesButAnswersNothing)
{
    // A stall at the password answers nothing for that line or any line after, leaves the
    // connection open and logs later input as unanswered, with the newline written as a JSON
    // unicode escape.
    Start("fault_at = password\nfault = stall\n");
    Feed("Z");
    Feed("admin\n");
    EXPECT_EQ(Sent(Feed("corvane\n")), "");
    EXPECT_EQ(Sent(Feed("ver\n")), "");
    EXPECT_FALSE(m_session->IsClosed());
    const std::string transcript = m_bed->TranscriptText();
    EXPECT_NE(transcript.find("\"kind\":\"unanswered\",\"conn\":1,\"text\":\"ver\\u000a\""),
              std::string::npos)
        << transcript;
}

TEST_F(CommandFaultTest, ACommandThatGetsNoReplyIsNeverCarriedOut)
{
    Start("fault_at = command:cdb general system CronReboot 1\nfault = deaf\n");
    LogIn();
    EXPECT_EQ(Sent(Feed("cdb general system CronReboot 1\n")), "<stop reading>");
    // Deaf stops reading before the command runs, so the database stays empty.
    EXPECT_TRUE(m_bed->Appliance().Database().Variables().empty());
}

TEST_F(CommandFaultTest, TheOccurrenceChoosesWhichOfTheSameCommandsIsHit)
{
    // Only the second matching ver is hit; the first and third get the healthy reply.
    Start("fault_at = command:ver\nfault = empty\nfault_occurrence = 2\n");
    LogIn();
    EXPECT_EQ(Sent(Feed("ver\n")), "\r\nCorvane ver 4.2.1\r\n>");
    EXPECT_EQ(Sent(Feed("ver\n")), "\r\n");
    EXPECT_EQ(Sent(Feed("ver\n")), "\r\nCorvane ver 4.2.1\r\n>");
}

TEST_F(CommandFaultTest, TheResyncEmptyLineIsAPointOfItsOwn)
{
    // An empty command target matches only the empty line, so ver passes untouched.
    Start("fault_at = command:\nfault = close\n");
    LogIn();
    EXPECT_EQ(Sent(Feed("ver\n")), "\r\nCorvane ver 4.2.1\r\n>");
    EXPECT_EQ(Sent(Feed("\n")), "<close>");
}

TEST_F(CommandFaultTest, AMalformedRestartReplyStillRestarts)
{
    Start("fault_at = command:reboot\nfault = huge\nfault_bytes = 300\n");
    LogIn();
    // The reply is replaced by 300 dots, and the Reboot action still follows.
    EXPECT_EQ(Sent(Feed("reboot\n")), std::string(300, '.') + "<reboot>");
}

TEST_F(CommandFaultTest, ATrickleBeforeARestartGoesOutOnceSoThatTheRestartFollows)
{
    // A trickle that would normally repeat is sent once before a reboot, so the Reboot action can
    // follow it.
    Start("fault_at = command:reboot\nfault = trickle\n");
    LogIn();
    const CSessionActions actions = Feed("reboot\n");
    ASSERT_EQ(Sent(actions), ".<reboot>");
    EXPECT_FALSE(actions[0].repeat);
}

struct DatagramCase
{
    Kind kind;
    std::vector<std::string> answers;
};

class DiscoveryFaultTest : public ::testing::TestWithParam<DatagramCase>
{
};

TEST_P(DiscoveryFaultTest, ShapesTheAddressReply)
{
    CScenarioFault fault;
    fault.kind = GetParam().kind;
    fault.bytes = 20;
    // One healthy answer, abc, reshaped by each kind, with fault.bytes set to 20.
    const std::vector<CDiscoveryResponder::CAnswer> healthy = {{"abc", false}};
    std::vector<std::string> answers;
    for (const auto& answer : CDiscoveryResponder::Faulty(healthy, fault))
        answers.push_back(answer.bytes);
    EXPECT_EQ(answers, GetParam().answers);
}

// Close, Stall and Deaf give no datagrams; Empty gives one empty datagram; SingleByte keeps the
// first byte; ZeroBytes keeps the length with every byte zero; Huge sends fault.bytes dots;
// Trickle sends one datagram per byte.
INSTANTIATE_TEST_SUITE_P(Kinds, DiscoveryFaultTest,
                         ::testing::Values(DatagramCase{Kind::Close, {}},
                                           DatagramCase{Kind::Stall, {}},
                                           DatagramCase{Kind::Deaf, {}},
                                           DatagramCase{Kind::Empty, {""}},
                                           DatagramCase{Kind::SingleByte, {"a"}},
                                           DatagramCase{Kind::ZeroBytes, {std::string(3, '\0')}},
                                           DatagramCase{Kind::Huge, {std::string(20, '.')}},
                                           DatagramCase{Kind::Trickle, {"a", "b", "c"}}));

TEST(DiscoveryFaultTest, KnowsTheTwoDatagramsAsPoints)
{
    // A lone zero byte and a lone byte of value 2 map to the two points; longer input or other
    // bytes map to None.
    EXPECT_EQ(CDiscoveryResponder::PointOf(std::string(1, '\0')), Point::Presence);
    EXPECT_EQ(CDiscoveryResponder::PointOf("\x02"), Point::Address);
    EXPECT_EQ(CDiscoveryResponder::PointOf("\x02\x02"), Point::None);
    EXPECT_EQ(CDiscoveryResponder::PointOf("\x05"), Point::None);
}
} // namespace
