// The fault matrix, natively: the worker with its native ports and the scaled clock against the
// simulator in the test bed, failing at one exchange of the run in one way per case. Each case
// prints a row "FAULT-ROW<TAB>point<TAB>fault<TAB>outcome<TAB>box<TAB>seconds<TAB>verdict" that
// tests/faults/run-matrix gathers into the table.
#include "tests/faults/FaultCase.h"
#include "tests/integration/UpgradeTestRig.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>

namespace
{
using namespace upgrade_test;
using fault_matrix::CFaultCase;
using fault_matrix::Outcome;

constexpr char kCannotRestart[] =
    "Cannot restart the Corvane. Try running the Corvane upgrade utility again.";
constexpr char kNoFtpForImage[] =
    "Cannot open an FTP connection to the Corvane to copy the file corvane.sys.";
constexpr char kOldVersionBox[] = "Your upgrade to version 4.3.0 has failed;";
// A little faster than the other integration tests. Not more: discovery's 2-second windows
// shrink with the clock, and at 100 times a loaded machine was seen to miss the appliance's
// answer in its 20 ms, so that the run took the default address's path instead.
constexpr double kMatrixScale = 50.0;
// A case that overruns its bound gets this long more once the simulator is stopped, so that
// the table shows how it ended; past that the shard gives up.
constexpr std::chrono::seconds kGraceAfterStop(20);

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// How the run ended, from the boxes shown and the final notification.
Outcome Classify(bool done, const std::vector<CScriptedOperator::Shown>& boxes)
{
    if (boxes.empty())
        return done ? Outcome::NotApplicable : Outcome::Silent;
    const std::string& text = boxes.back().text;
    if (done)
        return boxes.size() == 1 && boxes[0].title == "Corvane upgrade utility - Success"
                   ? Outcome::Success
                   : Outcome::NotApplicable;
    if (boxes.size() == 2 && boxes[0].text == "Cannot reboot Corvane" && text == kCannotRestart)
        return Outcome::CannotRestart;
    if (boxes.size() != 1)
        return Outcome::NotApplicable;
    if (text == kCannotSend)
        return Outcome::CannotSend;
    if (text == kCannotConnect)
        return Outcome::CannotLogIn;
    if (text == kCannotPut)
        return Outcome::CannotPut;
    if (StartsWith(text, kNoFtpForImage))
        return Outcome::NoFtp;
    if (StartsWith(text, kOldVersionBox))
        return Outcome::OldVersion;
    return Outcome::NotApplicable;
}

// What the client sent after the fault hit: command-session lines, and FTP lines but QUIT.
struct CAfterFault
{
    bool faultHit = false;
    std::vector<std::string> session;  // every line of the command session, in order
    std::vector<std::string> commands; // those that came as commands
    std::vector<std::string> ftp;
};

CAfterFault SentAfterFault(const CSimulatorProcess& sim)
{
    CAfterFault after;
    for (const auto& record : sim.Transcript())
    {
        const std::string& service = record.Service();
        const std::string& kind = record.Kind();
        if (service == "sim" && kind == "fault")
            after.faultHit = true;
        else if (!after.faultHit)
            continue;
        else if (service == "cmd" && (kind == "command" || kind == "unanswered" ||
                                      kind == "username" || kind == "password"))
        {
            after.session.push_back(record.Text());
            if (kind != "username" && kind != "password")
                after.commands.push_back(record.Text());
        }
        else if (service == "ftp" && (kind == "command" || kind == "unanswered") &&
                 record.Text() != "QUIT\r\n")
            after.ftp.push_back(record.Text());
    }
    return after;
}

class FaultMatrixTest : public ::testing::TestWithParam<CFaultCase>
{
protected:
    // Runs the worker against the simulator; false when the run did not end even after the
    // simulator was stopped.
    bool RunCase()
    {
        const CFaultCase& c = GetParam();
        CSimulatorProcess::COptions options = SimulatorOptions();
        options.timeScale = kMatrixScale;
        sim = std::make_unique<CSimulatorProcess>(c.Scenario(), options);
        rig.clock = CSteadyClock(kMatrixScale);
        rig.op.AnswerConfirm(true);
        const auto start = std::chrono::steady_clock::now();
        // The run ends for the operator with its first final notification: the UI thread
        // closes the window then, even while an FTP call the watchdog gave up on still blocks.
        rig.notifier.onPost = [this, start](const CRecordingNotifier::Notification& posted)
        {
            const bool final =
                posted.message == WM_UPGRADE_DONE || posted.message == WM_UPGRADE_FAILED;
            double none = -1;
            if (final)
                endSeconds.compare_exchange_strong(
                    none, std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                              .count());
        };
        auto run = std::async(std::launch::async, [this] { return rig.Run(package.Path()); });
        const auto bound = std::chrono::duration<double>(c.boundSeconds);
        if (run.wait_for(bound) == std::future_status::timeout)
        {
            sim->Stop();
            if (run.wait_for(kGraceAfterStop) == std::future_status::timeout)
                return false;
        }
        done = run.get();
        seconds = endSeconds;
        WaitForConnectionsClosed(*sim);
        return true;
    }

    void PrintRow(const std::string& outcome, const std::string& box, bool passed) const
    {
        const CFaultCase& c = GetParam();
        std::printf("FAULT-ROW\t%s#%d\t%s\t%s\t%s\t%.1f\t%s\n", c.point.c_str(), c.occurrence,
                    c.kind.c_str(), outcome.c_str(), box.substr(0, 48).c_str(), seconds,
                    passed ? "ok" : "FAILED");
        std::fflush(stdout);
    }

    // What the appliance saw last, to tell why a case failed.
    void PrintTranscriptTail() const
    {
        const auto records = sim->Transcript();
        const std::size_t shown = std::min<std::size_t>(records.size(), 40);
        for (std::size_t i = records.size() - shown; i < records.size(); ++i)
        {
            const auto& record = records[i];
            std::printf("  %s %s %s %s\n", record.Get("t").c_str(), record.Service().c_str(),
                        record.Kind().c_str(), record.Text().substr(0, 60).c_str());
        }
    }

    void ExpectNothingSentAfterTheFailure() const
    {
        const CFaultCase& c = GetParam();
        const CAfterFault after = SentAfterFault(*sim);
        ASSERT_TRUE(after.faultHit) << "the fault never hit";
        switch (c.outcome)
        {
        case Outcome::CannotSend:
        case Outcome::Silent:
        case Outcome::CannotRestart:
        {
            // The failing exchange is the last thing the appliance heard on the session: the
            // faulty command itself, or the one the fault showed at (unheard when the fault
            // closed the connection before it came).
            if (c.failsAt.empty())
            {
                EXPECT_TRUE(after.session.empty()) << after.session.front();
            }
            else if (!after.session.empty())
            {
                EXPECT_EQ(after.session.back(), c.failsAt);
            }
            if (c.point != "command:") // the re-sync's failure is not judged: the copy follows
            {
                EXPECT_TRUE(after.ftp.empty());
            }
            break;
        }
        case Outcome::CannotLogIn:
            EXPECT_TRUE(after.commands.empty()) << after.commands.front();
            EXPECT_TRUE(after.ftp.empty());
            break;
        case Outcome::CannotPut:
        case Outcome::NoFtp:
            EXPECT_TRUE(after.session.empty()) << after.session.front();
            EXPECT_TRUE(after.ftp.empty()) << after.ftp.front();
            break;
        default:
            break;
        }
    }

    void ExpectUploadsIdentical() const
    {
        const auto stored = sim->Records("ftp", "stored");
        for (const auto& record : stored)
            EXPECT_EQ(record.Get("sha256"), Sha256Of(package.Path() / record.Get("name")))
                << record.Get("name");
        if (GetParam().outcome == Outcome::Success)
        {
            EXPECT_EQ(StoredNames(*sim), (std::vector<std::string>{"corvane.sys", "cui.tar"}));
        }
    }

    CPackageFolder package{kNewVersion};
    CWorkerRig rig;
    std::unique_ptr<CSimulatorProcess> sim;
    bool done = false;
    std::atomic<double> endSeconds{-1};
    double seconds = 0;
};

TEST_P(FaultMatrixTest, EndsInItsBoundWithTheBoxOfThatPoint)
{
    ASSERT_TRUE(package.made);
    const CFaultCase& c = GetParam();
    if (!RunCase())
    {
        seconds = c.boundSeconds;
        PrintRow("HUNG", "", false);
        std::fflush(nullptr);
        // The worker is stuck in a wait that nothing ends: no later case could run.
        std::_Exit(1);
    }
    const auto boxes = rig.op.Boxes();
    const Outcome seen = Classify(done, boxes);
    const std::string box = boxes.empty() ? "" : boxes.back().text;
    EXPECT_EQ(fault_matrix::OutcomeName(seen), fault_matrix::OutcomeName(c.outcome))
        << "boxes: " << boxes.size() << ", last: " << box;
    EXPECT_LE(seconds, c.boundSeconds);
    EXPECT_GE(seconds, 0) << "no final notification";
    EXPECT_EQ(rig.Count(WM_UPGRADE_DONE), c.outcome == Outcome::Success ? 1 : 0);
    // One final notification; an FTP call that returns after the watchdog gave up on it ends
    // the worker with a second one, which the UI thread, gone by then, never reads.
    const int failed = rig.Count(WM_UPGRADE_FAILED);
    if (c.outcome == Outcome::Success)
        EXPECT_EQ(failed, 0);
    else if (c.IsFtp())
        EXPECT_TRUE(failed == 1 || failed == 2) << failed;
    else
        EXPECT_EQ(failed, 1);
    ExpectNothingSentAfterTheFailure();
    ExpectUploadsIdentical();
    if (HasFailure())
        PrintTranscriptTail();
    PrintRow(fault_matrix::OutcomeName(seen), box, !HasFailure());
}

std::string CaseName(const ::testing::TestParamInfo<CFaultCase>& info)
{
    return info.param.Name();
}

INSTANTIATE_TEST_SUITE_P(Core, FaultMatrixTest, ::testing::ValuesIn(fault_matrix::CoreCases()),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Wide, FaultMatrixTest, ::testing::ValuesIn(fault_matrix::WideCases()),
                         CaseName);
} // namespace
