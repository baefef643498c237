#include "frontend/CJsonText.h"

namespace
{
void AppendUnicodeEscape(std::string& out, unsigned char c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u00";
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}
} // namespace

std::string CJsonText::Quote(std::string_view raw)
{
    std::string out = "\"";
    for (const char ch : raw)
    {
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
