/*
 * Verifies a package against its optional SHA256SUMS in two passes: every line is read and parsed
 * into a CEntry first, then each entry's file is pinned, unless already pinned, and its digest
 * compared. Verify returns a Status with the failing name or line number, and Check turns that
 * into one message box. The CPinnedPackage passed in is shared with the package-files check, so a
 * file already read there is not read again.
 */
#include "engine/CPackageSums.h"

#include "engine/CPinnedPackage.h"
#include "link/RunMessages.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxStyle.h"
#include "platform/Operator.h"

#include <cctype>
#include <vector>

namespace
{
// A SHA-256 digest is 32 bytes, written as 64 hex digits.
constexpr std::size_t kDigestLength = 64;
const char kOpenKind[] = "Cannot open file";
const char kReadKind[] = "Cannot read file";
const char kMismatchKind[] = "Wrong checksum";

const char kCopyAgain[] =
    " Copy the upgrade package again and run the Corvane upgrade utility again.";
// Opens every box about the sums file itself; its problem and kCopyAgain follow.
const char kSumsFile[] = "The file SHA256SUMS, which holds the checksums of the upgrade package,";

// sha256sum's escapes in a name: "\n" a line feed, "\\" a backslash; false for any other.
bool Unescape(const std::string& escaped, std::string& name)
{
    name.clear();
    // A backslash followed by n becomes a line feed and two backslashes become one; a backslash
    // before any other character makes the line malformed.
    for (std::size_t at = 0; at < escaped.size(); ++at)
    {
        if (escaped[at] != '\\')
        {
            name += escaped[at];
            continue;
        }
        // ++at steps onto the escaped character; reaching the end means the name ended in a lone
        // backslash.
        if (++at == escaped.size() || (escaped[at] != 'n' && escaped[at] != '\\'))
            return false;
        name += escaped[at] == 'n' ? '\n' : '\\';
    }
    return true;
}

// The box for a listed file that failed: its problem and its kind of title.
struct EntryFailure
{
    const char* problem;
    const char* kind;
};

EntryFailure FailureOf(CPackageSums::Status status)
{
    switch (status)
    {
    case CPackageSums::Status::FileIsFolder:
        return {" is a folder, not a file.", kOpenKind};
    case CPackageSums::Status::FileNotAFile:
        return {" is not an ordinary file.", kOpenKind};
    case CPackageSums::Status::FileCannotBeOpened:
        return {" cannot be opened.", kOpenKind};
    case CPackageSums::Status::FileCannotBeRead:
        return {" cannot be read.", kReadKind};
    case CPackageSums::Status::Mismatch:
        return {" does not match its checksum: it is damaged or has been changed.", kMismatchKind};
    // FileMissing, and any status without its own case, reads as missing.
    default:
        return {" is missing.", kOpenKind};
    }
}

CPackageSums::Status StatusOf(FileCheck check)
{
    switch (check)
    {
    case FileCheck::Readable:
        return CPackageSums::Status::Ok;
    case FileCheck::Folder:
        return CPackageSums::Status::FileIsFolder;
    case FileCheck::NotAFile:
        return CPackageSums::Status::FileNotAFile;
    case FileCheck::CannotOpen:
        return CPackageSums::Status::FileCannotBeOpened;
    case FileCheck::CannotRead:
        return CPackageSums::Status::FileCannotBeRead;
    case FileCheck::Missing:
        // Missing leaves the switch for the common return below, which also catches a value
        // outside the listed cases.
        break;
    }
    return CPackageSums::Status::FileMissing;
}
} // namespace

CPackageSums::CPackageSums(IFileSystem& files, IOperator& op) : m_files(files), m_operator(op) {}

// For an unescaped line the digest fills positions 0 to 63, position 64 must be a blank and 65 a
// blank or '*', and the name starts at 66; a leading backslash shifts each of these by one, so the
// name then starts at 67.
bool CPackageSums::ParseLine(const std::string& line, CEntry& entry)
{
    const bool escaped = !line.empty() && line[0] == '\\';
    const std::size_t digestAt = escaped ? 1 : 0;
    const std::size_t nameAt = digestAt + kDigestLength + 2;
    // size() <= nameAt also refuses a line whose name is empty.
    if (line.size() <= nameAt || line[nameAt - 2] != ' ' ||
        (line[nameAt - 1] != ' ' && line[nameAt - 1] != '*'))
        return false;
    entry.sha256.clear();
    for (std::size_t at = digestAt; at < digestAt + kDigestLength; ++at)
    {
        // Cast to unsigned char because isxdigit and tolower accept only unsigned char values or
        // EOF; folding to lower case lets an upper-case digest compare equal.
        const auto digit = static_cast<unsigned char>(line[at]);
        if (!std::isxdigit(digit))
            return false;
        entry.sha256 += static_cast<char>(std::tolower(digit));
    }
    const std::string name = line.substr(nameAt);
    // An unescaped name is taken verbatim, backslashes included.
    if (!escaped)
    {
        entry.name = name;
        return true;
    }
    return Unescape(name, entry.name);
}

CPackageSums::Status CPackageSums::Verify(CPinnedPackage& pinned, std::string& name,
                                          std::size_t& line)
{
    name.clear();
    line = 0;
    // A package without a sums file passes this check unasked.
    if (!m_files.Exists(kFileName))
        return Status::Ok;
    auto sums = m_files.OpenText(kFileName);
    if (!sums)
        return Status::CannotOpen;
    // Every line first: a damaged file is told before any package file is read.
    std::vector<CEntry> entries;
    for (;;)
    {
        std::string text;
        const ITextFile::ReadResult read = sums->ReadLine(text, kMaxLineLength);
        if (read == ITextFile::ReadResult::EndOfFile)
            break;
        if (read == ITextFile::ReadResult::Error)
            return Status::CannotRead;
        ++line;
        CEntry entry;
        if (read == ITextFile::ReadResult::TooLong || line > kMaxLines || !ParseLine(text, entry))
            return Status::Malformed;
        entries.push_back(entry);
    }
    // Reset so that only Malformed reports a line number.
    line = 0;
    // A sums file with no line at all is Empty.
    if (entries.empty())
        return Status::Empty;
    // Entries are checked in file order and the first failure wins. A name listed twice is pinned
    // once and compared twice, so two different digests for one name end in Mismatch.
    for (const CEntry& entry : entries)
    {
        const Status status = CheckEntry(pinned, entry);
        if (status != Status::Ok)
        {
            name = entry.name;
            return status;
        }
    }
    return Status::Ok;
}

CPackageSums::Status CPackageSums::CheckEntry(CPinnedPackage& pinned, const CEntry& entry)
{
    // A file pinned already, by the package check or an earlier line, is not read again.
    if (pinned.Find(entry.name) == nullptr)
    {
        const Status status = StatusOf(pinned.Pin(m_files, entry.name));
        if (status != Status::Ok)
            return status;
    }
    // The second Find relies on a Readable Pin leaving the file findable under the same name.
    return pinned.Find(entry.name)->sha256 == entry.sha256 ? Status::Ok : Status::Mismatch;
}

bool CPackageSums::Check(CPinnedPackage& pinned)
{
    std::string name;
    std::size_t line = 0;
    const Status status = Verify(pinned, name, line);
    switch (status)
    {
    case Status::Ok:
        return true;
    case Status::CannotOpen:
        ShowFailure(std::string(kSumsFile) + " cannot be opened." + kCopyAgain, kOpenKind);
        return false;
    case Status::CannotRead:
        ShowFailure(std::string(kSumsFile) + " cannot be read." + kCopyAgain, kReadKind);
        return false;
    case Status::Malformed:
        ShowFailure(std::string(kSumsFile) + " is damaged: its line " + std::to_string(line) +
                        " is not a checksum followed by a file name." + kCopyAgain,
                    kReadKind);
        return false;
    case Status::Empty:
        ShowFailure(std::string(kSumsFile) + " lists no file." + kCopyAgain, kReadKind);
        return false;
    // Every per-file status, Mismatch included, names the file, as in "The file cui.tar listed in
    // SHA256SUMS does not match its checksum: ..." followed by kCopyAgain.
    default:
    {
        const EntryFailure failure = FailureOf(status);
        ShowFailure("The file " + name + " listed in SHA256SUMS" + failure.problem + kCopyAgain,
                    failure.kind);
        return false;
    }
    }
}

// Same box style as the package-files check: kTitlePrefix and kind in the title, an OK button
// only.
void CPackageSums::ShowFailure(const std::string& text, const char* kind)
{
    m_operator.ShowMessage(text, std::string(run_messages::kTitlePrefix) + kind,
                           box::kOk | box::kSetForeground);
}
