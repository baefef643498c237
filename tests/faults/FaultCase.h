#pragma once
// One case of the fault matrix: where the simulated appliance fails, how, and what the run must
// make of it.
#include <string>
#include <vector>

namespace fault_matrix
{
// How the run ends, as the case expects it.
enum class Outcome
{
    Success,       // the success box and WM_UPGRADE_DONE: the fault does no harm
    Silent,        // WM_UPGRADE_FAILED without any box
    CannotSend,    // "Cannot send the command. ..."
    CannotLogIn,   // "Cannot establish a connection to the Corvane. ..."
    CannotRestart, // "Cannot reboot Corvane", then "Cannot restart the Corvane. ..."
    CannotPut,     // "Cannot put the file. ..."
    NoFtp,         // the box of an FTP connection that cannot be opened (for corvane.sys)
    OldVersion,    // the failure box naming the old version
    NotApplicable
};

// What the operator must mend on the appliance, beyond the fault going away, before the next
// run can succeed.
enum class Mending
{
    None,      // nothing: the operator only starts the program again
    PowerCycle // the appliance never came back from a restart: switched off and on again
};

struct CFaultCase
{
    std::string point;  // the scenario's fault_at
    int occurrence = 1; // the scenario's fault_occurrence
    std::string kind;   // the scenario's fault
    Outcome outcome = Outcome::Success;
    // For a failed exchange that comes after the point (a fault during a login shows at the
    // first command after it): that command line. Empty: the point's own exchange fails.
    std::string failsAt;
    std::string extraScenario; // more scenario lines the case needs
    double boundSeconds = 0;   // the case must end within this
    Mending mending = Mending::None;

    std::string Name() const;
    std::string Scenario() const;
    // An exchange of the FTP server (a command or a transfer) rather than of the command service.
    bool IsFtp() const { return point.compare(0, 3, "ftp") == 0; }
};

// The kinds of fault in the order of the table's outcome strings.
const std::vector<std::string>& Kinds();

// The matrix is each point of a run crossed with each kind of fault that can hit it. CI runs
// the core: the cases that end on the run's scaled clock, of the 29 settings the first, the
// twelfth and the last, and one case for each kind of real-time wait.
std::vector<CFaultCase> CoreCases();
// The rest of the matrix: the real-time waits everywhere, and every other setting.
std::vector<CFaultCase> WideCases();

std::string OutcomeName(Outcome outcome);
std::string MendingName(Mending mending);
} // namespace fault_matrix
