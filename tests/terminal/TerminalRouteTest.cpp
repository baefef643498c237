/*
 * Checks that CIpRouteLauncher turns a "route add" with exactly a host and a gateway into an
 * iproute2 "/32 via" command. Any other command line is handed on unchanged, and the wrapped
 * launcher's result is returned as is.
 */
#include "terminal/CIpRouteLauncher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records each command line instead of running it, and returns whatever result the test has set.
class CRecordingLauncher : public IProcessLauncher
{
public:
    bool RunAndWait(const std::string& commandLine) override
    {
        started.push_back(commandLine);
        return result;
    }
    std::vector<std::string> started;
    bool result = true;
};

struct RouteCase
{
    const char* given;
    const char* run;
};

// Each case is the text given and the single command expected to reach the wrapped launcher. A
// missing or extra word blocks the rewrite.
const RouteCase kCases[] = {
    // The discovery's host route becomes iproute2's.
    {"route add 10.1.2.3 192.168.42.1", "ip route add 10.1.2.3/32 via 192.168.42.1"},
    {"route add 192.168.42.253 192.168.42.1", "ip route add 192.168.42.253/32 via 192.168.42.1"},
    // Anything else is not a host route and passes unchanged.
    {"route delete 10.1.2.3 192.168.42.1", "route delete 10.1.2.3 192.168.42.1"},
    {"route add 10.1.2.3", "route add 10.1.2.3"},
    {"route add 10.1.2.3 192.168.42.1 metric", "route add 10.1.2.3 192.168.42.1 metric"},
    {"true", "true"},
};
} // namespace

TEST(TerminalRoute, RunsTheHostRouteWithIproute2)
{
    for (const RouteCase& routeCase : kCases)
    {
        // A fresh recorder per case, so started holds only that case's command.
        CRecordingLauncher spawner;
        CIpRouteLauncher launcher(spawner);
        EXPECT_TRUE(launcher.RunAndWait(routeCase.given));
        EXPECT_EQ(spawner.started, std::vector<std::string>{routeCase.run}) << routeCase.given;
    }
}

TEST(TerminalRoute, ReportsAProgramThatCannotStart)
{
    CRecordingLauncher spawner;
    spawner.result = false;
    // The wrapped launcher's false comes back as false, even for a rewritten host route.
    EXPECT_FALSE(CIpRouteLauncher(spawner).RunAndWait("route add 10.1.2.3 192.168.42.1"));
}
