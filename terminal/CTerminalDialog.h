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

    CTerminalDialog(CTerminalConsole& console, CPipe& interrupt)
        : m_console(console), m_interrupt(interrupt)
    {
    }

    // A message box of the given box:: style; the button chosen. A box with OK alone is shown
    // and answered at once: there is nothing to choose.
    int ShowMessage(const std::string& text, const std::string& title, unsigned style);

    // The caption of a dialog and its fixed lines.
    void ShowCaption(const std::string& caption, const std::vector<std::string>& lines);

    // One of buttons, typed by name or a first part of it, in any case; Enter chooses the
    // first, the default button. Ctrl-C and the end of the input choose escape.
    int Choose(const std::vector<Button>& buttons, int escape);

    // A line typed after prompt.
    CTerminalConsole::ReadResult AskText(const std::string& prompt, std::string& text, bool echo);

    void Say(const std::string& line);

private:
    CTerminalConsole& m_console;
    CPipe& m_interrupt;
};
