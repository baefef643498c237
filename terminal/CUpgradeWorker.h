#pragma once
#include "engine/CUpgrader.h"
#include "frontend/CJournalNotifier.h"
#include "frontend/CJournalOperator.h"
#include "platform/posix/CCurlInternet.h"
#include "platform/posix/CMemoryRegistry.h"
#include "platform/posix/CPosixFileSystem.h"
#include "platform/posix/CPosixProcessLauncher.h"
#include "platform/posix/CSteadyClock.h"
#include "terminal/CGivenAnswers.h"
#include "terminal/CIpRouteLauncher.h"
#include "terminal/CSearchFailureEcho.h"
#include "terminal/CTerminalOperator.h"

#include <atomic>
#include <thread>

class INotifier;
class IRunJournal;

// The worker thread of the terminal program: the native adapters of the worker's ports and the
// thread that runs CUpgrader on them, started at construction and joined at destruction. A Linux
// desk has no Internet Explorer, so the run starts without the browser prerequisite; the empty
// registry is never read. The run's notifications, boxes and traffic go to journal as well. The
// thread takes none of the operator's signals: they are the UI thread's to answer, and the run's
// own waits are not cut short by them.
class CUpgradeWorker
{
public:
    enum class Road
    {
        Upgrade, // the whole run
        Check    // the run up to its first change: the appliance's readiness
    };

    // address: as if typed into the address dialog; empty: the run finds its appliance.
    // pinned: the package as the check read it, sent only so.
    CUpgradeWorker(INotifier& notifier, CTerminalConsole& console,
                   const std::atomic<int>& cancelRequested, double timeScale, IRunJournal& journal,
                   const CGivenAnswers& given, const std::string& address, Road road,
                   const CPinnedPackage& pinned);
    ~CUpgradeWorker();
    CUpgradeWorker(const CUpgradeWorker&) = delete;
    CUpgradeWorker& operator=(const CUpgradeWorker&) = delete;

    // The option a question of the run needed and did not have; null when none.
    const char* MissingOption() const { return m_operator.MissingOption(); }

    // What the check found. Set before the check's final notification is posted, so it may be
    // read once that notification has arrived.
    const CReadiness& Readiness() const { return m_readiness; }

private:
    void Run(std::string address, Road road, CPinnedPackage pinned);

    INotifier& m_notifier;
    CSearchFailureEcho m_runLog;
    CSteadyClock m_clock;
    CTerminalOperator m_operator;
    CJournalNotifier m_journalNotifier;
    CJournalOperator m_journalOperator;
    CPosixFileSystem m_files;
    CCurlInternet m_internet;
    CPosixProcessLauncher m_spawner;
    CIpRouteLauncher m_processes;
    CMemoryRegistry m_registry;
    CUpgrader m_upgrader;
    CReadiness m_readiness;
    std::thread m_thread; // last: it starts once everything above exists
};
