#include "terminal/CTerminalApp.h"

#include "engine/CPackageFiles.h"
#include "engine/CPackageSums.h"
#include "frontend/CJournalOperator.h"
#include "frontend/CPrintableText.h"
#include "frontend/CProgressModel.h"
#include "frontend/OperatorTexts.h"
#include "link/CApplianceAddress.h"
#include "platform/MessageBoxStyle.h"
#include "platform/UpgradeMessages.h"
#include "platform/posix/CSteadyClock.h"
#include "terminal/CApplianceList.h"
#include "terminal/CPasswordFile.h"
#include "terminal/CQueueNotifier.h"
#include "terminal/CTerminalProgressView.h"
#include "terminal/CUpgradeWorker.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <system_error>
#include <unistd.h>

namespace
{
// What an immediate end reports until the run's first status arrives.
const char kRunStarting[] = "starting the upgrade";
const char kTerminated[] =
    "SIGTERM: the upgrade stops at its next safe point; a copy or the settings under way are "
    "not cut off, and from the copy of cui.tar on the run goes on to its end.";
const char kHungUp[] = "SIGHUP: the terminal is gone; the questions still to come are "
                       "cancelled, and the run otherwise goes on to its end.";
const char kOutcomeUpgraded[] = "the upgrade completed: the Corvane reports the package version.";
const char kOutcomeNotUpgraded[] = "the upgrade did not complete.";
const char kEndedBeforeRun[] = ": the run ends before it started; nothing was sent to the Corvane.";
const char kEndedInRestart[] =
    "SIGTERM during the Corvane's restart: the run ends now rather than after the restart, since "
    "nothing was copied yet and the confirmation would only have been cancelled.";

// The questions go where the operator sees them: with the output redirected or carrying JSON,
// standard error.
int PromptFd(bool json)
{
    return !json && isatty(STDOUT_FILENO) == 1 ? STDOUT_FILENO : STDERR_FILENO;
}

int MillisecondsUntil(std::chrono::steady_clock::time_point when)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        when - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}
} // namespace

CTerminalApp::CTerminalApp(const CRunOptions& options, double timeScale,
                           std::chrono::milliseconds tickPeriod, const char* version)
    : m_options(options), m_timeScale(timeScale), m_tickPeriod(tickPeriod),
      m_console(STDIN_FILENO, options.json ? STDERR_FILENO : STDOUT_FILENO, PromptFd(options.json)),
      m_operator(m_console, m_signals.Wake(), CTerminalConsole::Stream::Errors),
      m_szVersion(version)
{
}

CTerminalApp::ExitStatus CTerminalApp::Run()
{
    if (!CheckRoadOptions())
        return kNotStarted;
    if (m_options.discover)
        return Discover();
    m_pRecord = std::make_unique<CRunRecord>(
        CRunRecord::Options{m_options.json, m_options.log.value_or(std::string()),
                            m_options.address.value_or(std::string())},
        m_szVersion);
    const ExitStatus status = RunRecorded();
    Finish(status);
    return status;
}

// The record ends last, with the outcome before its end; on standard error the outcome follows
// the log's name, so that it stands last there.
void CTerminalApp::Finish(ExitStatus status)
{
    const std::string outcome = Outcome(status);
    if (!outcome.empty())
        m_pRecord->Journal().Said(outcome);
    m_pRecord->End(status);
    if (!outcome.empty())
        m_console.Write("corvane-upgrade: " + outcome + "\n", CTerminalConsole::Stream::Errors);
}

// The checks come in the order that tells an operator the most: the guard, what the options
// give, the package, the answers a run without a terminal lacks. The log begins once no other
// run holds the Corvane, so that a second run leaves no trace.
CTerminalApp::ExitStatus CTerminalApp::RunRecorded()
{
    // Without a terminal on standard input no question is read from it (a pipe or a closed
    // input must never be waited on or taken for answers), not even a box's OK.
    if (isatty(STDIN_FILENO) != 1)
        m_console.EndAnswers();
    std::string version;
    if (!CheckSingleInstance() || !CheckGivenAddress() || !CheckGivenUser() || !OpenLog() ||
        !CheckPackage(version) || !CheckUnattended() || !TakeGivenAnswers() || EndedBeforeRun())
        return kNotStarted;
    if (m_options.check)
        return CheckReadiness();
    if (!AskToGoOn(version))
        return kNotUpgraded;
    const ExitStatus status = RunProgress(CUpgradeWorker::Road::Upgrade);
    return m_missingOption != nullptr ? kNotStarted : status;
}

// A check changes nothing, so it asks nothing to go on. Not ready includes an appliance that
// could not be found (even for want of --address): the check did run.
CTerminalApp::ExitStatus CTerminalApp::CheckReadiness()
{
    if (RunProgress(CUpgradeWorker::Road::Check) != kUpgraded)
        return kNotUpgraded;
    const std::string needed = m_readiness.upgradeNeeded ? "yes" : "no";
    m_console.Write("Corvane address: " + m_readiness.address +
                        "\nCorvane version: " + CPrintableText::From(m_readiness.applianceVersion) +
                        "\nPackage version: " + CPrintableText::From(m_readiness.packageVersion) +
                        "\nUpgrade needed: " + needed + "\n",
                    CTerminalConsole::Stream::Results);
    return kUpgraded;
}

// --discover stands alone; --check asks nothing to go on, so --yes has no place beside it.
bool CTerminalApp::CheckRoadOptions()
{
    const bool runOptions = m_options.address || m_options.user || m_options.passwordFile ||
                            m_options.yes || m_options.log || m_options.check;
    if (m_options.discover && runOptions)
    {
        Complain("--discover takes no other option than --json");
        return false;
    }
    if (m_options.check && m_options.yes)
    {
        Complain("--check changes nothing and asks nothing to go on: leave out --yes");
        return false;
    }
    return true;
}

CTerminalApp::ExitStatus CTerminalApp::Discover()
{
    CSteadyClock clock(m_timeScale);
    return CApplianceList(clock, m_operator, m_options.json).Run() ? kUpgraded : kNotUpgraded;
}

bool CTerminalApp::CheckPackage(std::string& version)
{
    CJournalOperator journalOperator(m_operator, m_pRecord->Journal());
    CPackageFiles package(m_files, journalOperator);
    if (package.CheckRequiredFiles() && package.ReadPackageVersion(version) &&
        CPackageSums(m_files, journalOperator).Check(package.Pinned()))
    {
        m_pinned = package.Pinned();
        m_pRecord->Journal().Started(version, m_options.address.value_or(std::string()));
        m_pRecord->Journal().PackageChecked(m_pinned);
        return true;
    }
    char folder[4096];
    Complain(std::string("the upgrade package in ") +
             (getcwd(folder, sizeof folder) != nullptr ? folder : "the current folder") +
             " is not complete; run corvane-upgrade in the folder of a whole upgrade package");
    return false;
}

bool CTerminalApp::OpenLog()
{
    std::string error;
    if (m_pRecord->OpenLog(error))
        return true;
    Complain(error);
    return false;
}

// A signal that asks the program to end, before anything was sent, ends it at once.
bool CTerminalApp::EndedBeforeRun()
{
    const CRunSignals::Arrivals arrivals = m_signals.Take();
    if (arrivals.hangUp)
        m_console.EndAnswers();
    if (!arrivals.terminate && arrivals.presses == 0)
        return false;
    Complain(std::string(arrivals.terminate ? "SIGTERM" : "Ctrl-C") + kEndedBeforeRun);
    return true;
}

// Without a terminal on standard input no question is read from it (a pipe or a closed input
// must never be waited on or taken for answers): the options must answer every question that
// is sure to come, and this is known before anything is sent.
bool CTerminalApp::CheckUnattended()
{
    if (isatty(STDIN_FILENO) == 1)
        return true;
    std::string missing;
    // A check asks nothing to go on: only the login must be given.
    for (const auto& [given, option] :
         {std::pair{m_options.yes || m_options.check, "--yes"},
          std::pair{m_options.user.has_value(), "--user"},
          std::pair{m_options.passwordFile.has_value(), "--password-file"}})
        if (!given)
            missing += (missing.empty() ? "" : ", ") + std::string(option);
    if (missing.empty())
        return true;
    Complain("there is no terminal on standard input to answer the questions: give " + missing);
    return false;
}

// The address dialog refuses a text that is no IPv4 address, or one that no Corvane can have;
// given on the command line, it ends the program before anything is sent.
bool CTerminalApp::CheckGivenAddress()
{
    if (!m_options.address)
        return true;
    std::string dotted;
    const CApplianceAddress::Verdict verdict = CApplianceAddress::Judge(*m_options.address, dotted);
    if (verdict == CApplianceAddress::Verdict::Possible)
        return true;
    const std::string given = CPrintableText::From(*m_options.address);
    if (verdict == CApplianceAddress::Verdict::NotIpv4)
        Complain(
            "--address needs an IPv4 address, four numbers from 0 to 255 separated by dots: '" +
            given + "' is none");
    else
        Complain("--address needs the address of a Corvane: " + dotted + " " +
                 CApplianceAddress::Reason(verdict));
    return false;
}

// The login dialog takes no longer name; a control character would be sent as it is, and a line
// feed would end the name early and make the password the next name.
bool CTerminalApp::CheckGivenUser()
{
    if (!m_options.user)
        return true;
    if (m_options.user->size() > CTerminalOperator::kMaxLoginChars)
    {
        Complain("the name given by --user is longer than 30 characters");
        return false;
    }
    if (!CPrintableText::HasControlCharacter(*m_options.user))
        return true;
    Complain("the name given by --user holds a control character: '" +
             CPrintableText::From(*m_options.user) + "'");
    return false;
}

bool CTerminalApp::TakeGivenAnswers()
{
    m_given.yes = m_options.yes;
    if (m_options.user.has_value() != m_options.passwordFile.has_value())
    {
        Complain("--user and --password-file answer the login together: give both");
        return false;
    }
    if (!m_options.user)
        return true;
    std::string password;
    std::string error;
    if (!CPasswordFile::Read(*m_options.passwordFile, password, error, m_signals.Fd()))
    {
        // A signal that cut the wait short says so itself.
        if (!EndedBeforeRun())
            Complain(error);
        return false;
    }
    m_given.user = m_options.user;
    m_given.password = std::move(password);
    return true;
}

bool CTerminalApp::CheckSingleInstance()
{
    switch (m_instanceLock.Acquire(m_options.address.value_or(std::string())))
    {
    case CInstanceLock::Result::Acquired:
        return true;
    case CInstanceLock::Result::Taken:
    case CInstanceLock::Result::Failed:
        // A script that finds its run refused learns why: no Windows box about a modem here.
        break;
    }
    Complain(m_instanceLock.Reason());
    return false;
}

bool CTerminalApp::AskToGoOn(const std::string& version)
{
    const CTerminalConsole::CSection section(m_console);
    CTerminalDialog dialog(m_console, m_signals.Wake());
    const std::vector<std::string> lines = {texts::kIntroPrefix + CPrintableText::From(version) +
                                                ".",
                                            texts::kIntroIdle, texts::kIntroNote};
    int answer = box::kIdOk;
    if (m_given.yes)
    {
        dialog.ShowCaption(texts::kIntroCaption, lines, CTerminalConsole::Stream::Results);
        m_console.Write(std::string(texts::kOk) + CTerminalOperator::kGivenByYes + "\n",
                        CTerminalConsole::Stream::Results);
    }
    else
    {
        dialog.ShowCaption(texts::kIntroCaption, lines);
        answer = dialog.Choose({{texts::kOk, box::kIdOk}, {texts::kCancel, box::kIdCancel}},
                               box::kIdCancel);
    }
    m_pRecord->Journal().Asked(texts::kIntroCaption, texts::kIntroPrefix + version + ".",
                               CJournalOperator::ButtonName(answer));
    return answer == box::kIdOk;
}

CTerminalApp::ExitStatus CTerminalApp::RunProgress(CUpgradeWorker::Road road)
{
    CQueueNotifier notifier;
    CTerminalProgressView view(m_console, m_signals.Wake(), m_tickPeriod);
    CProgressModel model(view);
    model.PrepareBars();
    view.Repaint();
    CRunSignals::SetRunStatus(kRunStarting);
    const CUpgradeWorker worker(notifier, m_console, m_bCancelRequested, m_timeScale,
                                m_pRecord->Journal(), m_given,
                                m_options.address.value_or(std::string()), road, m_pinned);
    bool upgraded = false;
    for (;;)
    {
        Wait(notifier, view);
        OnSignals(model, view);
        if (ApplyNotifications(notifier, model, upgraded))
            break;
        if (CRunSignals::Terminated() && CRunSignals::InFirstRestart())
            EndDuringRestart();
        if (view.NextTick() && std::chrono::steady_clock::now() >= *view.NextTick())
        {
            view.TickTaken();
            model.OnTimer();
        }
        view.Flush();
        m_pRecord->Journal().Progressed(view.OverallPercent(), view.StepPercent());
    }
    m_console.EndProgress();
    m_missingOption = worker.MissingOption();
    m_readiness = worker.Readiness();
    return upgraded ? kUpgraded : kNotUpgraded;
}

// The worker only waits for the Corvane to come back; ending the program there loses nothing and
// spares a service manager the wait, which its stop time-out might cut short with SIGKILL.
void CTerminalApp::EndDuringRestart()
{
    Complain(kEndedInRestart);
    Finish(kNotUpgraded);
    std::fflush(nullptr);
    _exit(kNotUpgraded);
}

// Until a notification, a signal, the timer's tick or the next second of the elapsed time.
void CTerminalApp::Wait(const CQueueNotifier& notifier, const CTerminalProgressView& view)
{
    int timeout = -1;
    for (const auto& when : {view.NextTick(), view.NextRedraw()})
        if (when)
            timeout = timeout < 0 ? MillisecondsUntil(*when)
                                  : std::min(timeout, MillisecondsUntil(*when));
    pollfd waits[2] = {{notifier.Fd(), POLLIN, 0}, {m_signals.Fd(), POLLIN, 0}};
    if (poll(waits, 2, timeout) < 0 && errno != EINTR)
        throw std::system_error(errno, std::generic_category(), "poll for notifications");
}

// True when the final notification has closed the progress block.
bool CTerminalApp::ApplyNotifications(CQueueNotifier& notifier, CProgressModel& model,
                                      bool& upgraded)
{
    for (const CQueueNotifier::Notification& notification : notifier.TakeAll())
    {
        if (notification.text != nullptr)
            CRunSignals::SetRunStatus(notification.text);
        const CProgressModel::Result result =
            model.Apply(notification.message, notification.text, notification.amount);
        if (result == CProgressModel::Result::Close)
        {
            upgraded = notification.message == WM_UPGRADE_DONE;
            return true;
        }
    }
    return false;
}

void CTerminalApp::OnSignals(CProgressModel& model, const CTerminalProgressView& view)
{
    const CRunSignals::Arrivals arrivals = m_signals.Take();
    if (arrivals.hangUp)
    {
        Complain(kHungUp);
        m_console.EndAnswers();
    }
    if (arrivals.terminate)
        OnTerminate(model, view);
    if (arrivals.presses > 0)
        OnInterrupt(model, view);
}

// Ctrl-C: a question of the worker's that waits takes it as its Cancel; otherwise it is the
// progress window's close box, which asks only once the cancel has become available.
void CTerminalApp::OnInterrupt(CProgressModel& model, const CTerminalProgressView& view)
{
    if (m_console.InterruptPrompt() || !view.IsCancelEnabled())
        return;
    const bool confirmed = model.OnCancel();
    m_pRecord->Journal().Asked(texts::kConfirmCancelTitle, texts::kConfirmCancel,
                               confirmed ? "Yes" : "No");
    if (!confirmed)
        return;
    m_bCancelRequested = 1;
    model.ShowCancelling();
    m_pRecord->Journal().Noted(model.Note());
}

// SIGTERM: the request of a confirmed Ctrl-C, made without asking, and any question still to
// come is cancelled. Before the copy the run cannot stop in between (it restarts the Corvane);
// it then stops at the confirmation, its first safe point.
void CTerminalApp::OnTerminate(CProgressModel& model, const CTerminalProgressView& view)
{
    Complain(kTerminated);
    m_console.EndAnswers();
    if (m_bCancelRequested.exchange(1) == 0 && view.IsCancelEnabled())
    {
        model.ShowCancelling();
        m_pRecord->Journal().Noted(model.Note());
    }
}

// A run whose output was lost or that a signal reached tells its end where it still can, and
// after SIGTERM what it left on the Corvane; empty when there is nothing to tell.
std::string CTerminalApp::Outcome(ExitStatus status) const
{
    const bool disturbed =
        CRunSignals::Terminated() || CRunSignals::HungUp() || m_console.OutputLost();
    // A check upgrades nothing; its own lines and status tell how it ended.
    if (!disturbed || status == kNotStarted || m_options.check)
        return std::string();
    if (status == kUpgraded)
        return kOutcomeUpgraded;
    if (CRunSignals::Terminated() && CRunSignals::RestartedBeforeCopy())
        return std::string(kOutcomeNotUpgraded) + " " + CTerminalOperator::kMailCheckingOff;
    return kOutcomeNotUpgraded;
}

void CTerminalApp::Complain(const std::string& message)
{
    m_console.Write("corvane-upgrade: " + message + "\n", CTerminalConsole::Stream::Errors);
    // Options that cannot go together are refused before the record exists, as the parser
    // refuses an unknown one.
    if (m_pRecord != nullptr)
        m_pRecord->Journal().Said(message);
}
