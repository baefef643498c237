/*
 * Wraps an operator so that each dialog is first shown by the wrapped operator and then journaled
 * with its title, its text and the answer as words. Every method returns the wrapped operator's
 * result unchanged.
 */
#include "frontend/CJournalOperator.h"

#include "frontend/OperatorTexts.h"
#include "frontend/RunJournal.h"
#include "platform/MessageBoxStyle.h"

namespace
{
using texts::kCancel;
using texts::kOk;
const char kApplicationBox[] = "";
} // namespace

CJournalOperator::CJournalOperator(IOperator& next, IRunJournal& journal)
    : m_next(next), m_journal(journal)
{
}

int CJournalOperator::ShowMessage(const std::string& text, const std::string& title, unsigned style)
{
    // The journal call comes after the box returns, since only then is the answer known.
    const int answer = m_next.ShowMessage(text, title, style);
    m_journal.Asked(title, text, ButtonName(answer));
    return answer;
}

void CJournalOperator::ShowApplicationMessage(const std::string& text)
{
    m_next.ShowApplicationMessage(text);
    // An application message returns no answer, so it is journaled with kOk as its answer.
    m_journal.Asked(kApplicationBox, text, kOk);
}

bool CJournalOperator::AskAddress(std::string& address)
{
    const bool ok = m_next.AskAddress(address);
    m_journal.Asked(texts::kAddressCaption, texts::kAddressText,
                    ok ? std::string(kOk) + ", address " + address : kCancel);
    return ok;
}

bool CJournalOperator::AskLogin(std::string& name, std::string& password)
{
    const bool ok = m_next.AskLogin(name, password);
    // Only the name reaches the journal. The password is passed through to the wrapped operator
    // and never recorded.
    m_journal.Asked(texts::kLoginCaption, "", ok ? std::string(kOk) + ", name " + name : kCancel);
    return ok;
}

bool CJournalOperator::ConfirmUpgrade(const std::string& message)
{
    const bool ok = m_next.ConfirmUpgrade(message);
    m_journal.Asked(texts::kVerifyCaption, message, ok ? texts::kVerifyUpgrade : kCancel);
    return ok;
}

// Any id other than OK, Cancel, Yes and No comes out as "none".
const char* CJournalOperator::ButtonName(int answer)
{
    switch (answer)
    {
    case box::kIdOk:
        return kOk;
    case box::kIdCancel:
        return kCancel;
    case box::kIdYes:
        return "Yes";
    case box::kIdNo:
        return "No";
    default:
        return "none";
    }
}
