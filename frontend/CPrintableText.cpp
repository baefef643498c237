#include "frontend/CPrintableText.h"

namespace
{
bool IsPrintable(unsigned char c)
{
    return c == '\t' || (c >= 0x20 && c < 0x7F);
}

void AppendEscape(std::string& out, unsigned char c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}
} // namespace

std::string CPrintableText::From(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    for (const char ch : raw)
    {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\')
            out += "\\\\";
        else if (IsPrintable(c))
            out += ch;
        else
            AppendEscape(out, c);
    }
    return out;
}
