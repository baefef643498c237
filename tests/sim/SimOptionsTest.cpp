/*
 * Tests the simulator's command-line parser: every option in both the separate-value and the
 * "=value" form, help and version flags that parse without the required --state, and a table of
 * refused command lines, each checked against its exact error text. The local Parse helper
 * prepends a program name, so each test lists only the options.
 */
#include "sim/CSimOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
bool Parse(std::vector<const char*> arguments, CSimOptions& options, std::string& error)
{
    // CSimOptions::Parse gets the vector the way main receives argv, with the program name at
    // index 0.
    arguments.insert(arguments.begin(), "corvane-sim");
    // arguments is a by-value copy, so the insertion never touches the caller's vector, and data()
    // stays valid for the whole call.
    return CSimOptions::Parse(static_cast<int>(arguments.size()), arguments.data(), options, error);
}

TEST(SimOptionsTest, TakesEveryOptionInBothForms)
{
    CSimOptions options;
    std::string error;
    // "--scenario", "--time-scale" and "--ftp-port" use the "=value" form; the other options take
    // their value as the next argument.
    ASSERT_TRUE(Parse({"--state", "s", "--scenario=f.txt", "--transcript", "t.jsonl",
                       "--time-scale=20", "--bind", "127.0.0.1", "--ready-file", "r",
                       "--command-port", "2244", "--ftp-port=2121", "--discovery-port", "2245"},
                      options, error))
        << error;
    EXPECT_EQ(options.stateDir, "s");
    EXPECT_EQ(options.scenarioPath, "f.txt");
    EXPECT_EQ(options.transcriptPath, "t.jsonl");
    EXPECT_EQ(options.readyFile, "r");
    // The comparison on a double is exact, which holds here because "20" parses to exactly 20.0.
    EXPECT_EQ(options.server.timeScale, 20.0);
    EXPECT_EQ(options.server.bindAddress, "127.0.0.1");
    EXPECT_EQ(options.server.commandPort, 2244);
    EXPECT_EQ(options.server.ftpPort, 2121);
    EXPECT_EQ(options.server.discoveryPort, 2245);
    EXPECT_FALSE(options.help || options.version);
}

TEST(SimOptionsTest, HelpAndVersionNeedNoState)
{
    // "-h" and "--help" set only help, "--version" sets only version, and none of them needs
    // --state.
    for (const char* argument : {"-h", "--help", "--version"})
    {
        CSimOptions options;
        std::string error;
        ASSERT_TRUE(Parse({argument}, options, error)) << argument << ": " << error;
        EXPECT_EQ(options.help, std::string(argument) != "--version") << argument;
        EXPECT_EQ(options.version, std::string(argument) == "--version") << argument;
    }
}

struct CRefusal
{
    std::vector<const char*> arguments;
    const char* error;
};

TEST(SimOptionsTest, RefusesWhatItCannotTakeAndSaysWhy)
{
    // The missing --state is reported even when the other options are valid, a bare word is
    // reported as an unknown option, and values are refused when empty, out of port range (0,
    // 65536), followed by trailing junk ("24x"), or a zero time scale.
    const CRefusal refusals[] = {
        {{}, "option '--state' is required"},
        {{"--scenario", "f"}, "option '--state' is required"},
        {{"--state", "s", "--verbose"}, "unknown option '--verbose'"},
        {{"--state", "s", "extra"}, "unknown option 'extra'"},
        {{"--state"}, "option '--state' needs a value"},
        {{"--state="}, "option '--state' cannot take the value ''"},
        {{"--state", "s", "--ftp-port", "0"}, "option '--ftp-port' cannot take the value '0'"},
        {{"--state", "s", "--command-port", "65536"},
         "option '--command-port' cannot take the value '65536'"},
        {{"--state", "s", "--discovery-port", "24x"},
         "option '--discovery-port' cannot take the value '24x'"},
        {{"--state", "s", "--time-scale", "0"}, "option '--time-scale' cannot take the value '0'"},
        {{"--state", "s", "--time-scale="}, "option '--time-scale' cannot take the value ''"},
        {{"--state", "s", "--bind", ""}, "option '--bind' cannot take the value ''"},
    };
    for (const CRefusal& refusal : refusals)
    {
        CSimOptions options;
        std::string error;
        // The expected text is streamed as context, so a failure shows which case was accepted.
        EXPECT_FALSE(Parse(refusal.arguments, options, error)) << refusal.error;
        // The message must match exactly, not merely contain the expected text.
        EXPECT_EQ(error, refusal.error);
    }
}
} // namespace
