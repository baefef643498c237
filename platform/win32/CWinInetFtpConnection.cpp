#include "platform/win32/CWinInetFtpConnection.h"

#include "platform/win32/CScopedHandle.h"

namespace
{
constexpr DWORD_PTR kContext = 1;
// The data handed to WinInet at a time: small enough that a link of a few hundred bytes a
// second still shows progress well within the stall limit.
constexpr DWORD kPieceSize = 8192;

// Copies the whole local file to the open upload; false on a read or write failure.
bool SendFile(HANDLE file, HINTERNET upload, const std::function<void(std::int64_t)>& onProgress)
{
    char piece[kPieceSize];
    std::int64_t sent = 0;
    for (;;)
    {
        DWORD read = 0;
        if (!ReadFile(file, piece, sizeof piece, &read, nullptr))
            return false;
        if (read == 0)
            return true;
        DWORD written = 0;
        if (!InternetWriteFile(upload, piece, read, &written) || written != read)
            return false;
        sent += written;
        onProgress(sent);
    }
}

// Whether the server's last reply on this thread's WinInet is a positive completion (2xx).
bool LastReplyIsPositive()
{
    DWORD error = 0;
    char reply[512] = {};
    DWORD length = sizeof reply;
    if (!InternetGetLastResponseInfoA(&error, reply, &length))
        return false;
    return length > 0 && reply[0] == '2';
}
} // namespace

CWinInetFtpConnection::CWinInetFtpConnection(HINTERNET connection) : m_connection(connection) {}

bool CWinInetFtpConnection::PutFile(const std::string& localName, const std::string& remoteName,
                                    const std::function<void(std::int64_t)>& onProgress)
{
    if (!m_connection)
        return false;
    // The local file first: a file that cannot be read puts no command on the wire.
    const CKernelHandle file(CreateFileA(localName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return false;
    // The same commands and bytes as FtpPutFile (TYPE I, PORT, STOR, the data), but the data
    // goes through our hands, so its progress can be seen.
    CWinInetHandle upload(FtpOpenFileA(m_connection.Get(), remoteName.c_str(), GENERIC_WRITE,
                                       FTP_TRANSFER_TYPE_BINARY, kContext));
    if (!upload || !SendFile(file.Get(), upload.Get(), onProgress))
        return false;
    // Closing the upload ends the data connection and reads the server's verdict on it, which
    // the close itself does not report: the upload failed unless that reply is positive.
    return upload.Close() && LastReplyIsPositive();
}

void CWinInetFtpConnection::Close()
{
    m_connection.Reset();
}
