/*
 * Sends one command through the session, passing the ">" prompt; when the send fails it shows the
 * cannot-send box and returns false.
 */
#include "engine/CCommandStep.h"

#include "engine/CUpgrader.h"
#include "link/RunMessages.h"
#include "link/CCommandSocket.h"

namespace
{
const char kPrompt[] = ">";
} // namespace

bool CCommandStep::Send(CUpgrader& upgrader, CCommandSocket& session, const std::string& command)
{
    if (session.SendCommand(command, kPrompt))
        return true;
    upgrader.ShowFailure(run_messages::kCannotSend, run_messages::kInternalError);
    return false;
}
