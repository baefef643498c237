#include "engine/CPackageFiles.h"

#include "link/RunMessages.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxStyle.h"
#include "platform/Operator.h"

#include <string>

namespace
{
const char kListFile[] = "RequiredFiles.txt";
const char kVersionFile[] = "UpgradeVersionNumber.txt";
const char kOpenKind[] = "Cannot open file";
const char kReadKind[] = "Cannot read file";

const char kCannotOpenList[] =
    "Cannot open the file that contains the list of required files. The file may be missing or "
    "corrupted. Restart your computer and run the Corvane upgrade utility again.";
const char kCannotReadList[] =
    "Cannot read the file that contains the list of required files. The file may be missing or "
    "corrupted. Restart your computer and run the Corvane upgrade utility again.";
const char kCopyAgain[] =
    " The file may be corrupted. Copy the upgrade package again and run the Corvane upgrade "
    "utility again.";
const char kCannotOpenVersion[] =
    "Cannot open the upgrade version number file. The file may be missing or corrupted. Restart "
    "your computer and run the Corvane upgrade utility again.";
const char kCannotReadVersion[] =
    "Cannot read the upgrade version number file. The file may be missing or corrupted. Restart "
    "your computer and run the Corvane upgrade utility again.";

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

CPackageFiles::CPackageFiles(IFileSystem& files, IOperator& op) : m_files(files), m_operator(op) {}

// Blank lines after the last name are skipped (editors often leave one); a blank line between
// two names is reported as the missing empty name.
CPackageFiles::Status CPackageFiles::CheckList(std::string& name)
{
    name.clear();
    if (!m_files.Exists(kListFile))
    {
        name = kListFile;
        return Status::ListMissing;
    }
    auto list = m_files.OpenText(kListFile);
    if (!list)
        return Status::CannotOpen;
    bool blankPending = false;
    for (std::size_t lines = 0;; ++lines)
    {
        std::string line;
        const ITextFile::ReadResult read = list->ReadLine(line, kMaxLineLength);
        if (read == ITextFile::ReadResult::EndOfFile)
            return Status::Ok;
        if (read == ITextFile::ReadResult::Error)
            return Status::CannotRead;
        if (read == ITextFile::ReadResult::TooLong)
            return Status::LineTooLong;
        if (lines == kMaxListLines)
            return Status::TooManyLines;
        if (line.empty())
        {
            blankPending = true;
            continue;
        }
        if (blankPending)
            return Status::FileMissing;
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
    return Status::FileMissing;
}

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
    // An empty file gives an empty version: only a failed or endless read counts.
    switch (file->ReadLine(version, kMaxLineLength))
    {
    case ITextFile::ReadResult::Error:
        version.clear();
        return Status::CannotRead;
    case ITextFile::ReadResult::TooLong:
        version.clear();
        return Status::LineTooLong;
    default:
        return Status::Ok;
    }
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
    default:
        ShowFailure(kCannotReadVersion, kReadKind);
        return false;
    }
}

void CPackageFiles::ShowFailure(const std::string& text, const char* kind)
{
    m_operator.ShowMessage(text, std::string(run_messages::kTitlePrefix) + kind,
                           box::kOk | box::kSetForeground);
}
