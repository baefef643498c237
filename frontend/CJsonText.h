#pragma once
#include <string>
#include <string_view>

// A JSON string literal for narrow text whose bytes may be anything: the quote and backslash
// escaped, every control character, DEL and every byte above 127 written as \u00XX. The result
// is plain ASCII, valid JSON whatever came in, and the text's bytes come back exactly by taking
// each decoded code point as one byte (Latin-1), as in the simulator's transcript.
class CJsonText
{
public:
    static std::string Quote(std::string_view raw);
};
