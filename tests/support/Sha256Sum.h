#pragma once
// sha256sum's digest of a file, as a second opinion on the programs' own.
#include <cstdio>
#include <string>

inline std::string Sha256SumOf(const std::string& path)
{
    std::FILE* pipe = ::popen(("sha256sum < '" + path + "'").c_str(), "r");
    if (pipe == nullptr)
        return "";
    char digest[65] = {};
    const std::size_t got = std::fread(digest, 1, 64, pipe);
    ::pclose(pipe);
    return std::string(digest, got);
}
