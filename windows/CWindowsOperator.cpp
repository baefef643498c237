/*
 * Answers the operator port with message boxes and modal dialogs on the calling thread, copying
 * the entered values out only when a dialog ends with IDOK. A Cancel in the address or version
 * dialog goes through RecordCancel, which sets the shared flag when one was given.
 */
#include "windows/CWindowsOperator.h"

#include "platform/win32/CMessageBox.h"
#include "windows/CAddressDlg.h"
#include "windows/CLoginDlg.h"
#include "windows/CVerifyVersionDlg.h"

CWindowsOperator::CWindowsOperator(IRunJournal* journal, std::atomic<int>* cancelled)
    : m_pJournal(journal), m_pCancelled(cancelled)
{
}

int CWindowsOperator::ShowMessage(const std::string& text, const std::string& title, unsigned style)
{
    return CMessageBox::Show(nullptr, text, title, style);
}

void CWindowsOperator::ShowApplicationMessage(const std::string& text)
{
    CMessageBox::ShowApplication(text, MB_OK | MB_ICONWARNING);
}

bool CWindowsOperator::AskAddress(std::string& address)
{
    CAddressDlg dialog(m_pJournal);
    if (!RecordCancel(dialog.DoModal() == IDOK))
        return false;
    address = dialog.m_strAddress;
    return true;
}

// Cancel here returns false without touching the flag.
bool CWindowsOperator::AskLogin(std::string& name, std::string& password)
{
    CLoginDlg dialog(m_pJournal);
    if (dialog.DoModal() != IDOK)
        return false;
    name = dialog.m_strName;
    password = dialog.m_strPwd;
    return true;
}

bool CWindowsOperator::ConfirmUpgrade(const std::string& message)
{
    CVerifyVersionDlg dialog;
    dialog.m_strMessage = message;
    return RecordCancel(dialog.DoModal() == IDOK);
}

// Passes ok through unchanged; only a false result with a flag present sets the flag to 1.
bool CWindowsOperator::RecordCancel(bool ok)
{
    if (!ok && m_pCancelled)
        *m_pCancelled = 1;
    return ok;
}
