/*
 * Copies the system image and then the archive to the appliance over FTP. Each file gets its own
 * connection, logged in with the stored credentials under a watchdog, and a timed step sized from
 * the file. Run sets the order and looks at the cancel request three times, the last just before
 * the archive. CopySystemImage closes its connection after a good copy, while the archive's stays
 * open in its member. Put sends a file only as it was pinned and logs each attempt; a failure
 * shows a box, except where the run is already being ended by a watchdog.
 */
#include "engine/CTransferPhase.h"

#include "engine/CCopyEstimate.h"
#include "engine/CFtpWatchdog.h"
#include "engine/CPackageFiles.h"
#include "engine/CPinnedPackage.h"
#include "engine/CUpgrader.h"
#include "link/CCommandSocket.h"
#include "link/RunMessages.h"
#include "link/StatusTexts.h"
#include "platform/FileSystem.h"
#include "platform/FtpClient.h"
#include "platform/UpgradeMessages.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace
{
constexpr const char* kSystemImage = CPackageFiles::kSystemImage;
constexpr const char* kArchive = CPackageFiles::kArchive;
using status_texts::kCheckingFiles;
using status_texts::kCopyingSystemImage;
using status_texts::kExplodingArchive;
// The pause between the two copies, shown with progress.
constexpr int kCheckPauseMs = 3000;
const char kNoAnswerInTime[] = "no answer in time";

const char kFileStatusMissing[] = "Cannot find a file, because the file status is missing. "
                                  "Restart your computer and run the Corvane upgrade utility "
                                  "again.";
const char kCannotPut[] = "Cannot put the file. Try running the Corvane upgrade utility again.";
const char kCannotOpenSession[] =
    "Cannot open an Internet session for copying files to the Corvane. Restart your computer "
    "and run the Corvane upgrade utility again.";

// The text must outlive the watchdog whose callback reads it, which is why OpenConnection declares
// it before the watchdog.
std::string CannotConnectFtpText(const char* fileName)
{
    return std::string("Cannot open an FTP connection to the Corvane to copy the file ") +
           fileName + ". Check the cables and try running the Corvane upgrade utility again.";
}

// Once the whole file is handed to the system, what its buffers still hold drains over the link
// before the server answers, and nothing shows it moving: a slow link can take minutes there.
// That wait is allowed, beyond the stall limit, four times the copy's estimated time (a link
// four times slower than the estimate assumes).
constexpr std::uint32_t kDrainEstimateFactor = 4;
constexpr std::uint32_t kMsPerSecond = 1000;

// Example: when CopySeconds gives 30, the allowance is 30 × 4 × 1000 = 120000 ms; a negative
// estimate is clamped to 0, which adds no extra time.
std::uint32_t DrainAllowanceMs(std::int32_t size)
{
    const long seconds = std::max(0L, CCopyEstimate::CopySeconds(size));
    return static_cast<std::uint32_t>(seconds) * kDrainEstimateFactor * kMsPerSecond;
}

// The FTP logins take the command session's credentials without their line feed.
std::string WithoutTrailingWhiteSpace(std::string text)
{
    // find_last_not_of returns npos for an empty or all-blank text, and npos + 1 wraps to 0, so
    // all of it is erased; "user\n" becomes "user".
    text.erase(text.find_last_not_of(" \t\n\v\f\r") + 1);
    return text;
}
} // namespace

void CTransferPhase::PinSentFiles(IFileSystem& files, CPinnedPackage& pinned)
{
    // Only names the front end's check has not pinned are read here, so an already pinned file
    // keeps the bytes that were checked.
    pinned.PinUnpinned(files, {kSystemImage, kArchive});
}

std::unique_ptr<IInternetSession> CTransferPhase::OpenInternetSession(CUpgrader& upgrader)
{
    try
    {
        // Only CInternetError is turned into a box and null; anything else goes up to the caller.
        return upgrader.Ports().internet.OpenSession(kAgentName);
    }
    catch (const CInternetError&)
    {
        upgrader.ShowFailure(kCannotOpenSession, run_messages::kInternalError);
        return nullptr;
    }
}

CTransferPhase::CTransferPhase(CUpgrader& upgrader, IInternetSession& internet)
    : m_upgrader(upgrader), m_internet(internet)
{
}

CTransferPhase::~CTransferPhase() = default;

bool CTransferPhase::Run(CCommandSocket& session)
{
    m_upgrader.Post(WM_UPGRADE_SHOW);
    if (EndsOnCancelRequest())
        return false;
    // An empty line brings the command session back in step; whatever it answers, go on.
    session.SendCommand("\n", ">");
    if (EndsOnCancelRequest())
        return false;
    m_upgrader.PostStep(nullptr, 1);
    // A 0 from CopySystemImage has already been reported, by a box or by the watchdog ending the
    // run.
    if (CopySystemImage() != 1)
        return false;
    m_upgrader.PostStep(kCheckingFiles, 0);
    session.WaitWithProgress(kCheckPauseMs);
    // The last look at the cancel request: from the archive on the run goes to its end.
    if (EndsOnCancelRequest())
        return false;
    // Kept in the member, the archive connection stays open until the phase is destroyed.
    m_pArchiveConnection = OpenConnection(kArchive);
    if (!m_pArchiveConnection)
        return false;
    // The archive's timed step is sized with ExplodeSeconds, not CopySeconds.
    if (PostExplodeEstimate(kArchive, kExplodingArchive) == 0)
        return false;
    return Put(*m_pArchiveConnection, kArchive);
}

int CTransferPhase::CopySystemImage()
{
    // On any failure below, the member still holds this connection until the phase ends.
    m_pSystemImageConnection = OpenConnection(kSystemImage);
    if (!m_pSystemImageConnection)
        return 0;
    if (PostCopyEstimate(kSystemImage, kCopyingSystemImage) == 0)
        return 0;
    if (!Put(*m_pSystemImageConnection, kSystemImage))
        return 0;
    m_upgrader.PostStep(nullptr, 1);
    // Closed and released only after a good copy, so no system-image connection is open while the
    // archive is sent.
    m_pSystemImageConnection->Close();
    m_pSystemImageConnection.reset();
    return 1;
}

int CTransferPhase::PostCopyEstimate(const char* localName, const char* statusText)
{
    std::int32_t size = 0;
    // GetSize has already shown its box on failure, so 0 needs no further report.
    if (!GetSize(localName, size))
        return 0;
    m_upgrader.PostTimedStep(statusText, CCopyEstimate::CopySeconds(size));
    return 1;
}

int CTransferPhase::PostExplodeEstimate(const char* localName, const char* statusText)
{
    std::int32_t size = 0;
    if (!GetSize(localName, size))
        return 0;
    m_upgrader.PostTimedStep(statusText, CCopyEstimate::ExplodeSeconds(size));
    return 1;
}

bool CTransferPhase::EndsOnCancelRequest()
{
    // Any nonzero value counts as a request; the failure notification then goes out with no box.
    if (m_upgrader.Ports().cancelRequested.load() == 0)
        return false;
    m_upgrader.Post(WM_UPGRADE_FAILED);
    return true;
}

std::unique_ptr<IFtpConnection> CTransferPhase::OpenConnection(const char* fileName)
{
    std::string user;
    std::string password;
    m_upgrader.CopyUserName(user);
    m_upgrader.CopyPassword(password);
    const std::string cannotConnect = CannotConnectFtpText(fileName);
    // Armed around the login; the callback it is given ends the run with the per-file box and
    // WM_UPGRADE_FAILED.
    CFtpWatchdog watchdog(m_upgrader.Ports().clock, [this, &cannotConnect]
                          { m_upgrader.EndWithFailure(cannotConnect.c_str()); });
    IRunLog& runLog = m_upgrader.Ports().runLog;
    // Trimmed before the log line, so the record and the login use the same name.
    user = WithoutTrailingWhiteSpace(user);
    runLog.Record(RunFact::FtpLogin, user + " at " + m_upgrader.m_szAddress);
    try
    {
        std::unique_ptr<IFtpConnection> connection =
            m_internet.OpenFtp(m_upgrader.m_szAddress, user, WithoutTrailingWhiteSpace(password));
        // A true Stop is taken to mean that the watchdog's callback has ended the run, so the late
        // connection is dropped on return and only the log notes it.
        if (watchdog.Stop())
        {
            runLog.Record(RunFact::FtpLoginFailed, kNoAnswerInTime);
            return nullptr;
        }
        runLog.Record(RunFact::FtpLoggedIn, "");
        return connection;
    }
    catch (const CInternetError& error)
    {
        runLog.Record(RunFact::FtpLoginFailed, error.what());
        // The box is shown only when Stop reports that the watchdog did not end the run itself, so
        // the operator never gets two boxes.
        if (!watchdog.Stop())
            m_upgrader.ShowFailure(cannotConnect.c_str(), run_messages::kInternalError);
        return nullptr;
    }
}

bool CTransferPhase::GetSize(const char* localName, std::int32_t& size)
{
    if (m_upgrader.Ports().files.GetSize(localName, size))
        return true;
    m_upgrader.ShowFailure(kFileStatusMissing, run_messages::kInternalError);
    return false;
}

bool CTransferPhase::Put(IFtpConnection& connection, const char* fileName)
{
    IRunLog& runLog = m_upgrader.Ports().runLog;
    // Only what the package check read whole is sent, and only as it was then.
    const CFilePin* pin = m_upgrader.Pinned().Find(fileName);
    if (pin == nullptr)
    {
        runLog.Record(RunFact::FtpPutFailed, std::string(fileName) + ": not checked");
        m_upgrader.ShowFailure(kCannotPut, run_messages::kInternalError);
        return false;
    }
    const std::int64_t size = pin->size;
    // Sized from the pinned size, not from the file as it stands now.
    const std::uint32_t drainMs = DrainAllowanceMs(static_cast<std::int32_t>(size));
    CFtpWatchdog watchdog(m_upgrader.Ports().clock,
                          [this] { m_upgrader.EndWithFailure(kCannotPut); });
    std::int64_t handedOver = 0;
    // Each progress report feeds the watchdog; only when the count reaches the pinned size (5000
    // of 5000 bytes, say) does it add the drain allowance, and before that it adds 0.
    const auto noteProgress = [&watchdog, &handedOver, size, drainMs](std::int64_t sent)
    {
        handedOver = sent;
        watchdog.NoteProgress(sent >= size ? drainMs : 0);
    };
    runLog.Record(RunFact::FtpPut, std::string(fileName) + ": " + std::to_string(size) + " bytes");
    const bool put = connection.PutFile(fileName, fileName, *pin, noteProgress);
    // Stop runs whether or not PutFile succeeded, so a stall during the copy fails the put even
    // when PutFile returned true.
    const bool stalled = watchdog.Stop();
    runLog.Record(put && !stalled ? RunFact::FtpPutDone : RunFact::FtpPutFailed,
                  std::string(fileName) + ": " + std::to_string(handedOver) + " of " +
                      std::to_string(size) + " bytes");
    // A stalled copy returns with no box here: the watchdog's callback has already ended the run
    // with kCannotPut.
    if (stalled)
        return false;
    if (put)
        return true;
    m_upgrader.ShowFailure(kCannotPut, run_messages::kInternalError);
    return false;
}
