#include "terminal/CTerminalApp.h"

#include "engine/CPackageFiles.h"
#include "engine/CPackageSums.h"
#include "engine/CTransferPhase.h"
#include "frontend/CJournalOperator.h"
#include "frontend/CPrintableText.h"
#include "frontend/CProgressModel.h"
#include "frontend/OperatorTexts.h"
#include "link/CDottedAddress.h"
#include "platform/MessageBoxStyle.h"
#include "platform/UpgradeMessages.h"
#include "terminal/CPasswordFile.h"
#include "terminal/CQueueNotifier.h"
#include "terminal/CTerminalProgressView.h"
#include "terminal/CUpgradeWorker.h"

#include <algorithm>
#include <cerrno>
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
    const ExitStatus status = RunChecked();
    SayOutcome(status);
    return status;
}

CTerminalApp::ExitStatus CTerminalApp::RunChecked()
{
    if (!CheckSingleInstance() || !CheckGivenAddress() || !CheckUnattended() || !TakeGivenAnswers())
        return kNotStarted;
    m_pRecord = std::make_unique<CRunRecord>(
        CRunRecord::Options{m_options.json, m_options.log.value_or(std::string())}, m_szVersion);
    const ExitStatus status = RunRecorded();
    m_pRecord->End(status);
    return status;
}

CTerminalApp::ExitStatus CTerminalApp::RunRecorded()
{
    CJournalOperator journalOperator(m_operator, m_pRecord->Journal());
    CPackageFiles package(m_files, journalOperator);
    std::string version;
    if (!package.CheckRequiredFiles() || !package.ReadPackageVersion(version) ||
        !CPackageSums(m_files, journalOperator).Check(package.Pinned()))
        return kNotStarted;
    CTransferPhase::PinSentFiles(m_files, package.Pinned());
    m_pRecord->Journal().Started(version, m_options.address.value_or(std::string()));
    m_pRecord->Journal().PackageChecked(package.Pinned());
    if (!AskToGoOn(version))
        return kNotUpgraded;
    const ExitStatus status = RunProgress(package.Pinned());
    return m_missingOption != nullptr ? kNotStarted : status;
}

// Without a terminal on standard input no question is read from it (a pipe or a closed input
// must never be waited on or taken for answers): the options must answer every question that
// is sure to come, and this is known before anything is sent.
bool CTerminalApp::CheckUnattended()
{
    if (isatty(STDIN_FILENO) == 1)
        return true;
    m_console.EndAnswers();
    std::string missing;
    for (const auto& [given, option] :
         {std::pair{m_options.yes, "--yes"}, std::pair{m_options.user.has_value(), "--user"},
          std::pair{m_options.passwordFile.has_value(), "--password-file"}})
        if (!given)
            missing += (missing.empty() ? "" : ", ") + std::string(option);
    if (missing.empty())
        return true;
    Complain("there is no terminal on standard input to answer the questions: give " + missing);
    return false;
}

// The address dialog refuses a text that is no IPv4 address; given on the command line, it ends
// the program before anything is sent.
bool CTerminalApp::CheckGivenAddress()
{
    std::string dotted;
    if (!m_options.address || CDottedAddress::Normalise(*m_options.address, dotted))
        return true;
    Complain("--address needs an IPv4 address, four numbers from 0 to 255 separated by dots: '" +
             CPrintableText::From(*m_options.address) + "' is none");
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
    if (m_options.user->size() > CTerminalOperator::kMaxLoginChars)
    {
        Complain("the name given by --user is longer than 30 characters");
        return false;
    }
    std::string password;
    std::string error;
    if (!CPasswordFile::Read(*m_options.passwordFile, password, error))
    {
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
        // A second run that searches ends without a word, as on Windows; one at an appliance
        // names it.
        if (!m_instanceLock.Reason().empty())
            Complain(m_instanceLock.Reason());
        return false;
    case CInstanceLock::Result::Failed:
        break;
    }
    Complain(m_instanceLock.Reason());
    m_operator.ShowMessage(texts::kNoModem, std::string(texts::kTitlePrefix) + texts::kNoModemKind,
                           box::kOk);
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

CTerminalApp::ExitStatus CTerminalApp::RunProgress(const CPinnedPackage& pinned)
{
    CQueueNotifier notifier;
    CTerminalProgressView view(m_console, m_signals.Wake(), m_tickPeriod);
    CProgressModel model(view);
    model.PrepareBars();
    view.Repaint();
    CRunSignals::SetRunStatus(kRunStarting);
    const CUpgradeWorker worker(notifier, m_console, m_bCancelRequested, m_timeScale,
                                m_pRecord->Journal(), m_given,
                                m_options.address.value_or(std::string()), pinned);
    bool upgraded = false;
    for (;;)
    {
        Wait(notifier, view);
        OnSignals(model, view);
        if (ApplyNotifications(notifier, model, upgraded))
            break;
        if (view.NextTick() && std::chrono::steady_clock::now() >= *view.NextTick())
        {
            view.TickTaken();
            model.OnTimer();
        }
        view.Flush();
        m_pRecord->Journal().Progressed(view.OverallPercent(), view.StepPercent());
    }
    m_missingOption = worker.MissingOption();
    return upgraded ? kUpgraded : kNotUpgraded;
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

// A run whose output was lost or that a signal reached tells its end where it still can.
void CTerminalApp::SayOutcome(ExitStatus status)
{
    const bool disturbed =
        CRunSignals::Terminated() || CRunSignals::HungUp() || m_console.OutputLost();
    if (disturbed && status != kNotStarted)
        Complain(status == kUpgraded ? kOutcomeUpgraded : kOutcomeNotUpgraded);
}

void CTerminalApp::Complain(const std::string& message)
{
    m_console.Write("corvane-upgrade: " + message + "\n", CTerminalConsole::Stream::Errors);
}
