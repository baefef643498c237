#pragma once
#include <cstddef>
#include <string>

class CPinnedPackage;
class IFileSystem;
class IOperator;

// The SHA256SUMS file that a package may bring, in the format sha256sum writes and reads back
// with -c: a line for each file, its SHA-256 as 64 hex digits, a blank, a blank or '*', and its
// name; a line that begins with a backslash holds a name with "\n" or "\\" escapes. When the
// package folder holds one, every file it lists must read whole and match before anything is
// sent; without one, nothing is asked.
class CPackageSums
{
public:
    static constexpr char kFileName[] = "SHA256SUMS";
    // A line holds a digest, two characters and a name of a few hundred characters at most, and
    // a package has a handful of files: anything beyond these bounds is a damaged file.
    static constexpr std::size_t kMaxLineLength = 1024;
    static constexpr std::size_t kMaxLines = 1000;

    enum class Status
    {
        Ok,
        CannotOpen,   // SHA256SUMS exists but cannot be opened (a folder, a device, refused)
        CannotRead,   // reading it failed
        Malformed,    // a line is no digest and name, is too long, or there are too many (line)
        Empty,        // it lists no file
        FileMissing,  // a listed file was not found (name)
        FileIsFolder, // a listed name is a folder (name)
        FileNotAFile, // a listed name is a device, a pipe or the like (name)
        FileCannotBeOpened, // (name)
        FileCannotBeRead,   // (name)
        Mismatch            // a listed file's digest differs from its line (name)
    };

    // One line of the file, taken apart.
    struct CEntry
    {
        std::string sha256; // lower case
        std::string name;
    };

    CPackageSums(IFileSystem& files, IOperator& op);

    // Checks the package against its SHA256SUMS, if it has one, pinning in pinned every file
    // it lists (a file the package check has pinned already is not read again); tells the
    // operator which file failed and why, or why the sums cannot be used.
    bool Check(CPinnedPackage& pinned);

    // The same without telling anyone; name receives the file that failed, line the number of a
    // malformed line.
    Status Verify(CPinnedPackage& pinned, std::string& name, std::size_t& line);

    // False when line is not a line of sha256sum's output.
    static bool ParseLine(const std::string& line, CEntry& entry);

private:
    Status CheckEntry(CPinnedPackage& pinned, const CEntry& entry);
    void ShowFailure(const std::string& text, const char* kind);

    IFileSystem& m_files;
    IOperator& m_operator;
};
