#pragma once
#include "platform/Operator.h"

class IRunJournal;

// The worker's operator with a record: each box and dialog is shown as before, then goes to the
// journal with its title, its text and the answer. The login's password never does.
class CJournalOperator : public IOperator
{
public:
    CJournalOperator(IOperator& next, IRunJournal& journal);

    int ShowMessage(const std::string& text, const std::string& title, unsigned style) override;
    void ShowApplicationMessage(const std::string& text) override;
    bool AskAddress(std::string& address) override;
    bool AskLogin(std::string& name, std::string& password) override;
    bool ConfirmUpgrade(const std::string& message) override;

    // The name of a box's button as the operator saw it.
    static const char* ButtonName(int answer);

private:
    IOperator& m_next;
    IRunJournal& m_journal;
};
