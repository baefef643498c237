/*
 * Collects the administrator's name and password, capping each field at kMaxChars. OK keeps the
 * dialog open until a name is entered. Cancel always closes after telling the operator to restart
 * the appliance.
 */
#include "windows/CLoginDlg.h"

#include "frontend/OperatorTexts.h"
#include "platform/win32/CDataExchange.h"
#include "resources/resource.h"

CLoginDlg::CLoginDlg(IRunJournal* journal) : CRecordedDialog(IDD_LOGIN, journal) {}

void CLoginDlg::DoDataExchange(CDataExchange& exchange)
{
    exchange.Text(IDC_PASSWORD, m_strPwd);
    exchange.MaxChars(IDC_PASSWORD, m_strPwd, kMaxChars);
    exchange.Text(IDC_NAME, m_strName);
    exchange.MaxChars(IDC_NAME, m_strName, kMaxChars);
}

void CLoginDlg::OnOK()
{
    UpdateData(true);
    if (m_strName.empty())
    {
        ShowRecordedBox(texts::kMissingName, texts::kMissingNameTitle, MB_OK | MB_SETFOREGROUND);
        return;
    }
    CRecordedDialog::OnOK();
}

void CLoginDlg::OnCancel()
{
    // The box only informs; whatever it returns, the dialog is cancelled.
    ShowRecordedBox(texts::kRestartAppliance, texts::kRestartApplianceTitle,
                    MB_OK | MB_SETFOREGROUND);
    CRecordedDialog::OnCancel();
}
