/*
 * Opens a file as text with FILE_SHARE_WRITE and supplies CLineReader with raw bytes; ReadBytes
 * returns the count read, 0 at the end, or -1 when ReadFile fails.
 */
#include "platform/win32/CWin32TextFile.h"

std::unique_ptr<CWin32TextFile> CWin32TextFile::Open(const std::string& name)
{
    const HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    // Wrapped before the type check, so that returning null still closes the handle.
    std::unique_ptr<CWin32TextFile> text(new CWin32TextFile(file));
    // A device or a pipe could hand out bytes without end or none at all.
    if (GetFileType(file) != FILE_TYPE_DISK)
        return nullptr;
    return text;
}

CWin32TextFile::CWin32TextFile(HANDLE file) : m_file(file) {}

long CWin32TextFile::ReadBytes(char* buffer, std::size_t size)
{
    DWORD read = 0;
    if (!ReadFile(m_file.Get(), buffer, static_cast<DWORD>(size), &read, nullptr))
        return -1;
    return static_cast<long>(read);
}
