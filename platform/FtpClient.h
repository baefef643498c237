#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

// Opening an Internet session or an FTP connection reports failure by this exception.
class CInternetError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The bounds of the FTP waits, shared by both adapters and the run's watchdog. The appliance
// answers a command at once and takes data as fast as the link brings it, so a wait of tens of
// seconds is already a fault; the figures are generous for a slow link all the same.
namespace ftp_bounds
{
// Connecting, each reply of the server, and the server opening the active-mode data connection.
constexpr int kConnectTimeoutMs = 10000;
constexpr int kReplyTimeoutMs = 30000;
constexpr int kDataConnectionTimeoutMs = 30000;
// No FTP call (the login, a put) may go this long without moving data or returning: it fails.
// Above every single wait above, so that an adapter that bounds its waits itself fails first.
// A large file on a slow link is not held to it as long as its data keeps moving.
constexpr int kStalledMs = 60000;
} // namespace ftp_bounds

// What a file to be sent held when the package was checked: its size and SHA-256 (64 lower-case
// hex digits). An upload sends the file only while it still holds exactly that.
struct CFilePin
{
    std::int64_t size = 0;
    std::string sha256;
};

// One FTP connection (active mode, default port 21). Windows: WinInet; natively libcurl.
class IFtpConnection
{
public:
    virtual ~IFtpConnection() = default;
    // Binary upload of a local file of the working folder; true on success. A file whose size is
    // not the pinned one puts nothing on the wire; one that changes while it is being sent fails
    // the put before its last piece goes out (CPinnedUpload). onProgress is called, on the
    // caller's thread, each time more of the file has been handed to the system for sending,
    // with the bytes handed over so far.
    virtual bool PutFile(const std::string& localName, const std::string& remoteName,
                         const CFilePin& pin,
                         const std::function<void(std::int64_t)>& onProgress) = 0;
    virtual void Close() = 0;
};

class IInternetSession
{
public:
    virtual ~IInternetSession() = default;
    // Connects and logs in; throws CInternetError when the server cannot be reached or refuses.
    virtual std::unique_ptr<IFtpConnection>
    OpenFtp(const std::string& server, const std::string& user, const std::string& password) = 0;
};

// Opens the run's Internet session; throws CInternetError when it cannot be opened.
class IInternet
{
public:
    virtual ~IInternet() = default;
    virtual std::unique_ptr<IInternetSession> OpenSession(const std::string& agentName) = 0;
};
