/*
 * Escapes bytes for printing in one pass. A backslash is doubled, printable ASCII is kept (tab
 * too, when asked), and every other byte becomes \x followed by hex digits. From and ForRecord
 * differ only in whether tab is kept.
 */
#include "frontend/CPrintableText.h"

#include "frontend/HexDigits.h"

namespace
{
bool IsPrintable(unsigned char c, bool keepTab)
{
    return (keepTab && c == '\t') || (c >= 0x20 && c < 0x7F);
}

void AppendEscape(std::string& out, unsigned char c)
{
    out += "\\x";
    AppendHexDigits(out, c);
}
} // namespace

std::string CPrintableText::From(std::string_view raw)
{
    return Escape(raw, true);
}

std::string CPrintableText::ForRecord(std::string_view raw)
{
    return Escape(raw, false);
}

std::string CPrintableText::Escape(std::string_view raw, bool keepTab)
{
    std::string out;
    out.reserve(raw.size());
    for (const char ch : raw)
    {
        const auto c = static_cast<unsigned char>(ch);
        // The backslash is checked before printability, since it is printable but must be doubled
        // to keep escapes unambiguous.
        if (c == '\\')
            out += "\\\\";
        else if (IsPrintable(c, keepTab))
            out += ch;
        else
            AppendEscape(out, c);
    }
    return out;
}

bool CPrintableText::HasControlCharacter(std::string_view text)
{
    // Bytes above 127 do not count here, unlike in Escape.
    for (const char ch : text)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            return true;
    return false;
}
