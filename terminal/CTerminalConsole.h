#pragma once
#include "terminal/CPipe.h"

#include <mutex>
#include <string>
#include <vector>

// The terminal that both threads share: the UI thread draws the progress block on it, the
// worker asks the operator's questions and shows its messages, and the UI thread asks the cancel
// question. A question or message holds a section for its whole length: the progress block then
// stays where it is as a record, and a fresh one is drawn below when the section ends. On a
// terminal the block is redrawn in place; elsewhere the progress view prints plain lines.
class CTerminalConsole
{
public:
    enum class ReadResult
    {
        Line,        // line holds what was typed, without its line end
        Interrupted, // Ctrl-C while waiting
        EndOfInput   // the input has ended (a closed pipe, Ctrl-D)
    };

    // Exclusive use of the terminal for one question or message.
    class CSection
    {
    public:
        explicit CSection(CTerminalConsole& console);
        ~CSection();
        CSection(const CSection&) = delete;
        CSection& operator=(const CSection&) = delete;

    private:
        CTerminalConsole& m_console;
        std::unique_lock<std::mutex> m_hold;
    };

    // A typed line is cut to this length; a line of a dialog is never near it.
    static constexpr std::size_t kMaxLine = 4096;

    CTerminalConsole(int inputFd, int outputFd);

    bool IsOutputTerminal() const { return m_bOutputTerminal; }

    // Writes text as it is; callers hold a section or write whole lines.
    void Write(const std::string& text);

    // Waits for a line of input or a signal on interrupt. With echo false on a terminal, what
    // is typed is not shown.
    ReadResult ReadLine(std::string& line, bool echo, CPipe& interrupt);

    // What a worker's question waits on besides the input.
    CPipe& PromptInterrupt() { return m_promptInterrupt; }
    // Interrupts a worker's question that waits for input; false when none waits.
    bool InterruptPrompt();

    // The progress block's lines, redrawn in place unless a section holds the terminal.
    void DrawProgress(std::vector<std::string> lines);
    // A plain line of progress; while a section holds the terminal it waits for its end.
    void PrintProgress(const std::string& line);

private:
    class CReading;

    void EndSection() noexcept;
    void WriteLocked(const std::string& text);
    void DrawLocked();
    bool TakeBufferedLine(std::string& line);
    ReadResult WaitWithEcho(std::string& line, bool echo, CPipe& interrupt);
    ReadResult WaitForLine(std::string& line, CPipe& interrupt);
    std::size_t Width() const;

    const int m_inputFd;
    const int m_outputFd;
    const bool m_bInputTerminal;
    const bool m_bOutputTerminal;

    std::mutex m_sectionMutex;
    std::mutex m_stateMutex; // guards what follows and every write
    bool m_bInSection = false;
    bool m_bPromptReading = false;
    std::vector<std::string> m_progress;
    std::string m_pendingLines;
    std::size_t m_nDrawnLines = 0;

    // Touched only by the reader, which holds a section.
    std::string m_buffer;
    bool m_bInputEnded = false;
    CPipe m_promptInterrupt;
};
