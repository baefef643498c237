// The fault matrix, natively: the worker with its native ports and the scaled clock against the
// simulator in the test bed, failing at one exchange of the run in one way per case; then the
// fault is gone and the operator runs the program again on the same appliance, which must
// succeed. Each case prints a row "FAULT-ROW<TAB>point<TAB>fault<TAB>outcome<TAB>box<TAB>seconds
// <TAB>mail<TAB>recovery<TAB>verdict" that tests/faults/run-matrix gathers into the table.
#include "tests/faults/FaultCase.h"
#include "tests/integration/UpgradeTestRig.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <set>

namespace
{
using namespace upgrade_test;
using fault_matrix::CFaultCase;
using fault_matrix::Mending;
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
// A case whose search missed the appliance, when its fault did not make it miss, ran the factory
// address's path, with a probe session more than the case counts on, and so is run again, up to
// this many times in all.
constexpr int kTriesWhenTheSearchMisses = 3;
// A case that overruns its bound gets this long more once the simulator is stopped, so that
// the table shows how it ended; past that the shard gives up.
constexpr std::chrono::seconds kGraceAfterStop(20);
// A healthy run lasts under 10 s at the matrix's scale.
constexpr double kRecoveryBoundSeconds = 60;
constexpr char kSuccessBox[] = "Your Corvane has been successfully upgraded to version 4.3.0.";
// What a successful run leaves in the appliance's state folder, and nothing else: no half-stored
// file, no database half written.
const std::set<std::string> kStateAfterSuccess = {"corvane.sys", "cui.tar", "general.db"};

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

// One run of the program, as the operator sees it end.
struct CRunEnd
{
    bool done = false;
    double seconds = -1; // to the first final notification; -1: none came
    std::vector<CScriptedOperator::Shown> boxes;

    Outcome Seen() const { return Classify(done, boxes); }
    std::string LastBox() const { return boxes.empty() ? "" : boxes.back().text; }
};

class FaultMatrixTest : public ::testing::TestWithParam<CFaultCase>
{
protected:
    // Runs the faulty case against the simulator; false when the run did not end even after
    // the simulator was stopped.
    bool RunCase()
    {
        const CFaultCase& c = GetParam();
        CSimulatorProcess::COptions options = SimulatorOptions();
        options.timeScale = kMatrixScale;
        for (int tries = 1;; ++tries)
        {
            rig = std::make_unique<CWorkerRig>();
            // The last try's simulator is stopped first: the new one takes the same ports.
            sim.reset();
            sim = std::make_unique<CSimulatorProcess>(c.Scenario(), options);
            if (!RunBounded(*rig, c.boundSeconds, first))
                return false;
            WaitForConnectionsClosed(*sim);
            if (!rig->facts.SearchMissed() || FaultMadeTheSearchMiss() ||
                tries == kTriesWhenTheSearchMisses)
                return true;
            std::printf("FAULT-RETRY\t%s#%d\t%s\n", c.point.c_str(), c.occurrence,
                        c.kind.c_str());
            std::fflush(stdout);
        }
    }

    // Faults in the search itself count on its falling back on the factory address, once they
    // have hit; every other case counts the sessions of a search that found the appliance. On a
    // loaded machine the search's window, shrunk with the clock, can close before the
    // appliance's answer comes, and an address query's fault then never gets its query.
    bool FaultMadeTheSearchMiss() const
    {
        const std::string& point = GetParam().point;
        return (point == "presence" || point == "address") && SentAfterFault(*sim).faultHit;
    }

    // The operator's next run: the fault is gone (it hits once, and the sessions it held are
    // closed), the operator mends what the case says, and starts the program again on the same
    // appliance. False when that run did not end either.
    bool RunRecovery()
    {
        const CFaultCase& c = GetParam();
        mailLeft = MailChecking();
        recoveryFrom = sim->Transcript().size();
        // A case that overran its bound had its simulator stopped: it must be started again.
        if (c.mending == Mending::PowerCycle || !sim->IsRunning())
        {
            sim->PowerCycle(c.extraScenario);
            poweredOff = true;
        }
        return RunBounded(recoveryRig, kRecoveryBoundSeconds, recovery);
    }

    // Runs the worker of the rig within the bound; false when it did not end even after the
    // simulator was stopped (the run is then left to itself: the shard cannot go on).
    bool RunBounded(CWorkerRig& worker, double boundSeconds, CRunEnd& end)
    {
        worker.clock = CSteadyClock(kMatrixScale);
        worker.op.AnswerConfirm(true);
        const auto start = std::chrono::steady_clock::now();
        auto endSeconds = std::make_shared<std::atomic<double>>(-1);
        // The run ends for the operator with its first final notification: the UI thread
        // closes the window then, even while an FTP call the watchdog gave up on still blocks.
        worker.notifier.onPost = [endSeconds, start](const CRecordingNotifier::Notification& posted)
        {
            const bool final =
                posted.message == WM_UPGRADE_DONE || posted.message == WM_UPGRADE_FAILED;
            double none = -1;
            if (final)
                endSeconds->compare_exchange_strong(
                    none, std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                              .count());
        };
        running =
            std::async(std::launch::async, [this, &worker] { return worker.Run(package.Path()); });
        const auto bound = std::chrono::duration<double>(boundSeconds);
        if (running.wait_for(bound) == std::future_status::timeout)
        {
            sim->Stop();
            if (running.wait_for(kGraceAfterStop) == std::future_status::timeout)
                return false;
        }
        end.done = running.get();
        end.seconds = *endSeconds;
        end.boxes = worker.op.Boxes();
        return true;
    }

    // The appliance's mail-checking switch as its disk keeps it: "0", "1", or "-" when never set.
    std::string MailChecking() const
    {
        const std::string database = "\n" + sim->ReadStateFile("general.db");
        const std::string key = "\nsystem mailcheck ";
        const std::size_t at = database.find(key);
        if (at == std::string::npos)
            return "-";
        const std::size_t value = at + key.size();
        return database.substr(value, database.find('\n', value) - value);
    }

    std::string RecoveryText() const
    {
        const std::string mended = poweredOff ? "power cycle, " : "";
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, " %.1f s", recovery.seconds);
        return mended + fault_matrix::OutcomeName(recovery.Seen()) + seconds;
    }

    void PrintRow(const std::string& outcome, const std::string& recoveryText, bool passed) const
    {
        const CFaultCase& c = GetParam();
        std::printf("FAULT-ROW\t%s#%d\t%s\t%s\t%s\t%.1f\t%s\t%s\t%s\n", c.point.c_str(),
                    c.occurrence, c.kind.c_str(), outcome.c_str(),
                    first.LastBox().substr(0, 48).c_str(), first.seconds, mailLeft.c_str(),
                    recoveryText.c_str(), passed ? "ok" : "FAILED");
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

    // The next run is a whole successful upgrade: the success box naming the package version,
    // mail checking on, both files on the appliance as in the package, and nothing of the first
    // run in the way: the fault hit no more, and no half-stored file is left.
    void ExpectRecovered() const
    {
        EXPECT_EQ(fault_matrix::OutcomeName(recovery.Seen()), "success")
            << "boxes: " << recovery.boxes.size() << ", last: " << recovery.LastBox();
        EXPECT_EQ(recovery.LastBox(), kSuccessBox);
        EXPECT_EQ(recoveryRig.Count(WM_UPGRADE_DONE), 1);
        EXPECT_EQ(recoveryRig.Count(WM_UPGRADE_FAILED), 0);
        EXPECT_EQ(MailChecking(), "1");
        for (const char* name : {"corvane.sys", "cui.tar"})
            EXPECT_TRUE(sim->ReadStateFile(name) == ReadWhole(package.Path() / name)) << name;

        const auto records = sim->Transcript();
        std::vector<std::string> stored;
        for (std::size_t i = recoveryFrom; i < records.size(); ++i)
        {
            const auto& record = records[i];
            EXPECT_FALSE(record.Service() == "sim" && record.Kind() == "fault")
                << "the fault hit the next run";
            if (record.Service() == "ftp" && record.Kind() == "stored")
                stored.push_back(record.Get("name"));
        }
        EXPECT_EQ(stored, (std::vector<std::string>{"corvane.sys", "cui.tar"}));

        std::set<std::string> state;
        for (const auto& entry : std::filesystem::directory_iterator(sim->StateDir() + "/state"))
            state.insert(entry.path().filename().string());
        EXPECT_EQ(state, kStateAfterSuccess);
    }

    CPackageFolder package{kNewVersion};
    std::unique_ptr<CWorkerRig> rig;
    CWorkerRig recoveryRig;
    std::unique_ptr<CSimulatorProcess> sim;
    std::future<bool> running;
    CRunEnd first;
    CRunEnd recovery;
    std::string mailLeft;
    std::size_t recoveryFrom = 0;
    bool poweredOff = false;
};

TEST_P(FaultMatrixTest, EndsInItsBoundWithTheBoxOfThatPointAndTheNextRunSucceeds)
{
    ASSERT_TRUE(package.made);
    const CFaultCase& c = GetParam();
    if (!RunCase())
    {
        first.seconds = c.boundSeconds;
        PrintRow("HUNG", "", false);
        std::fflush(nullptr);
        // The worker is stuck in a wait that nothing ends: no later case could run.
        std::_Exit(1);
    }
    const Outcome seen = first.Seen();
    EXPECT_EQ(fault_matrix::OutcomeName(seen), fault_matrix::OutcomeName(c.outcome))
        << "boxes: " << first.boxes.size() << ", last: " << first.LastBox();
    EXPECT_LE(first.seconds, c.boundSeconds);
    EXPECT_GE(first.seconds, 0) << "no final notification";
    EXPECT_EQ(rig->Count(WM_UPGRADE_DONE), c.outcome == Outcome::Success ? 1 : 0);
    // One final notification; an FTP call that returns after the watchdog gave up on it ends
    // the worker with a second one, which the UI thread, gone by then, never reads.
    const int failed = rig->Count(WM_UPGRADE_FAILED);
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

    if (!RunRecovery())
    {
        PrintRow(fault_matrix::OutcomeName(seen), "HUNG", false);
        std::fflush(nullptr);
        std::_Exit(1);
    }
    const bool firstPassed = !HasFailure();
    ExpectRecovered();
    if (firstPassed && HasFailure())
        PrintTranscriptTail();
    PrintRow(fault_matrix::OutcomeName(seen), RecoveryText(), !HasFailure());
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
