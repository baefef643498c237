#include "terminal/CPasswordFile.h"
#include "tests/support/CTempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class PasswordFileTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(m_folder.path.empty()); }

    std::string Make(const std::string& text, mode_t mode)
    {
        const std::string path = m_folder.path + "/password" + std::to_string(++m_count);
        std::ofstream(path, std::ios::binary) << text;
        EXPECT_EQ(chmod(path.c_str(), mode), 0);
        return path;
    }

    const CTempFolder m_folder{"corvane-password-test"};
    int m_count = 0;
};
} // namespace

TEST_F(PasswordFileTest, ReadsTheFirstLineOfAPrivateFile)
{
    const std::pair<std::string, std::string> cases[] = {
        {"corvane\n", "corvane"},
        {"corvane\r\nsecond\n", "corvane"},
        {"no line end", "no line end"},
        {"", ""},
        {std::string(30, 'p'), std::string(30, 'p')},
    };
    for (const auto& [text, expected] : cases)
    {
        std::string password, error;
        EXPECT_TRUE(CPasswordFile::Read(Make(text, 0600), password, error)) << error;
        EXPECT_EQ(password, expected);
    }
    std::string password, error;
    EXPECT_TRUE(CPasswordFile::Read(Make("owner only\n", 0400), password, error)) << error;
}

TEST_F(PasswordFileTest, RefusesAFileOpenToOthersAndSaysHowToMendIt)
{
    for (const mode_t mode : {0640, 0604, 0620, 0602, 0644})
    {
        const std::string path = Make("s3cr3t\n", mode);
        std::string password = "untouched", error;
        EXPECT_FALSE(CPasswordFile::Read(path, password, error)) << std::oct << mode;
        EXPECT_NE(error.find("is open to other users"), std::string::npos) << error;
        EXPECT_NE(error.find("chmod 600 " + path), std::string::npos) << error;
        EXPECT_EQ(error.find("s3cr3t"), std::string::npos) << "the password was shown";
    }
}

TEST_F(PasswordFileTest, RefusesWhatTheLoginWouldNotTake)
{
    std::string password, error;
    EXPECT_FALSE(CPasswordFile::Read(Make(std::string(31, 'p') + "\n", 0600), password, error));
    EXPECT_NE(error.find("longer than 30 characters"), std::string::npos);
    EXPECT_FALSE(CPasswordFile::Read(m_folder.path, password, error));
    EXPECT_NE(error.find("is a folder"), std::string::npos);
    EXPECT_FALSE(CPasswordFile::Read(m_folder.path + "/none", password, error));
    EXPECT_NE(error.find("No such file"), std::string::npos);
}
