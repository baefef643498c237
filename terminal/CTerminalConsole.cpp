#include "terminal/CTerminalConsole.h"

#include "terminal/CNoEcho.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <system_error>
#include <unistd.h>

namespace
{
constexpr std::size_t kDefaultWidth = 80;

void WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size())
    {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw std::system_error(errno, std::generic_category(), "write to the terminal");
        done += static_cast<std::size_t>(written);
    }
}

std::string CursorUp(std::size_t lines)
{
    return "\r\x1b[" + std::to_string(lines) + "A\x1b[J";
}
} // namespace

// Marks a worker's question as waiting for input, so that Ctrl-C can reach it.
class CTerminalConsole::CReading
{
public:
    CReading(CTerminalConsole& console, CPipe& interrupt)
        : m_console(console), m_bPrompt(&interrupt == &console.m_promptInterrupt)
    {
        if (!m_bPrompt)
            return;
        const std::lock_guard<std::mutex> lock(m_console.m_stateMutex);
        // A press that came while no question waited was meant for nothing here.
        m_console.m_promptInterrupt.Drain();
        m_console.m_bPromptReading = true;
    }
    ~CReading()
    {
        if (!m_bPrompt)
            return;
        const std::lock_guard<std::mutex> lock(m_console.m_stateMutex);
        m_console.m_bPromptReading = false;
    }
    CReading(const CReading&) = delete;
    CReading& operator=(const CReading&) = delete;

private:
    CTerminalConsole& m_console;
    const bool m_bPrompt;
};

CTerminalConsole::CSection::CSection(CTerminalConsole& console)
    : m_console(console), m_hold(console.m_sectionMutex)
{
    const std::lock_guard<std::mutex> lock(m_console.m_stateMutex);
    m_console.m_bInSection = true;
    // The block drawn so far stays on the screen above the question.
    m_console.m_nDrawnLines = 0;
}

CTerminalConsole::CSection::~CSection()
{
    m_console.EndSection();
}

// The progress held back during a section follows it; a destructor must not throw, so a
// terminal that can no longer be written is reported here.
void CTerminalConsole::EndSection() noexcept
{
    const std::lock_guard<std::mutex> lock(m_stateMutex);
    m_bInSection = false;
    try
    {
        WriteLocked(m_pendingLines);
        m_pendingLines.clear();
        if (!m_progress.empty())
            DrawLocked();
    }
    catch (const std::system_error& error)
    {
        std::fprintf(stderr, "corvane-upgrade: %s\n", error.what());
    }
}

CTerminalConsole::CTerminalConsole(int inputFd, int outputFd)
    : m_inputFd(inputFd), m_outputFd(outputFd), m_bInputTerminal(isatty(inputFd) == 1),
      m_bOutputTerminal(isatty(outputFd) == 1)
{
}

void CTerminalConsole::Write(const std::string& text)
{
    const std::lock_guard<std::mutex> lock(m_stateMutex);
    WriteLocked(text);
}

void CTerminalConsole::WriteLocked(const std::string& text)
{
    WriteAll(m_outputFd, text);
}

CTerminalConsole::ReadResult CTerminalConsole::ReadLine(std::string& line, bool echo,
                                                        CPipe& interrupt)
{
    line.clear();
    ReadResult result = ReadResult::EndOfInput;
    if (TakeBufferedLine(line))
        result = ReadResult::Line;
    else if (!m_bInputEnded)
        result = WaitWithEcho(line, echo, interrupt);
    // The terminal echoed a typed line with its end; in every other case the next text would
    // follow on the prompt's line. Input from a pipe is shown as if typed.
    if (result == ReadResult::Line && m_bInputTerminal && echo)
        return result;
    Write((result == ReadResult::Line && echo ? line : std::string()) + "\n");
    return result;
}

CTerminalConsole::ReadResult CTerminalConsole::WaitWithEcho(std::string& line, bool echo,
                                                            CPipe& interrupt)
{
    std::optional<CNoEcho> quiet;
    if (!echo && m_bInputTerminal)
        quiet.emplace(m_inputFd);
    return WaitForLine(line, interrupt);
}

CTerminalConsole::ReadResult CTerminalConsole::WaitForLine(std::string& line, CPipe& interrupt)
{
    const CReading reading(*this, interrupt);
    for (;;)
    {
        pollfd waits[2] = {{m_inputFd, POLLIN, 0}, {interrupt.ReadFd(), POLLIN, 0}};
        if (poll(waits, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "poll on the input");
        }
        if (waits[1].revents != 0 && interrupt.Drain() > 0)
            return ReadResult::Interrupted;
        if (waits[0].revents == 0)
            continue;
        char chunk[512];
        const ssize_t got = read(m_inputFd, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0)
            std::perror("corvane-upgrade: cannot read the input");
        if (got <= 0)
        {
            m_bInputEnded = true;
            line = m_buffer.substr(0, kMaxLine);
            m_buffer.clear();
            return line.empty() ? ReadResult::EndOfInput : ReadResult::Line;
        }
        m_buffer.append(chunk, static_cast<std::size_t>(got));
        if (TakeBufferedLine(line))
            return ReadResult::Line;
    }
}

bool CTerminalConsole::TakeBufferedLine(std::string& line)
{
    const std::size_t end = m_buffer.find('\n');
    if (end == std::string::npos)
    {
        // A line that never ends is cut, so the buffer stays bounded.
        if (m_buffer.size() > kMaxLine)
            m_buffer.resize(kMaxLine);
        return false;
    }
    line = m_buffer.substr(0, std::min(end, kMaxLine));
    m_buffer.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

bool CTerminalConsole::InterruptPrompt()
{
    const std::lock_guard<std::mutex> lock(m_stateMutex);
    if (!m_bPromptReading)
        return false;
    m_promptInterrupt.Signal();
    return true;
}

void CTerminalConsole::DrawProgress(std::vector<std::string> lines)
{
    const std::lock_guard<std::mutex> lock(m_stateMutex);
    m_progress = std::move(lines);
    if (!m_bInSection)
        DrawLocked();
}

void CTerminalConsole::PrintProgress(const std::string& line)
{
    const std::lock_guard<std::mutex> lock(m_stateMutex);
    if (m_bInSection)
        m_pendingLines += line + "\n";
    else
        WriteLocked(line + "\n");
}

void CTerminalConsole::DrawLocked()
{
    std::string text = m_nDrawnLines > 0 ? CursorUp(m_nDrawnLines) : std::string();
    // A line that wrapped would take two rows and spoil the next redraw.
    const std::size_t width = Width() - 1;
    for (const std::string& line : m_progress)
        text += line.substr(0, width) + "\n";
    WriteLocked(text);
    m_nDrawnLines = m_progress.size();
}

std::size_t CTerminalConsole::Width() const
{
    winsize size = {};
    if (ioctl(m_outputFd, TIOCGWINSZ, &size) != 0 || size.ws_col < 20)
        return kDefaultWidth;
    return size.ws_col;
}
