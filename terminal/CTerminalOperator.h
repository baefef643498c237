#pragma once
#include "platform/Operator.h"
#include "terminal/CGivenAnswers.h"
#include "terminal/CTerminalDialog.h"

#include <atomic>

// The operator's dialogs and message boxes as prompts on the terminal, with the windows' texts
// and rules, unless the command line answered them in advance. Ctrl-C plays the dialog's Cancel
// (or the Escape key). When the input has ended or the answers were ended (no terminal, a
// signal), every dialog ends as by Cancel, for there is no one left to answer. Text from the
// network (the appliance's version in the boxes) is shown made printable.
class CTerminalOperator : public IOperator
{
public:
    static constexpr std::size_t kMaxLoginChars = 30;
    static constexpr char kProgramName[] = "corvane-upgrade";
    // Follows an answer that an option gave in the window's place.
    static constexpr char kGivenByYes[] = " (given by --yes)";
    static constexpr char kGivenBySigterm[] = " (given by SIGTERM)";
    // What a run that stops at the confirmation leaves on the Corvane.
    static constexpr char kMailCheckingOff[] =
        "The Corvane was restarted with its mail checking switched off, and it stays so. Run the "
        "upgrade again: a new run completes the upgrade and switches mail checking back on.";

    // interrupt is what a waiting question also listens to: the worker's prompt pipe, or
    // Ctrl-C itself on the UI thread.
    // messages: where the boxes with OK alone go.
    CTerminalOperator(CTerminalConsole& console, CPipe& interrupt,
                      CTerminalConsole::Stream messages = CTerminalConsole::Stream::Results,
                      CGivenAnswers given = {});

    int ShowMessage(const std::string& text, const std::string& title, unsigned style) override;
    void ShowApplicationMessage(const std::string& text) override;
    bool AskAddress(std::string& address) override;
    bool AskLogin(std::string& name, std::string& password) override;
    bool ConfirmUpgrade(const std::string& message) override;

    // The option that a question needed when no terminal could answer it and no option did;
    // null when none. A run that ends for it did not start for the operator's purposes.
    const char* MissingOption() const { return m_missingOption; }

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
    bool NoOneToAsk(const char* option, const char* why);

    CTerminalConsole& m_console;
    CTerminalDialog m_dialog;
    CGivenAnswers m_given;
    std::atomic<const char*> m_missingOption{nullptr};
};
