/*
 * Checks the two ways CPrintableText turns raw bytes into display text, From for the screen and
 * ForRecord for the log, against one shared table of cases, and checks HasControlCharacter. From
 * writes control bytes, DEL, bytes above 127 and the backslash in visible \xNN or doubled form
 * while keeping the tab; ForRecord must give the same output with the tab escaped as well.
 */
#include "frontend/CPrintableText.h"

#include <gtest/gtest.h>

namespace
{
struct PrintableCase
{
    const char* name;
    std::string raw;
    std::string shown;
};

// Each byte of a multi-byte UTF-8 sequence is escaped on its own, so a two-byte C1 form stays
// visible, and a backslash is doubled so that literal text such as \x1b cannot pass for an escape.
const PrintableCase kCases[] = {
    {"plain text stays", "2.1.0 build 7", "2.1.0 build 7"},
    {"tab stays", "a\tb", "a\tb"},
    {"title change", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
    {"screen clear", "\x1b[2J\x1b[H2.0", "\\x1b[2J\\x1b[H2.0"},
    {"line ends", "1\r\n", "1\\x0d\\x0a"},
    {"zero byte", std::string("a\0b", 3), "a\\x00b"},
    {"delete and C1 control", "\x7f\x9b", "\\x7f\\x9b"},
    {"UTF-8 form of a C1 control",
     "\xc2\x9b"
     "2J",
     "\\xc2\\x9b"
     "2J"},
    {"backslash doubled", "a\\x1b", "a\\\\x1b"},
    {"bytes above 127", "caf\xe9", "caf\\xe9"},
};

TEST(PrintableText, ControlsBecomeVisibleEscapes)
{
    for (const auto& c : kCases)
        EXPECT_EQ(CPrintableText::From(c.raw), c.shown) << c.name;
}

// A record holds printable ASCII only: the tab too is escaped, and everything else as above.
TEST(PrintableText, RecordEscapesTheTabToo)
{
    for (const auto& c : kCases)
    {
        std::string shown = c.shown;
        // Derives the expected record text from the screen text by replacing every tab with \x09;
        // searching from the start each time ends, since the replacement holds no tab.
        for (std::size_t tab; (tab = shown.find('\t')) != std::string::npos;)
            shown.replace(tab, 1, "\\x09");
        EXPECT_EQ(CPrintableText::ForRecord(c.raw), shown) << c.name;
    }
    EXPECT_EQ(CPrintableText::ForRecord("\tver\t"), "\\x09ver\\x09");
}
} // namespace

TEST(PrintableText, ControlCharactersAreFoundWhereverTheyStand)
{
    // Bytes above 127 on their own, as in a UTF-8 é, are no control character; tab, LF, escape,
    // DEL and the zero byte are, at the start, middle or end.
    const std::pair<std::string, bool> cases[] = {
        {"admin", false},       {"", false},
        {"caf\xc3\xa9", false}, {"admin\n", true},
        {"\tadmin", true},      {"ad\x1bmin", true},
        {"admin\x7f", true},    {std::string("a\0b", 3), true},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(CPrintableText::HasControlCharacter(text), expected)
            << CPrintableText::From(text);
}
