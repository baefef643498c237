/*
 * Collects the appliance address the operator types. OK keeps the dialog open until the text is
 * non-empty and judged a possible address. Cancel closes only after the operator confirms. The
 * refusals and the confirmation all go through ShowRecordedBox, and m_strAddress keeps the
 * accepted text exactly as typed.
 */
#include "windows/CAddressDlg.h"

#include "frontend/OperatorTexts.h"
#include "link/CApplianceAddress.h"
#include "platform/win32/CDataExchange.h"
#include "resources/resource.h"

CAddressDlg::CAddressDlg(IRunJournal* journal) : CRecordedDialog(IDD_GET_ADDRESS, journal) {}

void CAddressDlg::DoDataExchange(CDataExchange& exchange)
{
    exchange.Text(IDC_ADDRESS, m_strAddress);
}

void CAddressDlg::OnOK()
{
    UpdateData(true);
    if (m_strAddress.empty())
    {
        ShowRecordedBox(texts::kEnterAddress, texts::kEnterAddressTitle, MB_OK | MB_SETFOREGROUND);
        return;
    }
    // An address no Corvane can have gets the same refusal as a text that is no address.
    std::string dotted;
    if (CApplianceAddress::Judge(m_strAddress, dotted) != CApplianceAddress::Verdict::Possible)
    {
        ShowRecordedBox(texts::kNeedIpv4Address, texts::kEnterAddressTitle,
                        MB_OK | MB_SETFOREGROUND);
        return;
    }
    CRecordedDialog::OnOK();
}

void CAddressDlg::OnCancel()
{
    // Only a No answer keeps the dialog open; any other result of the box goes on to cancel.
    if (ShowRecordedBox(texts::kConfirmCancel, texts::kConfirmCancelTitle,
                        MB_YESNO | MB_SETFOREGROUND) == IDNO)
        return;
    CRecordedDialog::OnCancel();
}
