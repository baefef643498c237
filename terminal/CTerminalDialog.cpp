/*
 * Shows message boxes and choices as text on the shared console. ShowMessage prints the caption
 * and text, then for OK/Cancel and Yes/No styles calls Choose. Choose builds a prompt from the
 * button labels, reads lines through AskText and matches each line to a label by a
 * case-insensitive prefix. Every read goes through the console's ReadLine with the dialog's
 * interrupt pipe, so Ctrl-C or the end of the input ends a choice with its escape id.
 */
#include "terminal/CTerminalDialog.h"

#include "frontend/OperatorTexts.h"
#include "platform/MessageBoxStyle.h"

#include <algorithm>
#include <cctype>

namespace
{
constexpr unsigned kButtonsMask = 0x0000000F;

// An empty entry never matches here, because Choose treats Enter first; an entry longer than the
// label cannot match. For example "ye" and "YES" match "Yes", but "yess" does not.
bool IsStartOf(const std::string& typed, const std::string& label)
{
    if (typed.empty() || typed.size() > label.size())
        return false;
    return std::equal(typed.begin(), typed.end(), label.begin(),
                      [](char a, char b)
                      {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

// The caller must give at least one button, because front() is read. For example Yes and No give
// "Yes or No? [Yes] ".
std::string ChoicePrompt(const std::vector<CTerminalDialog::Button>& buttons)
{
    std::string prompt;
    for (std::size_t index = 0; index < buttons.size(); ++index)
    {
        if (index > 0)
            prompt += index + 1 == buttons.size() ? " or " : ", ";
        prompt += buttons[index].label;
    }
    return prompt + "? [" + buttons.front().label + "] ";
}
} // namespace

int CTerminalDialog::ShowMessage(const std::string& text, const std::string& title, unsigned style)
{
    // Only the low four bits of style choose the buttons; any other bits are ignored here.
    const unsigned buttons = style & kButtonsMask;
    ShowCaption(title, {text},
                buttons == box::kOk ? m_messages : CTerminalConsole::Stream::Prompts);
    switch (buttons)
    {
    case box::kOkCancel:
        return Choose({{texts::kOk, box::kIdOk}, {texts::kCancel, box::kIdCancel}}, box::kIdCancel);
    case box::kYesNo:
        // A Yes/No box has no cancel of its own; the answer that changes nothing stands in.
        return Choose({{"Yes", box::kIdYes}, {"No", box::kIdNo}}, box::kIdNo);
    // Any other button set, OK alone among them, is answered as OK without reading a line.
    default:
        return box::kIdOk;
    }
}

void CTerminalDialog::ShowCaption(const std::string& caption, const std::vector<std::string>& lines,
                                  CTerminalConsole::Stream stream)
{
    std::string text = "\n[" + caption + "]\n";
    for (const std::string& line : lines)
        text += line + "\n";
    m_console.Write(text, stream);
}

int CTerminalDialog::Choose(const std::vector<Button>& buttons, int escape)
{
    const std::string prompt = ChoicePrompt(buttons);
    // On a terminal this loops until an answer matches; from other input it gives up after the
    // console's limit of three entries, or at once once answers have ended.
    for (int asked = 0; m_console.MayAskAgain(asked); ++asked)
    {
        std::string typed;
        if (AskText(prompt, typed, true) != CTerminalConsole::ReadResult::Line)
            return escape;
        if (typed.empty())
            return buttons.front().id;
        // The buttons are tried in order, so a prefix that fits two labels picks the earlier one.
        for (const Button& button : buttons)
            if (IsStartOf(typed, button.label))
                return button.id;
    }
    return escape;
}

CTerminalConsole::ReadResult CTerminalDialog::AskText(const std::string& prompt, std::string& text,
                                                      bool echo)
{
    // The prompt has no line end, so the typed text follows on the same line; ReadLine ends that
    // line.
    m_console.Write(prompt);
    return m_console.ReadLine(text, echo, m_interrupt);
}

void CTerminalDialog::Say(const std::string& line)
{
    m_console.Write(line + "\n");
}
