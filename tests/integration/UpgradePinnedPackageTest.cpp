// The package as checked is what reaches the appliance: the system image changed after it was
// pinned, before its copy or while the appliance holds the copy half-way, fails the put with its
// box, and nothing follows, neither a setting nor a second restart; the package restored, the
// next run upgrades the same appliance.
#include "tests/integration/UpgradeTestRig.h"

#include "platform/MessageBoxStyle.h"
#include "tests/support/FileChanges.h"

#include <signal.h>

#include <algorithm>
#include <thread>

namespace
{
using namespace upgrade_test;

constexpr int kImageBytes = 8 << 20;

struct ChangedImage
{
    const char* name;
    void (*change)(const fs::path& image);
    bool duringTheCopy; // else after the confirmation, before the copy
};

class UpgradePinnedPackageTest : public ::testing::TestWithParam<ChangedImage>
{
protected:
    fs::path Image() const { return package.Path() / "corvane.sys"; }

    CPackageFolder package{kNewVersion, kImageBytes};
};

TEST_P(UpgradePinnedPackageTest, AChangedImageFailsThePutBeforeAnySetting)
{
    ASSERT_TRUE(package.made);
    const std::string image = ReadWhole(Image());
    const bool during = GetParam().duringTheCopy;
    CSimulatorProcess sim(during ? "fault_at = ftp-data:corvane.sys\nfault = hold\n" : "",
                          SimulatorOptions());
    CWorkerRig rig;
    rig.op.AnswerConfirm(true);
    // Before the copy: as the run goes on from the confirmation, the file is changed.
    rig.notifier.onPost = [this, during](const CRecordingNotifier::Notification& posted)
    {
        if (!during && posted.message == WM_UPGRADE_SHOW)
            GetParam().change(Image());
    };
    // During it: once the appliance holds the transfer after its first bytes.
    std::thread changer(
        [&]
        {
            if (!during || !sim.WaitForRecords("sim", "held", 1, 120000))
                return;
            GetParam().change(Image());
            kill(sim.Pid(), SIGUSR1);
        });
    const bool upgraded = rig.Run(package.Path());
    changer.join();
    EXPECT_FALSE(upgraded);
    const auto boxes = rig.op.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kCannotPut);
    EXPECT_EQ(boxes[0].title, kInternalError);
    EXPECT_EQ(during, !sim.Records("sim", "held").empty());
    EXPECT_TRUE(WaitForConnectionsClosed(sim));
    EXPECT_TRUE(SettingsReceived(sim).empty());
    const auto commands = Commands(sim);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "reboot\n"), 1);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "wdb general\n"), 0);
    // Whatever the appliance kept of the image is never all of it.
    for (const auto& stored : sim.Records("ftp", "stored"))
    {
        EXPECT_EQ(stored.Get("name"), "corvane.sys");
        EXPECT_LT(stored.Number("size"), kImageBytes);
    }

    // The package restored, the next run upgrades the same appliance.
    std::ofstream(Image(), std::ios::binary | std::ios::trunc) << image;
    CWorkerRig next;
    next.op.AnswerConfirm(true);
    EXPECT_TRUE(next.Run(package.Path()));
    EXPECT_EQ(sim.ReadStateFile("corvane.sys").size(), image.size());
    EXPECT_TRUE(sim.ReadStateFile("corvane.sys") == image);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, UpgradePinnedPackageTest,
    ::testing::Values(ChangedImage{"ShrunkBeforeTheCopy", file_changes::Shrink, false},
                      ChangedImage{"GrownBeforeTheCopy", file_changes::Grow, false},
                      ChangedImage{"RewrittenBeforeTheCopy", file_changes::Rewrite, false},
                      ChangedImage{"ShrunkDuringTheCopy", file_changes::Shrink, true},
                      ChangedImage{"GrownDuringTheCopy", file_changes::Grow, true},
                      ChangedImage{"RewrittenDuringTheCopy", file_changes::Rewrite, true}),
    [](const ::testing::TestParamInfo<ChangedImage>& info)
    { return std::string(info.param.name); });
} // namespace
