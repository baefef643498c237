#pragma once
#include <termios.h>

// Turns the terminal's echo off for its lifetime (a password being typed) and puts the mode
// back after, also when the program is ended at once by a second Ctrl-C; a stop and resume
// (Ctrl-Z, fg) in between finds the echo off again.
class CNoEcho
{
public:
    // Throws std::system_error when the mode cannot be read or set.
    explicit CNoEcho(int fd);
    ~CNoEcho();
    CNoEcho(const CNoEcho&) = delete;
    CNoEcho& operator=(const CNoEcho&) = delete;

private:
    int m_fd;
    termios m_saved = {};
};
