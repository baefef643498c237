/*
 * Tests CProgressPause and CSessionProtocol against clocks that never sleep and byte streams that
 * play back scripted chunks. The pause is checked for its 25 slices, its bar notifications and its
 * total length when sleeps wake late. For ReceiveUntil, the tests cover how it joins reads up to a
 * terminator and how it stops on a close, a failed read, or its read, length and time bounds. For
 * LogIn, they cover the opening "Z", stored and typed credentials, the login dialog, the refusal
 * box and lone-byte replies. Time is checked by arithmetic on each clock's counter, including
 * across the 32-bit wrap.
 */
#include "link/CSessionProtocol.h"
#include "platform/Clock.h"
#include "platform/MessageBoxStyle.h"
#include "platform/Socket.h"
#include "platform/UpgradeMessages.h"
#include "platform/posix/CRecordingNotifier.h"
#include "platform/posix/CScriptedOperator.h"
#include "tests/support/CMemoryCredentials.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A clock that records the sleeps asked of it and never sleeps: its time moves on by exactly
// what each sleep asked for, plus an overshoot per sleep (a system timer's late wake-up).
class CRecordingClock : public IClock
{
public:
    explicit CRecordingClock(std::vector<int> overshootsMs = {})
        : m_overshootsMs(std::move(overshootsMs))
    {
    }
    void Sleep(int milliseconds) override
    {
        // The index is the number of sleeps so far, so overshoots cycle. With {15, 16} the sleeps
        // wake 15, 16, 15, ... ms late.
        const int overshoot = m_overshootsMs.empty()
                                  ? 0
                                  : m_overshootsMs[sleeps.size() % m_overshootsMs.size()];
        sleeps.push_back(milliseconds);
        // A negative request moves time only by its overshoot. The uint32_t counter wraps like a
        // system tick count.
        now += static_cast<std::uint32_t>(std::max(milliseconds, 0) + overshoot);
    }
    std::uint32_t TickCount() override { return now; }
    std::vector<int> sleeps;
    std::uint32_t now = 0;

private:
    std::vector<int> m_overshootsMs;
};

// A byte stream that plays back scripted reads and records every send. A read beyond the
// script fails, as a read time-out does.
class CScriptedStream : public IByteStream
{
public:
    // Receive's return for a peer that has closed, as opposed to kSocketError for a failed read.
    static constexpr int kClosed = 0;

    void AddRead(const std::string& bytes) { m_reads.push_back(bytes); }
    void AddClose() { m_reads.push_back(std::nullopt); }

    int Send(const void* data, int length) override
    {
        sent.emplace_back(static_cast<const char*>(data), static_cast<std::size_t>(length));
        return length;
    }
    // reads counts every call, the failing ones past the script too, so tests can tell exactly
    // when a wait stopped.
    int Receive(void* buffer, int capacity) override
    {
        ++reads;
        if (m_reads.empty())
            return kSocketError;
        // The entry is copied out before pop_front, which would destroy the one referred to by
        // front().
        const std::optional<std::string> next = m_reads.front();
        m_reads.pop_front();
        if (!next)
            return kClosed;
        const int length = static_cast<int>(next->size());
        // Flags a scripted chunk larger than the buffer the protocol offers.
        EXPECT_LE(length, capacity);
        std::memcpy(buffer, next->data(), next->size());
        return length;
    }

    std::vector<std::string> sent;
    int reads = 0;

private:
    std::deque<std::optional<std::string>> m_reads;
};

class SessionProtocolTest : public ::testing::Test
{
protected:
    // Starts the login from whatever the store holds; an empty store gives empty strings.
    bool LogIn()
    {
        std::string name;
        std::string password;
        credentials.CopyUserName(name);
        credentials.CopyPassword(password);
        return protocol.LogIn(credentials, name, password);
    }
    // Counts operator interactions of one kind, such as "login" dialogs, across the whole history.
    int CountDialogs(const std::string& what) const
    {
        int count = 0;
        for (const auto& shown : op.History())
            count += shown.what == what ? 1 : 0;
        return count;
    }

    CRecordingClock clock;
    CRecordingNotifier notifier;
    CScriptedOperator op;
    CScriptedStream stream;
    CMemoryCredentials credentials;
    // Members are initialised in declaration order, so the stream, clock, notifier and operator
    // exist before the protocol is built from them.
    CSessionProtocol protocol{stream, CLinkPorts{clock, notifier, op}};
};

const char kRefused[] = "Login failed\n";

TEST_F(SessionProtocolTest, PauseSleepsTwentyFiveSlicesAndMovesBothBars)
{
    struct Case
    {
        int ms;
        int slice;
    };
    // The slice is the length divided by 25. 3000 gives 120, 75000 gives 3000, 3010 gives 120 (the
    // 10 ms remainder is dropped), and -5 gives 0.
    for (const Case& c : {Case{3000, 120}, Case{75000, 3000}, Case{3010, 120}, Case{-5, 0}})
    {
        CRecordingClock pauseClock;
        CRecordingNotifier pauseNotifier;
        CProgressPause(pauseClock, pauseNotifier).Wait(c.ms);
        EXPECT_EQ(pauseClock.sleeps, std::vector<int>(25, c.slice)) << c.ms;
        const auto posted = pauseNotifier.Notifications();
        // ASSERT because the checks below index all 51 entries: 25 STEP/TICK pairs of amount 1,
        // then one TICK_RESET of amount 0.
        ASSERT_EQ(posted.size(), 51u);
        for (std::size_t i = 0; i < 50; ++i)
        {
            EXPECT_EQ(posted[i].message, i % 2 == 0 ? WM_UPGRADE_STEP : WM_UPGRADE_TICK);
            EXPECT_FALSE(posted[i].hasText);
            EXPECT_EQ(posted[i].amount, 1);
        }
        EXPECT_EQ(posted[50].message, WM_UPGRADE_TICK_RESET);
        EXPECT_EQ(posted[50].amount, 0);
    }
}

// Overshoots of 25 sleeps: only the sleep at index is late, by ms.
std::vector<int> OnceLate(std::size_t index, int ms)
{
    std::vector<int> overshoots(25, 0);
    overshoots[index] = ms;
    return overshoots;
}

// Whatever each sleep overshoots, the pause ends one overshoot after its length at most (the
// last slice's own), with the same 25 slices and the same notifications.
TEST_F(SessionProtocolTest, PauseKeepsItsLengthWhenEverySleepWakesLate)
{
    struct Case
    {
        const char* timer;
        int ms;
        std::vector<int> overshootsMs;
        std::uint32_t startMs;
    };
    // The wrap case starts 256 ms before the counter wraps, so a 3000 ms pause crosses it.
    const Case cases[] = {
        {"exact", 3000, {0}, 0},
        {"1 ms late (Wine)", 3000, {1}, 0},
        {"15.6 ms timer", 3000, {15, 16}, 0},
        {"late past three slices once", 3000, OnceLate(2, 400), 0},
        {"restart wait, 16 ms late", 75000, {16}, 0},
        {"not a multiple of 25", 3010, {7}, 0},
        {"across the tick count's wrap", 3000, {16}, 0xFFFFFF00u},
    };
    for (const Case& c : cases)
    {
        CRecordingClock lateClock(c.overshootsMs);
        lateClock.now = c.startMs;
        CRecordingNotifier pauseNotifier;
        CProgressPause(lateClock, pauseNotifier).Wait(c.ms);
        // Unsigned subtraction gives the true elapsed time even when the counter wrapped during
        // the pause.
        const std::uint32_t lasted = lateClock.now - c.startMs;
        // 3010 / 25 * 25 is 3000, the part the 25 slices cover.
        const int length = c.ms / 25 * 25;
        // Only the last sleep's overshoot is allowed, so the pause must shorten later slices to
        // absorb earlier lateness. With OnceLate(2, 400) the third sleep wakes 400 ms late, yet
        // the pause still ends by 3000 ms, since the last overshoot is 0.
        const int lastOvershoot = c.overshootsMs[24 % c.overshootsMs.size()];
        EXPECT_GE(lasted, static_cast<std::uint32_t>(length)) << c.timer;
        EXPECT_LE(lasted, static_cast<std::uint32_t>(length + lastOvershoot)) << c.timer;
        EXPECT_EQ(lateClock.sleeps.size(), 25u) << c.timer;
        const auto posted = pauseNotifier.Notifications();
        ASSERT_EQ(posted.size(), 51u) << c.timer;
        for (std::size_t i = 0; i < 50; ++i)
            EXPECT_EQ(posted[i].message, i % 2 == 0 ? WM_UPGRADE_STEP : WM_UPGRADE_TICK);
        EXPECT_EQ(posted[50].message, WM_UPGRADE_TICK_RESET);
    }
}

TEST_F(SessionProtocolTest, ReceiveUntilJoinsChunksAndStopsAtTheTerminator)
{
    struct Case
    {
        std::vector<std::string> chunks;
        std::string terminator;
        bool result;
        std::string reply;
        int reads;
    };
    // The chunk holds a zero byte. The expected "abx>" shows that text from the zero onward is
    // dropped.
    const std::string withZero("ab\0cd", 5);
    // "END" split as "--EN" + "D--" is found once joined, and the third chunk is never read. With
    // an empty terminator one read is enough. Without a prompt, the third read runs past the
    // script and fails, keeping the text joined so far.
    const std::vector<Case> cases = {
        {{"abc", "de>"}, ">", true, "abcde>", 2},
        {{"--EN", "D--", "more"}, "END", true, "--END--", 2},
        {{withZero, "x>"}, ">", true, "abx>", 2},
        {{"anything"}, "", true, "anything", 1},
        {{"no prompt", "still none"}, ">", false, "no promptstill none", 3},
    };
    for (const Case& c : cases)
    {
        CScriptedStream chunks;
        for (const auto& chunk : c.chunks)
            chunks.AddRead(chunk);
        CSessionProtocol reader(chunks, CLinkPorts{clock, notifier, op});
        std::string reply;
        EXPECT_EQ(reader.ReceiveUntil(reply, c.terminator), c.result) << c.reply;
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(chunks.reads, c.reads) << c.reply;
    }
}

// The close ends the wait unsuccessfully after two reads; the ">" queued after it is never read.
TEST_F(SessionProtocolTest, ReceiveUntilEndsWhenThePeerCloses)
{
    stream.AddRead("partial");
    stream.AddClose();
    stream.AddRead(">");
    std::string reply;
    EXPECT_FALSE(protocol.ReceiveUntil(reply, ">"));
    EXPECT_EQ(reply, "partial");
    EXPECT_EQ(stream.reads, 2);
}

// With an empty terminator a closed peer still counts as a complete reply.
TEST_F(SessionProtocolTest, ReceiveUntilWithEmptyTerminatorAcceptsAClosedPeer)
{
    stream.AddClose();
    std::string reply;
    EXPECT_TRUE(protocol.ReceiveUntil(reply, ""));
    EXPECT_EQ(stream.reads, 1);
}

// The run's clock as it passes: sleeps and the time a read keeps its caller waiting.
class CPassingClock : public IClock
{
public:
    // Moves only by requested sleeps, plus whatever time CEndlessStream adds for each read.
    void Sleep(int milliseconds) override { now += static_cast<std::uint32_t>(milliseconds); }
    std::uint32_t TickCount() override { return now; }
    std::uint32_t now = 0;
};

// A peer that never sends the terminator on its own: every read brings the same chunk after
// readMs of the clock, until the terminator's read (if any). A read past a generous limit
// fails, so a wait that escapes its bound still ends.
class CEndlessStream : public IByteStream
{
public:
    CEndlessStream(CPassingClock& clock, std::string chunk, std::uint32_t readMs)
        : m_clock(clock), m_chunk(std::move(chunk)), m_readMs(readMs)
    {
    }
    int Send(const void*, int length) override { return length; }
    int Receive(void* buffer, int capacity) override
    {
        // A backstop so a wait that escapes the protocol's own bounds still ends.
        if (++reads > kReadLimit)
            return kSocketError;
        m_clock.now += m_readMs;
        // reads is at least 1 here, so the default terminatorRead of 0 never sends the prompt.
        const std::string& bytes = reads == terminatorRead ? kPrompt : m_chunk;
        const int length = std::min(capacity, static_cast<int>(bytes.size()));
        std::memcpy(buffer, bytes.data(), static_cast<std::size_t>(length));
        return length;
    }

    static constexpr int kReadLimit = 10000;
    const std::string kPrompt = ">";
    int reads = 0;
    int terminatorRead = 0;

private:
    CPassingClock& m_clock;
    std::string m_chunk;
    std::uint32_t m_readMs;
};

TEST_F(SessionProtocolTest, AReplyWaitWithoutItsTerminatorEndsAtItsBound)
{
    struct Case
    {
        const char* peer;
        std::string chunk;
        std::uint32_t readMs;
        int reads;
    };
    // Each case must stop at the read bound, the length bound or the time bound, whichever comes
    // first for that peer.
    const int maxReads = CSessionProtocol::kMaxReplyReads;
    const std::vector<Case> cases = {
        // Zero bytes add no text, yet every read counts.
        {"zero bytes", std::string(200, '\0'), 0, maxReads},
        {"one byte a read", "x", 2000, maxReads},
        // A megabyte and more would follow; only the first reads' worth is taken.
        {"flood", std::string(200, 'x'), 0, maxReads},
        // 10 s of waiting in each read besides the 3 s pause: time runs out first.
        {"slow trickle", "x", 10000, 10},
        {"one read held long", "x", CSessionProtocol::kMaxReplyWaitMs, 1},
    };
    for (const Case& c : cases)
    {
        CPassingClock passing;
        CEndlessStream peer(passing, c.chunk, c.readMs);
        CSessionProtocol reader(peer, CLinkPorts{passing, notifier, op});
        std::string reply;
        EXPECT_FALSE(reader.ReceiveUntil(reply, ">")) << c.peer;
        EXPECT_EQ(peer.reads, c.reads) << c.peer;
        // The joined reply never grows past kMaxReplyLength, however much the peer sends.
        EXPECT_LE(reply.size(), CSessionProtocol::kMaxReplyLength) << c.peer;
        // The wait ends no later than one paced read past its time bound.
        EXPECT_LT(passing.now, CSessionProtocol::kMaxReplyWaitMs + CSessionProtocol::kReplyPauseMs +
                                   c.readMs + 1)
            << c.peer;
    }
}

// The bounds stop further reads but never discard a read that has arrived: a prompt on the last
// allowed read, or in one read lasting twice the wait bound, is still accepted.
TEST_F(SessionProtocolTest, AReplyThatEndsWithinTheBoundIsTaken)
{
    struct Case
    {
        const char* peer;
        std::uint32_t readMs;
        int terminatorRead;
    };
    const std::vector<Case> cases = {
        {"prompt on the last read allowed", 0, CSessionProtocol::kMaxReplyReads},
        {"prompt after long silences", 50000, 2},
        // A single slow answer is not cut off: the bound only stops further reads.
        {"one slow read", CSessionProtocol::kMaxReplyWaitMs * 2, 1},
    };
    for (const Case& c : cases)
    {
        CPassingClock passing;
        CEndlessStream peer(passing, "x", c.readMs);
        peer.terminatorRead = c.terminatorRead;
        CSessionProtocol reader(peer, CLinkPorts{passing, notifier, op});
        std::string reply;
        EXPECT_TRUE(reader.ReceiveUntil(reply, ">")) << c.peer;
        EXPECT_EQ(peer.reads, c.terminatorRead) << c.peer;
    }
}

// Starts 5000 ms before the 32-bit wrap, with 10 s reads as in the slow trickle case. Stopping
// after the same 10 reads shows that elapsed time is measured across the wrap.
TEST_F(SessionProtocolTest, TheReplyBoundHoldsAcrossTheTickCountsWrap)
{
    CPassingClock passing;
    passing.now = 0xFFFFFFFFu - 5000;
    CEndlessStream peer(passing, "x", 10000);
    CSessionProtocol reader(peer, CLinkPorts{passing, notifier, op});
    std::string reply;
    EXPECT_FALSE(reader.ReceiveUntil(reply, ">"));
    EXPECT_EQ(peer.reads, 10);
}

// With no name and no password given, only the opening "Z" is sent, whether the greeting arrives
// or the peer closes. Both cases return true and post one status each.
TEST_F(SessionProtocolTest, GreetingWithoutLoginSendsOnlyTheOpeningByte)
{
    for (const bool closed : {false, true})
    {
        CScriptedStream greeting;
        if (closed)
            greeting.AddClose();
        else
            greeting.AddRead("Welcome to Corvane\r\n> ");
        CSessionProtocol session(greeting, CLinkPorts{clock, notifier, op});
        EXPECT_TRUE(session.LogIn(credentials, "", ""));
        EXPECT_EQ(greeting.sent, std::vector<std::string>{"Z"});
    }
    EXPECT_EQ(CountDialogs("login"), 0);
    EXPECT_EQ(notifier.StatusTexts(),
              (std::vector<std::string>{"Receiving connection data", "Receiving connection data"}));
}

// No read is scripted, so the greeting read fails and nothing but "Z" is sent.
TEST_F(SessionProtocolTest, GreetingReadErrorFailsTheLogin)
{
    EXPECT_FALSE(LogIn());
    EXPECT_EQ(stream.sent, std::vector<std::string>{"Z"});
}

// Stored credentials already end in a line feed and are sent as they are, one after each prompt,
// with a status for each phase.
TEST_F(SessionProtocolTest, StoredCredentialsAreSentWithoutTheDialog)
{
    credentials.userName = "admin\n";
    credentials.password = "secret\n";
    stream.AddRead("Corvane login: ");
    stream.AddRead("Password: ");
    stream.AddRead("Welcome\n> ");
    EXPECT_TRUE(LogIn());
    EXPECT_EQ(stream.sent, (std::vector<std::string>{"Z", "admin\n", "secret\n"}));
    EXPECT_EQ(CountDialogs("login"), 0);
    EXPECT_EQ(notifier.StatusTexts(),
              (std::vector<std::string>{"Receiving connection data", "Receiving login data",
                                        "Validating username and password"}));
}

// Typed credentials get a line feed added before sending and are stored with it.
TEST_F(SessionProtocolTest, TypedCredentialsGetALineFeedAndAreStored)
{
    op.AnswerLogin(std::make_pair(std::string("admin"), std::string("pw")));
    stream.AddRead("login: ");
    stream.AddRead("Password: ");
    stream.AddRead("ok");
    EXPECT_TRUE(LogIn());
    EXPECT_EQ(stream.sent, (std::vector<std::string>{"Z", "admin\n", "pw\n"}));
    EXPECT_EQ(credentials.userName, "admin\n");
    EXPECT_EQ(credentials.password, "pw\n");
}

TEST_F(SessionProtocolTest, ALoneFirstByteOfACredentialReplyIsReplacedByTheNextRead)
{
    struct Case
    {
        std::vector<std::string> afterGreeting;
        bool result;
        int reads;
    };
    // In the first case the reads are "login:", then "P" (replaced by "assword:"), then "\n"
    // (replaced by the refusal): 5 reads, and the refusal fails the login. In the last case the
    // lone "!" is replaced by "Welcome", which gives 4 reads.
    const std::vector<Case> cases = {
        // A lone byte before the password verdict hides nothing: the next read is the verdict.
        {{"P", "assword:", "\n", kRefused}, false, 5},
        {{"P", "assword:", "\n", "Welcome"}, true, 5},
        // Two bytes are a reply of their own; the refusal that follows is never read.
        {{"Pa", "ok", kRefused}, true, 3},
        {{"Password:", "!", "Welcome"}, true, 4},
    };
    for (const Case& c : cases)
    {
        CScriptedStream replies;
        replies.AddRead("login:");
        for (const auto& chunk : c.afterGreeting)
            replies.AddRead(chunk);
        CScriptedOperator once;
        once.AnswerLogin(std::make_pair(std::string("admin"), std::string("pw")));
        CMemoryCredentials store;
        CSessionProtocol session(replies, CLinkPorts{clock, notifier, once});
        // The store and the starting credentials are empty, so the dialog's single answer supplies
        // the name and password.
        EXPECT_EQ(session.LogIn(store, "", ""), c.result) << c.afterGreeting.back();
        EXPECT_EQ(replies.reads, c.reads) << c.afterGreeting.back();
    }
}

// The stored credentials are tried first. Each refusal then shows the box and asks the dialog
// again. Two refusals give two boxes and two dialogs, and the accepted password replaces the
// stored one.
TEST_F(SessionProtocolTest, RefusedLoginsShowTheBoxAndAskAgainUntilAccepted)
{
    credentials.userName = "old\n";
    credentials.password = "stale\n";
    op.AnswerLogin(std::make_pair(std::string("admin"), std::string("wrong")));
    op.AnswerLogin(std::make_pair(std::string("admin"), std::string("right")));
    stream.AddRead("login:");
    for (const char* verdict : {kRefused, kRefused, "Welcome"})
    {
        stream.AddRead("Password:");
        stream.AddRead(verdict);
    }
    EXPECT_TRUE(LogIn());
    EXPECT_EQ(stream.sent, (std::vector<std::string>{"Z", "old\n", "stale\n", "admin\n", "wrong\n",
                                                     "admin\n", "right\n"}));
    const auto boxes = op.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& shown : boxes)
    {
        EXPECT_EQ(shown.text, "Either the username or password entered is incorrect. Make sure "
                              "you login as administrator.");
        EXPECT_EQ(shown.title, "Corvane upgrade utility - Incorrect login username/password");
        // Only the foreground flag is set: no icon or button flags, unlike the browser warning.
        EXPECT_EQ(shown.style, box::kSetForeground);
    }
    EXPECT_EQ(CountDialogs("login"), 2);
    EXPECT_EQ(credentials.password, "right\n");
}

// A dialog answer of nullopt is a cancel: no credentials are sent, no box is shown and nothing is
// stored.
TEST_F(SessionProtocolTest, CancelInTheLoginDialogFailsWithoutSendingCredentials)
{
    op.AnswerLogin(std::nullopt);
    stream.AddRead("login:");
    EXPECT_FALSE(LogIn());
    EXPECT_EQ(stream.sent, std::vector<std::string>{"Z"});
    EXPECT_TRUE(op.Boxes().empty());
    EXPECT_TRUE(credentials.userName.empty());
}

// The close arrives where the verdict should be, so the login fails instead of counting as
// accepted.
TEST_F(SessionProtocolTest, APeerThatClosesDuringTheLoginFailsIt)
{
    credentials.userName = "admin\n";
    credentials.password = "pw\n";
    stream.AddRead("login:");
    stream.AddRead("Password:");
    stream.AddClose();
    EXPECT_FALSE(LogIn());
}
} // namespace
