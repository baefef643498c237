/*
 * Builds the worker's ports over the terminal and the journal, then runs one upgrade or one
 * readiness check on its own thread, which the destructor waits for. A failure of the terminal
 * itself ends the run as a failed upgrade.
 */
#include "terminal/CUpgradeWorker.h"

#include "frontend/RunJournal.h"
#include "platform/Notifier.h"
#include "platform/UpgradeMessages.h"
#include "terminal/CRunSignals.h"

#include <cstdio>
#include <exception>

CUpgradeWorker::CUpgradeWorker(INotifier& notifier, CTerminalConsole& console,
                               const std::atomic<int>& cancelRequested, double timeScale,
                               IRunJournal& journal, const CGivenAnswers& given,
                               const std::string& address, Road road,
                               const CPinnedPackage& pinned)
    : m_notifier(notifier), m_runLog(journal, console), m_clock(timeScale),
      m_operator(console, console.PromptInterrupt(), CTerminalConsole::Stream::Results, given),
      m_journalNotifier(notifier, journal), m_journalOperator(m_operator, journal),
      m_processes(m_spawner),
      m_upgrader(CUpgraderPorts{m_clock, m_journalNotifier, m_journalOperator, m_files, m_internet,
                                m_processes, m_registry, cancelRequested, m_runLog}),
      m_thread(&CUpgradeWorker::Run, this, address, road, pinned)
{
}

CUpgradeWorker::~CUpgradeWorker()
{
    // Blocks until Run has returned, so every member the thread uses outlives it.
    m_thread.join();
}

void CUpgradeWorker::Run(std::string address, Road road, CPinnedPackage pinned)
{
    try
    {
        // Done first, before the address is given or any exchange starts.
        CRunSignals::BlockInThisThread();
        m_upgrader.GiveAddress(std::move(address));
        m_upgrader.PinPackage(std::move(pinned));
        if (road == Road::Check)
            m_upgrader.CheckAndReport(m_readiness);
        else
            m_upgrader.RunAndReport();
    }
    catch (const std::exception& error)
    {
        // The terminal itself failed (a write, a poll); the run cannot go on without it.
        std::fprintf(stderr, "corvane-upgrade: %s\n", error.what());
        // Goes through the journal notifier, so the failure is journaled as well as notified, and
        // the UI thread gets an end of the run.
        m_journalNotifier.Post(WM_UPGRADE_FAILED, nullptr, 0);
    }
}
