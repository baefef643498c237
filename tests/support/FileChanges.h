#pragma once
// What can happen to a package file after the package check read it, as the tests of pinning
// do it: cut short, grown, or rewritten with the same size.
#include <filesystem>
#include <fstream>
#include <string>

namespace file_changes
{
inline void Shrink(const std::filesystem::path& file)
{
    std::filesystem::resize_file(file, 1000);
}

inline void Grow(const std::filesystem::path& file)
{
    std::ofstream(file, std::ios::binary | std::ios::app) << std::string(1000, 'g');
}

// The same size with other bytes at its end, as a second download into the folder leaves it.
inline void Rewrite(const std::filesystem::path& file)
{
    std::fstream stream(file, std::ios::binary | std::ios::in | std::ios::out);
    stream.seekp(-16, std::ios::end);
    stream << "another download";
}
} // namespace file_changes
