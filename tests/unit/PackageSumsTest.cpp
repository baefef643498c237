// The package pinned at its check, and the SHA256SUMS a package may bring, against files made
// here and the digests sha256sum gives them.
#include "PackageFilesFixture.h"
#include "engine/CPackageFiles.h"
#include "engine/CPackageSums.h"
#include "engine/CPinnedPackage.h"
#include "platform/MessageBoxStyle.h"
#include "platform/posix/CPosixFileSystem.h"
#include "platform/posix/CScriptedOperator.h"
#include "tests/support/Sha256Sum.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Prepended to the "kind|text" of each case, which gives the box's full title.
const char kTitlePrefix[] = "Corvane upgrade utility - ";
// Ends the text of each box that tells the user to copy the package again.
const char kCopyAgain[] =
    " Copy the upgrade package again and run the Corvane upgrade utility again.";

// Files laid out by the cases, in the folder the test works in.
void Put(const std::string& name, const std::string& bytes)
{
    // Binary mode keeps "\r\n" and zero bytes exactly as given. The file is written in the current
    // folder.
    std::ofstream(name, std::ios::binary) << bytes;
}

void Folder(const std::string& name)
{
    // ASSERT_EQ in a void helper ends only this function on failure, not the case that called it.
    ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
}

// What sha256sum writes for these files of this folder.
std::string SumsOf(const std::vector<std::string>& names)
{
    // Uses the text-mode form of sha256sum, a digest then two blanks then the name, for example
    // "<digest>  cui.tar\n".
    std::string sums;
    for (const std::string& name : names)
        sums += Sha256SumOf(name) + "  " + name + "\n";
    return sums;
}

class PackageSumsTest : public PackageFolderTest
{
protected:
    // corvane.sys is 200000 bytes of 'i' plus CR, LF, a zero and 0xFF, 200004 bytes in all;
    // cui.tar is 70001 bytes. These sizes are checked against the pins below.
    void SetUp() override
    {
        PackageFolderTest::SetUp();
        Write("RequiredFiles.txt", "corvane.sys\r\ncui.tar\r\n");
        Write("UpgradeVersionNumber.txt", "4.3.0\r\n");
        Write("corvane.sys", std::string(200000, 'i') + std::string("\r\n\0\xff", 4));
        Write("cui.tar", std::string(70001, 'a'));
    }

    // The front end's check: the list, then the sums; "" when both pass, else "title|text".
    std::string Check()
    {
        CPackageFiles package(files, op);
        // The sums are checked only when the list passes, against what the list check pinned.
        const bool checked =
            package.CheckRequiredFiles() && CPackageSums(files, op).Check(package.Pinned());
        // Copied even when a check fails, so a test can inspect the pins either way.
        pinned = package.Pinned();
        const auto boxes = op.Boxes();
        // A pass must show no box and a failure exactly one.
        EXPECT_EQ(boxes.size(), checked ? 0u : 1u);
        if (boxes.empty())
            return std::string();
        EXPECT_EQ(boxes[0].style, box::kOk | box::kSetForeground);
        return boxes[0].title + "|" + boxes[0].text;
    }

    CPosixFileSystem files;
    CScriptedOperator op;
    CPinnedPackage pinned;
};

TEST_F(PackageSumsTest, TheCheckPinsEachListedFileWithItsSizeAndDigest)
{
    EXPECT_EQ(Check(), "");
    ASSERT_EQ(pinned.Files().size(), 2u);
    for (const char* name : {"corvane.sys", "cui.tar"})
    {
        const CFilePin* pin = pinned.Find(name);
        ASSERT_NE(pin, nullptr) << name;
        EXPECT_EQ(pin->sha256, Sha256SumOf(name)) << name;
    }
    // Pins follow the order the names were checked in: corvane.sys first.
    EXPECT_EQ(pinned.Files()[0].name, "corvane.sys");
    EXPECT_EQ(pinned.Files()[0].pin.size, 200004);
    EXPECT_EQ(pinned.Files()[1].pin.size, 70001);
}

TEST_F(PackageSumsTest, SentFilesTheListDoesNotNameArePinnedByTheCheck)
{
    // The list names only the version file, so any pins of the image and archive come from the
    // sent-files rule.
    Write("RequiredFiles.txt", "UpgradeVersionNumber.txt\r\n");
    EXPECT_EQ(Check(), "");
    for (const char* name : {"corvane.sys", "cui.tar"})
    {
        ASSERT_NE(pinned.Find(name), nullptr) << name;
        EXPECT_EQ(pinned.Find(name)->sha256, Sha256SumOf(name)) << name;
    }
    EXPECT_NE(pinned.Find("UpgradeVersionNumber.txt"), nullptr);
}

struct SumsCase
{
    const char* name;
    // A correct SHA256SUMS is already written when this runs.
    void (*arrange)(); // lays out SHA256SUMS (and changes the package) after it is written right
    std::string box;   // "kind|text" of the box; empty when the check passes
};

class SumsCaseTest : public PackageSumsTest, public ::testing::WithParamInterface<SumsCase>
{
};

TEST_P(SumsCaseTest, StopsTheCheckWithABoxNamingTheFile)
{
    // Covers both sent files with correct digests, so each arrange changes just one thing.
    Write("SHA256SUMS", SumsOf({"corvane.sys", "cui.tar"}));
    GetParam().arrange();
    const std::string box = Check();
    EXPECT_EQ(box, GetParam().box.empty() ? "" : kTitlePrefix + GetParam().box);
}

// A line of SHA256SUMS for name with a digest that matches nothing.
std::string WrongLine(const std::string& name)
{
    // 64 zeros is a well-formed digest, so the line parses, but it matches neither file.
    return std::string(64, '0') + "  " + name + "\n";
}

// With no SHA256SUMS at all, the check passes. A file named there must exist and be a regular
// file. Unparsable lines are reported with their line number, counting from 1. A SHA256SUMS that
// lists nothing is refused.
INSTANTIATE_TEST_SUITE_P(
    Sums, SumsCaseTest,
    ::testing::Values(
        SumsCase{"Right", [] {}, ""}, SumsCase{"NoSumsFile", [] { std::remove("SHA256SUMS"); }, ""},
        // sha256sum's other forms: binary mode, upper case digits, CR LF line ends.
        SumsCase{"BinaryModeUpperCaseAndCrLf",
                 []
                 {
                     // The upper-case digest, the " *" binary-mode marker and a CR LF line end are
                     // all used in one line, which must still pass.
                     std::string digest = Sha256SumOf("cui.tar");
                     for (char& c : digest)
                         c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                     Put("SHA256SUMS", digest + " *cui.tar\r\n");
                 },
                 ""},
        SumsCase{"EscapedName",
                 []
                 {
                     Put("back\\slash", "b");
                     // An escaped line starts with a backslash and doubles each backslash in the
                     // name.
                     Put("SHA256SUMS", "\\" + Sha256SumOf("back\\slash") + "  back\\\\slash\n");
                 },
                 ""},
        SumsCase{"WrongForOneFile", [] { Put("cui.tar", std::string(70001, 'b')); },
                 "Wrong checksum|The file cui.tar listed in SHA256SUMS does not match its "
                 "checksum: it is damaged or has been changed." +
                     std::string(kCopyAgain)},
        SumsCase{"NamesAMissingFile",
                 [] { Put("SHA256SUMS", SumsOf({"cui.tar"}) + WrongLine("gone.bin")); },
                 "Cannot open file|The file gone.bin listed in SHA256SUMS is missing." +
                     std::string(kCopyAgain)},
        SumsCase{"NamesAFolder",
                 []
                 {
                     Folder("ui");
                     Put("SHA256SUMS", WrongLine("ui"));
                 },
                 "Cannot open file|The file ui listed in SHA256SUMS is a folder, not a file." +
                     std::string(kCopyAgain)},
        SumsCase{"Unreadable",
                 []
                 {
                     std::remove("SHA256SUMS");
                     Folder("SHA256SUMS");
                 },
                 "Cannot open file|The file SHA256SUMS, which holds the checksums of the upgrade "
                 "package, cannot be opened." +
                     std::string(kCopyAgain)},
        SumsCase{"Malformed", [] { Put("SHA256SUMS", SumsOf({"cui.tar"}) + "cui.tar  abc\n"); },
                 "Cannot read file|The file SHA256SUMS, which holds the checksums of the upgrade "
                 "package, is damaged: its line 2 is not a checksum followed by a file name." +
                     std::string(kCopyAgain)},
        SumsCase{"Empty", [] { Put("SHA256SUMS", ""); },
                 "Cannot read file|The file SHA256SUMS, which holds the checksums of the upgrade "
                 "package, lists no file." +
                     std::string(kCopyAgain)}),
    [](const ::testing::TestParamInfo<SumsCase>& info) { return std::string(info.param.name); });

TEST(PackageSumsLineTest, TakesSha256sumLinesApart)
{
    const std::string digest(64, 'a');
    const struct
    {
        std::string line;
        bool parses;
        std::string name;
    } cases[] = {
        {digest + "  corvane.sys", true, "corvane.sys"},
        {digest + " *corvane.sys", true, "corvane.sys"},
        {digest + "  two  blanks ", true, "two  blanks "},
        {"\\" + digest + "  a\\nb\\\\c", true, "a\nb\\c"},
        {"\\" + digest + "  a\\tb", false, ""},
        {digest + "  ", false, ""},
        {digest + " corvane.sys", false, ""},
        {digest.substr(1) + "  corvane.sys", false, ""},
        {std::string(63, 'a') + "g  corvane.sys", false, ""},
        {"SHA256 (corvane.sys) = " + digest, false, ""},
        {"", false, ""},
    };
    for (const auto& line : cases)
    {
        CPackageSums::CEntry entry;
        // The line itself is streamed on failure, to show which case broke.
        EXPECT_EQ(CPackageSums::ParseLine(line.line, entry), line.parses) << line.line;
        // entry is compared only after a successful parse.
        if (line.parses)
        {
            EXPECT_EQ(entry.name, line.name) << line.line;
            EXPECT_EQ(entry.sha256, digest) << line.line;
        }
    }
}
} // namespace
