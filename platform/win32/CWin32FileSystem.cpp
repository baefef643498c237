#include "platform/win32/CWin32FileSystem.h"

#include "platform/win32/CScopedHandle.h"
#include "platform/win32/CWin32TextFile.h"

#include <vector>

namespace
{
// The first entry a directory search with name as pattern finds; false when there is none.
bool FindEntry(const std::string& name, WIN32_FIND_DATAA& entry)
{
    if (name.empty())
        return false;
    const CFindHandle search(FindFirstFileA(name.c_str(), &entry));
    return search.IsValid();
}

bool HasWildcard(const std::string& name)
{
    return name.find_first_of("*?") != std::string::npos;
}

// The path of an entry that a search for name found: the name itself, or for a pattern the
// pattern's folder followed by the entry's name.
std::string PathOfEntry(const std::string& name, const WIN32_FIND_DATAA& entry)
{
    if (!HasWildcard(name))
        return name;
    const std::string::size_type end = name.find_last_of("\\/:");
    return (end == std::string::npos ? std::string() : name.substr(0, end + 1)) + entry.cFileName;
}

// Reads the file at path to its end, shared with readers only, as the upload opens it, handing
// each piece on.
FileCheck ReadThrough(const std::string& path, const IFileSystem::Pieces& onPiece)
{
    const CKernelHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return FileCheck::CannotOpen;
    if (GetFileType(file.Get()) != FILE_TYPE_DISK)
        return FileCheck::NotAFile;
    static constexpr DWORD kPiece = 65536;
    std::vector<char> buffer(kPiece);
    for (;;)
    {
        DWORD read = 0;
        if (!ReadFile(file.Get(), buffer.data(), kPiece, &read, nullptr))
            return FileCheck::CannotRead;
        if (read == 0)
            return FileCheck::Readable;
        onPiece(buffer.data(), read);
    }
}
} // namespace

FileCheck CWin32FileSystem::CheckFile(const std::string& name, const Pieces& onPiece)
{
    WIN32_FIND_DATAA entry;
    if (name.empty())
        return FileCheck::Missing;
    const CFindHandle search(FindFirstFileA(name.c_str(), &entry));
    if (!search.IsValid())
        return FileCheck::Missing;
    FileCheck firstKind = FileCheck::Missing;
    do
    {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return ReadThrough(PathOfEntry(name, entry), onPiece);
        if (firstKind == FileCheck::Missing)
            firstKind = FileCheck::Folder;
    } while (FindNextFileA(search.Get(), &entry));
    return firstKind;
}

bool CWin32FileSystem::Exists(const std::string& name)
{
    WIN32_FIND_DATAA entry;
    return FindEntry(name, entry);
}

bool CWin32FileSystem::GetSize(const std::string& name, std::int32_t& size)
{
    WIN32_FIND_DATAA entry;
    if (!FindEntry(name, entry))
        return false;
    size = static_cast<std::int32_t>(entry.nFileSizeLow);
    return true;
}

std::unique_ptr<ITextFile> CWin32FileSystem::OpenText(const std::string& name)
{
    return CWin32TextFile::Open(name);
}
