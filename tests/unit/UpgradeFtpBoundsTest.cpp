// The transfer's FTP calls under the watchdog, on a scaled clock with FTP doubles: a login or a
// put that blocks ends the run with its box and WM_UPGRADE_FAILED while it still blocks, and says
// nothing more when it returns at last; a put that keeps moving is never cut short.
#include "engine/CTransferPhase.h"
#include "engine/CUpgrader.h"
#include "platform/UpgradeMessages.h"
#include "platform/FileSystem.h"
#include "platform/FtpClient.h"
#include "platform/MessageBoxStyle.h"
#include "platform/ProcessLauncher.h"
#include "platform/posix/CMemoryRegistry.h"
#include "platform/posix/CRecordingNotifier.h"
#include "platform/posix/CScriptedOperator.h"
#include "platform/posix/CSteadyClock.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
// 60 s of the run's clock pass in 0.3 s.
constexpr double kScale = 200.0;
// An image whose copy is estimated at 31 s: after its last byte, 124 s are allowed for the drain.
constexpr std::int32_t kImageBytes = 1000000;
constexpr int kDrainAllowanceMs = 124000;
const char kCannotPut[] = "Cannot put the file. Try running the Corvane upgrade utility again.";
const char kCannotConnect[] = "Cannot open an FTP connection to the Corvane to copy the file "
                              "corvane.sys. Check the cables and try running the Corvane upgrade "
                              "utility again.";

// How an FTP call behaves: it spends blockMs of the clock, moving data every stepMs if
// stepMs is set (or handing the whole file over at once, first, if handsOverAll), and then
// succeeds or fails.
struct CCallScript
{
    int blockMs = 0;
    int stepMs = 0;
    bool succeeds = true;
    bool handsOverAll = false;
};

void Spend(IClock& clock, const CCallScript& script, const std::function<void(std::int64_t)>& moved)
{
    const std::uint32_t start = clock.TickCount();
    std::int64_t sent = 0;
    if (script.handsOverAll)
        moved(kImageBytes);
    while (clock.TickCount() - start < static_cast<std::uint32_t>(script.blockMs))
    {
        clock.Sleep(script.stepMs > 0 ? script.stepMs : 100);
        if (script.stepMs > 0 && moved)
            moved(sent = std::min<std::int64_t>(sent + 1000, kImageBytes - 1));
    }
}

class CScriptedConnection : public IFtpConnection
{
public:
    CScriptedConnection(IClock& clock, CCallScript put) : m_clock(clock), m_put(put) {}
    bool PutFile(const std::string&, const std::string&, const CFilePin&,
                 const std::function<void(std::int64_t)>& onProgress) override
    {
        Spend(m_clock, m_put, onProgress);
        return m_put.succeeds;
    }
    void Close() override {}

private:
    IClock& m_clock;
    CCallScript m_put;
};

class CScriptedSession : public IInternetSession
{
public:
    CScriptedSession(IClock& clock, CCallScript login, CCallScript put)
        : m_clock(clock), m_login(login), m_put(put)
    {
    }
    std::unique_ptr<IFtpConnection> OpenFtp(const std::string&, const std::string&,
                                            const std::string&) override
    {
        Spend(m_clock, m_login, nullptr);
        if (!m_login.succeeds)
            throw CInternetError("InternetConnect failed with error 12002");
        return std::make_unique<CScriptedConnection>(m_clock, m_put);
    }

private:
    IClock& m_clock;
    CCallScript m_login;
    CCallScript m_put;
};

class CImageOnly : public IFileSystem
{
public:
    bool Exists(const std::string&) override { return true; }
    // An image of kImageBytes, as the check reads it.
    FileCheck CheckFile(const std::string&, const Pieces& onPiece) override
    {
        const std::string image(kImageBytes, 'i');
        onPiece(image.data(), image.size());
        return FileCheck::Readable;
    }
    bool GetSize(const std::string&, std::int32_t& size) override
    {
        size = kImageBytes;
        return true;
    }
    std::unique_ptr<ITextFile> OpenText(const std::string&) override { return nullptr; }
};

class CUnusedInternet : public IInternet
{
public:
    std::unique_ptr<IInternetSession> OpenSession(const std::string&) override { return nullptr; }
};

class CUnusedProcesses : public IProcessLauncher
{
public:
    bool RunAndWait(const std::string&) override { return false; }
};

struct BoundCase
{
    const char* name;
    CCallScript login;
    CCallScript put;
    int result;
    const char* box; // the one box shown, or none
};

class UpgradeFtpBoundsTest : public ::testing::TestWithParam<BoundCase>
{
protected:
    int CopySystemImage()
    {
        CUpgrader upgrader(
            CUpgraderPorts{clock, notifier, op, files, internet, processes, registry, cancel});
        // The image as the package check pinned it: the copy sends nothing else.
        CPinnedPackage pinned;
        CTransferPhase::PinSentFiles(files, pinned);
        upgrader.PinPackage(pinned);
        CScriptedSession session(clock, GetParam().login, GetParam().put);
        CTransferPhase transfer(upgrader, session);
        return transfer.CopySystemImage();
    }
    int Count(unsigned message) const
    {
        int count = 0;
        for (const auto& posted : notifier.Notifications())
            count += posted.message == message ? 1 : 0;
        return count;
    }

    CSteadyClock clock{kScale};
    CRecordingNotifier notifier;
    CScriptedOperator op;
    CImageOnly files;
    CUnusedInternet internet;
    CUnusedProcesses processes;
    CMemoryRegistry registry;
    std::atomic<int> cancel{0};
};

TEST_P(UpgradeFtpBoundsTest, EndsWithinItsBoundWithTheBoxOfItsPoint)
{
    EXPECT_EQ(CopySystemImage(), GetParam().result);
    const auto boxes = op.Boxes();
    if (GetParam().box == nullptr)
    {
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(Count(WM_UPGRADE_FAILED), 0);
        return;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, GetParam().box);
    EXPECT_EQ(boxes[0].title, "Corvane upgrade utility - Internal error");
    EXPECT_EQ(boxes[0].style, box::kOk | box::kSetForeground);
    const bool byWatchdog = GetParam().login.blockMs > ftp_bounds::kStalledMs ||
                            GetParam().put.blockMs > ftp_bounds::kStalledMs;
    // The watchdog ends the run itself; a failure the call reports is left to the run.
    EXPECT_EQ(Count(WM_UPGRADE_FAILED), byWatchdog ? 1 : 0);
}

constexpr int kLong = 2 * ftp_bounds::kStalledMs;
INSTANTIATE_TEST_SUITE_P(
    Calls, UpgradeFtpBoundsTest,
    ::testing::Values(
        BoundCase{"QuickLoginAndPut", {}, {}, 1, nullptr},
        BoundCase{"LoginThatNeverReturns", {kLong, 0, true}, {}, 0, kCannotConnect},
        // WinInet's own time-out comes after the watchdog has spoken: nothing more is shown.
        BoundCase{"LoginFailingAfterTheWatchdog", {kLong, 0, false}, {}, 0, kCannotConnect},
        BoundCase{"LoginRefusedAtOnce", {0, 0, false}, {}, 0, kCannotConnect},
        BoundCase{"PutThatNeverMoves", {}, {kLong, 0, true}, 0, kCannotPut},
        BoundCase{"PutFailingAfterTheWatchdog", {}, {kLong, 0, false}, 0, kCannotPut},
        BoundCase{"PutFailingAtOnce", {}, {0, 0, false}, 0, kCannotPut},
        // Three limits' worth of data moving every 10 s: slow, but never stalled.
        BoundCase{"SlowButMovingPut", {}, {3 * ftp_bounds::kStalledMs, 10000, true}, 1, nullptr},
        // All handed over at once, then the drain and the server's reply: a minute more is fine,
        // beyond the drain's allowance it is a stall.
        BoundCase{"DrainWithinItsAllowance",
                  {},
                  {ftp_bounds::kStalledMs + 60000, 0, true, true},
                  1,
                  nullptr},
        BoundCase{"DrainBeyondItsAllowance",
                  {},
                  {ftp_bounds::kStalledMs + kDrainAllowanceMs + 60000, 0, true, true},
                  0,
                  kCannotPut}),
    [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });
} // namespace
