/*
 * Tests the scenario reader that turns "key = value" text into a CScenario. Empty text must keep
 * every default, and one text sets every key with each kind of value: free text with inner spaces,
 * yes/no, counts, decimals, enum words, comma lists, escaped bytes, dotted addresses and file
 * names. A parameterised table of malformed inputs checks that the first error carries its line
 * number or reason. Random bytes must fail without changing the defaults, and errors are gathered
 * over the whole text rather than stopping at the first one.
 */
#include "sim/CScenario.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(ScenarioReaderTest, EmptyTextGivesTheHealthyDefaults)
{
    CScenario scenario;
    CScenarioReader reader;
    // An empty text is accepted, so every field keeps its default value.
    ASSERT_TRUE(reader.Read("", scenario));
    EXPECT_EQ(scenario.version, "4.2.1");
    EXPECT_TRUE(scenario.greetingLogin);
    EXPECT_EQ(scenario.user, "admin");
    EXPECT_EQ(scenario.password, "corvane");
    EXPECT_EQ(scenario.presence, CScenario::Presence::Normal);
    EXPECT_EQ(scenario.addressReply, CScenario::AddressReply::Normal);
    EXPECT_TRUE(scenario.welcomePresent);
    EXPECT_FALSE(scenario.hasVerReply);
    EXPECT_FALSE(scenario.echoPassword);
}

TEST(ScenarioReaderTest, ReadsEveryKindOfValue)
{
    // Comment and blank lines are skipped, spaces around '=' are optional, and inner spaces of a
    // value stay ("4.3.0 beta", "s3cret word"); "version_after" ends in "\r\n" and must read as
    // "5.0", so the carriage return is stripped.
    const std::string text = "# a comment\n"
                             "\n"
                             "version = 4.3.0 beta\n"
                             "version_after=5.0\r\n"
                             "greeting_login = no\n"
                             "user = root\n"
                             "password = s3cret word\n"
                             "refuse_logins = 2\n"
                             "echo_password = yes\n"
                             "single_byte_reply = both\n"
                             "zero_byte_chunk = ver, ls\n"
                             "huge_reply = all\n"
                             "huge_reply_bytes = 9000\n"
                             "drop_at_command = 12\n"
                             "fail_on = wdb\n"
                             "down_seconds = 2.5\n"
                             "never_back = yes\n"
                             "welcome = missing\n"
                             "ver_reply = \\r\\nver The version\\x21\\r\\n>\n"
                             "presence = twice\n"
                             "address_reply = other-sender\n"
                             "reply_address = 10.0.0.7\n"
                             "gateway = 10.0.0.1\n"
                             "ftp_refuse_store = cui.tar\n"
                             "ftp_drop_transfer = all\n";
    CScenario s;
    CScenarioReader reader;
    // On failure the first error is printed, guarded so that Errors()[0] is never read from an
    // empty list.
    ASSERT_TRUE(reader.Read(text, s)) << (reader.Errors().empty() ? "" : reader.Errors()[0]);
    EXPECT_EQ(s.version, "4.3.0 beta");
    EXPECT_EQ(s.versionAfter, "5.0");
    EXPECT_FALSE(s.greetingLogin);
    EXPECT_EQ(s.user, "root");
    EXPECT_EQ(s.password, "s3cret word");
    EXPECT_EQ(s.refuseLogins, 2);
    EXPECT_TRUE(s.echoPassword);
    EXPECT_EQ(s.singleByteReply, CScenario::SingleByte::Both);
    // "ver, ls" becomes a list matched against the start of a command line: "ver" and "ls
    // welcome.msg" match, "cdb general" does not, and "all" for huge_reply matches anything.
    EXPECT_TRUE(s.zeroByteChunk.MatchesPrefixOf("ver"));
    EXPECT_TRUE(s.zeroByteChunk.MatchesPrefixOf("ls welcome.msg"));
    EXPECT_FALSE(s.zeroByteChunk.MatchesPrefixOf("cdb general"));
    EXPECT_TRUE(s.hugeReply.MatchesPrefixOf("anything"));
    EXPECT_EQ(s.hugeReplyBytes, 9000);
    EXPECT_EQ(s.dropAtCommand, 12);
    EXPECT_EQ(s.failOn, "wdb");
    EXPECT_DOUBLE_EQ(s.downSeconds, 2.5);
    EXPECT_TRUE(s.neverBack);
    EXPECT_FALSE(s.welcomePresent);
    EXPECT_TRUE(s.hasVerReply);
    // The escapes \r and \n and the hex escape \x21 are decoded into real bytes, so the value
    // holds '!' and two CR LF pairs.
    EXPECT_EQ(s.verReply, "\r\nver The version!\r\n>");
    EXPECT_EQ(s.presence, CScenario::Presence::Twice);
    EXPECT_EQ(s.addressReply, CScenario::AddressReply::OtherSender);
    EXPECT_EQ(s.replyAddress, "10.0.0.7");
    EXPECT_EQ(s.gateway, "10.0.0.1");
    // A single file name matches only that name, while "all" for ftp_drop_transfer matches any
    // name.
    EXPECT_TRUE(s.ftpRefuseStore.MatchesName("cui.tar"));
    EXPECT_FALSE(s.ftpRefuseStore.MatchesName("corvane.sys"));
    EXPECT_TRUE(s.ftpDropTransfer.MatchesName("corvane.sys"));
}

struct CBadCase
{
    std::string text;
    std::string error;
};

class ScenarioReaderErrorTest : public ::testing::TestWithParam<CBadCase>
{
};

TEST_P(ScenarioReaderErrorTest, RefusesMalformedInputWithItsLine)
{
    CScenario scenario;
    CScenarioReader reader;
    EXPECT_FALSE(reader.Read(GetParam().text, scenario));
    ASSERT_FALSE(reader.Errors().empty());
    EXPECT_NE(reader.Errors()[0].find(GetParam().error), std::string::npos) << reader.Errors()[0];
}

// Refused are: non-numeric, negative and overflowing counts, a NaN or too-large decimal, unknown
// enum words, an octet over 255, an unaccepted mask value, a dangling backslash, a short "\x4"
// escape, an unknown "\q" escape, an oversized huge_reply_bytes and an empty list item. The
// zero-byte case needs the length constructor because a literal would end at the NUL, a
// 5000-character line exceeds the line limit, and a line of non-text bytes fails like any line
// without '='.
INSTANTIATE_TEST_SUITE_P(
    Faults, ScenarioReaderErrorTest,
    ::testing::Values(CBadCase{"no equals sign\n", "line 1: expected"},
                      CBadCase{"\nvesion = 1\n", "line 2: unknown key 'vesion'"},
                      CBadCase{"refuse_logins = many\n", "bad value"},
                      CBadCase{"refuse_logins = -1\n", "bad value"},
                      CBadCase{"refuse_logins = 99999999999999999999\n", "bad value"},
                      CBadCase{"down_seconds = nan\n", "bad value"},
                      CBadCase{"down_seconds = 1e9\n", "bad value"},
                      CBadCase{"greeting_login = perhaps\n", "bad value"},
                      CBadCase{"presence = sometimes\n", "bad value"},
                      CBadCase{"gateway = 300.1.1.1\n", "bad value"},
                      CBadCase{"mask = auto\n", "bad value"},
                      CBadCase{"ver_reply = ends in \\\n", "bad value"},
                      CBadCase{"ver_reply = \\x4\n", "bad value"},
                      CBadCase{"ver_reply = \\q\n", "bad value"},
                      CBadCase{"huge_reply_bytes = 2000000\n", "bad value"},
                      CBadCase{"zero_byte_chunk = ver,,ls\n", "bad value"},
                      CBadCase{std::string("version = 1\0\n", 13), "zero byte"},
                      CBadCase{"version = " + std::string(5000, 'x') + "\n", "line too long"},
                      CBadCase{"\x7f\x45\x4c\x46\x02\x01\x01\xff\xfe\n", "expected"}));

TEST(ScenarioReaderTest, ReportsEveryBadLine)
{
    CScenario scenario;
    CScenarioReader reader;
    EXPECT_FALSE(reader.Read("a = 1\nversion = ok\nb = 2\n", scenario));
    ASSERT_EQ(reader.Errors().size(), 2u);
    EXPECT_NE(reader.Errors()[1].find("line 3"), std::string::npos);
}

TEST(ScenarioReaderTest, SurvivesBinaryJunk)
{
    // 20000 bytes from a fixed-seed recurrence, so the junk is the same on every run; unsigned
    // overflow wraps, and state >> 16 takes the higher bits.
    std::string junk;
    unsigned state = 12345;
    for (int i = 0; i < 20000; ++i)
    {
        state = state * 1103515245 + 12345;
        junk += static_cast<char>(state >> 16);
    }
    CScenario scenario;
    CScenarioReader reader;
    EXPECT_FALSE(reader.Read(junk, scenario));
    EXPECT_FALSE(reader.Errors().empty());
    // The failed read leaves at least the version at its default.
    EXPECT_EQ(scenario.version, "4.2.1");
}
} // namespace
