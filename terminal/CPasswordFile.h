#pragma once
#include <string>

// The administrator's password for an unattended run, read from a file (or standard input, "-")
// so that it never stands on a command line or in the environment. Like other careful tools,
// it refuses a file that other users may read or write: a password there is no longer secret.
class CPasswordFile
{
public:
    static constexpr std::size_t kMaxChars = 30; // as the login dialog takes

    // The first line, without its line end. False with the reason when the file cannot be
    // read, is open to others, or holds a line that the login dialog would not take.
    static bool Read(const std::string& path, std::string& password, std::string& error);

private:
    static bool ReadFirstLine(int fd, std::string& line);
};
