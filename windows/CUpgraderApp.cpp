/*
 * Drives one run of the upgrade on the UI thread. InitInstance refuses a second copy, opens the
 * run's log and hands the rest to RunRecorded. RunRecorded checks the sockets and the package,
 * asks through the introduction dialog, opens the progress window and starts the worker with the
 * shared cancel flags, log and pinned package. The message loop then routes the worker's
 * notifications to the progress window until the final one closes it and posts the quit message.
 * The ending written to the log comes from the upgraded flag and the two cancel flags.
 */
#include "windows/CUpgraderApp.h"

#include "engine/CPackageFiles.h"
#include "engine/CPackageSums.h"
#include "frontend/CJournalOperator.h"
#include "frontend/OperatorTexts.h"
#include "platform/Socket.h"
#include "platform/UpgradeMessages.h"
#include "resources/resource.h"
#include "windows/CIntroDlg.h"
#include "windows/CNotificationText.h"
#include "windows/CProgressDlg.h"
#include "windows/CRunLogLocation.h"
#include "windows/CUpgraderThread.h"

#include <commctrl.h>

namespace
{
const char kInstanceMapName[] = "UpgraderTestMap";
constexpr DWORD kInstanceMapSize = 32;

const char kProgramAndVersion[] = "CorvaneUpgrader " CORVANE_VERSION;
const char kNoProgressWindow[] =
    "Could not create upgrade dialog box. Your computer memory may be low. Restart the computer "
    "and run the Corvane upgrade utility again.";
const char kLogNotWrittenKind[] = "Cannot write log";
const char kLogNotWritten[] = "The log of this run could not be written. It should have been ";
const char kLogNotWrittenAdvice[] =
    ". Make sure that the folder exists and that you may write to it, so that the next run "
    "leaves a log to send to support.";
const char kNoWorker[] =
    "Cannot start the upgrade. Your computer memory may be low. Restart the computer and run the "
    "Corvane upgrade utility again.";
} // namespace

CUpgraderApp::CUpgraderApp() = default;

CUpgraderApp::~CUpgraderApp() = default;

// A plain cast: the program's one application object is the CUpgraderApp in WinMain.cpp.
CUpgraderApp& CUpgraderApp::Get()
{
    return static_cast<CUpgraderApp&>(*Instance());
}

bool CUpgraderApp::InitInstance()
{
    if (!CheckSingleInstance())
        return false;
    m_pLog = CRunLogLocation::OpenNewLog(kProgramAndVersion);
    // RunRecorded runs in full before Ended records its result, so the log holds every step before
    // its ending; the second argument is always 0 here.
    m_pLog->Ended(RunRecorded(), 0);
    if (!m_pLog->IsWriting())
        TellLogNotWritten();
    return false;
}

CRunLogWriter::Ending CUpgraderApp::RunRecorded()
{
    using Ending = CRunLogWriter::Ending;
    if (!StartSockets())
        return Ending::Refused;
    // The progress window's bars are common controls.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);

    CIntroDlg intro;
    if (!CheckRequiredFiles())
        return Ending::Refused;
    std::string version;
    CJournalOperator journalOperator = RecordedOperator();
    // Reading the version and checking the sums both take the recorded operator; either one
    // failing refuses the run before the introduction dialog shows.
    if (!CPackageFiles(m_files, journalOperator).ReadPackageVersion(version) ||
        !CheckPackageSums())
        return Ending::Refused;
    m_pLog->Started(version, std::string());
    m_pLog->PackageChecked(m_pinned);
    intro.m_strText = texts::kIntroPrefix + version + ".";
    // The answer is recorded whatever it is; anything but IDOK counts as the operator cancelling.
    const int answer = static_cast<int>(intro.DoModal());
    m_pLog->Asked(texts::kIntroCaption, intro.m_strText, CJournalOperator::ButtonName(answer));
    if (answer != IDOK)
        return Ending::Cancelled;

    if (!CreateProgressWindow())
        return Ending::Refused;
    m_pProgressDlg->PrepareBars();
    ShowWindow(m_pProgressDlg->Handle(), SW_SHOWNORMAL);
    UpdateWindow(m_pProgressDlg->Handle());
    // Without its worker the window would wait for a notification that never comes.
    const bool started = StartWorker();
    if (started)
        RunMessageLoop();
    else
        ShowFailure(kNoWorker, "Cannot start upgrade");
    if (m_pProgressDlg)
        CloseProgressWindow();
    return started ? RunEnding() : Ending::Refused;
}

// A run that did not upgrade was cancelled when the operator asked for it: in the progress
// window, or by Cancel in a dialog that ends the run.
CRunLogWriter::Ending CUpgraderApp::RunEnding() const
{
    if (m_bUpgraded)
        return CRunLogWriter::Ending::Upgraded;
    if (m_bCancelRequested != 0 || m_bOperatorCancelled != 0)
        return CRunLogWriter::Ending::Cancelled;
    return CRunLogWriter::Ending::NotUpgraded;
}

// Support asks for the log of a run: an operator whose run left none learns where it should
// have been, after every box of the run, so that those stay as they are and in their order.
void CUpgraderApp::TellLogNotWritten()
{
    // The path the writer chose comes first, then the folder, then the folder written with the
    // environment variable when Windows gave no folder either.
    std::string where = m_pLog->Path();
    if (where.empty())
        where = CRunLogLocation::Folder();
    if (where.empty())
        where = std::string("%LOCALAPPDATA%\\") + CRunLogLocation::kSubfolder;
    m_operator.ShowMessage(std::string(kLogNotWritten) + where + kLogNotWrittenAdvice,
                           std::string(texts::kTitlePrefix) + kLogNotWrittenKind,
                           MB_OK | MB_SETFOREGROUND);
}

bool CUpgraderApp::CheckSingleInstance()
{
    const HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0,
                                              kInstanceMapSize, kInstanceMapName);
    // Read at once: a mapping whose name was already taken still returns a handle, and only the
    // last error tells the two cases apart.
    const DWORD error = GetLastError();
    // Before the log: only the copy that runs opens one.
    if (mapping == nullptr)
    {
        m_operator.ShowMessage(texts::kNoModem,
                               std::string(texts::kTitlePrefix) + texts::kNoModemKind,
                               MB_OK | MB_SETFOREGROUND);
        return false;
    }
    // Kept open for the life of the process: the name marks this copy as running.
    m_instanceMapping.Reset(mapping);
    // A second copy returns false without showing any box.
    return error != ERROR_ALREADY_EXISTS;
}

bool CUpgraderApp::StartSockets()
{
    m_pSockets = std::make_unique<CSocketLibrary>();
    if (m_pSockets->IsStarted())
        return true;
    RecordedOperator().ShowApplicationMessage(ProgramString(IDS_SOCKETS_FAILED));
    return false;
}

bool CUpgraderApp::CheckRequiredFiles()
{
    CJournalOperator journalOperator = RecordedOperator();
    CPackageFiles package(m_files, journalOperator);
    const bool checked = package.CheckRequiredFiles();
    // The pinned package is kept even when the check fails; CheckPackageSums and the worker use it
    // afterwards.
    m_pinned = package.Pinned();
    return checked;
}

bool CUpgraderApp::CheckPackageSums()
{
    CJournalOperator journalOperator = RecordedOperator();
    return CPackageSums(m_files, journalOperator).Check(m_pinned);
}

CJournalOperator CUpgraderApp::RecordedOperator()
{
    // A new wrapper on each call, over the same operator and log.
    return CJournalOperator(m_operator, *m_pLog);
}

bool CUpgraderApp::CreateProgressWindow()
{
    m_pProgressDlg = std::make_unique<CProgressDlg>();
    if (!m_pProgressDlg->Create())
    {
        ShowFailure(kNoProgressWindow, "Error");
        return false;
    }
    SetMainWindow(m_pProgressDlg->Handle());
    return true;
}

bool CUpgraderApp::StartWorker()
{
    // ThreadId() is this UI thread's id, where the worker posts its notifications; the flags are
    // passed by reference and the log is shared.
    m_pWorkerThread = CWorkerThread::Begin(std::make_unique<CUpgraderThread>(
        ThreadId(), m_bCancelRequested, m_bOperatorCancelled, m_pLog, m_pinned));
    return m_pWorkerThread != nullptr;
}

void CUpgraderApp::RunMessageLoop()
{
    // Idle work runs once after each batch of messages: OnIdle is called with counts 0, 1, 2 and
    // so on until it returns false, and then not again until a new message arrives.
    bool idleDone = false;
    while (m_bLoopDone == 0)
    {
        while (IsMessageWaiting())
        {
            idleDone = false;
            if (!PumpMessage())
            {
                m_bLoopDone = 1;
                PostQuitMessage(0);
                break;
            }
        }
        if (!idleDone)
        {
            for (long count = 0; OnIdle(count); ++count)
            {
            }
            idleDone = true;
        }
        // Waiting with the quit message already taken would wait for nothing.
        if (m_bLoopDone == 0)
            WaitMessage();
    }
}

bool CUpgraderApp::PreTranslateMessage(MSG& message)
{
    // Notifications are filtered here, before the base class handles the message; once the
    // progress window is gone they go straight on to the base.
    if (IsUpgradeNotification(message.message) && m_pProgressDlg)
    {
        const char* text = CNotificationText::FromWordParameter(message.wParam);
        const long amount = static_cast<long>(message.lParam);
        if (m_pProgressDlg->Apply(message.message, text, amount) == CProgressModel::Result::Close)
        {
            // Whether the run upgraded depends only on which notification closed the window:
            // WM_UPGRADE_DONE sets the flag, and any other closing notification clears it.
            m_bUpgraded = message.message == WM_UPGRADE_DONE;
            CloseProgressWindow();
        }
    }
    return CWin32Application::PreTranslateMessage(message);
}

void CUpgraderApp::RequestCancel()
{
    // The flag is set before the window changes, and the note then shown is written to the log.
    m_bCancelRequested = 1;
    if (m_pProgressDlg)
    {
        m_pProgressDlg->ShowCancelling();
        m_pLog->Noted(m_pProgressDlg->Note());
    }
}

void CUpgraderApp::CloseProgressWindow()
{
    m_pProgressDlg->DestroyWindow();
    m_pProgressDlg.reset();
    // The posted quit message is what ends RunMessageLoop.
    PostQuitMessage(0);
}

std::string CUpgraderApp::ProgramString(unsigned id) const
{
    char text[256] = {};
    // LoadStringA copies at most 255 characters plus the terminator; a missing string gives length
    // 0 and so an empty result.
    const int length = LoadStringA(ResourceInstance(), id, text, sizeof text);
    return std::string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

void CUpgraderApp::ShowFailure(const char* text, const char* kind)
{
    RecordedOperator().ShowMessage(text, std::string(texts::kTitlePrefix) + kind,
                                   MB_OK | MB_SETFOREGROUND);
}
