/*
 * Checks the two list files of an upgrade package and tells the operator what is wrong. Each check
 * has two layers: CheckList and ReadVersion judge silently and return a Status, and
 * CheckRequiredFiles and ReadPackageVersion turn that Status into one message box. Listed files,
 * and the two files every run sends, are pinned in m_pinned as they pass, so a later check that
 * takes Pinned() can find them without reading them again.
 */
#include "engine/CPackageFiles.h"

#include "link/RunMessages.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxStyle.h"
#include "platform/Operator.h"

#include <string>
#include <string_view>

namespace
{
const char kListFile[] = "RequiredFiles.txt";
const char kVersionFile[] = "UpgradeVersionNumber.txt";
// The kinds follow run_messages::kTitlePrefix in the box's title, see ShowFailure.
const char kOpenKind[] = "Cannot open file";
const char kReadKind[] = "Cannot read file";

const char kCannotOpenList[] =
    "Cannot open the file that contains the list of required files. The file may be missing or "
    "corrupted. Restart your computer and run the Corvane upgrade utility again.";
const char kCannotReadList[] =
    "Cannot read the file that contains the list of required files. The file may be missing or "
    "corrupted. Restart your computer and run the Corvane upgrade utility again.";
// Appended after a finished sentence, hence its leading blank; the length and count texts below
// end with it.
const char kCopyAgain[] =
    " The file may be corrupted. Copy the upgrade package again and run the Corvane upgrade "
    "utility again.";
const char kCannotOpenVersion[] =
    "Cannot open the upgrade version number file. The file may be missing or corrupted. Restart "
    "your computer and run the Corvane upgrade utility again.";
const char kCannotReadVersion[] =
    "Cannot read the upgrade version number file. The file may be missing or corrupted. Restart "
    "your computer and run the Corvane upgrade utility again.";

const char kListDescription[] = "The file that contains the list of required files";
const char kVersionDescription[] = "The upgrade version number file";
// Follows kListDescription or kVersionDescription directly, hence its leading blank.
const char kNotTextProblem[] =
    " is not plain text: it holds zero bytes, as a file saved as Unicode (UTF-16) does. Save it "
    "as ANSI or UTF-8 text and run the Corvane upgrade utility again.";
// ReadPackageVersion adds kCopyAgain after it.
const char kVersionEmpty[] =
    "The upgrade version number file names no version: its first line is empty.";

// Windows editors often begin a UTF-8 file with this mark; it is no part of the text.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// The marks of UTF-16 text, little- and big-endian.
constexpr std::string_view kUtf16Marks[] = {"\xFF\xFE", "\xFE\xFF"};

// A line shorter than start compares unequal, so an empty line never starts with a mark; position
// 0 is always in range, so compare never throws here.
bool StartsWith(const std::string& line, std::string_view start)
{
    return line.compare(0, start.size(), start) == 0;
}

// Callers pass only a file's first line, the only place the mark can stand.
void DropUtf8Mark(std::string& firstLine)
{
    if (StartsWith(firstLine, kUtf8Mark))
        firstLine.erase(0, kUtf8Mark.size());
}

// A name or version with a zero byte can never match a file or an appliance's report, and a
// Unicode file read as text is cut at its first one: such a file is refused as a whole.
bool IsNotText(const std::string& line, bool firstLine)
{
    // A zero byte on any line is enough; the UTF-16 marks are looked for only where a file begins.
    return line.find('\0') != std::string::npos ||
           (firstLine && (StartsWith(line, kUtf16Marks[0]) || StartsWith(line, kUtf16Marks[1])));
}

// With kMaxLineLength 512 this reads "... is longer than 512 characters." followed by kCopyAgain.
std::string ListLineTooLongText()
{
    return "A line of the file that contains the list of required files is longer than " +
           std::to_string(CPackageFiles::kMaxLineLength) + " characters." + kCopyAgain;
}

std::string ListTooLongText()
{
    return "The file that contains the list of required files has more than " +
           std::to_string(CPackageFiles::kMaxListLines) + " lines." + kCopyAgain;
}

std::string VersionLineTooLongText()
{
    return "The first line of the upgrade version number file is longer than " +
           std::to_string(CPackageFiles::kMaxLineLength) + " characters." + kCopyAgain;
}

// problem begins with a blank, so the two read as one sentence: the name cui.tar with " is
// missing." gives "A required file named cui.tar is missing."
std::string RequiredFileText(const std::string& name, const char* problem)
{
    return "A required file named " + name + problem;
}

// The box for a listed name that failed the check: its text and its kind of title.
struct FileFailure
{
    const char* problem;
    const char* kind;
};

// Any status without its own case, ListMissing and FileMissing among them, reads as missing.
FileFailure FailureOf(CPackageFiles::Status status)
{
    switch (status)
    {
    case CPackageFiles::Status::FileIsFolder:
        return {" is a folder, not a file.", kOpenKind};
    case CPackageFiles::Status::FileNotAFile:
        return {" is not an ordinary file.", kOpenKind};
    case CPackageFiles::Status::FileCannotBeOpened:
        return {" cannot be opened. Make sure that you may read it, then run the Corvane upgrade "
                "utility again.",
                kOpenKind};
    case CPackageFiles::Status::FileCannotBeRead:
        return {" cannot be read. The file or its disk may be damaged. Copy the upgrade package "
                "again and run the Corvane upgrade utility again.",
                kReadKind};
    default:
        return {" is missing.", kOpenKind};
    }
}
} // namespace

// Only references are kept: files and op must outlive this object.
CPackageFiles::CPackageFiles(IFileSystem& files, IOperator& op) : m_files(files), m_operator(op) {}

// Blank lines after the last name are skipped (editors often leave one); a blank line between
// two names is reported as the missing empty name.
CPackageFiles::Status CPackageFiles::CheckList(std::string& name)
{
    // Cleared first, so name stays empty for every outcome that names no file.
    name.clear();
    // The list's own name goes into name, so the box reads "A required file named
    // RequiredFiles.txt is missing."
    if (!m_files.Exists(kListFile))
    {
        name = kListFile;
        return Status::ListMissing;
    }
    auto list = m_files.OpenText(kListFile);
    // A list that exists but cannot be opened is CannotOpen, not ListMissing.
    if (!list)
        return Status::CannotOpen;
    // Set by an empty line; after it only more empty lines or the end of the file may come.
    bool blankPending = false;
    for (std::size_t lines = 0;; ++lines)
    {
        std::string line;
        const ITextFile::ReadResult read = list->ReadLine(line, kMaxLineLength);
        // The two sent files are checked only once the whole list has passed.
        if (read == ITextFile::ReadResult::EndOfFile)
            return CheckSentFiles(name);
        if (read == ITextFile::ReadResult::Error)
            return Status::CannotRead;
        // A too-long line ends the check before its text is looked at.
        if (read == ITextFile::ReadResult::TooLong)
            return Status::LineTooLong;
        // End of file is tested first, so a list of exactly 1000 lines passes; lines reaches 1000
        // only when a 1001st line has been read.
        if (lines == kMaxListLines)
            return Status::TooManyLines;
        // lines is 0 only for the first line read.
        if (lines == 0)
            DropUtf8Mark(line);
        if (IsNotText(line, lines == 0))
            return Status::NotText;
        if (line.empty())
        {
            blankPending = true;
            continue;
        }
        // A name after a blank line: name stays empty, so the box reports an empty name as
        // missing.
        if (blankPending)
            return Status::FileMissing;
        // Each name is pinned as it is checked; the first failure stops the check and keeps that
        // name for the box.
        const Status status = CheckListedFile(line);
        if (status != Status::Ok)
        {
            name = line;
            return status;
        }
    }
}

CPackageFiles::Status CPackageFiles::CheckListedFile(const std::string& name)
{
    // Pin's verdict on the file, mapped one to one onto Status.
    switch (m_pinned.Pin(m_files, name))
    {
    case FileCheck::Readable:
        return Status::Ok;
    case FileCheck::Missing:
        return Status::FileMissing;
    case FileCheck::Folder:
        return Status::FileIsFolder;
    case FileCheck::NotAFile:
        return Status::FileNotAFile;
    case FileCheck::CannotOpen:
        return Status::FileCannotBeOpened;
    case FileCheck::CannotRead:
        return Status::FileCannotBeRead;
    }
    // Reached only for a value outside FileCheck's listed cases.
    return Status::FileMissing;
}

// The run sends these two whatever the list says; one missing would be found only after the
// appliance has been restarted with its mail checking off.
CPackageFiles::Status CPackageFiles::CheckSentFiles(std::string& name)
{
    // kSystemImage first, then kArchive; the first that fails is the one reported.
    for (const char* sent : {kSystemImage, kArchive})
    {
        // A listed one has been read through already.
        if (m_pinned.Find(sent) != nullptr)
            continue;
        const Status status = CheckListedFile(sent);
        if (status != Status::Ok)
        {
            name = sent;
            return status;
        }
    }
    return Status::Ok;
}

// Ok is the only true result; every other status shows exactly one box first.
bool CPackageFiles::CheckRequiredFiles()
{
    std::string name;
    const Status status = CheckList(name);
    switch (status)
    {
    case Status::Ok:
        return true;
    case Status::CannotOpen:
        ShowFailure(kCannotOpenList, kOpenKind);
        return false;
    case Status::CannotRead:
        ShowFailure(kCannotReadList, kReadKind);
        return false;
    case Status::LineTooLong:
        ShowFailure(ListLineTooLongText(), kReadKind);
        return false;
    case Status::TooManyLines:
        ShowFailure(ListTooLongText(), kReadKind);
        return false;
    case Status::NotText:
        ShowFailure(std::string(kListDescription) + kNotTextProblem, kReadKind);
        return false;
    // The per-file statuses, and ListMissing with name set to the list's own name, take their text
    // from FailureOf.
    default:
    {
        const FileFailure failure = FailureOf(status);
        ShowFailure(RequiredFileText(name, failure.problem), failure.kind);
        return false;
    }
    }
}

CPackageFiles::Status CPackageFiles::ReadVersion(std::string& version)
{
    version.clear();
    auto file = m_files.OpenText(kVersionFile);
    if (!file)
        return Status::CannotOpen;
    // Only the first line is read; the rest of the file is ignored. EndOfFile falls to default,
    // and whatever the read left in version is checked below like any line.
    switch (file->ReadLine(version, kMaxLineLength))
    {
    case ITextFile::ReadResult::Error:
        // Cleared on each failure, so the caller never gets part of a line.
        version.clear();
        return Status::CannotRead;
    case ITextFile::ReadResult::TooLong:
        version.clear();
        return Status::LineTooLong;
    default:
        break;
    }
    // The mark goes before the zero-byte and empty checks, so a file holding only the mark ends as
    // VersionEmpty.
    DropUtf8Mark(version);
    if (IsNotText(version, true))
    {
        version.clear();
        return Status::NotText;
    }
    return version.empty() ? Status::VersionEmpty : Status::Ok;
}

bool CPackageFiles::ReadPackageVersion(std::string& version)
{
    switch (ReadVersion(version))
    {
    case Status::Ok:
        return true;
    case Status::CannotOpen:
        ShowFailure(kCannotOpenVersion, kOpenKind);
        return false;
    case Status::LineTooLong:
        ShowFailure(VersionLineTooLongText(), kReadKind);
        return false;
    case Status::NotText:
        ShowFailure(std::string(kVersionDescription) + kNotTextProblem, kReadKind);
        return false;
    case Status::VersionEmpty:
        ShowFailure(std::string(kVersionEmpty) + kCopyAgain, kReadKind);
        return false;
    // CannotRead, and any other status, ends in the cannot-read box.
    default:
        ShowFailure(kCannotReadVersion, kReadKind);
        return false;
    }
}

// The title is kTitlePrefix followed by kind; the box has only an OK button and carries the
// set-foreground style.
void CPackageFiles::ShowFailure(const std::string& text, const char* kind)
{
    m_operator.ShowMessage(text, std::string(run_messages::kTitlePrefix) + kind,
                           box::kOk | box::kSetForeground);
}
