/*
 * Tests what the program says when a second Ctrl-C ends a run at once. Each case forks a child
 * that sets a series of run statuses and raises SIGINT twice. The parent reads the child's
 * standard error until the pipe closes, then checks the exit status and that the text names the
 * last status and what it means for the appliance.
 */
#include "terminal/CRunSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
struct Ending
{
    int status;
    std::string said;
};

// A child that has seen the statuses gets two Ctrl-C presses in a row; what it says on standard
// error and its exit status are returned.
Ending EndAtOnceAfter(const std::vector<const char*>& statuses)
{
    int said[2];
    EXPECT_EQ(pipe(said), 0);
    const pid_t child = fork();
    if (child == 0)
    {
        // Standard error goes into the pipe so the parent sees what the handler writes. The exit
        // status must be kExitStatus, which shows that the second SIGINT ended the child before
        // _exit(0).
        dup2(said[1], STDERR_FILENO);
        CRunSignals signals;
        for (const char* status : statuses)
            CRunSignals::SetRunStatus(status);
        raise(SIGINT);
        raise(SIGINT);
        _exit(0);
    }
    // The parent closes its copy of the write end, so read returns 0 once the child has exited.
    close(said[1]);
    Ending ending;
    char chunk[512];
    for (ssize_t got; (got = read(said[0], chunk, sizeof chunk)) > 0;)
        ending.said.append(chunk, static_cast<size_t>(got));
    close(said[0]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ending;
}
} // namespace

TEST(RunSignals, ASecondCtrlCTellsWhatIsTrueAtTheRunsStage)
{
    const char* login[] = {"Receiving connection data", "Receiving login data",
                           "Validating username and password"};
    struct Case
    {
        std::vector<const char*> statuses;
        const char* last;
        const char* state;
    };
    // The expected state depends on the whole sequence, not only on the last status. A login
    // before any reboot may have switched mail checking off. A login after a reboot means the
    // appliance may be restarting. A login after writing the database means the new software is in
    // place.
    const Case cases[] = {
        {{}, nullptr, "Nothing was sent to the Corvane."},
        {{"starting the upgrade", "Finding Corvane"},
         "Finding Corvane",
         "Nothing on the Corvane was changed."},
        {{"Finding Corvane", login[0], login[1], login[2]},
         login[2],
         "mail checking may have been switched off"},
        {{"Finding Corvane", login[2], "Rebooting Corvane", login[0]},
         login[0],
         "may be restarting, with its mail checking off. Wait until it is back"},
        {{"Finding Corvane", "Rebooting Corvane", login[2], "Copying file corvane.sys to Corvane"},
         "Copying file corvane.sys to Corvane",
         "may hold only part of the new software"},
        {{"Rebooting Corvane", "Setting database variables"},
         "Setting database variables",
         "may hold only part of the new software"},
        {{"Rebooting Corvane", "Writing database variables to disk", "Rebooting Corvane", login[2]},
         login[2],
         "holds the new software and may be restarting"},
    };
    for (const Case& test : cases)
    {
        const Ending ending = EndAtOnceAfter(test.statuses);
        EXPECT_EQ(ending.status, CRunSignals::kExitStatus);
        if (test.last != nullptr)
        {
            EXPECT_NE(ending.said.find(std::string("The last status was: ") + test.last),
                      std::string::npos)
                << ending.said;
        }
        EXPECT_NE(ending.said.find(test.state), std::string::npos) << ending.said;
    }
}
