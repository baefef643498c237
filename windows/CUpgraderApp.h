#pragma once
#include "engine/CPinnedPackage.h"
#include "frontend/CJournalOperator.h"
#include "frontend/CRunLogWriter.h"
#include "platform/win32/CScopedHandle.h"
#include "platform/win32/CWin32Application.h"
#include "platform/win32/CWin32FileSystem.h"
#include "windows/CWindowsOperator.h"

#include <atomic>
#include <memory>
#include <string>

class CProgressDlg;
class CSocketLibrary;
class CWorkerThread;

// The upgrade utility's application object, on the UI thread: refuses a second copy, starts the
// socket library, checks the package, shows the introduction dialog, then opens the progress
// window, starts the worker and pumps messages until the worker's final notification has closed
// the window. The worker's notifications reach the progress window through PreTranslateMessage.
class CUpgraderApp : public CWin32Application
{
public:
    CUpgraderApp();
    ~CUpgraderApp() override;

    static CUpgraderApp& Get();

    // The whole start-up and run; always false, so no further message loop runs.
    bool InitInstance() override;
    bool PreTranslateMessage(MSG& message) override;

    bool CheckSingleInstance();
    // Keeps what the check read of the package in m_pinned.
    bool CheckRequiredFiles();
    void RunMessageLoop();
    void RequestCancel();
    // The record of this run; never null once the run has begun.
    CRunLogWriter& Log() { return *m_pLog; }

    // Set once by the UI thread, read by the worker at fixed points of its run.
    std::atomic<int> m_bCancelRequested{0};
    // Set by the worker when the operator's Cancel in one of its dialogs ended the run.
    std::atomic<int> m_bOperatorCancelled{0};

private:
    // Start-up and the run after the single-instance guard, with the log open; tells how the
    // run ended.
    CRunLogWriter::Ending RunRecorded();
    CRunLogWriter::Ending RunEnding() const;
    void TellLogNotWritten();
    // The UI thread's boxes, each recorded in the run's log.
    CJournalOperator RecordedOperator();
    bool StartSockets();
    // The package's own checksums, and the files the run sends pinned.
    bool CheckPackageSums();
    bool CreateProgressWindow();
    bool StartWorker();
    void CloseProgressWindow();
    std::string ProgramString(unsigned id) const;
    void ShowFailure(const char* text, const char* kind);

    std::unique_ptr<CProgressDlg> m_pProgressDlg;
    // Shared with the worker, which may outlive this object when the program ends.
    std::shared_ptr<CRunLogWriter> m_pLog;
    CWorkerThread* m_pWorkerThread = nullptr;
    int m_bLoopDone = 0;
    bool m_bUpgraded = false;

    CKernelHandle m_instanceMapping;
    std::unique_ptr<CSocketLibrary> m_pSockets;
    CWindowsOperator m_operator;
    CWin32FileSystem m_files;
    CPinnedPackage m_pinned;
};
