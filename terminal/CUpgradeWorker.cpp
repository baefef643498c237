#include "terminal/CUpgradeWorker.h"

#include "platform/UpgradeMessages.h"
#include "platform/Notifier.h"

#include <cstdio>
#include <exception>

CUpgradeWorker::CUpgradeWorker(INotifier& notifier, CTerminalConsole& console,
                               const std::atomic<int>& cancelRequested, double timeScale)
    : m_notifier(notifier), m_clock(timeScale), m_operator(console, console.PromptInterrupt()),
      m_processes(m_spawner),
      m_upgrader(CUpgraderPorts{m_clock, notifier, m_operator, m_files, m_internet, m_processes,
                                m_registry, cancelRequested}),
      m_thread(&CUpgradeWorker::Run, this)
{
}

CUpgradeWorker::~CUpgradeWorker()
{
    m_thread.join();
}

void CUpgradeWorker::Run()
{
    try
    {
        m_upgrader.RunAndReport();
    }
    catch (const std::exception& error)
    {
        // The terminal itself failed (a write, a poll); the run cannot go on without it.
        std::fprintf(stderr, "corvane-upgrade: %s\n", error.what());
        m_notifier.Post(WM_UPGRADE_FAILED, nullptr, 0);
    }
}
