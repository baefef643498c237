#pragma once
#include "platform/posix/CPosixFileSystem.h"
#include "terminal/CGivenAnswers.h"
#include "terminal/CInstanceLock.h"
#include "terminal/CRunOptions.h"
#include "terminal/CRunRecord.h"
#include "terminal/CRunSignals.h"
#include "terminal/CTerminalConsole.h"
#include "terminal/CTerminalOperator.h"

#include <atomic>
#include <chrono>
#include <string>

class CPinnedPackage;
class CProgressModel;
class CQueueNotifier;
class CTerminalProgressView;

// The terminal program's UI thread, in the Windows program's order: settles what the command
// line answers, refuses a second run at the same appliance, checks the package in the working
// folder, shows the introduction and asks to go on, then runs the worker and applies its
// notifications to the progress block until the final one.
class CTerminalApp
{
public:
    enum ExitStatus
    {
        kUpgraded = 0,    // the Corvane reports the package version
        kNotUpgraded = 1, // the run failed, was cancelled, or the operator did not go on
        kNotStarted = 2   // another run holds the appliance, the package is incomplete, or a
                          // question had no one to answer it
    };

    // With options.json, standard output carries only the JSON stream and the terminal's text
    // goes to standard error.
    CTerminalApp(const CRunOptions& options, double timeScale, std::chrono::milliseconds tickPeriod,
                 const char* version);

    ExitStatus Run();

private:
    ExitStatus RunChecked();
    ExitStatus RunRecorded();
    bool CheckGivenAddress();
    bool TakeGivenAnswers();
    bool CheckUnattended();
    bool CheckSingleInstance();
    bool AskToGoOn(const std::string& version);
    ExitStatus RunProgress(const CPinnedPackage& pinned);
    void Wait(const CQueueNotifier& notifier, const CTerminalProgressView& view);
    bool ApplyNotifications(CQueueNotifier& notifier, CProgressModel& model, bool& upgraded);
    void OnSignals(CProgressModel& model, const CTerminalProgressView& view);
    void OnInterrupt(CProgressModel& model, const CTerminalProgressView& view);
    void OnTerminate(CProgressModel& model, const CTerminalProgressView& view);
    void SayOutcome(ExitStatus status);
    void Complain(const std::string& message);

    const CRunOptions m_options;
    const double m_timeScale;
    const std::chrono::milliseconds m_tickPeriod;
    CRunSignals m_signals;
    CTerminalConsole m_console;
    CTerminalOperator m_operator;
    CPosixFileSystem m_files;
    CInstanceLock m_instanceLock;
    CGivenAnswers m_given;
    const char* m_missingOption = nullptr;
    // Set once by the UI thread, read by the worker at fixed points of its run.
    std::atomic<int> m_bCancelRequested{0};
    const char* const m_szVersion;
    // Made once this copy may run, so a second copy leaves no trace.
    std::unique_ptr<CRunRecord> m_pRecord;
};
