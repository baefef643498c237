#pragma once
#include "platform/win32/CDialogBase.h"

#include <string>

class IRunJournal;

// An operator dialog whose own boxes (a reminder, a question before Cancel) go to the run's
// journal as they are answered, like every other box of the run. Without a journal they are only
// shown.
class CRecordedDialog : public CDialogBase
{
public:
    CRecordedDialog(int templateId, IRunJournal* journal);

protected:
    int ShowRecordedBox(const std::string& text, const std::string& title, UINT style);

private:
    IRunJournal* m_pJournal;
};
