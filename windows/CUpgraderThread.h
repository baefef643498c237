#pragma once
#include "engine/CUpgrader.h"
#include "frontend/CJournalNotifier.h"
#include "frontend/CJournalOperator.h"
#include "platform/win32/CThreadNotifier.h"
#include "platform/win32/CWin32Clock.h"
#include "platform/win32/CWin32FileSystem.h"
#include "platform/win32/CWin32ProcessLauncher.h"
#include "platform/win32/CWin32Registry.h"
#include "platform/win32/CWinInet.h"
#include "platform/win32/CWorkerThread.h"
#include "windows/CWindowsOperator.h"

#include <atomic>
#include <memory>

// The worker thread of the upgrade: owns the Windows adapters of the worker's ports for the
// thread's life and runs CUpgrader on them. Its notifications go to the UI thread uiThreadId, and
// with its boxes and traffic to the run's journal, which the thread keeps alive as long as it
// runs (the program may end before its worker). A Cancel of the operator's that ends the run
// sets operatorCancelled.
class CUpgraderThread : public CWorkerThread
{
public:
    // pinned: the package as the check read it, sent only so.
    CUpgraderThread(unsigned long uiThreadId, const std::atomic<int>& cancelRequested,
                    std::atomic<int>& operatorCancelled, std::shared_ptr<IRunJournal> journal,
                    CPinnedPackage pinned);

protected:
    bool InitInstance() override;

private:
    const std::shared_ptr<IRunJournal> m_pJournal;
    CWin32Clock m_clock;
    CThreadNotifier m_notifier;
    CWindowsOperator m_operator;
    CJournalNotifier m_journalNotifier;
    CJournalOperator m_journalOperator;
    CWin32FileSystem m_files;
    CWinInet m_internet;
    CWin32ProcessLauncher m_processes;
    CWin32Registry m_registry;
    CUpgrader m_upgrader;
};
