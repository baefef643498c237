#pragma once
#include "terminal/CPipe.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

// The terminal that both threads share: the UI thread draws the progress block on it, the
// worker asks the operator's questions and shows its messages, and the UI thread asks the cancel
// question. A question or message holds a section for its whole length: the progress block then
// stays where it is as a record, and a fresh one is drawn below when the section ends. On a
// terminal that can move its cursor the block is redrawn in place; elsewhere the progress view
// prints plain lines.
//
// Three streams: the results (progress, the run's messages) on the output, the questions on the
// prompt output (the same terminal, or standard error when the output is redirected, so that
// they are never lost in a file), and the program's own errors on standard error. A stream that
// can no longer be written is given up without failing the run, and the questions then end as
// by their Cancel: no one is left to see them.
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

    enum class Stream
    {
        Results,
        Prompts,
        Errors
    };

    // The prompts go to promptFd; -1: to the output.
    CTerminalConsole(int inputFd, int outputFd, int promptFd = -1);

    // True when the progress block is redrawn in place.
    bool IsOutputTerminal() const { return m_bOutputTerminal; }
    bool IsInputTerminal() const { return m_bInputTerminal; }

    // Writes text as it is, to the prompts unless told otherwise; callers hold a section or
    // write whole lines.
    void Write(const std::string& text, Stream stream = Stream::Prompts);

    // From now on every question ends at once as by its Cancel, and one that waits is ended.
    void EndAnswers();
    bool AnswersEnded() const { return m_bAnswersEnded; }
    // True when the output could not be written at some point and was given up.
    bool OutputLost() const { return m_bOutputLost; }
    // Whether a question that was answered wrongly may be asked again: on a terminal always,
    // from other input (a script) a few times only, so that an endless input cannot keep the
    // program asking for ever.
    bool MayAskAgain(int timesAsked) const;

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
    // The run has ended: the block drawn again below its last box is taken away, so that the
    // box with the run's result stands last on the screen, and nothing draws it again.
    void EndProgress();

private:
    class CReading;

    void EndSection() noexcept;
    void WriteLocked(const std::string& text, Stream stream = Stream::Results);
    void GiveUp(Stream stream);
    void DrawLocked();
    bool TakeBufferedLine(std::string& line);
    ReadResult WaitWithEcho(std::string& line, bool echo, CPipe& interrupt);
    ReadResult WaitForLine(std::string& line, CPipe& interrupt);
    std::size_t Width() const;

    static constexpr int kMaxTimesAsked = 3;

    const int m_inputFd;
    const int m_outputFd;
    const int m_promptFd;
    const bool m_bInputTerminal;
    const bool m_bOutputTerminal;
    std::atomic<bool> m_bAnswersEnded{false};
    std::atomic<bool> m_bOutputLost{false};
    bool m_bPromptsLost = false;
    bool m_bErrorsLost = false;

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
