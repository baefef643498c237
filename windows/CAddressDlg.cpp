#include "windows/CAddressDlg.h"

#include "frontend/OperatorTexts.h"
#include "link/CDottedAddress.h"
#include "platform/win32/CDataExchange.h"
#include "resources/resource.h"

CAddressDlg::CAddressDlg(HWND parent) : CDialogBase(IDD_GET_ADDRESS, parent) {}

void CAddressDlg::DoDataExchange(CDataExchange& exchange)
{
    exchange.Text(IDC_ADDRESS, m_strAddress);
}

void CAddressDlg::OnOK()
{
    UpdateData(true);
    if (m_strAddress.empty())
    {
        ShowBox(texts::kEnterAddress, texts::kEnterAddressTitle, MB_OK | MB_SETFOREGROUND);
        return;
    }
    std::string dotted;
    if (!CDottedAddress::Normalise(m_strAddress, dotted))
    {
        ShowBox(texts::kNeedIpv4Address, texts::kEnterAddressTitle, MB_OK | MB_SETFOREGROUND);
        return;
    }
    CDialogBase::OnOK();
}

void CAddressDlg::OnCancel()
{
    if (ShowBox(texts::kConfirmCancel, texts::kConfirmCancelTitle, MB_YESNO | MB_SETFOREGROUND) ==
        IDNO)
        return;
    CDialogBase::OnCancel();
}
