#include "terminal/CTerminalConsole.h"

#include "terminal/CNoEcho.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <system_error>
#include <unistd.h>

namespace
{
constexpr std::size_t kDefaultWidth = 80;

// False when the descriptor cannot take the text (a closed pipe, a terminal hung up, a full
// disk).
bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size())
    {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// A terminal that cannot move its cursor gets plain lines, as a file does.
bool CanMoveCursor(int fd)
{
    const char* type = std::getenv("TERM");
    return isatty(fd) == 1 && (type == nullptr || std::strcmp(type, "dumb") != 0);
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
    WriteLocked(m_pendingLines);
    m_pendingLines.clear();
    if (!m_progress.empty())
        DrawLocked();
}

CTerminalConsole::CTerminalConsole(int inputFd, int outputFd, int promptFd)
    : m_inputFd(inputFd), m_outputFd(outputFd), m_promptFd(promptFd < 0 ? outputFd : promptFd),
      m_bInputTerminal(isatty(inputFd) == 1), m_bOutputTerminal(CanMoveCursor(outputFd))
{
}

void CTerminalConsole::Write(const std::string& text, Stream stream)
{
    const std::lock_guard<std::mutex> lock(m_stateMutex);
    WriteLocked(text, stream);
}

void CTerminalConsole::WriteLocked(const std::string& text, Stream stream)
{
    const bool lost = stream == Stream::Results   ? m_bOutputLost.load()
                      : stream == Stream::Prompts ? m_bPromptsLost
                                                  : m_bErrorsLost;
    const int fd = stream == Stream::Results   ? m_outputFd
                   : stream == Stream::Prompts ? m_promptFd
                                               : STDERR_FILENO;
    if (!lost && !WriteAll(fd, text))
        GiveUp(stream);
}

// A stream that failed once is not tried again: its reader is gone. The questions go with it.
void CTerminalConsole::GiveUp(Stream stream)
{
    if (stream == Stream::Errors)
    {
        m_bErrorsLost = true;
        return;
    }
    if (stream == Stream::Results || m_promptFd == m_outputFd)
        m_bOutputLost = true;
    if (stream == Stream::Prompts || m_promptFd == m_outputFd)
        m_bPromptsLost = true;
    m_bAnswersEnded = true;
    if (m_bPromptReading)
        m_promptInterrupt.Signal();
}

void CTerminalConsole::EndAnswers()
{
    const std::lock_guard<std::mutex> lock(m_stateMutex);
    m_bAnswersEnded = true;
    if (m_bPromptReading)
        m_promptInterrupt.Signal();
}

bool CTerminalConsole::MayAskAgain(int timesAsked) const
{
    return !m_bAnswersEnded && (m_bInputTerminal || timesAsked < kMaxTimesAsked);
}

CTerminalConsole::ReadResult CTerminalConsole::ReadLine(std::string& line, bool echo,
                                                        CPipe& interrupt)
{
    line.clear();
    ReadResult result = ReadResult::EndOfInput;
    if (m_bAnswersEnded)
        result = ReadResult::EndOfInput;
    else if (TakeBufferedLine(line))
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
            return m_bAnswersEnded ? ReadResult::EndOfInput : ReadResult::Interrupted;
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

void CTerminalConsole::EndProgress()
{
    const std::lock_guard<std::mutex> lock(m_stateMutex);
    if (m_nDrawnLines > 0)
        WriteLocked(CursorUp(m_nDrawnLines));
    m_nDrawnLines = 0;
    m_progress.clear();
}

void CTerminalConsole::DrawLocked()
{
    std::string text = m_nDrawnLines > 0 ? CursorUp(m_nDrawnLines) : std::string();
    // A line that wrapped would take two rows and spoil the next redraw.
    const std::size_t width = std::max<std::size_t>(Width(), 2) - 1;
    for (const std::string& line : m_progress)
        text += line.substr(0, width) + "\n";
    WriteLocked(text);
    m_nDrawnLines = m_progress.size();
}

std::size_t CTerminalConsole::Width() const
{
    winsize size = {};
    // A terminal that does not tell its width (0) is taken as the common one; a narrow one
    // gets lines cut to it, however narrow.
    if (ioctl(m_outputFd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return kDefaultWidth;
    return size.ws_col;
}
