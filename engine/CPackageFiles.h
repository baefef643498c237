#pragma once
#include "engine/CPinnedPackage.h"

#include <cstddef>
#include <string>

class IFileSystem;
class IOperator;

// The two list files of an upgrade package in the working folder: the version file, whose first
// line is the package version, and the list of files that the package must hold.
class CPackageFiles
{
public:
    // The bounds of the list files. A name is a path of a few hundred characters at most and a
    // package lists a handful of files, so anything beyond these is a damaged file (or a device
    // that never ends), which must not fill the memory or a message box.
    static constexpr std::size_t kMaxLineLength = 512;
    static constexpr std::size_t kMaxListLines = 1000;
    // The two files that every run sends, whether or not the list names them.
    static constexpr char kSystemImage[] = "corvane.sys";
    static constexpr char kArchive[] = "cui.tar";

    enum class Status
    {
        Ok,
        ListMissing,  // RequiredFiles.txt does not exist
        CannotOpen,   // the list or version file exists but cannot be opened
        CannotRead,   // a read of the list or version file failed
        LineTooLong,  // a line of the list, or the version line, is longer than kMaxLineLength
        TooManyLines, // the list has more than kMaxListLines lines
        FileMissing,  // a listed name was not found (name)
        FileIsFolder, // a listed name is a folder (name)
        FileNotAFile, // a listed name is a device, a pipe or the like (name)
        FileCannotBeOpened, // a listed file cannot be opened for reading (name)
        FileCannotBeRead,   // reading a listed file failed (name)
        NotText,            // the list or version file holds zero bytes or is UTF-16
        VersionEmpty        // the version file's first line is empty
    };

    CPackageFiles(IFileSystem& files, IOperator& op);

    // Checks that RequiredFiles.txt exists and that every name it lists, and the two files that
    // every run sends, is a regular file that can be opened and read; tells the operator which
    // and why not.
    bool CheckRequiredFiles();

    // Reads the first line of UpgradeVersionNumber.txt, verbatim but for a leading UTF-8
    // byte-order mark; tells the operator on failure. An empty version is a failure: no
    // appliance reports one, so the upgrade could only end in its Failure box.
    bool ReadPackageVersion(std::string& version);

    // The same checks without telling anyone, for callers and tests that judge the outcome.
    // name receives the listed name that failed.
    Status CheckList(std::string& name);
    Status ReadVersion(std::string& version);

    // Every listed file that the check read whole, with its size and digest.
    CPinnedPackage& Pinned() { return m_pinned; }

private:
    Status CheckListedFile(const std::string& name);
    Status CheckSentFiles(std::string& name);
    void ShowFailure(const std::string& text, const char* kind);

    IFileSystem& m_files;
    IOperator& m_operator;
    CPinnedPackage m_pinned;
};
