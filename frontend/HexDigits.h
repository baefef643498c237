#pragma once
#include <string>

// A byte's two lower-case hexadecimal digits, the tail of the escapes the log and the JSON stream
// write for bytes they do not show as they are.
inline void AppendHexDigits(std::string& out, unsigned char c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}
