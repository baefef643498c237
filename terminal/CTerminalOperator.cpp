#include "terminal/CTerminalOperator.h"

#include "frontend/OperatorTexts.h"
#include "platform/MessageBoxStyle.h"

namespace
{
using ReadResult = CTerminalConsole::ReadResult;

const char kTooLong[] = "At most 30 characters; type it again.";
} // namespace

CTerminalOperator::CTerminalOperator(CTerminalConsole& console, CPipe& interrupt)
    : m_console(console), m_dialog(console, interrupt)
{
}

int CTerminalOperator::ShowMessage(const std::string& text, const std::string& title,
                                   unsigned style)
{
    const CTerminalConsole::CSection section(m_console);
    return m_dialog.ShowMessage(text, title, style);
}

void CTerminalOperator::ShowApplicationMessage(const std::string& text)
{
    ShowMessage(text, kProgramName, box::kOk);
}

bool CTerminalOperator::AskAddress(std::string& address)
{
    const CTerminalConsole::CSection section(m_console);
    m_dialog.ShowCaption(texts::kAddressCaption, {texts::kAddressText});
    for (;;)
    {
        switch (m_dialog.AskText("IP address: ", address, true))
        {
        case ReadResult::Line:
            if (!address.empty())
                return true;
            m_dialog.ShowMessage(texts::kEnterAddress, texts::kEnterAddressTitle, box::kOk);
            break;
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
    return m_dialog.ShowMessage(texts::kConfirmCancel, texts::kConfirmCancelTitle, box::kYesNo) ==
           box::kIdYes;
}

bool CTerminalOperator::AskLogin(std::string& name, std::string& password)
{
    const CTerminalConsole::CSection section(m_console);
    m_dialog.ShowCaption(texts::kLoginCaption, {});
    if (AskName(name) == Entry::Cancelled || AskPassword(password) == Entry::Cancelled)
        return CancelLogin();
    return true;
}

CTerminalOperator::Entry CTerminalOperator::AskName(std::string& name)
{
    for (;;)
    {
        if (AskLimited(std::string(texts::kLoginName) + ": ", name, true) == Entry::Cancelled)
            return Entry::Cancelled;
        if (!name.empty())
            return Entry::Typed;
        m_dialog.ShowMessage(texts::kMissingName, texts::kMissingNameTitle, box::kOk);
    }
}

CTerminalOperator::Entry CTerminalOperator::AskPassword(std::string& password)
{
    return AskLimited(std::string(texts::kLoginPassword) + ": ", password, false);
}

// The windows' edits take no 31st character; here a longer entry is asked for again.
CTerminalOperator::Entry CTerminalOperator::AskLimited(const std::string& prompt, std::string& text,
                                                       bool echo)
{
    for (;;)
    {
        if (m_dialog.AskText(prompt, text, echo) != ReadResult::Line)
            return Entry::Cancelled;
        if (text.size() <= kMaxLoginChars)
            return Entry::Typed;
        m_dialog.Say(kTooLong);
    }
}

bool CTerminalOperator::CancelLogin()
{
    m_dialog.ShowMessage(texts::kRestartAppliance, texts::kRestartApplianceTitle, box::kOk);
    return false;
}

bool CTerminalOperator::ConfirmUpgrade(const std::string& message)
{
    const CTerminalConsole::CSection section(m_console);
    m_dialog.ShowCaption(texts::kVerifyCaption, {message, texts::kVerifyStop});
    return m_dialog.Choose({{texts::kVerifyUpgrade, box::kIdOk}, {texts::kCancel, box::kIdCancel}},
                           box::kIdCancel) == box::kIdOk;
}
