/*
 * Tests the terminal operator, which asks for the address, the login and the confirmation and
 * shows message boxes on a console whose input and output are pipes. Questions that must wait run
 * on a second thread through InBackground, while m_whileWaiting interrupts them or types answers.
 * Each case of a table calls Reopen to get a fresh console. The tests check what is accepted and
 * shown, how many tries a wrong answer gets, cancelling by Ctrl-C, by ended input or by
 * EndAnswers, answers given by options, and that network text and passwords are never shown raw.
 */
#include "frontend/OperatorTexts.h"
#include "platform/MessageBoxStyle.h"
#include "terminal/CGivenAnswers.h"
#include "terminal/CRunSignals.h"
#include "terminal/CTerminalOperator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// The operator on a console whose input and output are pipes, as when the program's input is
// a script: the test types lines, ends the input, interrupts a waiting question, and reads
// what was shown.
class TerminalOperatorTest : public testing::Test
{
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }

    // A fresh console, for a table's next case.
    void Reopen()
    {
        Close();
        Open();
    }

    void Open()
    {
        // The output pipe is non-blocking, so Shown returns once all the written text has been
        // read instead of waiting for more.
        ASSERT_EQ(pipe2(m_input, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(m_output, O_CLOEXEC | O_NONBLOCK), 0);
        // The operator is given the console and the console's prompt interrupt, so the console
        // must outlive the operator. Close resets them in that order.
        m_console = std::make_unique<CTerminalConsole>(m_input[0], m_output[1]);
        m_operator = std::make_unique<CTerminalOperator>(*m_console, m_console->PromptInterrupt());
    }

    void Close()
    {
        m_operator.reset();
        m_console.reset();
        for (int* fd : {&m_input[0], &m_input[1], &m_output[0], &m_output[1]})
        {
            if (*fd >= 0)
                close(*fd);
            *fd = -1;
        }
    }

    void Type(const std::string& text)
    {
        ASSERT_EQ(write(m_input[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    void EndInput()
    {
        // Closing the only write end makes the console see the end of its input.
        close(m_input[1]);
        m_input[1] = -1;
    }

    // Ctrl-C for the question that waits now; fails the test when none comes to wait.
    void InterruptWhenWaiting()
    {
        // InterruptPrompt returns false while no question waits, so this polls for about two
        // seconds at most.
        for (int tries = 0; tries < 2000; ++tries)
        {
            if (m_console->InterruptPrompt())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        FAIL() << "no question waited for input";
    }

    std::string Shown()
    {
        std::string shown;
        char chunk[4096];
        // Once the non-blocking pipe is empty, read fails with EAGAIN and the loop ends. Until
        // then the pipe's buffer has to hold everything shown, since nothing reads it while the
        // operator writes.
        for (ssize_t got; (got = read(m_output[0], chunk, sizeof chunk)) > 0;)
            shown.append(chunk, static_cast<size_t>(got));
        return shown;
    }

    template <typename Result> Result InBackground(std::function<Result()> ask)
    {
        // The question runs on its own thread while this thread runs m_whileWaiting. That function
        // must make the question end, or get() never returns.
        auto answer = std::async(std::launch::async, ask);
        m_whileWaiting();
        return answer.get();
    }

    int m_input[2] = {-1, -1};
    int m_output[2] = {-1, -1};
    std::unique_ptr<CTerminalConsole> m_console;
    std::unique_ptr<CTerminalOperator> m_operator;
    std::function<void()> m_whileWaiting;
};

// A message box as the console shows it: the title in brackets on a line of its own, then the
// text.
std::string Box(const std::string& title, const std::string& text)
{
    return "[" + title + "]\n" + text + "\n";
}
} // namespace

// A host name used to be taken as well; now only an IPv4 address ends the question.
TEST_F(TerminalOperatorTest, AddressIsTakenExactlyAsTypedAfterTheRemindersForAnEmptyOneAndANonIpv4)
{
    // Typed through a pipe, which is asked three times at most; the texts that are no IPv4
    // address are DottedAddressTest's table.
    Type("\n  host.example \n 192.168.042.243 \n");
    // The empty line brings the enter-address reminder and the host name brings the IPv4 reminder,
    // each exactly once. The third line is kept as typed, spaces and leading zeros included.
    std::string address;
    EXPECT_TRUE(m_operator->AskAddress(address));
    EXPECT_EQ(address, " 192.168.042.243 ");
    const std::string shown = Shown();
    EXPECT_NE(shown.find("[Corvane Upgrade Utility - Get IP Address]\nThe upgrade utility could "
                         "not locate your Corvane. Please enter the IP address and click OK.\n"),
              std::string::npos);
    EXPECT_NE(shown.find(Box(texts::kEnterAddressTitle, texts::kEnterAddress)), std::string::npos);
    const std::string needIpv4 = Box(texts::kEnterAddressTitle, texts::kNeedIpv4Address);
    std::size_t reminders = 0;
    for (auto at = shown.find(needIpv4); at != std::string::npos; at = shown.find(needIpv4, at + 1))
        ++reminders;
    EXPECT_EQ(reminders, 1u);
}

TEST_F(TerminalOperatorTest, CtrlCAtTheAddressAsksAndNoKeepsAsking)
{
    // The question whether to cancel is answered 'n', so the address is asked again and the next
    // line answers it.
    m_whileWaiting = [this]
    {
        InterruptWhenWaiting();
        Type("n\n");
        Type("192.168.42.253\n");
    };
    std::string address;
    EXPECT_TRUE(InBackground<bool>([&] { return m_operator->AskAddress(address); }));
    EXPECT_EQ(address, "192.168.42.253");
    EXPECT_NE(Shown().find(Box(texts::kConfirmCancelTitle, texts::kConfirmCancel) +
                           "Yes or No? [Yes] n\n"),
              std::string::npos);
}

TEST_F(TerminalOperatorTest, CtrlCAtTheAddressAndYesCancels)
{
    m_whileWaiting = [this]
    {
        InterruptWhenWaiting();
        Type("\n"); // Yes is the default answer
    };
    std::string address;
    EXPECT_FALSE(InBackground<bool>([&] { return m_operator->AskAddress(address); }));
}

TEST_F(TerminalOperatorTest, EndedInputCancelsTheAddressWithoutAQuestion)
{
    EndInput();
    std::string address;
    EXPECT_FALSE(m_operator->AskAddress(address));
    // Ended input cancels without the confirm-cancel box that Ctrl-C brings.
    EXPECT_EQ(Shown().find(texts::kConfirmCancel), std::string::npos);
}

TEST_F(TerminalOperatorTest, LoginWantsANameAndAcceptsAnEmptyPassword)
{
    // The empty name brings the missing-name box and is asked again. The empty third line is taken
    // as the password.
    Type("\nadmin\n\n");
    std::string name, password = "x";
    EXPECT_TRUE(m_operator->AskLogin(name, password));
    EXPECT_EQ(name, "admin");
    EXPECT_EQ(password, "");
    EXPECT_NE(Shown().find(Box(texts::kMissingNameTitle, texts::kMissingName) + "Name: admin\n"),
              std::string::npos);
}

TEST_F(TerminalOperatorTest, LoginTakesThirtyCharactersAtMostAndNeverShowsThePassword)
{
    const std::string thirty(30, 'n');
    // The 31-character name is refused and typed again. The 31-character password is refused too,
    // and neither password may appear in the shown text.
    Type(thirty + "n\n" + thirty + "\nsecret-password-of-31-letters-x\nsecret\n");
    std::string name, password;
    EXPECT_TRUE(m_operator->AskLogin(name, password));
    EXPECT_EQ(name, thirty);
    EXPECT_EQ(password, "secret");
    const std::string shown = Shown();
    EXPECT_NE(shown.find("Name: " + thirty +
                         "n\nAt most 30 characters; type it again.\nName: " + thirty + "\n"),
              std::string::npos);
    EXPECT_EQ(shown.find("secret"), std::string::npos);
}

TEST_F(TerminalOperatorTest, CancelledLoginTellsToRestartTheCorvane)
{
    // Each way of cancelling the login gets a fresh console, and the name is typed before the
    // cancel comes.
    for (bool byCtrlC : {true, false})
    {
        Reopen();
        m_whileWaiting = [this, byCtrlC]
        {
            Type("admin\n");
            if (byCtrlC)
                InterruptWhenWaiting();
            else
                EndInput();
        };
        std::string name, password;
        EXPECT_FALSE(InBackground<bool>([&] { return m_operator->AskLogin(name, password); }));
        EXPECT_NE(Shown().find(Box(texts::kRestartApplianceTitle, texts::kRestartAppliance)),
                  std::string::npos);
    }
}

TEST_F(TerminalOperatorTest, ConfirmationChoosesUpgradeOrCancel)
{
    struct Case
    {
        const char* typed;
        bool upgrade;
    };
    // An empty line takes the default, Upgrade. 'U', 'c' and 'Can' show that a short answer in any
    // case is taken. 'later' is no answer and is asked again. Input that ends with no answer at
    // all cancels.
    for (const Case& answer :
         {Case{"\n", true}, Case{"upgrade\n", true}, Case{"U\n", true}, Case{"cancel\n", false},
          Case{"c\n", false}, Case{"later\nCan\n", false}, Case{"", false}})
    {
        Reopen();
        Type(answer.typed);
        EndInput();
        EXPECT_EQ(m_operator->ConfirmUpgrade("The Corvane with version 1 was found."),
                  answer.upgrade)
            << answer.typed;
        EXPECT_NE(Shown().find("[Corvane Upgrade Utility - Verify Version Number]\nThe Corvane "
                               "with version 1 was found.\nTo stop the upgrade, click Cancel.\n"
                               "Upgrade or Cancel? [Upgrade] "),
                  std::string::npos);
    }
}

TEST_F(TerminalOperatorTest, BoxesAskOnlyWhenThereIsAChoice)
{
    // A box with only OK reads no input. A box with a choice reads a line: an empty line takes OK,
    // and ended input takes Cancel or No.
    EXPECT_EQ(m_operator->ShowMessage("Done.", "Corvane upgrade utility - Success", box::kOk),
              box::kIdOk);
    EXPECT_EQ(Shown(), "\n[Corvane upgrade utility - Success]\nDone.\n");
    Type("\n");
    EXPECT_EQ(m_operator->ShowMessage("Two.", "T", box::kOkCancel | box::kSetForeground),
              box::kIdOk);
    EndInput();
    EXPECT_EQ(m_operator->ShowMessage("Two.", "T", box::kOkCancel), box::kIdCancel);
    EXPECT_EQ(m_operator->ShowMessage("Sure?", "T", box::kYesNo), box::kIdNo);
}

TEST_F(TerminalOperatorTest, AScriptThatKeepsAnsweringWronglyIsCancelledAfterThreeTries)
{
    struct Case
    {
        const char* name;
        std::function<bool(CTerminalOperator&)> ask;
        std::string wrong;
        std::string reasked; // shown once for each answer taken
    };
    // 'y' is neither Upgrade nor Cancel, an empty address or name is refused, and a 31-character
    // name is too long, so every line typed is wrong.
    const Case cases[] = {
        {"choice", [](CTerminalOperator& op) { return op.ConfirmUpgrade("m"); }, "y\n",
         "Upgrade or Cancel? [Upgrade] "},
        {"address",
         [](CTerminalOperator& op)
         {
             std::string a;
             return op.AskAddress(a);
         },
         "\n", "IP address: "},
        {"name",
         [](CTerminalOperator& op)
         {
             std::string n, p;
             return op.AskLogin(n, p);
         },
         "\n", "Name: "},
        {"long name",
         [](CTerminalOperator& op)
         {
             std::string n, p;
             return op.AskLogin(n, p);
         },
         std::string(31, 'n') + "\n", "Name: "},
    };
    for (const Case& test : cases)
    {
        Reopen();
        // Endless wrong answers, as from `yes`: far more than the program may take.
        for (int line = 0; line < 20; ++line)
            Type(test.wrong);
        EXPECT_FALSE(test.ask(*m_operator)) << test.name;
        const std::string shown = Shown();
        std::size_t asked = 0;
        for (std::size_t at = shown.find(test.reasked); at != std::string::npos;
             at = shown.find(test.reasked, at + 1))
            ++asked;
        // Three prompts mean three answers were read before the question gave up, with most of the
        // typed lines left unread.
        EXPECT_EQ(asked, 3u) << test.name << ": " << shown;
    }
}

TEST_F(TerminalOperatorTest, EndedAnswersCancelEveryQuestionAtOnceAndEndOneThatWaits)
{
    // Once the login waits, EndAnswers ends that wait. The questions after it fail at once even
    // though lines are typed, and a Yes/No box answers No.
    m_whileWaiting = [this]
    {
        for (int tries = 0; tries < 2000 && !m_console->InterruptPrompt(); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_console->EndAnswers();
    };
    std::string name, password;
    EXPECT_FALSE(InBackground<bool>([&] { return m_operator->AskLogin(name, password); }));
    Type("\n\n");
    EXPECT_FALSE(m_operator->ConfirmUpgrade("m"));
    std::string address;
    EXPECT_FALSE(m_operator->AskAddress(address));
    EXPECT_EQ(m_operator->ShowMessage("Sure?", "T", box::kYesNo), box::kIdNo);
    const std::string shown = Shown();
    EXPECT_NE(shown.find(Box(texts::kRestartApplianceTitle, texts::kRestartAppliance)),
              std::string::npos);
    EXPECT_NE(shown.find("The Corvane was restarted with its mail checking switched off"),
              std::string::npos);
    // Ending the answers is not Ctrl-C, so the confirm-cancel box never appears, while the restart
    // advice does.
    EXPECT_EQ(shown.find(texts::kConfirmCancel), std::string::npos);
}

TEST_F(TerminalOperatorTest, TextFromTheNetworkIsShownPrintable)
{
    // Escape sequences, a bell and a carriage return that could act on the terminal. The expected
    // text shows each of them as \x and two hex digits.
    const std::string hostile = "4.2\x1b]0;title\x07\x1b[2J\r\n";
    EXPECT_EQ(m_operator->ShowMessage("running " + hostile, "T", box::kOk), box::kIdOk);
    Type("c\n");
    EXPECT_FALSE(m_operator->ConfirmUpgrade("version " + hostile));
    const std::string shown = Shown();
    EXPECT_EQ(shown.find('\x1b'), std::string::npos);
    EXPECT_EQ(shown.find('\x07'), std::string::npos);
    // A line feed stays a line break; the rest is shown escaped.
    EXPECT_NE(shown.find("running 4.2\\x1b]0;title\\x07\\x1b[2J\\x0d\n\n"), std::string::npos);
    EXPECT_NE(shown.find("version 4.2\\x1b]0;title\\x07\\x1b[2J\\x0d\n\n"), std::string::npos);
}

TEST_F(TerminalOperatorTest, GivenAnswersAnswerTheFirstLoginAndTheConfirmation)
{
    CGivenAnswers given;
    given.yes = true;
    given.user = "admin";
    given.password = "secret";
    // With Stream::Results and the given answers, the first login and the confirmation come from
    // the options and no prompt is shown.
    CTerminalOperator answered(*m_console, m_console->PromptInterrupt(),
                               CTerminalConsole::Stream::Results, given);
    std::string name, password;
    EXPECT_TRUE(answered.AskLogin(name, password));
    EXPECT_EQ(name + "/" + password, "admin/secret");
    EXPECT_TRUE(answered.ConfirmUpgrade("m"));
    // Refused once, the same pair is not given again: the terminal is asked.
    Type("other\npw\n");
    EXPECT_TRUE(answered.AskLogin(name, password));
    EXPECT_EQ(name + "/" + password, "other/pw");
    EXPECT_EQ(answered.MissingOption(), nullptr);
    EXPECT_EQ(Shown().find("secret"), std::string::npos);
}

// SIGTERM answers the confirmation with its Cancel, also when --yes would have said "Upgrade",
// and the operator learns what is left on the Corvane. In a child: the signal is the process's.
TEST_F(TerminalOperatorTest, SigtermAnswersTheConfirmationWithItsCancelDespiteYes)
{
    CGivenAnswers given;
    given.yes = true;
    CTerminalOperator answered(*m_console, m_console->PromptInterrupt(),
                               CTerminalConsole::Stream::Results, given);
    // The operator is built before the fork, so the child has its own copy. CRunSignals is set up
    // only in the child, so SIGTERM reaches its handler there and not in the test process. Exit
    // status 0 means Cancel.
    const pid_t child = fork();
    if (child == 0)
    {
        CRunSignals signals;
        raise(SIGTERM);
        _exit(answered.ConfirmUpgrade("m") ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the upgrade was confirmed";
    // The child wrote into the same output pipe, so what it showed is read here after it has
    // exited.
    const std::string shown = Shown();
    EXPECT_NE(shown.find("Cancel (given by SIGTERM)"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Upgrade (given by --yes)"), std::string::npos) << shown;
    EXPECT_NE(shown.find(CTerminalOperator::kMailCheckingOff), std::string::npos) << shown;
}
