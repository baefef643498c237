/*
 * Exercises the POSIX file system wrapper on real files made in a package folder fixture: text
 * files are read line by line, names and wildcard patterns are looked up, sizes are taken, and the
 * static pattern matcher is checked on its own. Each fixture test writes its files with Write and
 * MakeFolder before it calls the wrapper, so those calls must come first. ReadAll is the shared
 * path for the line tests: it writes the bytes, opens them as text and collects lines until
 * ReadLine stops returning a line.
 */
#include "PackageFilesFixture.h"
#include "platform/posix/CPosixFileSystem.h"

#include <string>
#include <vector>

namespace
{
// A line limit far above any line these tests write, the longest being 4095 bytes, so no line is
// cut by it.
constexpr std::size_t kAnyLength = 1 << 20;

class PosixFileSystemTest : public PackageFolderTest
{
protected:
    std::vector<std::string> ReadAll(const std::string& bytes)
    {
        Write("text.txt", bytes);
        auto file = files.OpenText("text.txt");
        EXPECT_NE(file, nullptr);
        std::vector<std::string> lines;
        std::string line;
        // The loop stops at the first result other than Line; the file check keeps a null result,
        // which EXPECT_NE reports but does not stop on, from being dereferenced.
        while (file && file->ReadLine(line, kAnyLength) == ITextFile::ReadResult::Line)
            lines.push_back(line);
        // The read that ends the loop must clear the string rather than leave the previous line in
        // it; with the Empty case no line is read at all.
        EXPECT_TRUE(line.empty()) << "end of file leaves the line empty";
        return lines;
    }

    CPosixFileSystem files;
};

struct LineCase
{
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

class TextLineTest : public PosixFileSystemTest, public ::testing::WithParamInterface<LineCase>
{
};

TEST_P(TextLineTest, SplitsLinesAsTextModeDoes)
{
    EXPECT_EQ(ReadAll(GetParam().bytes), GetParam().lines);
}

// CR LF and a lone LF both end a line, a CR not followed by LF stays in the data, a last line
// without an end is still returned, and blanks inside a line are kept; the lambda makes each
// case's name the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, TextLineTest,
    ::testing::Values(LineCase{"CrLf", "one\r\ntwo\r\n", {"one", "two"}},
                      LineCase{"Lf", "one\ntwo\n", {"one", "two"}},
                      LineCase{"Mixed", "one\r\ntwo\nthree\r\n", {"one", "two", "three"}},
                      LineCase{"LastLineWithoutEnd", "one\r\ntwo", {"one", "two"}},
                      LineCase{"OnlyOneLineWithoutEnd", "alone", {"alone"}},
                      LineCase{"Empty", "", {}}, LineCase{"BlankLines", "\r\n\n", {"", ""}},
                      LineCase{"LoneCrIsData", "a\rb\n", {"a\rb"}},
                      LineCase{"BlanksKept", "  2.1.0  \r\n", {"  2.1.0  "}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST_F(PosixFileSystemTest, CrLfSplitAcrossTheReadBufferStillEndsOneLine)
{
    // With 4095 bytes before it, the CR is byte 4095 counting from zero, so the CR and LF sit on
    // either side of a 4096-byte boundary; the pair must still give one line, not an extra empty
    // one.
    const std::string first(4095, 'x');
    EXPECT_EQ(ReadAll(first + "\r\nnext"), (std::vector<std::string>{first, "next"}));
}

TEST_F(PosixFileSystemTest, MissingFileAndFolderDoNotOpen)
{
    EXPECT_EQ(files.OpenText("absent.txt"), nullptr);
    MakeFolder("folder");
    // A directory exists but must not open as a text file.
    EXPECT_EQ(files.OpenText("folder"), nullptr);
}

struct ExistsCase
{
    const char* name;
    bool exists;
};

class ExistsTest : public PosixFileSystemTest, public ::testing::WithParamInterface<ExistsCase>
{
protected:
    // Every name is checked against the same tree: two files at the top and one file in a
    // subfolder, so patterns can be tried at both depths.
    void SetUp() override
    {
        // An override replaces the base set-up, so it is called explicitly before anything is
        // written.
        PosixFileSystemTest::SetUp();
        Write("corvane.sys", "image");
        Write("cui.tar", "archive");
        MakeFolder("sub");
        Write("sub/inner.txt", "x");
    }
};

TEST_P(ExistsTest, FindsEntriesAsADirectorySearchDoes)
{
    EXPECT_EQ(files.Exists(GetParam().name), GetParam().exists) << GetParam().name;
}

// A wildcard is matched within the folder named before it, a folder that does not exist gives
// false, and the empty name matches nothing; '?' needs exactly one character, so a pattern one
// character short of the extension fails.
INSTANTIATE_TEST_SUITE_P(
    Names, ExistsTest,
    ::testing::Values(ExistsCase{"corvane.sys", true}, ExistsCase{"missing.sys", false},
                      ExistsCase{"", false}, ExistsCase{"sub", true},
                      ExistsCase{"sub/inner.txt", true}, ExistsCase{"sub/*.txt", true},
                      ExistsCase{"sub/*.sys", false}, ExistsCase{"*.tar", true},
                      ExistsCase{"corvane.s?s", true}, ExistsCase{"corvane.s?", false},
                      ExistsCase{"*", true}, ExistsCase{"nofolder/*.sys", false}));

TEST_F(PosixFileSystemTest, SizeOfFileAndOfWildcardMatch)
{
    Write("corvane.sys", std::string(1234, 'z'));
    // Preset to -1 so that a call returning true without writing the size would be caught.
    std::int32_t size = -1;
    ASSERT_TRUE(files.GetSize("corvane.sys", size));
    EXPECT_EQ(size, 1234);
    size = -1;
    ASSERT_TRUE(files.GetSize("corvane.*", size));
    EXPECT_EQ(size, 1234);
    // This file is written only in ExistsTest's set-up, so here it is missing and GetSize must
    // return false.
    EXPECT_FALSE(files.GetSize("cui.tar", size));
    EXPECT_FALSE(files.GetSize("", size));
}

// The pattern comes first and the name second; '*' matches any run, including none, and '?'
// exactly one character, so in 'a*b*c' against 'aXbYbZ' the final c has nothing left to match.
TEST(PosixPatternTest, StarAndQuestionMark)
{
    EXPECT_TRUE(CPosixFileSystem::MatchesPattern("*", ""));
    EXPECT_TRUE(CPosixFileSystem::MatchesPattern("a*b*c", "aXbYbZc"));
    EXPECT_FALSE(CPosixFileSystem::MatchesPattern("a*b*c", "aXbYbZ"));
    EXPECT_TRUE(CPosixFileSystem::MatchesPattern("??.t*", "ab.tar"));
    EXPECT_FALSE(CPosixFileSystem::MatchesPattern("?", ""));
    EXPECT_TRUE(CPosixFileSystem::MatchesPattern("*.*", "corvane.sys"));
}
} // namespace
