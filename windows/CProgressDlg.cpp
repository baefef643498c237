/*
 * Binds the progress dialog's bars, Cancel button and two text lines to CProgressModel, which is
 * given this window as its view and decides each change; the view methods here apply those changes
 * to the controls. Notifications arrive through Apply from the application's message filter, ticks
 * through OnMessage, and Cancel through OnCancel.
 */
#include "windows/CProgressDlg.h"

#include "windows/CUpgraderApp.h"
#include "frontend/CRunLogWriter.h"
#include "frontend/OperatorTexts.h"
#include "frontend/TimeScale.h"
#include "platform/win32/CDataExchange.h"
#include "resources/resource.h"

namespace
{
constexpr UINT_PTR kTimerId = 1;
// One tick a second divided by the time scale; with a scale of 10, say, the timer fires every 100
// ms.
constexpr UINT kTickMs = 1000 / kTimeScale;
} // namespace

// The model is handed this window as its view; it is declared last, so the controls and strings it
// reaches through the view already exist.
CProgressDlg::CProgressDlg() : CDialogBase(IDD_PROGRESS), m_model(*this) {}

void CProgressDlg::PrepareBars()
{
    m_model.PrepareBars();
}

CProgressModel::Result CProgressDlg::Apply(unsigned message, const char* text, long amount)
{
    return m_model.Apply(message, text, amount);
}

void CProgressDlg::ShowCancelling()
{
    m_model.ShowCancelling();
}

void CProgressDlg::DoDataExchange(CDataExchange& exchange)
{
    exchange.Control(IDC_STEP_BAR, m_ctlStepBar);
    exchange.Control(IDCANCEL, m_btnCancel);
    exchange.Control(IDC_OVERALL_BAR, m_ctlOverallBar);
    exchange.Text(IDC_STATUS, m_strStatus);
    exchange.Text(IDC_NOTE, m_strNote);
}

void CProgressDlg::OnCancel()
{
    // Never closes the window: a confirmed request only reaches the worker through the flag.
    if (m_model.OnCancel())
        CUpgraderApp::Get().RequestCancel();
}

// Only the timer is handled here; returning false leaves every other message to the dialog base.
bool CProgressDlg::OnMessage(UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/, INT_PTR& result)
{
    if (message != WM_TIMER)
        return false;
    m_model.OnTimer();
    result = 0;
    return true;
}

void CProgressDlg::SetOverallRange(int lower, int upper)
{
    m_ctlOverallBar.SetRange(lower, upper);
}
void CProgressDlg::DeltaOverallPos(int amount)
{
    m_ctlOverallBar.DeltaPos(amount);
}
void CProgressDlg::SetOverallPos(int position)
{
    m_ctlOverallBar.SetPos(position);
}
void CProgressDlg::SetStepRange(int lower, int upper)
{
    m_ctlStepBar.SetRange(lower, upper);
}
void CProgressDlg::GetStepRange(int& lower, int& upper)
{
    m_ctlStepBar.GetRange(lower, upper);
}
void CProgressDlg::DeltaStepPos(int amount)
{
    m_ctlStepBar.DeltaPos(amount);
}
void CProgressDlg::SetStepPos(int position)
{
    m_ctlStepBar.SetPos(position);
}

// UpdateData(false) copies both strings into the status and note controls through DoDataExchange.
void CProgressDlg::ShowTexts(const std::string& status, const std::string& note)
{
    m_strStatus = status;
    m_strNote = note;
    UpdateData(false);
}

void CProgressDlg::StartTimer()
{
    SetTimer(Handle(), kTimerId, kTickMs, nullptr);
}
void CProgressDlg::StopTimer()
{
    KillTimer(Handle(), kTimerId);
}
void CProgressDlg::EnableCancel(bool enable)
{
    m_btnCancel.Enable(enable);
}
void CProgressDlg::ShowNormal()
{
    ShowWindow(Handle(), SW_SHOWNORMAL);
}
void CProgressDlg::Repaint()
{
    UpdateWindow(Handle());
}

// The answer goes to the run's log with the box's title and text, as Yes or No.
bool CProgressDlg::ConfirmCancel()
{
    const bool yes = ShowBox(texts::kConfirmCancel, texts::kConfirmCancelTitle,
                             MB_YESNO | MB_SETFOREGROUND) == IDYES;
    CUpgraderApp::Get().Log().Asked(texts::kConfirmCancelTitle, texts::kConfirmCancel,
                                    yes ? "Yes" : "No");
    return yes;
}
