#include "terminal/CTerminalApp.h"

#include "engine/CPackageFiles.h"
#include "frontend/CJournalOperator.h"
#include "frontend/CProgressModel.h"
#include "frontend/OperatorTexts.h"
#include "platform/MessageBoxStyle.h"
#include "platform/UpgradeMessages.h"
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

int MillisecondsUntil(std::chrono::steady_clock::time_point when)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        when - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}
} // namespace

CTerminalApp::CTerminalApp(double timeScale, std::chrono::milliseconds tickPeriod,
                           const CRunRecord::Options& record, const char* version)
    : m_timeScale(timeScale), m_tickPeriod(tickPeriod),
      m_console(STDIN_FILENO, record.json ? STDERR_FILENO : STDOUT_FILENO),
      m_operator(m_console, m_interrupt.Presses()), m_recordOptions(record), m_szVersion(version)
{
}

CTerminalApp::ExitStatus CTerminalApp::Run()
{
    if (!CheckSingleInstance())
        return kNotStarted;
    m_pRecord = std::make_unique<CRunRecord>(m_recordOptions, m_szVersion);
    const ExitStatus status = RunRecorded();
    m_pRecord->End(status);
    return status;
}

CTerminalApp::ExitStatus CTerminalApp::RunRecorded()
{
    CJournalOperator journalOperator(m_operator, m_pRecord->Journal());
    CPackageFiles package(m_files, journalOperator);
    std::string version;
    if (!package.CheckRequiredFiles() || !package.ReadPackageVersion(version))
        return kNotStarted;
    m_pRecord->Journal().Started(version);
    if (!AskToGoOn(version))
        return kNotUpgraded;
    return RunProgress();
}

bool CTerminalApp::CheckSingleInstance()
{
    switch (m_instanceLock.Acquire())
    {
    case CInstanceLock::Result::Acquired:
        return true;
    case CInstanceLock::Result::Taken:
        // As on Windows: the second copy ends without a word, the first goes on undisturbed.
        return false;
    case CInstanceLock::Result::Failed:
        break;
    }
    m_operator.ShowMessage(texts::kNoModem, std::string(texts::kTitlePrefix) + texts::kNoModemKind,
                           box::kOk);
    return false;
}

bool CTerminalApp::AskToGoOn(const std::string& version)
{
    const CTerminalConsole::CSection section(m_console);
    CTerminalDialog dialog(m_console, m_interrupt.Presses());
    const std::string text = texts::kIntroPrefix + version + ".";
    dialog.ShowCaption(texts::kIntroCaption, {text, texts::kIntroIdle, texts::kIntroNote});
    const int answer = dialog.Choose({{texts::kOk, box::kIdOk}, {texts::kCancel, box::kIdCancel}},
                                     box::kIdCancel);
    m_pRecord->Journal().Asked(texts::kIntroCaption, text, CJournalOperator::ButtonName(answer));
    return answer == box::kIdOk;
}

CTerminalApp::ExitStatus CTerminalApp::RunProgress()
{
    CQueueNotifier notifier;
    CTerminalProgressView view(m_console, m_interrupt.Presses(), m_tickPeriod);
    CProgressModel model(view);
    model.PrepareBars();
    view.Repaint();
    CInterruptSignal::SetRunStatus(kRunStarting);
    const CUpgradeWorker worker(notifier, m_console, m_bCancelRequested, m_timeScale,
                                m_pRecord->Journal());
    bool upgraded = false;
    for (;;)
    {
        Wait(notifier, view);
        if (m_interrupt.TakePresses() > 0)
            OnInterrupt(model, view);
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
    return upgraded ? kUpgraded : kNotUpgraded;
}

// Until a notification, a Ctrl-C, the timer's tick or the next second of the elapsed time.
void CTerminalApp::Wait(const CQueueNotifier& notifier, const CTerminalProgressView& view)
{
    int timeout = -1;
    for (const auto& when : {view.NextTick(), view.NextRedraw()})
        if (when)
            timeout = timeout < 0 ? MillisecondsUntil(*when)
                                  : std::min(timeout, MillisecondsUntil(*when));
    pollfd waits[2] = {{notifier.Fd(), POLLIN, 0}, {m_interrupt.Fd(), POLLIN, 0}};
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
            CInterruptSignal::SetRunStatus(notification.text);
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
