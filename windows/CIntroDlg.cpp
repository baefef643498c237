/*
 * Shows the introduction dialog with the program icon loaded from the resource module. It adds an
 * About entry to the system menu and opens the About picture box when that entry is chosen. While
 * minimised, the dialog paints the icon centred in its client area itself. When it is not
 * minimised, WM_PAINT falls to default handling.
 */
#include "windows/CIntroDlg.h"

#include "windows/CAboutPictureDlg.h"
#include "platform/win32/CDataExchange.h"
#include "platform/win32/CWin32Application.h"
#include "resources/resource.h"

namespace
{
HINSTANCE ResourceModule()
{
    return CWin32Application::Instance()->ResourceInstance();
}
} // namespace

CIntroDlg::CIntroDlg()
    : CDialogBase(IDD_INTRO), m_hIcon(LoadIconA(ResourceModule(), MAKEINTRESOURCEA(IDI_PROGRAM)))
{
}

void CIntroDlg::DoDataExchange(CDataExchange& exchange)
{
    exchange.Text(IDC_INTRO_TEXT, m_strText);
}

bool CIntroDlg::OnInitDialog()
{
    CDialogBase::OnInitDialog();
    AddAboutItem();
    SendMessageA(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageA(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    return true;
}

void CIntroDlg::AddAboutItem()
{
    const HMENU systemMenu = GetSystemMenu(Handle(), FALSE);
    char item[256] = {};
    // Without a system menu or the item's string, the dialog simply goes without the About entry.
    if (systemMenu == nullptr ||
        LoadStringA(ResourceModule(), IDS_ABOUT_ITEM, item, sizeof item) <= 0)
        return;
    AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(systemMenu, MF_STRING, IDM_ABOUT, item);
}

bool CIntroDlg::OnMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/, INT_PTR& result)
{
    switch (message)
    {
    case WM_SYSCOMMAND:
        result = 0;
        return OnSysCommand(wParam);
    case WM_PAINT:
        result = 0;
        return PaintMinimised();
    case WM_QUERYDRAGICON:
        result = reinterpret_cast<INT_PTR>(m_hIcon);
        return true;
    default:
        return false;
    }
}

bool CIntroDlg::OnSysCommand(WPARAM command)
{
    // The system uses the low four bits of a WM_SYSCOMMAND value, so they are masked before
    // comparing. Other commands return false and get default handling.
    if ((command & 0xFFF0) != IDM_ABOUT)
        return false;
    CAboutPictureDlg about(Handle());
    about.DoModal();
    return true;
}

bool CIntroDlg::PaintMinimised()
{
    if (!IsIconic(Handle()))
        return false;
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(Handle(), &paint);
    if (dc == nullptr)
        return false;
    SendMessageA(Handle(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(Handle(), &client);
    // For a 160-pixel-wide client and a 32-pixel icon, x = (160 - 32 + 1) / 2 = 64.
    const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, m_hIcon);
    EndPaint(Handle(), &paint);
    return true;
}
