#include "terminal/CNoEcho.h"

#include "terminal/CInterruptSignal.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

CNoEcho::CNoEcho(int fd) : m_fd(fd)
{
    if (tcgetattr(m_fd, &m_saved) != 0)
        throw std::system_error(errno, std::generic_category(), "tcgetattr");
    termios quiet = m_saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    CInterruptSignal::RememberTerminal(m_fd, m_saved);
    if (tcsetattr(m_fd, TCSANOW, &quiet) != 0)
    {
        CInterruptSignal::ForgetTerminal();
        throw std::system_error(errno, std::generic_category(), "tcsetattr");
    }
}

CNoEcho::~CNoEcho()
{
    if (tcsetattr(m_fd, TCSANOW, &m_saved) != 0)
        std::perror("corvane-upgrade: cannot turn the terminal's echo back on");
    CInterruptSignal::ForgetTerminal();
}
