#pragma once
#include "windows/CRecordedDialog.h"

#include <string>

// Asks for the administrator's name and password, each at most 30 characters. OK needs a name;
// an empty password is accepted. Cancel tells the operator to restart the appliance.
class CLoginDlg : public CRecordedDialog
{
public:
    static constexpr int kMaxChars = 30;

    explicit CLoginDlg(IRunJournal* journal = nullptr);

    std::string m_strPwd;
    std::string m_strName;

protected:
    void DoDataExchange(CDataExchange& exchange) override;
    void OnOK() override;
    void OnCancel() override;
};
