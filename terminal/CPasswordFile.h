#pragma once
#include <string>

// The administrator's password for an unattended run, read from a file (or standard input, "-")
// so that it never stands on a command line or in the environment. Like other careful tools,
// it refuses a file that another user owns or that other users may read or write, whatever its
// kind (a FIFO too): a password there is no longer secret, or no longer the owner's.
// A FIFO or pipe is waited on for at most kWaitSeconds, and a signal on wakeFd ends the wait, so
// that a FIFO without a writer cannot hold the program.
class CPasswordFile
{
public:
    static constexpr std::size_t kMaxChars = 30; // as the login dialog takes
    static constexpr int kWaitSeconds = 30;

    // The first line, without its line end and without a UTF-8 byte-order mark before it (which
    // editors add and no one types). False with the reason when the file cannot be read, is not
    // private, holds no password, or holds one that the login dialog would not take. wakeFd,
    // when not -1, becomes readable when a signal asks the program to end.
    static bool Read(const std::string& path, std::string& password, std::string& error,
                     int wakeFd = -1);

private:
    static bool CheckPrivate(int fd, const std::string& path, std::string& error);
    static bool ReadFirstLine(int fd, int wakeFd, std::string& line, std::string& error);
    static bool CheckPassword(const std::string& path, std::string& password, std::string& error);
};
