#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// A text file opened for reading with line ends translated: CR LF and a lone LF end a line,
// and a last line without a line end counts as a line.
class ITextFile
{
public:
    enum class ReadResult
    {
        Line,      // line holds the next line, without its line end
        EndOfFile, // no more lines; line is empty
        Error,     // the read failed
        TooLong    // the line holds more than the bound; reading stopped there
    };
    virtual ~ITextFile() = default;
    // Reads no further than maxLength bytes of a line (and its line end), so that a file without
    // line ends cannot make the line grow without bound.
    virtual ReadResult ReadLine(std::string& line, std::size_t maxLength) = 0;
};

// What a package file that must be sent is found to be.
enum class FileCheck
{
    Readable,   // a regular file that opened and read to its end
    Missing,    // no entry found
    Folder,     // the entry is a folder
    NotAFile,   // the entry is a device, a pipe or another thing that is no regular file
    CannotOpen, // a regular file that cannot be opened for reading (permission, held by others)
    CannotRead  // a regular file whose reading failed
};

// Files of the working folder. Windows: FindFirstFile and CreateFile; natively POSIX.
class IFileSystem
{
public:
    virtual ~IFileSystem() = default;

    // True when a directory search with name as pattern finds an entry: a folder counts,
    // a wildcard pattern that matches counts, an empty name does not.
    virtual bool Exists(const std::string& name) = 0;

    // Each piece of a file as a check reads it, in order, so that the caller can take its digest.
    using Pieces = std::function<void(const char* data, std::size_t size)>;

    // Whether name is a regular file that can be opened and read to its end, as a file to be sent
    // must be; onPiece is given every piece read. A name with wildcards is judged by the first
    // regular file that it matches; when it matches only folders or other entries, by the first
    // entry.
    virtual FileCheck CheckFile(const std::string& name, const Pieces& onPiece) = 0;

    // The size of the entry that a directory search finds, as a signed 32-bit value.
    virtual bool GetSize(const std::string& name, std::int32_t& size) = 0;

    // Opens name for reading, letting others write but not read it while it is open.
    // Null when it cannot be opened or is no regular file (a folder, a device, a pipe).
    virtual std::unique_ptr<ITextFile> OpenText(const std::string& name) = 0;
};
