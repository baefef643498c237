/*
 * Carries out the operator's questions and messages on the terminal. ShowMessage, AskAddress,
 * AskLogin and ConfirmUpgrade each hold a console section for their whole length and ask through a
 * CTerminalDialog. Answers given on the command line are used before anything is asked: the user
 * and password pair is used once and then dropped, and the yes answer stands for every
 * confirmation. When the input is not a terminal and its answers have ended, a question fails at
 * once and a line on standard error names the option that would have answered it. Text from the
 * run is escaped before it is shown.
 */
#include "terminal/CTerminalOperator.h"

#include "frontend/CPrintableText.h"
#include "frontend/OperatorTexts.h"
#include "link/CApplianceAddress.h"
#include "platform/MessageBoxStyle.h"
#include "terminal/CRunSignals.h"

namespace
{
using ReadResult = CTerminalConsole::ReadResult;

const char kTooLong[] = "At most 30 characters; type it again.";
// This reason and the next are the causes printed in the standard error line when a question
// cannot be asked.
const char kNotFound[] = "the Corvane was not found";
const char kLoginRefused[] = "the Corvane refused the name and password given";

// The run's texts break their lines with line feeds of their own (the failure box), so those
// stay; everything else that is not printable, the appliance's text above all, is escaped.
std::string Printable(const std::string& text)
{
    // Splits the text at its line feeds, escapes each piece and joins the pieces with line feeds
    // again. For example "a\nb" becomes From("a") + "\n" + From("b"), and a trailing line feed
    // leaves an empty last piece.
    std::string shown;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        shown += CPrintableText::From(std::string_view(text).substr(start, end - start)) + "\n";
    return shown + CPrintableText::From(std::string_view(text).substr(start));
}

bool IsApplianceAddress(const std::string& text)
{
    // The dotted form is thrown away; only the Possible verdict counts as an address.
    std::string dotted;
    return CApplianceAddress::Judge(text, dotted) == CApplianceAddress::Verdict::Possible;
}
} // namespace

CTerminalOperator::CTerminalOperator(CTerminalConsole& console, CPipe& interrupt,
                                     CTerminalConsole::Stream messages, CGivenAnswers given)
    : m_console(console), m_dialog(console, interrupt, messages), m_given(std::move(given))
{
}

int CTerminalOperator::ShowMessage(const std::string& text, const std::string& title,
                                   unsigned style)
{
    // The section lasts through the reading in Choose as well, so progress is held back until the
    // answer is given.
    const CTerminalConsole::CSection section(m_console);
    return m_dialog.ShowMessage(Printable(text), Printable(title), style);
}

// Without a terminal to ask, a question that no option answered ends the run; the operator
// learns which option it needed.
bool CTerminalOperator::NoOneToAsk(const char* option, const char* why)
{
    // Only input that is not a terminal and whose answers have ended counts as no one to ask; in
    // every other case the question goes ahead.
    if (m_console.IsInputTerminal() || !m_console.AnswersEnded())
        return false;
    m_console.Write(std::string("corvane-upgrade: ") + why +
                        ", and there is no terminal to ask: give " + option + "\n",
                    CTerminalConsole::Stream::Errors);
    // The caller can read which option the run needed here.
    m_missingOption = option;
    return true;
}

void CTerminalOperator::ShowApplicationMessage(const std::string& text)
{
    ShowMessage(text, kProgramName, box::kOk);
}

bool CTerminalOperator::AskAddress(std::string& address)
{
    const CTerminalConsole::CSection section(m_console);
    // This is checked before the caption, so a run that cannot ask prints nothing on the prompts.
    if (NoOneToAsk("--address", kNotFound))
        return false;
    m_dialog.ShowCaption(texts::kAddressCaption, {texts::kAddressText});
    // The counter also advances after a Ctrl-C that was not confirmed, and it is checked only
    // after a wrong entry.
    for (int asked = 0;; ++asked)
    {
        switch (m_dialog.AskText("IP address: ", address, true))
        {
        case ReadResult::Line:
            if (!address.empty() && IsApplianceAddress(address))
                return true;
            // From a script with asked = 2 this gives MayAskAgain(3), which is false, so the third
            // wrong entry ends the question without a message.
            if (!m_console.MayAskAgain(asked + 1))
                return false;
            m_dialog.ShowMessage(address.empty() ? texts::kEnterAddress : texts::kNeedIpv4Address,
                                 texts::kEnterAddressTitle, box::kOk);
            break;
        // Ctrl-C asks for confirmation; No, or no answer at all, returns to the address prompt.
        case ReadResult::Interrupted:
            if (ConfirmAddressCancel())
                return false;
            break;
        case ReadResult::EndOfInput:
            return false;
        }
    }
}

bool CTerminalOperator::ConfirmAddressCancel()
{
    // The Yes/No box escapes to No, so Ctrl-C or the end of the input during this question does
    // not cancel.
    return m_dialog.ShowMessage(texts::kConfirmCancel, texts::kConfirmCancelTitle, box::kYesNo) ==
           box::kIdYes;
}

bool CTerminalOperator::AskLogin(std::string& name, std::string& password)
{
    const CTerminalConsole::CSection section(m_console);
    // Both values must be given; a user without a password, or the reverse, falls through to
    // asking.
    if (m_given.user && m_given.password)
    {
        name = *m_given.user;
        password = *m_given.password;
        // Given once: the same pair again would only be refused again.
        m_given.user.reset();
        m_given.password.reset();
        return true;
    }
    // With no terminal and no answers left, the given pair was refused and nothing else can be
    // typed, so the login ends with a note on standard error.
    if (m_console.AnswersEnded() && !m_console.IsInputTerminal())
    {
        m_console.Write(std::string("corvane-upgrade: ") + kLoginRefused + "\n",
                        CTerminalConsole::Stream::Errors);
        return CancelLogin();
    }
    m_dialog.ShowCaption(texts::kLoginCaption, {});
    // The || stops early, so the password is asked only once a name was typed.
    if (AskName(name) == Entry::Cancelled || AskPassword(password) == Entry::Cancelled)
        return CancelLogin();
    return true;
}

CTerminalOperator::Entry CTerminalOperator::AskName(std::string& name)
{
    for (int asked = 0;; ++asked)
    {
        if (AskLimited(std::string(texts::kLoginName) + ": ", name, true) == Entry::Cancelled)
            return Entry::Cancelled;
        if (!name.empty())
            return Entry::Typed;
        // An empty name is reported first, and only then is the limit on asking again checked.
        m_dialog.ShowMessage(texts::kMissingName, texts::kMissingNameTitle, box::kOk);
        if (!m_console.MayAskAgain(asked + 1))
            return Entry::Cancelled;
    }
}

CTerminalOperator::Entry CTerminalOperator::AskPassword(std::string& password)
{
    // The password is read without echo, so a terminal does not show it.
    return AskLimited(std::string(texts::kLoginPassword) + ": ", password, false);
}

// The windows' edits take no 31st character; here a longer entry is asked for again.
CTerminalOperator::Entry CTerminalOperator::AskLimited(const std::string& prompt, std::string& text,
                                                       bool echo)
{
    for (int asked = 0;; ++asked)
    {
        // Ctrl-C and the end of the input both count as Cancelled.
        if (m_dialog.AskText(prompt, text, echo) != ReadResult::Line)
            return Entry::Cancelled;
        if (text.size() <= kMaxLoginChars)
            return Entry::Typed;
        // A name or password that is too long is asked for again while the console allows it;
        // otherwise the entry counts as Cancelled.
        if (!m_console.MayAskAgain(asked + 1))
            return Entry::Cancelled;
        m_dialog.Say(kTooLong);
    }
}

bool CTerminalOperator::CancelLogin()
{
    // Each cancelled login shows this OK box and returns false.
    m_dialog.ShowMessage(texts::kRestartAppliance, texts::kRestartApplianceTitle, box::kOk);
    return false;
}

bool CTerminalOperator::ConfirmUpgrade(const std::string& message)
{
    const CTerminalConsole::CSection section(m_console);
    // The text is escaped once, for all three ways of answering.
    const std::string shown = Printable(message);
    // SIGTERM answers the question with its Cancel, also where --yes would have said Upgrade.
    if (CRunSignals::Terminated())
    {
        m_dialog.ShowCaption(texts::kVerifyCaption,
                             {shown, std::string(texts::kCancel) + kGivenBySigterm},
                             CTerminalConsole::Stream::Results);
    }
    else if (m_given.yes)
    {
        // With --yes the upgrade answer is printed on the results, to stand as a record, and
        // nothing is read.
        m_dialog.ShowCaption(texts::kVerifyCaption,
                             {shown, std::string(texts::kVerifyUpgrade) + kGivenByYes},
                             CTerminalConsole::Stream::Results);
        return true;
    }
    else
    {
        m_dialog.ShowCaption(texts::kVerifyCaption, {shown, texts::kVerifyStop});
        // The escape is Cancel, so Ctrl-C or the end of the input refuses the upgrade.
        if (m_dialog.Choose({{texts::kVerifyUpgrade, box::kIdOk}, {texts::kCancel, box::kIdCancel}},
                            box::kIdCancel) == box::kIdOk)
            return true;
    }
    // The window says nothing more here; on the terminal the operator learns what is left.
    m_console.Write(std::string(kMailCheckingOff) + "\n", CTerminalConsole::Stream::Results);
    return false;
}
