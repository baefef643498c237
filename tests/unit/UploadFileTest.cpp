#include "PackageFilesFixture.h"
#include "platform/posix/CUploadFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{
class UploadFileTest : public PackageFolderTest
{
protected:
    // Every count that reads of capacity bytes hand out, up to and including the end (0) or a
    // failure (-1).
    static std::vector<long> ReadAll(CUploadFile& file, std::size_t capacity)
    {
        std::vector<long> counts;
        std::vector<char> buffer(capacity);
        for (int reads = 0; reads < 100; ++reads)
        {
            counts.push_back(file.Read(buffer.data(), buffer.size()));
            if (counts.back() <= 0)
                break;
        }
        return counts;
    }
};

TEST_F(UploadFileTest, HandsOutExactlyTheSizeTakenWhenOpened)
{
    Write("corvane.sys", std::string(10000, 'i'));
    CUploadFile file;
    ASSERT_TRUE(file.Open("corvane.sys"));
    EXPECT_EQ(file.Size(), 10000);
    // What is added after the copy began is not sent.
    std::ofstream("corvane.sys", std::ios::app) << std::string(5000, 'g');
    EXPECT_EQ(ReadAll(file, 4096), (std::vector<long>{4096, 4096, 1808, 0}));
    EXPECT_TRUE(file.IsComplete());
}

TEST_F(UploadFileTest, AFileThatEndsBeforeItsSizeFailsTheReading)
{
    Write("corvane.sys", std::string(10000, 'i'));
    CUploadFile file;
    ASSERT_TRUE(file.Open("corvane.sys"));
    std::vector<char> buffer(4096);
    EXPECT_EQ(file.Read(buffer.data(), buffer.size()), 4096);
    ASSERT_EQ(truncate("corvane.sys", 5000), 0);
    EXPECT_EQ(file.Read(buffer.data(), buffer.size()), 904);
    EXPECT_EQ(file.Read(buffer.data(), buffer.size()), -1);
    EXPECT_TRUE(file.Failed());
    EXPECT_FALSE(file.IsComplete());
    EXPECT_EQ(file.Read(buffer.data(), buffer.size()), -1) << "a failed file stays failed";
}

TEST_F(UploadFileTest, AnEmptyFileIsCompleteAtOnce)
{
    Write("cui.tar", "");
    CUploadFile file;
    ASSERT_TRUE(file.Open("cui.tar"));
    EXPECT_EQ(ReadAll(file, 4096), std::vector<long>{0});
    EXPECT_TRUE(file.IsComplete());
}

TEST_F(UploadFileTest, OnlyARegularFileOpens)
{
    MakeFolder("folder");
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    for (const char* path : {"folder", "pipe", "/dev/zero", "absent"})
    {
        CUploadFile file;
        EXPECT_FALSE(file.Open(path)) << path;
    }
}
} // namespace
