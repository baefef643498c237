/*
 * Turns echo off on a terminal fd, handing both the saved mode and the quiet mode to CRunSignals
 * before the change, and puts the saved mode back on destruction.
 */
#include "terminal/CNoEcho.h"

#include "terminal/CRunSignals.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

CNoEcho::CNoEcho(int fd) : m_fd(fd)
{
    if (tcgetattr(m_fd, &m_saved) != 0)
        throw std::system_error(errno, std::generic_category(), "tcgetattr");
    termios quiet = m_saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    CRunSignals::RememberTerminal(m_fd, m_saved, quiet);
    if (tcsetattr(m_fd, TCSANOW, &quiet) != 0)
    {
        // Undone when the change fails, so the remembered modes do not outlive a mode change that
        // never happened.
        CRunSignals::ForgetTerminal();
        throw std::system_error(errno, std::generic_category(), "tcsetattr");
    }
}

// Forgotten first: a SIGCONT from now on must not turn the echo off again.
CNoEcho::~CNoEcho()
{
    CRunSignals::ForgetTerminal();
    // A failure here is only reported, because a destructor must not throw.
    if (tcsetattr(m_fd, TCSANOW, &m_saved) != 0)
        std::perror("corvane-upgrade: cannot turn the terminal's echo back on");
}
