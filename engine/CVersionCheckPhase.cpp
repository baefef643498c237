/*
 * Asks the appliance its version and runs the welcome-file test when CConfirmationText calls for
 * one; the confirmation kind is chosen from both. Run formats that kind into the message and
 * returns the operator's answer. Assess stops before any question to the operator, so the
 * readiness check can use it alone. The welcome test sends one listing command and reads one line;
 * a reply that cannot be parsed fails the whole assessment.
 */
#include "engine/CVersionCheckPhase.h"

#include "engine/CConfirmationText.h"
#include "engine/CMessageBuffer.h"
#include "engine/CUpgrader.h"
#include "engine/CVersionQuery.h"
#include "engine/CWelcomeAnswer.h"
#include "link/CCommandSocket.h"
#include "platform/Operator.h"

namespace
{
const char kWelcomeCommand[] = "ls welcome.msg\n";
} // namespace

CVersionCheckPhase::CVersionCheckPhase(CUpgrader& upgrader, CCommandSocket& session)
    : m_upgrader(upgrader), m_session(session)
{
}

bool CVersionCheckPhase::Run(const std::string& packageVersion, CMessageBuffer& message)
{
    std::string applianceVersion;
    CConfirmationText::Kind kind{};
    if (!Assess(packageVersion, applianceVersion, kind))
        return false;
    CConfirmationText::Format(kind, applianceVersion, packageVersion, message);
    return m_upgrader.Ports().op.ConfirmUpgrade(message.Text());
}

bool CVersionCheckPhase::Assess(const std::string& packageVersion, std::string& applianceVersion,
                                CConfirmationText::Kind& kind)
{
    if (!CVersionQuery::Ask(m_session, applianceVersion))
        return false;
    m_upgrader.Ports().runLog.Record(RunFact::ApplianceVersion, applianceVersion);
    bool welcomeFilePresent = false;
    // When no test is needed, welcomeFilePresent stays false, so Choose sees an untested file the
    // same as a missing one.
    if (CConfirmationText::NeedsWelcomeTest(applianceVersion, packageVersion))
    {
        const WelcomeFile welcome = TestWelcomeFile();
        // A failed send, receive or parse ends Assess with false and leaves kind as it was.
        if (welcome == WelcomeFile::Unknown)
            return false;
        welcomeFilePresent = welcome == WelcomeFile::Present;
    }
    kind = CConfirmationText::Choose(applianceVersion, packageVersion, welcomeFilePresent);
    return true;
}

CVersionCheckPhase::WelcomeFile CVersionCheckPhase::TestWelcomeFile()
{
    // sizeof counts the terminator, so length is the 15 characters up to and including the line
    // feed.
    const int length = sizeof kWelcomeCommand - 1;
    // A partial send counts as a failure.
    if (m_session.Send(kWelcomeCommand, length) < length)
        return WelcomeFile::Unknown;
    std::string reply;
    // Reads up to the first line feed; only that line is parsed.
    if (!m_session.ReceiveUntil(reply, "\n"))
        return WelcomeFile::Unknown;
    switch (CWelcomeAnswer::Parse(reply))
    {
    case CWelcomeAnswer::Result::Missing:
        return WelcomeFile::Missing;
    case CWelcomeAnswer::Result::Present:
        return WelcomeFile::Present;
    case CWelcomeAnswer::Result::Unreadable:
        break;
    }
    return WelcomeFile::Unknown;
}
