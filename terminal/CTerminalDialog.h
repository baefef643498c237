#pragma once
#include "terminal/CTerminalConsole.h"

#include <string>
#include <vector>

// Message boxes and dialogs as text on the terminal: a title or caption in brackets, the text,
// and where the operator must choose, the buttons' names to type. The caller holds a section.
class CTerminalDialog
{
public:
    struct Button
    {
        const char* label;
        int id;
    };

    // A box with OK alone goes to messages; a question goes to the prompts.
    CTerminalDialog(CTerminalConsole& console, CPipe& interrupt,
                    CTerminalConsole::Stream messages = CTerminalConsole::Stream::Results)
        : m_console(console), m_interrupt(interrupt), m_messages(messages)
    {
    }

    // A message box of the given box:: style; the button chosen. A box with OK alone is shown
    // and answered at once: there is nothing to choose.
    int ShowMessage(const std::string& text, const std::string& title, unsigned style);

    // The caption of a dialog and its fixed lines.
    void ShowCaption(const std::string& caption, const std::vector<std::string>& lines,
                     CTerminalConsole::Stream stream = CTerminalConsole::Stream::Prompts);

    // One of buttons, typed by name or a first part of it, in any case; Enter chooses the
    // first, the default button. Ctrl-C, the end of the input and an answer that fits no
    // button when the console may not ask again choose escape.
    int Choose(const std::vector<Button>& buttons, int escape);

    // A line typed after prompt.
    CTerminalConsole::ReadResult AskText(const std::string& prompt, std::string& text, bool echo);

    void Say(const std::string& line);

private:
    CTerminalConsole& m_console;
    CPipe& m_interrupt;
    const CTerminalConsole::Stream m_messages;
};
