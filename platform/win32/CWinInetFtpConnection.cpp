#include "platform/win32/CWinInetFtpConnection.h"

#include "platform/CPinnedUpload.h"
#include "platform/win32/CScopedHandle.h"

#include <algorithm>

namespace
{
constexpr DWORD_PTR kContext = 1;
// The data handed to WinInet at a time: small enough that a link of a few hundred bytes a
// second still shows progress well within the stall limit.
constexpr DWORD kPieceSize = 8192;

// The size of an open local file on a disk; false for a device or a pipe, which has none.
bool SizeOfDiskFile(HANDLE file, std::int64_t& size)
{
    LARGE_INTEGER length;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &length))
        return false;
    size = length.QuadPart;
    return true;
}

// Copies the pinned bytes of the local file to the open upload; false on a read or write
// failure, and when the file ends before its size or changes, so that a changed file never
// passes as whole: its last piece is not written.
bool SendFile(HANDLE file, CPinnedUpload& pinned, HINTERNET upload,
              const std::function<void(std::int64_t)>& onProgress)
{
    char piece[kPieceSize];
    std::int64_t sent = 0;
    while (pinned.Left() > 0)
    {
        const DWORD wanted = static_cast<DWORD>(std::min<std::int64_t>(kPieceSize, pinned.Left()));
        DWORD read = 0;
        std::int64_t sizeNow = -1;
        if (!ReadFile(file, piece, wanted, &read, nullptr) || read == 0 ||
            !SizeOfDiskFile(file, sizeNow) || !pinned.Accept(piece, read, sizeNow))
            return false;
        DWORD written = 0;
        if (!InternetWriteFile(upload, piece, read, &written) || written != read)
            return false;
        sent += written;
        onProgress(sent);
    }
    return true;
}

// Whether the server's last reply on this thread's WinInet refuses the upload (4xx or 5xx). WinInet
// here reads the server's verdict when the upload is closed; where a WinInet leaves the
// preliminary 150 as the last reply instead, that reply does not count against the upload.
bool LastReplyIsNegative()
{
    DWORD error = 0;
    char reply[512] = {};
    DWORD length = sizeof reply;
    if (!InternetGetLastResponseInfoA(&error, reply, &length) || length == 0)
        return false;
    return reply[0] == '4' || reply[0] == '5';
}
} // namespace

CWinInetFtpConnection::CWinInetFtpConnection(HINTERNET connection) : m_connection(connection) {}

bool CWinInetFtpConnection::PutFile(const std::string& localName, const std::string& remoteName,
                                    const CFilePin& pin,
                                    const std::function<void(std::int64_t)>& onProgress)
{
    if (!m_connection)
        return false;
    // The local file first: a file that cannot be read, or no longer has its pinned size, puts
    // no command on the wire.
    const CKernelHandle file(CreateFileA(localName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::int64_t size = 0;
    CPinnedUpload pinned(pin);
    if (!file.IsValid() || !SizeOfDiskFile(file.Get(), size) || !pinned.MaySend(size))
        return false;
    // The same commands and bytes as FtpPutFile (TYPE I, PORT, STOR, the data), but the data
    // goes through our hands, so its progress can be seen.
    CWinInetHandle upload(FtpOpenFileA(m_connection.Get(), remoteName.c_str(), GENERIC_WRITE,
                                       FTP_TRANSFER_TYPE_BINARY, kContext));
    if (!upload || !SendFile(file.Get(), pinned, upload.Get(), onProgress))
        return false;
    // Closing the upload ends the data connection and reads the server's verdict on it, which
    // the close itself does not report: a refusing verdict fails the upload.
    return upload.Close() && !LastReplyIsNegative();
}

void CWinInetFtpConnection::Close()
{
    m_connection.Reset();
}
