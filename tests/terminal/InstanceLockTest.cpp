#include "terminal/CInstanceLock.h"
#include "tests/support/CTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Result = CInstanceLock::Result;

// Each lock object opens its files anew, so two in one process contend as two runs do.
class InstanceLockTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.path.empty());
        ASSERT_EQ(setenv("XDG_RUNTIME_DIR", m_folder.path.c_str(), 1), 0);
    }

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
        CInstanceLock first;
        ASSERT_EQ(first.Acquire(test.first), Result::Acquired);
        CInstanceLock second;
        EXPECT_EQ(second.Acquire(test.second), test.expected)
            << "'" << test.first << "' then '" << test.second << "'";
        if (test.expected == Result::Taken && test.second[0] != '\0')
        {
            EXPECT_NE(second.Reason().find(test.first[0] != '\0' ? "another run is upgrading"
                                                                 : "by broadcast"),
                      std::string::npos)
                << second.Reason();
        }
    }
    // Released with its owner: the next run goes.
    auto owner = std::make_unique<CInstanceLock>();
    ASSERT_EQ(owner->Acquire(""), Result::Acquired);
    owner.reset();
    EXPECT_EQ(CInstanceLock().Acquire(""), Result::Acquired);
}

TEST_F(InstanceLockTest, AnApplianceIsNamedByItsDecimalAddress)
{
    EXPECT_EQ(CInstanceLock::ApplianceKey("192.168.042.007"), "192.168.42.7");
    EXPECT_EQ(CInstanceLock::ApplianceKey("10.0.0.1"), "10.0.0.1");
    EXPECT_EQ(CInstanceLock::ApplianceKey("../x"), "x2e2e2f78");
    EXPECT_EQ(CInstanceLock::ApplianceKey("1.2.3.256"), "x312e322e332e323536");
}

TEST_F(InstanceLockTest, WithoutARuntimeFolderAFolderOpenToOthersIsRefused)
{
    ASSERT_EQ(unsetenv("XDG_RUNTIME_DIR"), 0);
    const std::string own = "/tmp/corvane-upgrade-" + std::to_string(geteuid());
    struct stat status = {};
    const bool existed = lstat(own.c_str(), &status) == 0;
    if (existed)
        GTEST_SKIP() << own << " is in use on this machine";
    ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
    CInstanceLock open;
    EXPECT_EQ(open.Acquire(""), Result::Failed);
    EXPECT_NE(open.Reason().find("is not a private folder"), std::string::npos) << open.Reason();
    ASSERT_EQ(chmod(own.c_str(), 0700), 0);
    {
        CInstanceLock closed;
        EXPECT_EQ(closed.Acquire(""), Result::Acquired) << closed.Reason();
    }
    const std::string command = "rm -rf '" + own + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}
