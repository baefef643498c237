/*
 * Tests CUploadFile, which opens a file only against a pin of its size and SHA-256 hex and then
 * hands its bytes out in reads. WriteAndPin writes a file in the fixture's folder and builds that
 * pin; ReadAll collects each read's count until 0 or -1. The cases cover an exact read, a size
 * changed before opening, a file changed while read, an empty file and paths that are not regular
 * files.
 */
#include "PackageFilesFixture.h"
#include "platform/CSha256.h"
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
    // Writes name and pins it as the package check would.
    CFilePin WriteAndPin(const std::string& name, const std::string& bytes)
    {
        Write(name, bytes);
        CSha256 hash;
        hash.Update(bytes.data(), bytes.size());
        // The pin is the byte count and the SHA-256 of exactly those bytes.
        return {static_cast<std::int64_t>(bytes.size()), hash.FinishHex()};
    }

    // Every count that reads of capacity bytes hand out, up to and including the end (0) or a
    // failure (-1).
    static std::vector<long> ReadAll(CUploadFile& file, std::size_t capacity)
    {
        std::vector<long> counts;
        std::vector<char> buffer(capacity);
        // The cap of 100 reads stops a Read that never returns 0 or -1 from looping forever.
        for (int reads = 0; reads < 100; ++reads)
        {
            counts.push_back(file.Read(buffer.data(), buffer.size()));
            if (counts.back() <= 0)
                break;
        }
        return counts;
    }
};

TEST_F(UploadFileTest, HandsOutExactlyThePinnedBytes)
{
    const CFilePin pin = WriteAndPin("corvane.sys", std::string(10000, 'i'));
    CUploadFile file;
    ASSERT_TRUE(file.Open("corvane.sys", pin));
    EXPECT_EQ(file.Size(), 10000);
    // 10000 bytes in 4096-byte reads: 4096 + 4096 + 1808, then 0 for the end.
    EXPECT_EQ(ReadAll(file, 4096), (std::vector<long>{4096, 4096, 1808, 0}));
    EXPECT_TRUE(file.IsComplete());
}

TEST_F(UploadFileTest, AFileThatNoLongerHasThePinnedSizeDoesNotOpen)
{
    const CFilePin pin = WriteAndPin("corvane.sys", std::string(10000, 'i'));
    // One size smaller and one a single byte larger: both must be refused at open.
    for (const std::string& now : {std::string(1000, 'i'), std::string(10001, 'i')})
    {
        Write("corvane.sys", now);
        CUploadFile file;
        EXPECT_FALSE(file.Open("corvane.sys", pin)) << now.size();
    }
}

// A change after the file opened fails the reading no later than its last piece, which is then
// never handed out: what went before it can never make the file whole.
TEST_F(UploadFileTest, AFileChangedWhileItIsReadFailsBeforeItsLastPiece)
{
    // Cut short or grown, the next read already fails; rewritten at the same size, one more 4096
    // piece goes out and the final 1808 piece fails instead of being handed out.
    const struct
    {
        const char* name;
        void (*change)();
        std::vector<long> counts;
    } cases[] = {
        {"cut short", [] { ASSERT_EQ(truncate("corvane.sys", 5000), 0); }, {-1}},
        {"grown", [] { std::ofstream("corvane.sys", std::ios::app) << "g"; }, {-1}},
        {"rewritten", [] { std::ofstream("corvane.sys") << std::string(10000, 'x'); }, {4096, -1}},
    };
    for (const auto& change : cases)
    {
        const CFilePin pin = WriteAndPin("corvane.sys", std::string(10000, 'i'));
        CUploadFile file;
        ASSERT_TRUE(file.Open("corvane.sys", pin));
        std::vector<char> buffer(4096);
        EXPECT_EQ(file.Read(buffer.data(), buffer.size()), 4096) << change.name;
        // The change comes after the first 4096 bytes were read.
        change.change();
        EXPECT_EQ(ReadAll(file, 4096), change.counts) << change.name;
        EXPECT_TRUE(file.Failed()) << change.name;
        EXPECT_FALSE(file.IsComplete()) << change.name;
        EXPECT_EQ(file.Read(buffer.data(), buffer.size()), -1) << "a failed file stays failed";
    }
}

TEST_F(UploadFileTest, AnEmptyFileIsCompleteAtOnce)
{
    // The pin of no bytes: size 0 and the hash of empty input.
    const CFilePin pin = WriteAndPin("cui.tar", "");
    CUploadFile file;
    ASSERT_TRUE(file.Open("cui.tar", pin));
    EXPECT_EQ(ReadAll(file, 4096), std::vector<long>{0});
    EXPECT_TRUE(file.IsComplete());
}

TEST_F(UploadFileTest, OnlyARegularFileOpens)
{
    // A folder, a pipe, a device and a missing path each fail to open, even with a default pin.
    MakeFolder("folder");
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    for (const char* path : {"folder", "pipe", "/dev/zero", "absent"})
    {
        CUploadFile file;
        EXPECT_FALSE(file.Open(path, CFilePin{})) << path;
    }
}
} // namespace
