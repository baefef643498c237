#pragma once
#include "platform/Operator.h"
#include "terminal/CTerminalDialog.h"

// The operator's dialogs and message boxes as prompts on the terminal, with the windows' texts
// and rules. Ctrl-C plays the dialog's Cancel (or the Escape key). When the input has ended,
// every dialog ends as by Cancel, for there is no one left to answer.
class CTerminalOperator : public IOperator
{
public:
    static constexpr std::size_t kMaxLoginChars = 30;
    static constexpr char kProgramName[] = "corvane-upgrade";

    // interrupt is what a waiting question also listens to: the worker's prompt pipe, or
    // Ctrl-C itself on the UI thread.
    CTerminalOperator(CTerminalConsole& console, CPipe& interrupt);

    int ShowMessage(const std::string& text, const std::string& title, unsigned style) override;
    void ShowApplicationMessage(const std::string& text) override;
    bool AskAddress(std::string& address) override;
    bool AskLogin(std::string& name, std::string& password) override;
    bool ConfirmUpgrade(const std::string& message) override;

private:
    enum class Entry
    {
        Typed,
        Cancelled
    };

    bool ConfirmAddressCancel();
    Entry AskName(std::string& name);
    Entry AskPassword(std::string& password);
    Entry AskLimited(const std::string& prompt, std::string& text, bool echo);
    bool CancelLogin();

    CTerminalConsole& m_console;
    CTerminalDialog m_dialog;
};
