#pragma once
#include <string>
#include <string_view>

// Text that came from the network (the appliance's version, replies, anything a host answering
// discovery sends) made safe to print: control characters, which a terminal would obey as cursor
// movements, title changes or screen clears, are shown as visible escapes instead.
class CPrintableText
{
public:
    // Printable ASCII and tab stay; every other byte becomes "\xHH": the C0 controls and DEL,
    // and every byte above 127, since a terminal in UTF-8 or Latin-1 may take some of those for
    // controls too. A backslash is doubled so that an escape always stands for one byte.
    static std::string From(std::string_view raw);
    // The same with the tab escaped too, for a record whose every byte is printable ASCII: a
    // tab there would pass for blanks, and a reader splitting on tabs would cut its lines.
    static std::string ForRecord(std::string_view raw);

    // Whether text holds a C0 control or DEL: what no one types into a name or a password field,
    // and what a line-based protocol would take for the end of a line.
    static bool HasControlCharacter(std::string_view text);

private:
    static std::string Escape(std::string_view raw, bool keepTab);
};
