/*
 * Tests reading a password from a file: only the first line is taken. The file is refused when
 * others may read or write it, when another user owns it, when its line is empty, too long or
 * holds a control character, and when it is a folder or does not exist. FIFOs are read as well,
 * and a wake-up descriptor lets a signal end a wait for a writer that never comes. Every file is
 * made fresh in the test's own temporary folder.
 */
#include "terminal/CPasswordFile.h"
#include "tests/support/CTempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
class PasswordFileTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(m_folder.path.empty()); }

    std::string Make(const std::string& text, mode_t mode)
    {
        // Each call gets a new numbered name, so the cases of a table never share a file. chmod
        // after writing sets the exact mode whatever the umask.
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
    // Line ends may be LF or CRLF. Only one leading editor mark is removed, so with two marks the
    // second stays in the password. Thirty characters is the longest password accepted.
    const std::pair<std::string, std::string> cases[] = {
        {"corvane\n", "corvane"},
        {"corvane\r\nsecond\n", "corvane"},
        {"no line end", "no line end"},
        {"\xEF\xBB\xBFsaved by an editor\r\n", "saved by an editor"},
        {"\xEF\xBB\xBF\xEF\xBB\xBFtwo marks\n", "\xEF\xBB\xBFtwo marks"},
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
    // Each mode gives group or others read or write, alone or together. The error must name the
    // chmod command with the path, but never the file's contents.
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

TEST_F(PasswordFileTest, RefusesAFileWithoutAPasswordOrWithAControlCharacter)
{
    // An empty first line is refused even when more lines follow. A tab, an escape or a lone
    // carriage return inside the line counts as a control character. The password must be left
    // unchanged when Read fails.
    const std::pair<std::string, const char*> cases[] = {
        {"", "holds no password"},
        {"\n", "holds no password"},
        {"\r\nsecond\n", "holds no password"},
        {"\xEF\xBB\xBF\n", "holds no password"},
        {"pass\tword\n", "control character"},
        {"pass\x1b[2Jword\n", "control character"},
        {"pass\rword\n", "control character"},
    };
    for (const auto& [text, reason] : cases)
    {
        std::string password = "untouched", error;
        EXPECT_FALSE(CPasswordFile::Read(Make(text, 0600), password, error)) << text;
        EXPECT_NE(error.find(reason), std::string::npos) << error;
        EXPECT_EQ(password, "untouched");
    }
}

// Whatever the kind of file: another user's, or a FIFO that others may write into, is no secret.
TEST_F(PasswordFileTest, RefusesAnotherUsersFileAndAFifoOpenToOthers)
{
    const std::string foreign = Make("corvane\n", 0600);
    ASSERT_EQ(chown(foreign.c_str(), 4242, 4242), 0);
    const std::string fifo = m_folder.path + "/open-fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // chmod after mkfifo gives group and others write access whatever the umask, and the error
    // quotes that mode as 0622.
    ASSERT_EQ(chmod(fifo.c_str(), 0622), 0);
    const std::pair<std::string, const char*> cases[] = {
        {foreign, "belongs to user 4242"},
        {fifo, "is open to other users (mode 0622)"},
    };
    for (const auto& [path, reason] : cases)
    {
        std::string password, error;
        EXPECT_FALSE(CPasswordFile::Read(path, password, error)) << path;
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

// A FIFO without a writer neither blocks the open nor the read: a signal's wake-up ends the wait.
TEST_F(PasswordFileTest, AFifoWithoutAWriterGivesWayToASignal)
{
    const std::string fifo = m_folder.path + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int wake[2];
    ASSERT_EQ(pipe(wake), 0);
    // After 200 ms the thread writes one byte to the wake-up pipe, as a signal handler would. No
    // writer ever opens the FIFO, so Read must give up because of that byte and within five
    // seconds.
    std::thread signal(
        [&wake]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_EQ(write(wake[1], "x", 1), 1);
        });
    const auto start = std::chrono::steady_clock::now();
    std::string password, error;
    EXPECT_FALSE(CPasswordFile::Read(fifo, password, error, wake[0]));
    signal.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(error.find("ended by a signal"), std::string::npos) << error;
    close(wake[0]);
    close(wake[1]);
}

TEST_F(PasswordFileTest, AFifoWhoseWriterComesLaterIsRead)
{
    const std::string fifo = m_folder.path + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The writer opens the FIFO only after Read has begun waiting, so Read must wait for a writer
    // rather than fail on an empty FIFO.
    std::thread writer(
        [&fifo]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::ofstream(fifo) << "corvane\n";
        });
    std::string password, error;
    EXPECT_TRUE(CPasswordFile::Read(fifo, password, error)) << error;
    writer.join();
    EXPECT_EQ(password, "corvane");
}

TEST_F(PasswordFileTest, RefusesWhatTheLoginWouldNotTake)
{
    std::string password, error;
    EXPECT_FALSE(CPasswordFile::Read(Make(std::string(31, 'p') + "\n", 0600), password, error));
    EXPECT_NE(error.find("longer than 30 characters"), std::string::npos);
    // Passing the temporary folder itself checks the refusal of a folder. For the path that does
    // not exist, the test expects the system's own error text.
    EXPECT_FALSE(CPasswordFile::Read(m_folder.path, password, error));
    EXPECT_NE(error.find("is a folder"), std::string::npos);
    EXPECT_FALSE(CPasswordFile::Read(m_folder.path + "/none", password, error));
    EXPECT_NE(error.find("No such file"), std::string::npos);
}
