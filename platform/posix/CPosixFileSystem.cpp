#include "platform/posix/CPosixFileSystem.h"

#include "platform/CLineReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace
{
constexpr std::size_t kReadPiece = 65536;

// A text file open for reading; see ITextFile for the line rules.
class CPosixTextFile : public CLineReader
{
public:
    explicit CPosixTextFile(int descriptor) : m_descriptor(descriptor) {}
    ~CPosixTextFile() override { close(m_descriptor); }
    CPosixTextFile(const CPosixTextFile&) = delete;
    CPosixTextFile& operator=(const CPosixTextFile&) = delete;

private:
    long ReadBytes(char* buffer, std::size_t size) override
    {
        ssize_t got;
        do
            got = read(m_descriptor, buffer, size);
        while (got < 0 && errno == EINTR);
        return static_cast<long>(got);
    }

    int m_descriptor;
};

bool HasWildcard(const std::string& name)
{
    return name.find_first_of("*?") != std::string::npos;
}

// The entries a directory search for name finds, in the folder's order: the name itself when it
// exists and has no wildcard, every entry that matches it otherwise. At most one when firstOnly.
std::vector<std::string> FindEntries(const std::string& name, bool firstOnly)
{
    std::vector<std::string> found;
    if (name.empty())
        return found;
    const std::string::size_type slash = name.rfind('/');
    const std::string pattern = slash == std::string::npos ? name : name.substr(slash + 1);
    if (!HasWildcard(pattern))
    {
        struct stat status;
        if (stat(name.c_str(), &status) == 0)
            found.push_back(name);
        return found;
    }
    const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr)
        return found;
    while (const dirent* entry = readdir(directory))
    {
        if (!CPosixFileSystem::MatchesPattern(pattern, entry->d_name))
            continue;
        found.push_back((slash == std::string::npos ? std::string() : folder) + entry->d_name);
        if (firstOnly)
            break;
    }
    closedir(directory);
    return found;
}

std::string FindEntry(const std::string& name)
{
    const std::vector<std::string> found = FindEntries(name, true);
    return found.empty() ? std::string() : found.front();
}

// Opens path for reading without waiting for a writer (a pipe) or taking a terminal; -1 on failure.
int OpenForReading(const std::string& path)
{
    return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

// What an entry is; Readable stands for a regular file, whose reading is still to be tried.
FileCheck KindOf(const struct stat& status)
{
    if (S_ISREG(status.st_mode))
        return FileCheck::Readable;
    return S_ISDIR(status.st_mode) ? FileCheck::Folder : FileCheck::NotAFile;
}

// Reads the regular file at path to its end, handing each piece on; what it was found to be.
FileCheck ReadThrough(const std::string& path, const IFileSystem::Pieces& onPiece)
{
    const int descriptor = OpenForReading(path);
    if (descriptor < 0)
        return FileCheck::CannotOpen;
    struct stat status;
    FileCheck result = fstat(descriptor, &status) == 0 ? KindOf(status) : FileCheck::CannotRead;
    std::vector<char> buffer(kReadPiece);
    while (result == FileCheck::Readable)
    {
        const ssize_t got = read(descriptor, buffer.data(), buffer.size());
        if (got == 0)
            break;
        if (got > 0)
            onPiece(buffer.data(), static_cast<std::size_t>(got));
        else if (errno != EINTR)
            result = FileCheck::CannotRead;
    }
    close(descriptor);
    return result;
}
} // namespace

bool CPosixFileSystem::MatchesPattern(const std::string& pattern, const std::string& name)
{
    // Greedy match with one back-track point for the last star seen.
    size_t p = 0;
    size_t n = 0;
    size_t starAt = std::string::npos;
    size_t starMatched = 0;
    while (n < name.size())
    {
        if (p < pattern.size() && pattern[p] == '*')
        {
            starAt = p++;
            starMatched = n;
        }
        else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n]))
        {
            ++p;
            ++n;
        }
        else if (starAt != std::string::npos)
        {
            p = starAt + 1;
            n = ++starMatched;
        }
        else
        {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool CPosixFileSystem::Exists(const std::string& name)
{
    return !FindEntry(name).empty();
}

FileCheck CPosixFileSystem::CheckFile(const std::string& name, const Pieces& onPiece)
{
    const std::vector<std::string> entries = FindEntries(name, false);
    if (entries.empty())
        return FileCheck::Missing;
    FileCheck firstKind = FileCheck::Missing;
    for (const std::string& entry : entries)
    {
        struct stat status;
        const FileCheck kind =
            stat(entry.c_str(), &status) == 0 ? KindOf(status) : FileCheck::Missing;
        if (kind == FileCheck::Readable)
            return ReadThrough(entry, onPiece);
        if (firstKind == FileCheck::Missing)
            firstKind = kind;
    }
    return firstKind;
}

bool CPosixFileSystem::GetSize(const std::string& name, std::int32_t& size)
{
    const std::string entry = FindEntry(name);
    struct stat status;
    if (entry.empty() || stat(entry.c_str(), &status) != 0)
        return false;
    // The low 32 bits, as the directory search reports them.
    size = static_cast<std::int32_t>(static_cast<std::uint32_t>(status.st_size));
    return true;
}

std::unique_ptr<ITextFile> CPosixFileSystem::OpenText(const std::string& name)
{
    const int descriptor = OpenForReading(name);
    if (descriptor < 0)
        return nullptr;
    auto file = std::make_unique<CPosixTextFile>(descriptor);
    // A folder opens on POSIX but is no file to read, as on Windows; a device or a pipe could
    // hand out bytes without end or none at all.
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return nullptr;
    return file;
}
