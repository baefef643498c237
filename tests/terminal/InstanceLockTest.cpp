/*
 * Tests the per-run lock kept in a guard folder, here one under the test's own temporary folder. A
 * run given no address takes a lock that keeps out every other run. Runs given an address keep out
 * only runs on the same appliance, matched after ApplianceKey turns the address into its decimal
 * form. Other tests check the mode of a guard folder made anew, the refusal of guards another user
 * could change, and that a link where a lock file goes is not followed.
 */
#include "terminal/CInstanceLock.h"
#include "tests/support/CTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Result = CInstanceLock::Result;

// Each lock object opens its files anew, so two in one process contend as two runs do. The guard
// folder is one of the test's own instead of the machine's.
class InstanceLockTest : public testing::Test
{
protected:
    // When the folder could not be made, path is empty and Guard() would be '/guard' at the root
    // of the file system.
    void SetUp() override { ASSERT_FALSE(m_folder.path.empty()); }

    std::string Guard() const { return m_folder.path + "/guard"; }

    const CTempFolder m_folder{"corvane-lock-test"};
};
} // namespace

TEST_F(InstanceLockTest, SearchingRunsAreAloneAndAddressedRunsOnePerAppliance)
{
    struct Case
    {
        const char* first;
        const char* second;
        Result expected;
    };
    const Case cases[] = {
        {"", "", Result::Taken},
        {"", "192.168.42.7", Result::Taken},
        {"192.168.42.7", "", Result::Taken},
        {"192.168.42.7", "192.168.42.8", Result::Acquired},
        {"192.168.42.7", "192.168.42.7", Result::Taken},
        {"192.168.42.7", "192.168.042.007", Result::Taken},
    };
    for (const Case& test : cases)
    {
        CInstanceLock first(Guard());
        ASSERT_EQ(first.Acquire(test.first), Result::Acquired);
        CInstanceLock second(Guard());
        EXPECT_EQ(second.Acquire(test.second), test.expected)
            << "'" << test.first << "' then '" << test.second << "'";
        // Every refused run says why, a searching one too.
        if (test.expected == Result::Taken)
        {
            // The expected reason depends on which side searched. A searching second run is told
            // it must run alone. An addressed run after an addressed one hears that another run is
            // upgrading, and after a searching one it hears of the broadcast.
            const char* why = test.second[0] == '\0'  ? "a run that searches for its Corvane by "
                                                        "broadcast runs alone"
                              : test.first[0] != '\0' ? "another run is upgrading"
                                                      : "by broadcast";
            EXPECT_NE(second.Reason().find(why), std::string::npos) << second.Reason();
        }
    }
    // Released with its owner: the next run goes.
    auto owner = std::make_unique<CInstanceLock>(Guard());
    ASSERT_EQ(owner->Acquire(""), Result::Acquired);
    owner.reset();
    EXPECT_EQ(CInstanceLock(Guard()).Acquire(""), Result::Acquired);
}

TEST_F(InstanceLockTest, AnApplianceIsNamedByItsDecimalAddress)
{
    EXPECT_EQ(CInstanceLock::ApplianceKey("192.168.042.007"), "192.168.42.7");
    EXPECT_EQ(CInstanceLock::ApplianceKey("10.0.0.1"), "10.0.0.1");
    EXPECT_EQ(CInstanceLock::ApplianceKey("../x"), "x2e2e2f78");
    EXPECT_EQ(CInstanceLock::ApplianceKey("1.2.3.256"), "x312e322e332e323536");
}

TEST_F(InstanceLockTest, AFolderMadeAnewIsStickyAndOpenToAllWhateverTheUmask)
{
    // Under umask 077 a plain mkdir would give no bits to group or others. The test still expects
    // 01777, so the mode must be set after the folder is made.
    const mode_t saved = umask(077);
    CInstanceLock lock(Guard());
    const Result result = lock.Acquire("192.168.42.7");
    umask(saved);
    ASSERT_EQ(result, Result::Acquired) << lock.Reason();
    struct stat status = {};
    ASSERT_EQ(lstat(Guard().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 01777u);
    // Its lock files are readable by all, so another user's run can lock them too.
    ASSERT_EQ(lstat((Guard() + "/corvane-upgrade-192.168.42.7.lock").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
}

// A guard that another user could empty or redirect is refused with a reason, never used.
TEST_F(InstanceLockTest, AnUnsafeGuardIsRefusedWithItsReason)
{
    const std::string real = m_folder.path + "/real";
    ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
    struct Case
    {
        const char* name;
        std::function<bool(const std::string&)> make; // makes the guard at the path given
        const char* reason;
    };
    const Case cases[] = {
        {"a link to a folder",
         [&](const std::string& at) { return symlink(real.c_str(), at.c_str()) == 0; },
         "it is a link"},
        {"a plain file",
         [](const std::string& at)
         {
             const int fd = creat(at.c_str(), 0600);
             return fd >= 0 && close(fd) == 0;
         },
         "it must be a folder"},
        {"open to all, not sticky",
         [](const std::string& at)
         { return mkdir(at.c_str(), 0) == 0 && chmod(at.c_str(), 0777) == 0; },
         "others may write in it and it is not sticky"},
        {"another user's",
         [](const std::string& at)
         { return mkdir(at.c_str(), 01777) == 0 && chown(at.c_str(), 4242, 4242) == 0; },
         "it belongs to user 4242"},
        {"under a missing folder", [](const std::string&) { return true; }, "cannot make"},
    };
    int index = 0;
    for (const Case& test : cases)
    {
        // The last case makes nothing and points the guard into a folder that does not exist. The
        // others each get a fresh name, guard1 to guard4.
        const std::string at = test.reason == std::string("cannot make")
                                   ? m_folder.path + "/missing/guard"
                                   : m_folder.path + "/guard" + std::to_string(++index);
        ASSERT_TRUE(test.make(at)) << test.name;
        CInstanceLock lock(at);
        EXPECT_EQ(lock.Acquire(""), Result::Failed) << test.name;
        EXPECT_NE(lock.Reason().find(test.reason), std::string::npos)
            << test.name << ": " << lock.Reason();
        // The reason must also name the guard's path, so the user can tell which folder to mend.
        EXPECT_NE(lock.Reason().find(at), std::string::npos) << lock.Reason();
    }
}

TEST_F(InstanceLockTest, ALinkInPlaceOfALockFileIsNotFollowed)
{
    ASSERT_EQ(mkdir(Guard().c_str(), 01777), 0);
    const std::string target = m_folder.path + "/target";
    // The link stands where a searching run's lock file goes and points at a path that does not
    // exist. If the link were followed, target would be created.
    ASSERT_EQ(symlink(target.c_str(), (Guard() + "/corvane-upgrade.lock").c_str()), 0);
    CInstanceLock lock(Guard());
    EXPECT_EQ(lock.Acquire(""), Result::Failed);
    EXPECT_NE(lock.Reason().find("cannot open the lock file"), std::string::npos) << lock.Reason();
    struct stat status = {};
    EXPECT_NE(lstat(target.c_str(), &status), 0) << "the link was followed";
}
