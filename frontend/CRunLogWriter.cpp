/*
 * Writes a run's journal as a plain text log. Each call becomes one line of UTC timestamp,
 * optional run mark, fixed phrase and escaped detail, appended and flushed under m_mutex. A failed
 * open or the first failed write leaves the writer without a file and keeps the errno in m_nError.
 * Every later write then does nothing, and IsWriting and Error report how the log fared. A
 * Readiness fact changes how the later done notification is worded, and the password sent is
 * written masked.
 */
#include "frontend/CRunLogWriter.h"

#include "engine/CPinnedPackage.h"
#include "frontend/CPrintableText.h"
#include "platform/UpgradeMessages.h"

#include <cerrno>
#include <ctime>

namespace
{
const char kPasswordMask[] = "********";
const char kCheckEnded[] = "check ended: ready for the upgrade";

std::string Seconds(std::chrono::steady_clock::duration elapsed)
{
    const auto tenths =
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 100;
    // 12,345 ms gives 123 tenths, written as "12.3 s".
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

const char* EndingWords(CRunLogWriter::Ending ending)
{
    switch (ending)
    {
    case CRunLogWriter::Ending::Upgraded:
        return "upgraded";
    case CRunLogWriter::Ending::NotUpgraded:
        return "not upgraded";
    case CRunLogWriter::Ending::Refused:
        return "refused before anything was sent";
    case CRunLogWriter::Ending::Cancelled:
        return "cancelled";
    }
    // This is reached only for a value outside the four named endings.
    return "ended";
}

// What a notification means to a reader of the log; null for those that only move a bar.
std::string NotificationWords(unsigned message, const char* text, long amount)
{
    switch (message)
    {
    case WM_UPGRADE_TIMED:
        return std::string("status ") + (text ? text : "") + " (timed step of " +
               std::to_string(amount) + " s)";
    case WM_UPGRADE_STEP:
    case WM_UPGRADE_TICK:
        // Step and tick notifications without text only move a bar, and nothing is written for
        // them.
        return text ? std::string("status ") + text : std::string();
    case WM_UPGRADE_SHOW:
        return "cancel possible from now on";
    case WM_UPGRADE_NEARLY_DONE:
        return "nearly done";
    case WM_UPGRADE_DONE:
        return "run ended: upgraded";
    case WM_UPGRADE_FAILED:
        return "run ended: not upgraded";
    default:
        return std::string();
    }
}
} // namespace

// The unique_ptr calls this only for a non-null file, so a failed open is never closed.
void CRunLogWriter::CCloseFile::operator()(std::FILE* file) const
{
    std::fclose(file);
}

CRunLogWriter::CRunLogWriter(const std::string& path, const std::string& program, Durable durable)
    : m_strPath(path), m_durable(std::move(durable)), m_file(std::fopen(path.c_str(), "a"))
{
    // errno is read straight after fopen, before the first Write can change it.
    if (!m_file)
        m_nError = errno;
    // With no file, this first line is dropped like every later one.
    Write("log of", program);
}

CRunLogWriter::CRunLogWriter(std::FILE* file, int openError, const std::string& path,
                             const std::string& program, Durable durable, std::string runMark)
    : m_strPath(path), m_durable(std::move(durable)), m_strRunMark(std::move(runMark)),
      m_file(file), m_nError(file ? 0 : openError)
{
    Write("log of", program);
}

bool CRunLogWriter::IsWriting() const
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    return m_file != nullptr;
}

int CRunLogWriter::Error() const
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    return m_nError;
}

void CRunLogWriter::Record(RunFact fact, std::string_view detail)
{
    // This is remembered so that a later WM_UPGRADE_DONE is logged as the end of a check, not as
    // an upgrade.
    if (fact == RunFact::Readiness)
        m_bChecked = true;
    // The password never reaches the file: the same mask replaces it whatever its length.
    Write(FactWords(fact), fact == RunFact::PasswordSent ? kPasswordMask : detail);
}

void CRunLogWriter::Started(const std::string& packageVersion, const std::string& address)
{
    Write("start, package version", packageVersion);
    if (!address.empty())
        Write("address given", address);
}

void CRunLogWriter::PackageChecked(const CPinnedPackage& package)
{
    for (const CPinnedPackage::CFile& file : package.Files())
        Write("package file", file.name + ": " + std::to_string(file.pin.size) + " bytes, sha256 " +
                                  file.pin.sha256);
}

void CRunLogWriter::Notified(unsigned message, const char* text, long amount)
{
    const std::string words = message == WM_UPGRADE_DONE && m_bChecked
                                  ? kCheckEnded
                                  : NotificationWords(message, text, amount);
    // Empty words mean a notification that only moves a bar, and no line is written.
    if (!words.empty())
        Write(words, "");
}

void CRunLogWriter::Asked(const std::string& title, const std::string& text,
                          const std::string& answer)
{
    // Title, text and answer are joined into one detail, so Write escapes control characters in
    // all three.
    Write("box", "[" + title + "] " + text + " -> " + answer);
}

void CRunLogWriter::Noted(const std::string& note)
{
    Write("note", note);
}

void CRunLogWriter::Said(const std::string& text)
{
    Write("said:", text);
}

void CRunLogWriter::Progressed(int, int)
{
    // The bars follow from the statuses and their times; the log leaves them out.
}

void CRunLogWriter::Ended(int exitStatus)
{
    WriteEnd("end, exit status", exitStatus);
}

void CRunLogWriter::Ended(Ending ending, int exitStatus)
{
    WriteEnd(std::string("end, ") + EndingWords(ending) + ", exit status", exitStatus);
}

void CRunLogWriter::WriteEnd(const std::string& what, int exitStatus)
{
    // Elapsed time since m_started is written like "12.3 s" after the exit status.
    Write(what, std::to_string(exitStatus) + " after " +
                    Seconds(std::chrono::steady_clock::now() - m_started));
}

const char* CRunLogWriter::FactWords(RunFact fact)
{
    switch (fact)
    {
    case RunFact::Address:
        return "appliance address";
    case RunFact::PackageVersion:
        return "package version";
    case RunFact::ApplianceVersion:
        return "appliance version";
    case RunFact::Readiness:
        return "check:";
    case RunFact::DatagramSent:
        return "datagram sent to";
    case RunFact::DatagramReceived:
        return "datagram received from";
    case RunFact::SearchFailed:
        return "search failed:";
    case RunFact::RouteCommand:
        return "route command";
    case RunFact::Connecting:
        return "connecting to";
    case RunFact::ConnectFailed:
        return "connection failed";
    case RunFact::Sent:
        return "sent:";
    case RunFact::SendFailed:
        return "send failed:";
    case RunFact::PasswordSent:
        return "sent the password:";
    case RunFact::Received:
        return "received:";
    case RunFact::PeerClosed:
        return "connection closed by the appliance";
    case RunFact::ReceiveFailed:
        return "read failed or timed out";
    case RunFact::FtpLogin:
        return "ftp login as";
    case RunFact::FtpLoggedIn:
        return "ftp logged in";
    case RunFact::FtpLoginFailed:
        return "ftp login failed:";
    case RunFact::FtpPut:
        return "ftp put";
    case RunFact::FtpPutDone:
        return "ftp put done, sent";
    case RunFact::FtpPutFailed:
        return "ftp put failed, sent";
    }
    // This is reached only for a fact outside the named ones.
    return "fact";
}

std::string CRunLogWriter::TimeStamp(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    // Example: a time 1,234 ms past a whole second gives 234, written ".234Z". A remainder of 7
    // gives ".007Z".
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() %
        1000;
    std::tm utc = {};
    // gmtime's result is shared by the whole process: copied at once, under the writer's lock.
    if (const std::tm* shared = std::gmtime(&seconds))
        utc = *shared;
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char millis[8] = {};
    std::snprintf(millis, sizeof millis, ".%03dZ", static_cast<int>(milliseconds));
    return std::string(text) + millis;
}

void CRunLogWriter::Write(std::string_view what, std::string_view detail)
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    // After a failed open or a failed write there is no file, and every call returns here.
    if (!m_file)
        return;
    std::string line = TimeStamp(std::chrono::system_clock::now()) + " ";
    // A run mark, when set, goes between the timestamp and the phrase.
    if (!m_strRunMark.empty())
        line += m_strRunMark + " ";
    line += std::string(what);
    // Only the detail is escaped, with ForRecord. The phrase is written as given.
    if (!detail.empty())
        line += " " + CPrintableText::ForRecord(detail);
    line += "\n";
    // errno is cleared first so that an old value is not recorded as this write's cause. If the
    // failure sets none, EIO is recorded.
    errno = 0;
    // The line counts as written only if fputs and fflush both succeed and the durable hook, when
    // set, returns true after the flush.
    const bool written = std::fputs(line.c_str(), m_file.get()) >= 0 &&
                         std::fflush(m_file.get()) == 0 && (!m_durable || m_durable(m_file.get()));
    // A log that failed once is not trusted further: the rest of the run goes without it.
    if (!written)
    {
        m_nError = errno != 0 ? errno : EIO;
        // Closing the file here makes IsWriting false from now on.
        m_file.reset();
    }
}
