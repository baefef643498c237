/*
 * Builds the worker's Windows adapters, wraps the notifier and operator so they also write to the
 * shared journal, and hands them all to CUpgrader together with the pinned package.
 */
#include "windows/CUpgraderThread.h"

#include "frontend/RunJournal.h"
#include "frontend/TimeScale.h"

// Members are built in declaration order, so the journal, notifier and operator exist before the
// wrappers and CUpgrader take references to them.
CUpgraderThread::CUpgraderThread(unsigned long uiThreadId, const std::atomic<int>& cancelRequested,
                                 std::atomic<int>& operatorCancelled,
                                 std::shared_ptr<IRunJournal> journal, CPinnedPackage pinned)
    : m_pJournal(std::move(journal)), m_clock(kTimeScale), m_notifier(uiThreadId),
      m_operator(m_pJournal.get(), &operatorCancelled), m_journalNotifier(m_notifier, *m_pJournal),
      m_journalOperator(m_operator, *m_pJournal),
      m_upgrader(CUpgraderPorts{m_clock, m_journalNotifier, m_journalOperator, m_files, m_internet,
                                m_processes, m_registry, cancelRequested, *m_pJournal})
{
    m_upgrader.PinPackage(std::move(pinned));
}

bool CUpgraderThread::InitInstance()
{
    return m_upgrader.InitInstance();
}
