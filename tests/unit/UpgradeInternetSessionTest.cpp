// The run's Internet session is opened before anything else; when that fails the run ends at
// once with a box of its own style and WM_UPGRADE_FAILED. Anything else that escapes the run
// ends it the same way, as an internal failure.
#include "engine/CUpgrader.h"
#include "platform/UpgradeMessages.h"
#include "platform/FileSystem.h"
#include "platform/FtpClient.h"
#include "platform/MessageBoxStyle.h"
#include "platform/ProcessLauncher.h"
#include "platform/Registry.h"
#include "platform/posix/CMemoryRegistry.h"
#include "platform/posix/CRecordingNotifier.h"
#include "platform/posix/CScriptedOperator.h"
#include "platform/posix/CSteadyClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <stdexcept>

namespace
{
// Records each agent name it is asked for, then fails the open with CInternetError, so a test can
// check both the name the run opened its session with and that nothing followed the failure.
class CRefusingInternet : public IInternet
{
public:
    std::unique_ptr<IInternetSession> OpenSession(const std::string& agentName) override
    {
        agentNames.push_back(agentName);
        throw CInternetError("InternetOpen failed with error 12029");
    }
    // One entry per OpenSession call, in call order; the refusal test expects exactly one.
    std::vector<std::string> agentNames;
};

// Every method counts its use and answers as for a missing file, so a nonzero uses shows the run
// reached the package before or despite the failed session.
class CUntouchedFiles : public IFileSystem
{
public:
    bool Exists(const std::string&) override
    {
        ++uses;
        return false;
    }
    FileCheck CheckFile(const std::string&, const Pieces&) override
    {
        ++uses;
        return FileCheck::Missing;
    }
    bool GetSize(const std::string&, std::int32_t&) override
    {
        ++uses;
        return false;
    }
    std::unique_ptr<ITextFile> OpenText(const std::string&) override
    {
        ++uses;
        return nullptr;
    }
    int uses = 0;
};

// Counts launch attempts and never runs anything; the helper expects zero.
class CUntouchedProcesses : public IProcessLauncher
{
public:
    bool RunAndWait(const std::string&) override
    {
        ++uses;
        return false;
    }
    int uses = 0;
};

// An Internet port that fails as given, as any port might deep inside the run.
class CThrowingInternet : public IInternet
{
public:
    // fail is called after the agent name is recorded; whatever it throws is what escapes the run,
    // and the nullptr return is reached only if it returns normally.
    explicit CThrowingInternet(std::function<void()> fail) : m_fail(std::move(fail)) {}
    std::unique_ptr<IInternetSession> OpenSession(const std::string& agentName) override
    {
        agentNames.push_back(agentName);
        m_fail();
        return nullptr;
    }
    std::vector<std::string> agentNames;

private:
    std::function<void()> m_fail;
};

// A worker whose browser check passes, with its first port to fail set by the test.
class UpgradeInternetSessionTest : public ::testing::Test
{
protected:
    // Seeds the registry so the browser check passes and the session is the first port to fail;
    // each string value's length counts its terminating zero, as string data in the registry
    // carries it.
    UpgradeInternetSessionTest()
    {
        const std::string clsid = "{C0A7E001-1E00-4B00-9E00-000000000001}";
        registry.PutValue(reg::kLocalMachine, "SOFTWARE\\Microsoft\\Internet Explorer", "Build",
                          reg::kTypeSz, std::string("99600", 6));
        registry.PutValue(reg::kClassesRoot, "InternetExplorer.Application\\CLSID", "",
                          reg::kTypeSz, clsid + std::string(1, '\0'));
        registry.PutValue(reg::kClassesRoot, "CLSID\\" + clsid + "\\LocalServer32", "",
                          reg::kTypeSz, std::string("C:\\ie.exe", 10));
    }
    // A fresh CUpgrader over the fixture's recorders and the given Internet port; the result of
    // InitInstance is whether the run succeeded.
    bool RunWorker(IInternet& internet)
    {
        CUpgrader upgrader(
            CUpgraderPorts{clock, notifier, op, files, internet, processes, registry, cancel});
        return upgrader.InitInstance();
    }
    // The one box shown, and WM_UPGRADE_FAILED as the one notification; nothing else was used.
    void ExpectOnlyTheBoxAndTheFailure(const std::string& text)
    {
        // The ASSERTs here end only this helper, so a wrong box count skips the checks that follow
        // it.
        const auto boxes = op.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].what, "box");
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].title, "Corvane upgrade utility - Internal error");
        EXPECT_EQ(boxes[0].style, box::kOk | box::kSetForeground);
        // A history of one means the box was the operator's only interaction: no dialog came
        // before it.
        EXPECT_EQ(op.History().size(), 1u);
        const auto posted = notifier.Notifications();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].message, WM_UPGRADE_FAILED);
        EXPECT_EQ(files.uses, 0) << "the package was read";
        EXPECT_EQ(processes.uses, 0);
    }

    // Scaled by 1000 so any wait in the run passes quickly.
    CSteadyClock clock{1000.0};
    CRecordingNotifier notifier;
    CScriptedOperator op;
    CUntouchedFiles files;
    CUntouchedProcesses processes;
    CMemoryRegistry registry;
    std::atomic<int> cancel{0};
};

// The box here is the session's own text, not the internal-failure one, even though both share the
// title and style.
TEST_F(UpgradeInternetSessionTest, ASessionThatCannotBeOpenedEndsTheRunWithABoxBeforeAnythingElse)
{
    CRefusingInternet internet;
    EXPECT_FALSE(RunWorker(internet));
    EXPECT_EQ(internet.agentNames,
              std::vector<std::string>{"Veltrix Olvana Corvane upgrade utility"});
    ExpectOnlyTheBoxAndTheFailure(
        "Cannot open an Internet session for copying files to the Corvane. Restart your computer "
        "and run the Corvane upgrade utility again.");
}

// name becomes the test's suffix; fail is what the Internet port throws from inside the run.
struct EscapeCase
{
    const char* name;
    std::function<void()> fail;
};

// Reuses the fixture's seeded registry and untouched ports, adding a parameter per kind of escape.
class InternalFailureTest : public UpgradeInternetSessionTest,
                            public ::testing::WithParamInterface<EscapeCase>
{
};

TEST_P(InternalFailureTest, AnythingThatEscapesTheRunEndsItAsAnInternalFailure)
{
    CThrowingInternet internet(GetParam().fail);
    EXPECT_FALSE(RunWorker(internet));
    EXPECT_EQ(internet.agentNames.size(), 1u);
    ExpectOnlyTheBoxAndTheFailure("The upgrade stopped because of an internal failure of the "
                                  "Corvane upgrade utility. Try running the Corvane upgrade "
                                  "utility again.");
}

// A standard allocation failure, another standard exception and a thrown int: each, std or not,
// must end in the same internal-failure box and notification.
INSTANTIATE_TEST_SUITE_P(
    Escapes, InternalFailureTest,
    ::testing::Values(EscapeCase{"OutOfMemory", [] { throw std::bad_alloc(); }},
                      EscapeCase{"LibraryError", [] { throw std::runtime_error("adapter"); }},
                      EscapeCase{"NotAStdException", [] { throw 42; }}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

// The box itself may fail for want of memory; the final notification must still go out.
class CBoxlessOperator : public CScriptedOperator
{
public:
    // Throws on every box, so the run's own failure handling is itself interrupted by an escape.
    int ShowMessage(const std::string&, const std::string&, unsigned) override
    {
        throw std::bad_alloc();
    }
};

// Only the notification is checked: with no box shown, the operator records none.
TEST_F(UpgradeInternetSessionTest, TheFinalNotificationGoesOutWhenTheBoxCannotBeShown)
{
    CBoxlessOperator boxless;
    CThrowingInternet internet([] { throw std::bad_alloc(); });
    CUpgrader upgrader(
        CUpgraderPorts{clock, notifier, boxless, files, internet, processes, registry, cancel});
    EXPECT_FALSE(upgrader.InitInstance());
    const auto posted = notifier.Notifications();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, WM_UPGRADE_FAILED);
}
} // namespace
