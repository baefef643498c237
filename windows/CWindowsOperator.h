#pragma once
#include "platform/Operator.h"

#include <atomic>

class IRunJournal;

// The operator port on Windows: the worker's message boxes have no owner; the application box
// and the three dialogs are owned by the calling thread's main window (the progress window on
// the worker thread), which is disabled while a dialog is open. Given a journal, the dialogs'
// own boxes go to it; given a flag, Cancel in the address or version dialog, which ends the run
// without a box, sets it.
class CWindowsOperator : public IOperator
{
public:
    explicit CWindowsOperator(IRunJournal* journal = nullptr,
                              std::atomic<int>* cancelled = nullptr);

    int ShowMessage(const std::string& text, const std::string& title, unsigned style) override;
    void ShowApplicationMessage(const std::string& text) override;
    bool AskAddress(std::string& address) override;
    bool AskLogin(std::string& name, std::string& password) override;
    bool ConfirmUpgrade(const std::string& message) override;

private:
    bool RecordCancel(bool ok);

    IRunJournal* m_pJournal;
    std::atomic<int>* m_pCancelled;
};
