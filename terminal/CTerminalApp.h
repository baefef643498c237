#pragma once
#include "engine/CPinnedPackage.h"
#include "engine/CReadiness.h"
#include "platform/posix/CPosixFileSystem.h"
#include "terminal/CGivenAnswers.h"
#include "terminal/CInstanceLock.h"
#include "terminal/CRunOptions.h"
#include "terminal/CRunRecord.h"
#include "terminal/CRunSignals.h"
#include "terminal/CTerminalConsole.h"
#include "terminal/CTerminalOperator.h"
#include "terminal/CUpgradeWorker.h"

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
// notifications to the progress block until the final one. A check runs the worker's road up
// to its first change and prints what it found; a discovery only lists the appliances.
class CTerminalApp
{
public:
    enum ExitStatus
    {
        kUpgraded = 0,    // the Corvane reports the package version; a check found it ready;
                          // a discovery heard at least one
        kNotUpgraded = 1, // the run failed, was cancelled, or the operator did not go on; the
                          // check found it not ready; no appliance answered the discovery
        kNotStarted = 2   // another run holds the appliance, the guard cannot be used, an option
                          // was refused, the package is incomplete, a question had no one to
                          // answer it, or a signal came before anything was sent
    };

    // With options.json, standard output carries only the JSON stream and the terminal's text
    // goes to standard error.
    CTerminalApp(const CRunOptions& options, double timeScale, std::chrono::milliseconds tickPeriod,
                 const char* version);

    ExitStatus Run();

private:
    ExitStatus RunRecorded();
    bool CheckGivenAddress();
    bool CheckGivenUser();
    bool CheckPackage(std::string& version);
    bool EndedBeforeRun();
    bool OpenLog();
    bool TakeGivenAnswers();
    bool CheckUnattended();
    bool CheckSingleInstance();
    bool AskToGoOn(const std::string& version);
    ExitStatus RunProgress(CUpgradeWorker::Road road);
    ExitStatus CheckReadiness();
    bool CheckRoadOptions();
    ExitStatus Discover();
    void Wait(const CQueueNotifier& notifier, const CTerminalProgressView& view);
    bool ApplyNotifications(CQueueNotifier& notifier, CProgressModel& model, bool& upgraded);
    void OnSignals(CProgressModel& model, const CTerminalProgressView& view);
    void OnInterrupt(CProgressModel& model, const CTerminalProgressView& view);
    void OnTerminate(CProgressModel& model, const CTerminalProgressView& view);
    [[noreturn]] void EndDuringRestart();
    void Finish(ExitStatus status);
    std::string Outcome(ExitStatus status) const;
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
    CReadiness m_readiness;
    // Each package file as the check read it: what the copy must send.
    CPinnedPackage m_pinned;
    // Set once by the UI thread, read by the worker at fixed points of its run.
    std::atomic<int> m_bCancelRequested{0};
    const char* const m_szVersion;
    // Made first: every run past the options, started or not, is recorded from its first word.
    std::unique_ptr<CRunRecord> m_pRecord;
};
