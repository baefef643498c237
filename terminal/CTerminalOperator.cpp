#include "terminal/CTerminalOperator.h"

#include "frontend/OperatorTexts.h"
#include "link/CDottedAddress.h"
#include "platform/MessageBoxStyle.h"

namespace
{
using ReadResult = CTerminalConsole::ReadResult;

const char kAddressCaption[] = "Corvane Upgrade Utility - Get IP Address";
const char kAddressText[] = "The upgrade utility could not locate your Corvane. Please enter the "
                            "IP address and click OK.";
const char kLoginCaption[] = "Corvane - Login as Administrator";
const char kVerifyCaption[] = "Corvane Upgrade Utility - Verify Version Number";
const char kVerifyStop[] = "To stop the upgrade, click Cancel.";
const char kTooLong[] = "At most 30 characters; type it again.";

bool IsIpv4Address(const std::string& text)
{
    std::string dotted;
    return CDottedAddress::Normalise(text, dotted);
}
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
    m_dialog.ShowCaption(kAddressCaption, {kAddressText});
    for (;;)
    {
        switch (m_dialog.AskText("IP address: ", address, true))
        {
        case ReadResult::Line:
            if (address.empty())
                m_dialog.ShowMessage(texts::kEnterAddress, texts::kEnterAddressTitle, box::kOk);
            else if (!IsIpv4Address(address))
                m_dialog.ShowMessage(texts::kNeedIpv4Address, texts::kEnterAddressTitle, box::kOk);
            else
                return true;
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
    m_dialog.ShowCaption(kLoginCaption, {});
    if (AskName(name) == Entry::Cancelled || AskPassword(password) == Entry::Cancelled)
        return CancelLogin();
    return true;
}

CTerminalOperator::Entry CTerminalOperator::AskName(std::string& name)
{
    for (;;)
    {
        if (AskLimited("Name: ", name, true) == Entry::Cancelled)
            return Entry::Cancelled;
        if (!name.empty())
            return Entry::Typed;
        m_dialog.ShowMessage(texts::kMissingName, texts::kMissingNameTitle, box::kOk);
    }
}

CTerminalOperator::Entry CTerminalOperator::AskPassword(std::string& password)
{
    return AskLimited("Password: ", password, false);
}

// The windows' edits take no 31st character; here a longer entry is asked for again.
CTerminalOperator::Entry CTerminalOperator::AskLimited(const char* prompt, std::string& text,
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
    m_dialog.ShowCaption(kVerifyCaption, {message, kVerifyStop});
    return m_dialog.Choose({{"Upgrade", box::kIdOk}, {"Cancel", box::kIdCancel}}, box::kIdCancel) ==
           box::kIdOk;
}
