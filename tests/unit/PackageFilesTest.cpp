/*
 * Tests how CPackageFiles checks an upgrade package. CheckRequiredFiles reads the list of required
 * files, and ReadPackageVersion takes the first line of the version file; both run against files
 * written into the test's folder on the real POSIX file system. Every check reports through a
 * CScriptedOperator that records the message boxes it shows, and the tests compare the check's
 * result with that single recorded box, written as "title|text". The parameterised suites pass
 * list contents, version bytes and unusual file kinds through the same fixture. The file classes
 * near the end force read errors, and endless input tests the line bound of CLineReader.
 */
#include "PackageFilesFixture.h"
#include "engine/CPackageFiles.h"
#include "platform/CLineReader.h"
#include "platform/MessageBoxStyle.h"
#include "platform/posix/CPosixFileSystem.h"
#include "platform/posix/CScriptedOperator.h"

#include <algorithm>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{
// Boxes come in two title families: this one covers names that cannot be found or opened, and the
// next covers content that cannot be read or is not acceptable.
const char kOpenTitle[] = "Corvane upgrade utility - Cannot open file";
const char kReadTitle[] = "Corvane upgrade utility - Cannot read file";

class PackageFilesTest : public PackageFolderTest
{
protected:
    // Builds a new CPackageFiles on each call, but op is a fixture member, so boxes from earlier
    // calls in the same test stay in op.Boxes().
    bool Check() { return CPackageFiles(files, op).CheckRequiredFiles(); }

    // The one box shown, as "title|text".
    std::string OnlyBox()
    {
        // Fails the test unless exactly one box was shown. On a mismatch it returns an empty
        // string, so the caller's comparison also fails and no element past the end is indexed.
        const auto boxes = op.Boxes();
        EXPECT_EQ(boxes.size(), 1u);
        if (boxes.size() != 1)
            return std::string();
        // Every box these checks show is expected to carry exactly this style, an OK button that
        // is brought to the foreground.
        EXPECT_EQ(boxes[0].style, box::kOk | box::kSetForeground);
        return boxes[0].title + "|" + boxes[0].text;
    }

    // The check passes with no box when expected is empty, else fails with that one box.
    void ExpectCheckShows(const std::string& expected)
    {
        // A pass must go with no box at all, and a failure with exactly the expected one. An empty
        // expected string therefore means both a true result and no boxes.
        EXPECT_EQ(Check(), expected.empty());
        if (expected.empty())
            EXPECT_TRUE(op.Boxes().empty());
        else
            EXPECT_EQ(OnlyBox(), expected);
    }

    CPosixFileSystem files;
    CScriptedOperator op;
};

// Joins times copies of text; for example, ("corvane.sys\r\n", 1000) gives 1000 lines of 13 bytes,
// 13000 bytes in all.
std::string Repeated(const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// An empty name still yields a complete sentence, with two blanks in a row between "named" and
// "is".
std::string MissingBox(const std::string& name)
{
    return std::string(kOpenTitle) + "|A required file named " + name + " is missing.";
}

struct ListCase
{
    const char* name;
    std::string list;
    // Also compared whole, so the title must match as well as the text.
    std::string box; // "title|text" of the box when the check fails; empty when it passes
};

class RequiredFilesTest : public PackageFilesTest, public ::testing::WithParamInterface<ListCase>
{
};

// The image and the archive are written in every case, because SentFilesTest shows the check looks
// for them whatever the list says. The docs folder serves the folder and do* cases.
TEST_P(RequiredFilesTest, ChecksEveryListedName)
{
    Write("corvane.sys", "image");
    Write("cui.tar", "archive");
    MakeFolder("docs");
    Write("RequiredFiles.txt", GetParam().list);
    ExpectCheckShows(GetParam().box);
}

// Exactly the bound. Each "x" appended below makes a line one character too long, whether or not
// it has a line end.
const std::string kLongest(CPackageFiles::kMaxLineLength, 'n');
const std::string kLineTooLong =
    std::string(kReadTitle) +
    "|A line of the file that contains the list of required files is longer than 512 "
    "characters. The file may be corrupted. Copy the upgrade package again and run the Corvane "
    "upgrade utility again.";

// A blank line inside the list is an empty name and fails, while blank lines at the end are
// skipped. With 400 lines of 13 bytes, 5200 bytes come before the Ctrl-Z, well past the first
// 4096. Only the first missing name is reported, and a too-long line after it is never reached.
// The list holds at most 1000 lines, and a 50 MB line without an end gets the too-long box rather
// than being read whole.
INSTANTIATE_TEST_SUITE_P(
    Lists, RequiredFilesTest,
    ::testing::Values(
        ListCase{"CrLf", "corvane.sys\r\ncui.tar\r\n", ""},
        ListCase{"Lf", "corvane.sys\ncui.tar\n", ""},
        ListCase{"LastLineWithoutEnd", "corvane.sys\r\ncui.tar", ""}, ListCase{"EmptyList", "", ""},
        ListCase{"PatternMatchingAFile", "*.tar\r\n", ""},
        // A folder is no file to send: it no longer passes as an existing name.
        ListCase{"Folder", "corvane.sys\r\ndocs\r\n",
                 std::string(kOpenTitle) + "|A required file named docs is a folder, not a file."},
        ListCase{"PatternMatchingOnlyAFolder", "do*\r\n",
                 std::string(kOpenTitle) + "|A required file named do* is a folder, not a file."},
        ListCase{"MissingLastLineWithoutEnd", "corvane.sys\r\nabsent.bin",
                 MissingBox("absent.bin")},
        ListCase{"OnlyFirstMissingReported", "one.bin\r\ntwo.bin\r\n", MissingBox("one.bin")},
        ListCase{"BlankLineIsAnEmptyName", "corvane.sys\r\n\r\ncui.tar\r\n", MissingBox("")},
        ListCase{"LeadingBlankLineIsAnEmptyName", "\r\ncorvane.sys\r\n", MissingBox("")},
        ListCase{"TrailingBlankLinesAreSkipped", "corvane.sys\r\ncui.tar\r\n\r\n\n\r\n", ""},
        ListCase{"OnlyBlankLines", "\r\n\r\n", ""},
        ListCase{"MissingBeforeTrailingBlankLine", "absent.bin\r\n\r\n", MissingBox("absent.bin")},
        ListCase{"BlanksAreNotTrimmed", " corvane.sys\r\n", MissingBox(" corvane.sys")},
        // Ctrl-Z ends a text file: what follows it is never read.
        ListCase{"CtrlZAfterTheLastLine", "corvane.sys\r\ncui.tar\r\n\x1A", ""},
        ListCase{"CtrlZEndsTheLastLine", "corvane.sys\r\ncui.tar\x1A", ""},
        ListCase{"NothingAfterCtrlZ",
                 "corvane.sys\r\n\x1A"
                 "absent.bin\r\n",
                 ""},
        ListCase{"CtrlZPastTheFirstBuffer",
                 Repeated("corvane.sys\r\n", 400) + "\x1A"
                                                    "absent.bin",
                 ""},
        ListCase{"MissingBeforeCtrlZ", "absent.bin\x1A", MissingBox("absent.bin")},
        // The bounds: a name of the longest length is still read and looked for.
        ListCase{"LongestNameIsRead", kLongest + "\r\n", MissingBox(kLongest)},
        ListCase{"LongestNameWithoutLineEnd", kLongest, MissingBox(kLongest)},
        ListCase{"LineTooLong", kLongest + "x\r\n", kLineTooLong},
        ListCase{"LineTooLongWithoutLineEnd", kLongest + "x", kLineTooLong},
        ListCase{"LongLineAfterAMissingName", "absent.bin\r\n" + kLongest + "x",
                 MissingBox("absent.bin")},
        ListCase{"MostLines", Repeated("corvane.sys\r\n", 1000), ""},
        ListCase{"TooManyLines", Repeated("corvane.sys\r\n", 1001),
                 std::string(kReadTitle) +
                     "|The file that contains the list of required files has more than 1000 "
                     "lines. The file may be corrupted. Copy the upgrade package again and run "
                     "the Corvane upgrade utility again."},
        ListCase{"FiftyMegabyteLine", std::string(50 << 20, 'x'), kLineTooLong}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// With LF only, the leading blank line is still an empty name, even though corvane.sys exists.
TEST_F(PackageFilesTest, BlankLineBeforeANameGivesTwoBlanksInARow)
{
    Write("RequiredFiles.txt", "\ncorvane.sys\n");
    Write("corvane.sys", "image");
    EXPECT_FALSE(Check());
    EXPECT_EQ(OnlyBox(), std::string(kOpenTitle) + "|A required file named  is missing.");
}

// Nothing is written, so the list itself is reported as a missing required file, not with the text
// saying it cannot be opened.
TEST_F(PackageFilesTest, MissingListIsReportedByName)
{
    EXPECT_FALSE(Check());
    EXPECT_EQ(OnlyBox(),
              std::string(kOpenTitle) + "|A required file named RequiredFiles.txt is missing.");
}

// The name exists but opening it as text fails, so the text about being unable to open it is shown
// instead of the missing-file box.
TEST_F(PackageFilesTest, ListThatIsAFolderCannotBeOpened)
{
    MakeFolder("RequiredFiles.txt");
    EXPECT_FALSE(Check());
    EXPECT_EQ(OnlyBox(), std::string(kOpenTitle) +
                             "|Cannot open the file that contains the list of required files. "
                             "The file may be missing or corrupted. Restart your computer and run "
                             "the Corvane upgrade utility again.");
}

struct VersionCase
{
    const char* name;
    // Written as the whole of UpgradeVersionNumber.txt.
    std::string bytes;
    // The version expected back. RefusedVersionTest uses this field for the expected box instead.
    std::string version;
};

class VersionFileTest : public PackageFilesTest, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(VersionFileTest, FirstLineVerbatim)
{
    Write("UpgradeVersionNumber.txt", GetParam().bytes);
    // Starting from "stale" shows that the value read replaces what was there.
    std::string version = "stale";
    EXPECT_TRUE(CPackageFiles(files, op).ReadPackageVersion(version));
    EXPECT_EQ(version, GetParam().version);
    EXPECT_TRUE(op.Boxes().empty());
}

// Only the first line is kept, exactly as written, with inner and trailing blanks. Ctrl-Z ends it.
// The UTF-8 mark is dropped only as the first three bytes, and after the version it stays part of
// it.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionFileTest,
    ::testing::Values(VersionCase{"CrLf", "2.1.0\r\nignored\r\n", "2.1.0"},
                      VersionCase{"Lf", "2.1.0\nignored\n", "2.1.0"},
                      VersionCase{"WithoutLineEnd", "2.1.0", "2.1.0"},
                      VersionCase{"BlanksKept", "  V 2.1 beta \r\n", "  V 2.1 beta "},
                      VersionCase{"CtrlZAfterVersion", "2.1.0\x1A", "2.1.0"},
                      VersionCase{"CtrlZAfterLineEnd", "2.1.0\r\n\x1A", "2.1.0"},
                      // What Windows editors put before UTF-8 text is no part of the version;
                      // the same bytes elsewhere are.
                      VersionCase{"Utf8MarkDropped",
                                  "\xEF\xBB\xBF"
                                  "2.1.0\r\n",
                                  "2.1.0"},
                      VersionCase{"Utf8MarkOnlyAtTheStart", "2.1.0\xEF\xBB\xBF\r\n",
                                  "2.1.0\xEF\xBB\xBF"}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

// Begins with the separator so it can follow a title directly.
const char kNoVersion[] =
    "|The upgrade version number file names no version: its first line is empty. The file may be "
    "corrupted. Copy the upgrade package again and run the Corvane upgrade utility again.";
// Follows a description of the file, so the same tail serves both the version file and the list.
const char kNotTextTail[] =
    " is not plain text: it holds zero bytes, as a file saved as Unicode (UTF-16) does. Save it "
    "as ANSI or UTF-8 text and run the Corvane upgrade utility again.";

// "4.3.0" as Notepad saves it in Unicode: the UTF-16 mark, then two bytes a character.
std::string Utf16(const std::string& text)
{
    // Starts with the two-byte mark, then puts a zero byte after each character; "4.3" becomes FF
    // FE, '4', 0, '.', 0, '3', 0. The zero bytes are what the refusal detects.
    std::string wide = "\xFF\xFE";
    for (const char c : text)
        wide += std::string(1, c) + '\0';
    return wide;
}

class RefusedVersionTest : public PackageFilesTest,
                           public ::testing::WithParamInterface<VersionCase>
{
};

// No appliance reports an empty version or one with zero bytes: such a run could only end in
// its Failure box, so it is refused before anything is sent. version holds the box here.
TEST_P(RefusedVersionTest, IsRefusedWithItsBox)
{
    Write("UpgradeVersionNumber.txt", GetParam().bytes);
    std::string version = "stale";
    // On refusal, version is cleared to an empty string rather than left at "stale".
    EXPECT_FALSE(CPackageFiles(files, op).ReadPackageVersion(version));
    EXPECT_EQ(version, "");
    EXPECT_EQ(OnlyBox(), GetParam().version);
}

// An empty file, an empty first line, a Ctrl-Z first, or nothing but the UTF-8 mark all leave no
// version. Any zero byte means the file is not plain text. The length 8 given to std::string keeps
// the embedded zero, which a plain literal would cut off.
INSTANTIATE_TEST_SUITE_P(
    Versions, RefusedVersionTest,
    ::testing::Values(
        VersionCase{"Empty", "", std::string(kReadTitle) + kNoVersion},
        VersionCase{"EmptyFirstLine", "\r\n2.1.0\r\n", std::string(kReadTitle) + kNoVersion},
        VersionCase{"OnlyCtrlZ",
                    "\x1A"
                    "2.1.0",
                    std::string(kReadTitle) + kNoVersion},
        VersionCase{"OnlyTheUtf8Mark", "\xEF\xBB\xBF\r\n", std::string(kReadTitle) + kNoVersion},
        VersionCase{"Utf16", Utf16("4.3.0\r\n"),
                    std::string(kReadTitle) + "|The upgrade version number file" + kNotTextTail},
        VersionCase{"ZeroByte", std::string("4.3\0.0\r\n", 8),
                    std::string(kReadTitle) + "|The upgrade version number file" + kNotTextTail}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

// The files that every run sends, and lists as editors save them. present names the package's
// files besides the list.
struct PackageCase
{
    const char* name;
    std::string list;
    // Each one is written with dummy content before the list.
    std::vector<std::string> present;
    std::string box; // empty when the check passes
};

class SentFilesTest : public PackageFilesTest, public ::testing::WithParamInterface<PackageCase>
{
};

TEST_P(SentFilesTest, AreCheckedWhateverTheListSays)
{
    // Written first, so the list alone decides between cases with the same present files.
    for (const std::string& name : GetParam().present)
        Write(name, "content");
    Write("RequiredFiles.txt", GetParam().list);
    ExpectCheckShows(GetParam().box);
}

// The two files the check looks for even when the list omits them.
const std::vector<std::string> kBothSent = {"corvane.sys", "cui.tar"};
const std::string kListNotText =
    std::string(kReadTitle) + "|The file that contains the list of required files" + kNotTextTail;

// Listed names are checked before the always-sent files: readme.txt is reported even though
// corvane.sys is also absent. corvane.sys is checked before cui.tar. A UTF-8 mark is skipped only
// before the first name. FE FF alone, and a zero byte in a later name, still fail as not text; the
// length 23 keeps that zero.
INSTANTIATE_TEST_SUITE_P(
    Packages, SentFilesTest,
    ::testing::Values(
        PackageCase{"ListWithoutTheImage", "cui.tar\r\n", {"cui.tar"}, MissingBox("corvane.sys")},
        PackageCase{
            "ListWithoutTheArchive", "corvane.sys\r\n", {"corvane.sys"}, MissingBox("cui.tar")},
        PackageCase{"EmptyListWithoutTheFiles", "", {}, MissingBox("corvane.sys")},
        PackageCase{"ListedFilesComeFirst", "readme.txt\r\n", {}, MissingBox("readme.txt")},
        PackageCase{"Utf8MarkBeforeTheFirstName",
                    "\xEF\xBB\xBF"
                    "corvane.sys\r\ncui.tar\r\n",
                    kBothSent, ""},
        PackageCase{"Utf8MarkBeforeAMissingName",
                    "\xEF\xBB\xBF"
                    "absent.bin\r\n",
                    kBothSent, MissingBox("absent.bin")},
        PackageCase{"Utf8MarkOnlyAtTheStart",
                    "corvane.sys\r\n\xEF\xBB\xBF"
                    "cui.tar\r\n",
                    kBothSent,
                    MissingBox("\xEF\xBB\xBF"
                               "cui.tar")},
        PackageCase{"Utf16List", Utf16("corvane.sys\r\ncui.tar\r\n"), kBothSent, kListNotText},
        PackageCase{"Utf16BigEndianMark", "\xFE\xFF", kBothSent, kListNotText},
        PackageCase{"ZeroByteInALaterName", std::string("corvane.sys\r\ncui\0.tar\r\n", 23),
                    kBothSent, kListNotText}),
    [](const ::testing::TestParamInfo<PackageCase>& info) { return std::string(info.param.name); });

TEST_F(PackageFilesTest, MissingVersionFileHasTheOpenBox)
{
    std::string version;
    // No version file is written, so opening it fails.
    EXPECT_FALSE(CPackageFiles(files, op).ReadPackageVersion(version));
    // A missing version file gets this text, not the missing-named-file sentence used for list
    // entries.
    EXPECT_EQ(OnlyBox(), std::string(kOpenTitle) +
                             "|Cannot open the upgrade version number file. The file may be "
                             "missing or corrupted. Restart your computer and run the Corvane "
                             "upgrade utility again.");
}

// A text file whose reads fail, for the read-failure boxes.
class CFailingFile : public ITextFile
{
public:
    // Every read fails the same way: line is emptied and Error is returned, whatever bound is
    // given.
    ReadResult ReadLine(std::string& line, std::size_t) override
    {
        line.clear();
        return ReadResult::Error;
    }
};

class CUnreadableFiles : public CPosixFileSystem
{
public:
    // Only opening as text is replaced. The other operations stay those of CPosixFileSystem, so
    // the list still has to exist on disk.
    std::unique_ptr<ITextFile> OpenText(const std::string&) override
    {
        return std::make_unique<CFailingFile>();
    }
};

TEST_F(PackageFilesTest, ReadFailuresHaveTheReadBoxes)
{
    // Written so the list check gets past finding the file to reading it. No version file is
    // written, yet its box is also the read one, because the failing file is what
    // ReadPackageVersion reads.
    Write("RequiredFiles.txt", "corvane.sys\n");
    CUnreadableFiles unreadable;
    EXPECT_FALSE(CPackageFiles(unreadable, op).CheckRequiredFiles());
    std::string version;
    EXPECT_FALSE(CPackageFiles(unreadable, op).ReadPackageVersion(version));
    const auto boxes = op.Boxes();
    // A hard assertion, because both boxes are indexed below. The order follows the order of the
    // two calls, since the same op records both.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, kReadTitle);
    EXPECT_EQ(boxes[0].text, "Cannot read the file that contains the list of required files. The "
                             "file may be missing or corrupted. Restart your computer and run the "
                             "Corvane upgrade utility again.");
    EXPECT_EQ(boxes[1].title, kReadTitle);
    EXPECT_EQ(boxes[1].text, "Cannot read the upgrade version number file. The file may be missing "
                             "or corrupted. Restart your computer and run the Corvane upgrade "
                             "utility again.");
}

// A package file that is no sound regular file: what the check tells of corvane.sys. Some cases
// need what only some machines offer; arrange returns why it cannot run there, or nothing.
struct HostileCase
{
    const char* name;
    // Runs in the test's folder after cui.tar is written. It returns an empty string when the case
    // can run, or a reason to skip.
    std::string (*arrange)();
    // Goes second in RequiredFiles.txt, after cui.tar, which always passes.
    std::string listed; // the name in RequiredFiles.txt
    std::string box;
};

std::string Link(const char* target)
{
    // Makes corvane.sys a symbolic link to target, even to a target that does not exist.
    return symlink(target, "corvane.sys") == 0 ? std::string() : "cannot make the link";
}

std::string Unreachable(const char* path, const char* why)
{
    // An empty result means the path exists. Otherwise why is returned, and the case is skipped.
    return access(path, F_OK) == 0 ? std::string() : why;
}

const char kCannotOpenImage[] =
    "|A required file named corvane.sys cannot be opened. Make sure that you may read it, then "
    "run the Corvane upgrade utility again.";
const char kCannotReadImage[] =
    "|A required file named corvane.sys cannot be read. The file or its disk may be damaged. "
    "Copy the upgrade package again and run the Corvane upgrade utility again.";

class HostileFileTest : public PackageFilesTest, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(HostileFileTest, IsRefusedWithItsNameAndCause)
{
    Write("cui.tar", "archive");
    // Some cases need kernel files or a user other than root, so they skip where the machine lacks
    // them.
    const std::string skip = GetParam().arrange();
    if (!skip.empty())
        GTEST_SKIP() << skip;
    Write("RequiredFiles.txt", "cui.tar\r\n" + GetParam().listed + "\r\n");
    EXPECT_FALSE(Check());
    EXPECT_EQ(OnlyBox(), GetParam().box);
}

// A link is followed to what it points at: to a device it is not an ordinary file, and to nothing
// it counts as missing. A pattern that matches only a file that cannot be read is reported under
// the pattern as listed, not under the file it matched.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileFileTest,
    ::testing::Values(
        HostileCase{"Folder",
                    [] { return mkdir("corvane.sys", 0755) == 0 ? std::string() : "mkdir"; },
                    "corvane.sys",
                    std::string(kOpenTitle) +
                        "|A required file named corvane.sys is a folder, not a file."},
        // Opening a pipe for reading would wait for a writer: it must be refused unopened.
        HostileCase{"Pipe",
                    [] { return mkfifo("corvane.sys", 0644) == 0 ? std::string() : "mkfifo"; },
                    "corvane.sys",
                    std::string(kOpenTitle) +
                        "|A required file named corvane.sys is not an ordinary file."},
        HostileCase{"LinkToADevice", [] { return Link("/dev/zero"); }, "corvane.sys",
                    std::string(kOpenTitle) +
                        "|A required file named corvane.sys is not an ordinary file."},
        HostileCase{"DanglingLink", [] { return Link("/nonexistent/corvane.sys"); }, "corvane.sys",
                    MissingBox("corvane.sys")},
        // A file of this process's memory: a regular file whose first read fails, even for root.
        HostileCase{"ReadFails", [] { return Link("/proc/self/mem"); }, "corvane.sys",
                    std::string(kReadTitle) + kCannotReadImage},
        HostileCase{"PatternMatchingAFileThatFailsToRead", [] { return Link("/proc/self/mem"); },
                    "corvane.*",
                    std::string(kReadTitle) +
                        "|A required file named corvane.* cannot be read. The file or its disk "
                        "may be damaged. Copy the upgrade package again and run the Corvane "
                        "upgrade utility again."},
        // A write-only attribute of the kernel refuses to be opened for reading, even by root.
        HostileCase{"OpenRefused",
                    []
                    {
                        // Checked first, so a machine without this attribute skips the case
                        // instead of failing it with a dangling link.
                        const std::string why = Unreachable(
                            "/sys/bus/pci/rescan", "no write-only kernel attribute to link to");
                        return why.empty() ? Link("/sys/bus/pci/rescan") : why;
                    },
                    "corvane.sys", std::string(kOpenTitle) + kCannotOpenImage},
        HostileCase{"NoPermission",
                    []
                    {
                        // Mode 0 would not stop root from reading, so the case could not fail the
                        // way it expects.
                        if (geteuid() == 0)
                            return std::string("root reads any file whatever its permissions");
                        // The temporary stream is written and closed at the end of this statement,
                        // before the mode is changed.
                        std::ofstream("corvane.sys") << "image";
                        return chmod("corvane.sys", 0) == 0 ? std::string() : "chmod";
                    },
                    "corvane.sys", std::string(kOpenTitle) + kCannotOpenImage}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// a.sys is a folder that matches the pattern, yet b.sys and corvane.sys are readable files, so the
// pattern passes.
TEST_F(PackageFilesTest, PatternPassesWhenOneOfItsEntriesIsAReadableFile)
{
    MakeFolder("a.sys");
    Write("b.sys", "image");
    Write("corvane.sys", "image");
    Write("cui.tar", "archive");
    Write("RequiredFiles.txt", "*.sys\r\n");
    EXPECT_TRUE(Check());
    EXPECT_TRUE(op.Boxes().empty());
}

// A list linked to a device that never reaches an end must be refused when opened, not read until
// the memory runs out.
TEST_F(PackageFilesTest, ListFileThatNeverEndsIsRefusedAtOnce)
{
    for (const char* device : {"/dev/zero", "/dev/urandom"})
    {
        SCOPED_TRACE(device);
        // A new operator for each device, so each pass sees only its own box.
        CScriptedOperator shown;
        ASSERT_EQ(symlink(device, "RequiredFiles.txt"), 0);
        EXPECT_FALSE(CPackageFiles(files, shown).CheckRequiredFiles());
        ASSERT_EQ(shown.Boxes().size(), 1u);
        EXPECT_EQ(shown.Boxes()[0].title, kOpenTitle);
        EXPECT_EQ(shown.Boxes()[0].text,
                  "Cannot open the file that contains the list of required files. The file may "
                  "be missing or corrupted. Restart your computer and run the Corvane upgrade "
                  "utility again.");
        // Removed so that the next device can be linked under the same name.
        ASSERT_EQ(unlink("RequiredFiles.txt"), 0);
    }
}

TEST_F(PackageFilesTest, ListThatIsAPipeIsRefusedWithoutWaitingForAWriter)
{
    // Opening a pipe for reading would wait for a writer, so the test ends only if the list is
    // refused without being opened.
    ASSERT_EQ(mkfifo("RequiredFiles.txt", 0644), 0);
    EXPECT_FALSE(Check());
    EXPECT_EQ(OnlyBox(), std::string(kOpenTitle) +
                             "|Cannot open the file that contains the list of required files. "
                             "The file may be missing or corrupted. Restart your computer and run "
                             "the Corvane upgrade utility again.");
}

TEST_F(PackageFilesTest, VersionLineBeyondTheBoundIsRefused)
{
    std::string version = "stale";
    // A version exactly kMaxLineLength long still passes.
    Write("UpgradeVersionNumber.txt", std::string(CPackageFiles::kMaxLineLength, 'v') + "\r\n");
    EXPECT_TRUE(CPackageFiles(files, op).ReadPackageVersion(version));
    EXPECT_EQ(version, std::string(CPackageFiles::kMaxLineLength, 'v'));
    // A 10 MB line with no end is far past the bound. The one box compared below is this
    // refusal's, since the first read showed none.
    Write("UpgradeVersionNumber.txt", std::string(10 << 20, 'v'));
    EXPECT_FALSE(CPackageFiles(files, op).ReadPackageVersion(version));
    // The value read earlier is cleared, not kept.
    EXPECT_EQ(version, "");
    EXPECT_EQ(OnlyBox(), std::string(kReadTitle) +
                             "|The first line of the upgrade version number file is longer than "
                             "512 characters. The file may be corrupted. Copy the upgrade package "
                             "again and run the Corvane upgrade utility again.");
}

// A file without line ends, counting what is taken from it. It ends after 16 MB only so that a
// reader without a bound fails this test instead of filling the memory.
class CEndlessFile : public CLineReader
{
public:
    // Counts every byte handed out, so the test can see how far the reader went past its bound.
    std::size_t taken = 0;

private:
    // 16 << 20 is 16777216 bytes.
    static constexpr std::size_t kGivesOutAfter = 16 << 20;

    // Fills the whole buffer with 'x' and never a line end. It reports end of data only after 16
    // MB have been taken.
    long ReadBytes(char* buffer, std::size_t size) override
    {
        if (taken >= kGivesOutAfter)
            return 0;
        std::fill(buffer, buffer + size, 'x');
        taken += size;
        return static_cast<long>(size);
    }
};

// A bound of 0 is refused as soon as any character arrives. The line may hold one character past
// the bound, which is how overflow is noticed. Reading may go one 4096-byte buffer past it; for
// bound 512, taken must stay at or below 4609.
TEST(LineBoundTest, ReadingStopsAtTheBound)
{
    for (const std::size_t bound :
         {std::size_t{0}, std::size_t{512}, std::size_t{4096}, std::size_t{100000}})
    {
        CEndlessFile file;
        std::string line;
        EXPECT_EQ(file.ReadLine(line, bound), ITextFile::ReadResult::TooLong) << bound;
        EXPECT_LE(line.size(), bound + 1);
        EXPECT_LE(file.taken, bound + 4096 + 1) << "read far past the bound " << bound;
    }
}
} // namespace
