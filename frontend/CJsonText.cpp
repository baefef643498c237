#include "frontend/CJsonText.h"

#include "frontend/HexDigits.h"

namespace
{
void AppendUnicodeEscape(std::string& out, unsigned char c)
{
    out += "\\u00";
    AppendHexDigits(out, c);
}
} // namespace

std::string CJsonText::Quote(std::string_view raw)
{
    std::string out = "\"";
    for (const char ch : raw)
    {
        // The byte is taken unsigned so that bytes above 127 compare as 128 to 255 rather than as
        // negatives.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += ch;
        }
        else if (c == '\n')
            out += "\\n";
        else if (c < 0x20 || c >= 0x7F)
            AppendUnicodeEscape(out, c);
        else
            out += ch;
    }
    out += '"';
    return out;
}
