/*
 * Checks the command-line parser through a helper that puts a program name in front of the
 * arguments and keeps the result, the options and the error text of one call. The tests cover long
 * options with a value given either as the next argument or after '=', bundled short flags, the
 * exact error text for each refusal, and that the usage text names every option.
 */
#include "terminal/CCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Parsed
{
    bool ok;
    CRunOptions options;
    std::string error;
};

// The vector is taken by value so the program name can be inserted at its front, as argv[0] would
// be. The count passed to Parse includes that name, so Parse({}) still passes one argument.
Parsed Parse(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "corvane-upgrade");
    Parsed parsed;
    parsed.ok = CCommandLine::Parse(static_cast<int>(arguments.size()), arguments.data(),
                                    parsed.options, parsed.error);
    return parsed;
}
} // namespace

TEST(CommandLine, TakesTheOptionsInTheGnuStyle)
{
    // '-' after --password-file is taken as the option's value, not as an argument. The trailing
    // '--' ends the options without adding anything.
    const Parsed parsed =
        Parse({"--address", "192.168.42.7", "--user=admin", "--password-file", "-", "-y", "--"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.options.address.value_or(""), "192.168.42.7");
    EXPECT_EQ(parsed.options.user.value_or(""), "admin");
    EXPECT_EQ(parsed.options.passwordFile.value_or(""), "-");
    EXPECT_TRUE(parsed.options.yes);
    EXPECT_FALSE(parsed.options.help);
    EXPECT_TRUE(Parse({"-h"}).options.help);
    EXPECT_TRUE(Parse({"--help"}).options.help);
    EXPECT_TRUE(Parse({"--version"}).options.version);
    EXPECT_TRUE(Parse({"--check"}).options.check);
    EXPECT_TRUE(Parse({"--discover"}).options.discover);
    EXPECT_FALSE(parsed.options.check || parsed.options.discover);
    EXPECT_TRUE(Parse({}).ok);
}

TEST(CommandLine, ShortOptionsBundleAsGetoptBundlesThem)
{
    for (const char* bundle : {"-yh", "-hy", "-yhy"})
    {
        const Parsed parsed = Parse({bundle});
        ASSERT_TRUE(parsed.ok) << bundle << ": " << parsed.error;
        EXPECT_TRUE(parsed.options.yes) << bundle;
        EXPECT_TRUE(parsed.options.help) << bundle;
    }
}

TEST(CommandLine, RefusesWhatItDoesNotKnowWithTheReason)
{
    // Each message is compared whole, so rewording one in the parser fails its case. '--user='
    // shows that an empty value after '=' gets a different refusal from a value that is missing.
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        {{"--fast"}, "unknown option '--fast'"},
        {{"x"}, "unexpected argument 'x'"},
        {{"--", "x"}, "unexpected argument 'x'"},
        {{"--address"}, "option '--address' needs a value"},
        {{"--user="}, "option '--user' needs a value that is not empty"},
        {{"--yes=1"}, "option '--yes' takes no value"},
        {{"--address", "a", "--address=b"}, "option '--address' given twice"},
        {{"-x"}, "unknown option '-x'"},
        {{"-yx"}, "unknown option '-x' in '-yx'"},
        {{"-"}, "unexpected argument '-'"},
        {{"--password"}, "unknown option '--password'"},
    };
    for (const auto& [arguments, error] : cases)
    {
        const Parsed parsed = Parse(arguments);
        EXPECT_FALSE(parsed.ok) << error;
        EXPECT_EQ(parsed.error, error);
    }
}

TEST(CommandLine, HelpListsEveryOption)
{
    const std::string usage = CCommandLine::Usage();
    for (const char* option : {"--address ADDRESS", "--user NAME", "--password-file FILE", "--yes",
                               "--help", "--version", "-h,", "-y,", "--check", "--discover"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}
