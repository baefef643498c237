#pragma once
#include <string_view>

// What only the worker sees of its run, for a record of it: the traffic on the network and the
// facts it settles. The worker reports each as it happens, on its own thread, and never waits on
// what is done with it. Details hold raw bytes as they went or came (the receiver makes them
// printable); a password never reaches this port, only the fact that one was sent.
enum class RunFact
{
    Address,          // the appliance address the run talks to
    PackageVersion,   // the first line of the version file
    ApplianceVersion, // the version the appliance reported
    Readiness,        // a check's verdict: one of the texts of readiness_texts
    DatagramSent,     // "address:port hex bytes"
    DatagramReceived, // "address:port hex bytes"
    SearchFailed,     // why the search by broadcast could not be made, in the system's words
    RouteCommand,     // the command line that adds the host route
    Connecting,       // "address:port" of the command session
    ConnectFailed,
    Sent,          // bytes handed to the command session whole
    SendFailed,    // bytes the command session did not take
    PasswordSent,  // no detail: the password itself is never given
    Received,      // one read of the command session, at most one chunk
    PeerClosed,    // a read found the connection closed
    ReceiveFailed, // a read failed or timed out
    FtpLogin,      // "user at address"
    FtpLoggedIn,
    FtpLoginFailed, // the reason
    FtpPut,         // "name: size bytes"
    FtpPutDone,     // "name: sent of size bytes"
    FtpPutFailed    // "name: sent of size bytes"
};

// The two details of RunFact::Readiness.
namespace readiness_texts
{
constexpr char kUpgradeNeeded[] = "upgrade needed";
constexpr char kNoUpgradeNeeded[] = "no upgrade needed";
} // namespace readiness_texts

class IRunLog
{
public:
    virtual ~IRunLog() = default;
    virtual void Record(RunFact fact, std::string_view detail) = 0;

    // A log that keeps nothing: the default where nobody asked for a record.
    static IRunLog& None();
};
