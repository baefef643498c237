#pragma once
#include "engine/CConfirmationText.h"

#include <string>

class CCommandSocket;
class CMessageBuffer;
class CUpgrader;

// The version check: the appliance's version against the package's, the welcome test when they
// are equal, and the operator's confirmation with the text that this gives.
class CVersionCheckPhase
{
public:
    CVersionCheckPhase(CUpgrader& upgrader, CCommandSocket& session);

    // True when the operator chose "Upgrade". Every other end shows no box.
    bool Run(const std::string& packageVersion, CMessageBuffer& message);

    // The appliance's version and the text the confirmation would show, without showing it:
    // "ver" and, when the versions are equal, "ls welcome.msg", and nothing else is sent. False
    // (with no box) when either exchange fails.
    bool Assess(const std::string& packageVersion, std::string& applianceVersion,
                CConfirmationText::Kind& kind);

private:
    enum class WelcomeFile
    {
        Unknown,
        Missing,
        Present
    };
    WelcomeFile TestWelcomeFile();

    CUpgrader& m_upgrader;
    CCommandSocket& m_session;
};
