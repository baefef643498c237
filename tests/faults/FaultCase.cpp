#include "tests/faults/FaultCase.h"

#include "tests/integration/UpgradeTestRig.h"

#include <algorithm>
#include <map>
#include <set>

namespace fault_matrix
{
namespace
{
// Wall-clock bounds of a case, the run's clock being scaled. A whole run lasts under 10 s at this
// scale, and every bounded wait of the command session counted in reads or on the run's clock
// under 5 s more; but a read that gets nothing at all ends on the socket's own 60 real seconds
// (and fails its exchange). FTP waits end on the FTP watchdog's 60 s of the run's clock, or on
// the FTP client's own real-time limits: 30 s for an answer or the data connection, 60 s
// without progress.
constexpr double kSessionBoundSeconds = 90;
constexpr double kFtpBoundSeconds = 130;
// The re-synchronising exchange is not judged: an appliance that goes silent there costs that
// exchange a full read and the first setting another.
constexpr double kResyncBoundSeconds = 150;
constexpr char kResync[] = "command:";

// One line of the table: a point, its occurrence, and the outcome for each kind of fault in the
// order of Kinds(), one letter each:
//   S success, Q silent end, M "Cannot send the command", C "Cannot establish a connection",
//   R the restart boxes, P "Cannot put the file", F the FTP connection box, X the old-version
//   failure box, - the kind cannot hit this point.
struct CRow
{
    const char* point;
    int occurrence;
    const char* outcomes;
    const char* failsAt;
    const char* extraScenario;
    Mending mending = Mending::None;
};

const char kMailcheckOff[] = "cdb general system mailcheck 0\n";
const char kMailcheckOn[] = "cdb general system mailcheck 1\n";
const char kVer[] = "ver\n";
const char kFirstSetting[] = "cdb general system CronReboot 1\n";
// The package's version on the appliance from the start: the run then asks for welcome.msg.
const char kSameVersion[] = "version = 4.3.0\n";

// What the run makes of each kind of fault:
// - discovery that hears nothing usable falls back on the default address, where the
//   appliance answers: the run succeeds. Twelve zero bytes are a well-formed address reply
//   naming 0.0.0.0, where nothing answers.
// - a greeting read that gets no text ends the login without credentials; the appliance,
//   still waiting for a user name, never gives the prompt the next command waits for.
// - after the user name, a reply that is one byte is dropped and read again, and nothing more
//   comes; any other reply is not examined. A password reply without "Login failed" logs in.
//   A connection closed during the login fails it (it must not pass for an accepted login).
// - the restart command's one read succeeds on whatever arrives, a closed connection
//   included: the appliance then never restarted and the run goes on.
// - the re-synchronising exchange is not judged: the first setting meets what it left.
// After each case the fault goes away and the operator runs the program again, on the same
// appliance; that run must succeed. A restart that never ends leaves an appliance that answers
// nothing until it is switched off and on, as a real one would be: the operator does that first.
const CRow kRows[] = {
    {"presence", 1, "SSSSSSSS", "", ""},
    {"address", 1, "SSSSSCSS", "", ""},
    {"opening", 1, "MCC-----", kMailcheckOff, ""},
    {"greeting", 1, "MCCMMMMM", kMailcheckOff, ""},
    {"greeting", 2, "QCCQQQQQ", kVer, ""},
    {"greeting", 3, "MCCMMMMM", kMailcheckOn, ""},
    {"username", 1, "CCCSCMMM", kMailcheckOff, ""},
    {"username", 2, "CCCSCQQQ", kVer, ""},
    {"username", 3, "CCCSCMMM", kMailcheckOn, ""},
    {"password", 1, "CCCSCMMM", kMailcheckOff, ""},
    {"password", 2, "CCCSCQQQ", kVer, ""},
    {"password", 3, "CCCSCMMM", kMailcheckOn, ""},
    {"command:cdb general system mailcheck 0", 1, "MMMMMMMM", "", ""},
    {"command:reboot", 1, "SRRSSSSS", "", ""},
    {"command:ver", 1, "QQQQQQQQ", "", ""},
    {"command:ls welcome.msg", 1, "QQQQQQQQ", "", kSameVersion},
    {kResync, 1, "MMMSSMMM", kFirstSetting, ""},
    {"command:wdb general", 1, "MMMMMMMM", "", ""},
    {"command:reboot", 2, "XRRSSSSS", "", ""},
    {"command:cdb general system mailcheck 1", 1, "MMMMMMMM", "", ""},
    {"command:ver", 2, "QQQQQQQQ", "", ""},
    {"restart", 1, "C-------", "", "", Mending::PowerCycle},
    {"restart", 2, "C-------", "", "", Mending::PowerCycle},
    {"ftp:USER", 1, "FFFFFFFF", "", ""},
    {"ftp:PASS", 1, "FFFFFFFF", "", ""},
    {"ftp:TYPE", 1, "PPPPPPPP", "", ""},
    {"ftp:PORT", 1, "PPPPPPPP", "", ""},
    {"ftp:STOR", 1, "PPPPPPPP", "", ""},
    {"ftp-data:corvane.sys", 1, "PPP-----", "", ""},
    {"ftp-data:cui.tar", 1, "PPP-----", "", ""},
};

// The settings that CI tries: the first, one in the middle, the last.
const std::size_t kCoreSettings[] = {0, 11, 28};

// Cases that wait out a real-time limit (a socket read that gets nothing, 60 s; the FTP
// client's, 30 to 60 s) run in CI only where they stand for a kind of wait. Such are the stalls,
// the FTP faults but a close, and the replies of a line end or a byte after which the client
// waits for more: everywhere but in discovery, the restart's one read, and where a bare line end
// is all the client needs (a credential reply, the version and welcome queries).
bool WaitsInRealTime(const CFaultCase& c)
{
    const std::string& point = c.point;
    const std::string& kind = c.kind;
    if (c.IsFtp())
        return kind != "close";
    if (kind == "stall" || kind == "deaf")
        return true;
    if (kind != "empty" && kind != "single-byte")
        return false;
    static const std::set<std::string> quick = {"presence", "address", "command:reboot"};
    static const std::set<std::string> quickWhenEmpty = {"username", "password", "command:ver",
                                                         "command:ls welcome.msg"};
    return quick.count(point) == 0 && !(kind == "empty" && quickWhenEmpty.count(point) > 0);
}

bool StandsForItsKind(const CFaultCase& c)
{
    static const std::set<std::string> representatives = {
        "greeting#1 stall",           "command:reboot#1 stall", "command:ver#1 deaf",
        "username#1 single-byte",     "greeting#1 empty",       "command:wdb general#1 single-byte",
        "ftp:USER#1 stall",           "ftp:PASS#1 single-byte", "ftp-data:corvane.sys#1 stall",
        "ftp-data:corvane.sys#1 deaf"};
    return representatives.count(c.point + "#" + std::to_string(c.occurrence) + " " + c.kind) > 0;
}

Outcome FromLetter(char letter)
{
    static const std::map<char, Outcome> outcomes = {
        {'S', Outcome::Success},     {'Q', Outcome::Silent},        {'M', Outcome::CannotSend},
        {'C', Outcome::CannotLogIn}, {'R', Outcome::CannotRestart}, {'P', Outcome::CannotPut},
        {'F', Outcome::NoFtp},       {'X', Outcome::OldVersion},    {'-', Outcome::NotApplicable}};
    return outcomes.at(letter);
}

void AddRow(const CRow& row, bool core, std::vector<CFaultCase>& cases)
{
    for (std::size_t k = 0; k < Kinds().size(); ++k)
    {
        CFaultCase c;
        c.point = row.point;
        c.occurrence = row.occurrence;
        c.kind = Kinds()[k];
        c.outcome = FromLetter(row.outcomes[k]);
        c.failsAt = row.failsAt;
        c.extraScenario = row.extraScenario;
        c.mending = row.mending;
        c.boundSeconds = c.IsFtp()            ? kFtpBoundSeconds
                         : c.point == kResync ? kResyncBoundSeconds
                                              : kSessionBoundSeconds;
        const bool inCore = !WaitsInRealTime(c) || StandsForItsKind(c);
        if (c.outcome != Outcome::NotApplicable && inCore == core)
            cases.push_back(c);
    }
}

void AddSetting(std::size_t index, bool core, std::vector<CFaultCase>& cases)
{
    std::string line = upgrade_test::Settings()[index];
    line.pop_back();
    const std::string point = "command:" + line;
    AddRow({point.c_str(), 1, "MMMMMMMM", "", ""}, core, cases);
}

bool IsCoreSetting(std::size_t index)
{
    return std::find(std::begin(kCoreSettings), std::end(kCoreSettings), index) !=
           std::end(kCoreSettings);
}
} // namespace

const std::vector<std::string>& Kinds()
{
    static const std::vector<std::string> kinds = {"close",       "stall",      "deaf", "empty",
                                                   "single-byte", "zero-bytes", "huge", "trickle"};
    return kinds;
}

std::string CFaultCase::Name() const
{
    std::string name = point + "#" + std::to_string(occurrence) + "_" + kind;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

std::string CFaultCase::Scenario() const
{
    // The trickle and the zero bytes come every scenario second, the huge reply is 1 MiB.
    return "fault_at = " + point + "\nfault = " + kind +
           "\nfault_occurrence = " + std::to_string(occurrence) + "\nfault_pace_ms = 1000\n" +
           extraScenario;
}

std::vector<CFaultCase> CoreCases()
{
    std::vector<CFaultCase> cases;
    for (const CRow& row : kRows)
        AddRow(row, true, cases);
    for (std::size_t index : kCoreSettings)
        AddSetting(index, true, cases);
    return cases;
}

std::vector<CFaultCase> WideCases()
{
    std::vector<CFaultCase> cases;
    for (const CRow& row : kRows)
        AddRow(row, false, cases);
    for (std::size_t index = 0; index < upgrade_test::Settings().size(); ++index)
    {
        AddSetting(index, false, cases);
        if (!IsCoreSetting(index))
            AddSetting(index, true, cases);
    }
    return cases;
}

std::string OutcomeName(Outcome outcome)
{
    static const std::map<Outcome, std::string> names = {{Outcome::Success, "success"},
                                                         {Outcome::Silent, "silent"},
                                                         {Outcome::CannotSend, "cannot-send"},
                                                         {Outcome::CannotLogIn, "cannot-connect"},
                                                         {Outcome::CannotRestart, "cannot-restart"},
                                                         {Outcome::CannotPut, "cannot-put"},
                                                         {Outcome::NoFtp, "no-ftp"},
                                                         {Outcome::OldVersion, "old-version"},
                                                         {Outcome::NotApplicable, "-"}};
    return names.at(outcome);
}

std::string MendingName(Mending mending)
{
    return mending == Mending::PowerCycle ? "power cycle" : "";
}
} // namespace fault_matrix
