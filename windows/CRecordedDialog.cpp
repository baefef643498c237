/*
 * Shows a dialog's own message boxes and, when a journal was given, records each answer under its
 * button's name.
 */
#include "windows/CRecordedDialog.h"

#include "frontend/CJournalOperator.h"
#include "frontend/RunJournal.h"

CRecordedDialog::CRecordedDialog(int templateId, IRunJournal* journal)
    : CDialogBase(templateId), m_pJournal(journal)
{
}

int CRecordedDialog::ShowRecordedBox(const std::string& text, const std::string& title, UINT style)
{
    const int answer = ShowBox(text, title, style);
    if (m_pJournal)
        m_pJournal->Asked(title, text, CJournalOperator::ButtonName(answer));
    return answer;
}
