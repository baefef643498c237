#pragma once
#include "platform/posix/CPosixFileSystem.h"
#include "terminal/CInstanceLock.h"
#include "terminal/CInterruptSignal.h"
#include "terminal/CRunRecord.h"
#include "terminal/CTerminalConsole.h"
#include "terminal/CTerminalOperator.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

class CProgressModel;
class CQueueNotifier;
class CTerminalProgressView;

// The terminal program's UI thread, in the Windows program's order: refuses a second copy,
// checks the package in the working folder, shows the introduction and asks to go on, then runs
// the worker and applies its notifications to the progress block until the final one.
class CTerminalApp
{
public:
    enum ExitStatus
    {
        kUpgraded = 0,    // the Corvane reports the package version
        kNotUpgraded = 1, // the run failed, was cancelled, or the operator did not go on
        kNotStarted = 2   // another copy runs, or the package is incomplete
    };

    // With record.json, standard output carries only the JSON stream and the terminal's text
    // goes to standard error.
    CTerminalApp(double timeScale, std::chrono::milliseconds tickPeriod,
                 const CRunRecord::Options& record, const char* version);

    ExitStatus Run();

private:
    ExitStatus RunRecorded();
    bool CheckSingleInstance();
    bool AskToGoOn(const std::string& version);
    ExitStatus RunProgress();
    void Wait(const CQueueNotifier& notifier, const CTerminalProgressView& view);
    bool ApplyNotifications(CQueueNotifier& notifier, CProgressModel& model, bool& upgraded);
    void OnInterrupt(CProgressModel& model, const CTerminalProgressView& view);

    const double m_timeScale;
    const std::chrono::milliseconds m_tickPeriod;
    CInterruptSignal m_interrupt;
    CTerminalConsole m_console;
    CTerminalOperator m_operator;
    CPosixFileSystem m_files;
    CInstanceLock m_instanceLock;
    // Set once by the UI thread, read by the worker at fixed points of its run.
    std::atomic<int> m_bCancelRequested{0};
    const CRunRecord::Options m_recordOptions;
    const char* const m_szVersion;
    // Made once this copy is the only one, so a second copy leaves no trace.
    std::unique_ptr<CRunRecord> m_pRecord;
};
