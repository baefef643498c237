/*
 * Turns the bytes of one FTP control connection into send and close actions. Receive adds bytes to
 * a bounded line buffer, TakeLines passes each whole line through TakeLine and TakeCommand to a
 * handler per verb, and every handler appends its reply to the caller's CSessionActions list. STOR
 * passes the upload to the IFtpDataPort and sets m_transferName, which makes IsBusy true, so no
 * further line is taken until TransferFinished reports the outcome and drains the lines that
 * queued in the meantime. Faults the appliance takes for a verb can drop a command, replace its
 * reply, close the session or stall it.
 */
#include "sim/CFtpSession.h"

#include "sim/CAppliance.h"
#include "sim/CFaultyReply.h"
#include "sim/CFtpCommand.h"

// The line buffer is bounded by kMaxLineLength, so a line of more than 1024 bytes makes Append
// fail in Receive.
CFtpSession::CFtpSession(CAppliance& appliance, IFtpDataPort& dataPort, int connectionId,
                         std::uint32_t peerAddress)
    : m_appliance(appliance), m_dataPort(dataPort), m_connectionId(connectionId),
      m_peerAddress(peerAddress), m_input(kMaxLineLength)
{
}

CSessionActions CFtpSession::Greet()
{
    CSessionActions actions;
    Reply("220 Corvane FTP server ready", actions);
    return actions;
}

CSessionActions CFtpSession::Receive(const char* data, std::size_t length)
{
    CSessionActions actions;
    // Once closed, including by a close fault in SendFault, the session drops all input and
    // returns no actions.
    if (m_closed)
        return actions;
    if (!m_input.Append(data, length))
    {
        // An over-long line is not truncated: the client gets 500 and the connection is closed.
        Reply("500 Command line too long", actions);
        Close("line too long", actions);
        return actions;
    }
    TakeLines(actions);
    return actions;
}

CSessionActions CFtpSession::TransferFinished(const CTransferResult& result)
{
    CSessionActions actions;
    // The name is copied before the clear, because clearing m_transferName is what ends the busy
    // state, and the transcript and NoteStored still need the name.
    const std::string name = m_transferName;
    m_transferName.clear();
    // The data mode resets after every transfer, so each STOR needs a fresh PORT or PASV, or it
    // gets "425 Use PORT or PASV first".
    m_dataMode = DataMode::None;
    CTranscript& transcript = m_appliance.Transcript();
    switch (result.outcome)
    {
    case CTransferResult::Outcome::Stored:
        m_appliance.NoteStored(name);
        transcript.Record("ftp", "stored",
                          CJsonLine()
                              .Number("conn", m_connectionId)
                              .Text("name", name)
                              .Number("size", result.size)
                              .Text("sha256", result.sha256));
        Reply("226 Transfer complete", actions);
        break;
    case CTransferResult::Outcome::NoConnection:
        Reply("425 Cannot open data connection", actions);
        break;
    case CTransferResult::Outcome::Dropped:
        Reply("426 Connection closed; transfer aborted", actions);
        break;
    case CTransferResult::Outcome::WriteFailed:
        Reply("451 Local error in processing", actions);
        break;
    case CTransferResult::Outcome::TooLarge:
        Reply("552 Exceeded storage allocation", actions);
        break;
    }
    // Every outcome other than Stored also records the name and the size reached, next to the
    // numeric reply chosen above.
    if (result.outcome != CTransferResult::Outcome::Stored)
        transcript.Record("ftp", "transfer-failed",
                          CJsonLine()
                              .Number("conn", m_connectionId)
                              .Text("name", name)
                              .Number("size", result.size));
    // Lines that arrived during the upload waited in m_input; a NOOP sent mid-transfer, for
    // example, is answered with 200 only after the 226.
    TakeLines(actions);
    return actions;
}

void CFtpSession::TakeLines(CSessionActions& actions)
{
    std::string line;
    // The loop stops after QUIT or any close, and as soon as a STOR makes the session busy, so
    // later lines stay buffered for TransferFinished.
    while (!m_closed && !IsBusy() && m_input.NextLine(line))
        TakeLine(line, actions);
}

void CFtpSession::TakeLine(const std::string& line, CSessionActions& actions)
{
    // A stalled session still records each line, as "unanswered", and then returns before parsing
    // it.
    m_appliance.Transcript().Record("ftp", m_stalled ? "unanswered" : "command",
                                    CJsonLine().Number("conn", m_connectionId).Text("text", line));
    if (m_stalled)
        return;
    const CFtpCommand command(line);
    if (!command.IsValid())
    {
        Reply("500 Syntax error, command unrecognized", actions);
        return;
    }
    // The verb is the target checked against the scenario's FtpCommand fault.
    if (m_appliance.TakeFault(CScenarioFault::Point::FtpCommand, command.Verb()))
    {
        // A command that gets no reply is never carried out; a malformed reply replaces the
        // healthy one of a command that is.
        if (m_appliance.Scenario().fault.AnswersNothing())
            return SendFault("", actions);
        // For the other fault kinds the command still runs, and this flag makes Reply hand its
        // first reply to SendFault.
        m_faultyReply = true;
    }
    TakeCommand(command, actions);
}

namespace
{
bool IsKnownVerb(const std::string& verb)
{
    // The list holds 17 verbs. CWD and CDUP are the only ones with no branch of their own in
    // TakeCommand, so they reach TakeCwd at its end.
    static const char* const kVerbs[] = {"USER", "PASS", "QUIT", "NOOP", "SYST", "FEAT",
                                         "TYPE", "MODE", "STRU", "PORT", "PASV", "STOR",
                                         "SIZE", "PWD",  "XPWD", "CWD",  "CDUP"};
    for (const char* known : kVerbs)
        if (verb == known)
            return true;
    return false;
}
} // namespace

void CFtpSession::TakeCommand(const CFtpCommand& command, CSessionActions& actions)
{
    const std::string& verb = command.Verb();
    // A verb not in the list gets 502 even before login, ahead of the 530 check.
    if (!IsKnownVerb(verb))
        return Reply("502 Command not implemented", actions);
    if (verb == "USER")
        return TakeUser(command, actions);
    if (verb == "PASS")
        return TakePass(command, actions);
    if (verb == "QUIT")
    {
        Reply("221 Goodbye", actions);
        return Close("quit", actions);
    }
    if (verb == "NOOP")
        return Reply("200 NOOP ok", actions);
    if (verb == "SYST")
        return Reply("215 UNIX Type: L8", actions);
    if (verb == "FEAT")
        return Reply("211-Features:\r\n SIZE\r\n PASV\r\n211 End", actions);
    // Before a successful PASS only USER, PASS, QUIT, NOOP, SYST and FEAT are served; every other
    // known verb gets 530.
    if (!m_loggedIn)
        return Reply("530 Please login with USER and PASS", actions);
    if (verb == "TYPE")
        return TakeType(command, actions);
    if (verb == "MODE")
        return Reply(command.Argument() == "S" || command.Argument() == "s"
                         ? "200 Mode set to S"
                         : "504 Command not implemented for that parameter",
                     actions);
    if (verb == "STRU")
        return Reply(command.Argument() == "F" || command.Argument() == "f"
                         ? "200 Structure set to F"
                         : "504 Command not implemented for that parameter",
                     actions);
    if (verb == "PORT")
        return TakePort(command, actions);
    if (verb == "PASV")
        return TakePasv(actions);
    if (verb == "STOR")
        return TakeStor(command, actions);
    if (verb == "SIZE")
        return TakeSize(command, actions);
    if (verb == "PWD" || verb == "XPWD")
        return Reply("257 \"/\" is the current directory", actions);
    TakeCwd(command, actions);
}

void CFtpSession::TakeUser(const CFtpCommand& command, CSessionActions& actions)
{
    if (command.Argument().empty())
        return Reply("501 Syntax error in parameters or arguments", actions);
    m_userName = command.Argument();
    m_userGiven = true;
    // A new USER logs the session out until a matching PASS follows.
    m_loggedIn = false;
    Reply("331 Password required for " + m_userName, actions);
}

void CFtpSession::TakePass(const CFtpCommand& command, CSessionActions& actions)
{
    if (!m_userGiven)
        return Reply("503 Login with USER first", actions);
    // Each PASS uses up the USER, so a retry after a wrong password gets 503 unless USER is sent
    // again.
    m_userGiven = false;
    const CScenario& scenario = m_appliance.Scenario();
    // Both values must equal the scenario's exactly, case included.
    m_loggedIn = m_userName == scenario.user && command.Argument() == scenario.password;
    m_appliance.Transcript().Record("ftp", "login",
                                    CJsonLine()
                                        .Number("conn", m_connectionId)
                                        .Text("user", m_userName)
                                        .Flag("accepted", m_loggedIn));
    Reply(m_loggedIn ? "230 User logged in" : "530 Login incorrect", actions);
}

void CFtpSession::TakeType(const CFtpCommand& command, CSessionActions& actions)
{
    const std::string& type = command.Argument();
    // Only these spellings switch the type. Any other non-empty argument gets 504 and leaves
    // m_ascii unchanged; m_ascii starts true, so an upload with no TYPE is ASCII.
    if (type == "I" || type == "i" || type == "L 8")
    {
        m_ascii = false;
        return Reply("200 Type set to I", actions);
    }
    if (type == "A" || type == "a" || type == "A N" || type == "a n")
    {
        m_ascii = true;
        return Reply("200 Type set to A", actions);
    }
    if (type.empty())
        return Reply("501 Syntax error in parameters or arguments", actions);
    Reply("504 Command not implemented for that parameter", actions);
}

// Active mode may connect only back to the client itself: a PORT naming another host would
// turn the server into a relay for third parties.
void CFtpSession::TakePort(const CFtpCommand& command, CSessionActions& actions)
{
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    // Port 0 is refused as a syntax error even when the six numbers parse.
    if (!CFtpCommand::ParseHostPort(command.Argument(), address, port) || port == 0)
        return Reply("501 Syntax error in parameters or arguments", actions);
    if (address != m_peerAddress)
        return Reply("500 Illegal PORT command", actions);
    // Only one data mode is in force, so any passive listener is closed before active mode is
    // stored.
    m_dataPort.ClosePassive();
    m_dataMode = DataMode::Active;
    m_activeAddress = address;
    m_activePort = port;
    Reply("200 PORT command successful", actions);
}

void CFtpSession::TakePasv(CSessionActions& actions)
{
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    if (!m_dataPort.OpenPassive(address, port))
    {
        // A failed PASV also drops a mode set earlier by PORT.
        m_dataMode = DataMode::None;
        return Reply("425 Cannot open passive connection", actions);
    }
    m_dataMode = DataMode::Passive;
    Reply("227 Entering Passive Mode (" + CFtpCommand::FormatHostPort(address, port) + ")",
          actions);
}

void CFtpSession::TakeStor(const CFtpCommand& command, CSessionActions& actions)
{
    std::string name = command.Argument();
    // Only one leading slash is removed: "/a.bin" becomes "a.bin", and "//a.bin" leaves "/a.bin"
    // for IsAcceptableFileName to judge.
    if (!name.empty() && name[0] == '/')
        name.erase(0, 1);
    if (name.empty())
        return Reply("501 Syntax error in parameters or arguments", actions);
    if (!CAppliance::IsAcceptableFileName(name))
        return Reply("553 File name not allowed", actions);
    if (m_dataMode == DataMode::None)
        return Reply("425 Use PORT or PASV first", actions);
    const CScenario& scenario = m_appliance.Scenario();
    // The refusal list is checked only after the name and data-mode checks, so a refused name
    // without PORT or PASV still gets 425.
    if (scenario.ftpRefuseStore.MatchesName(name))
    {
        m_appliance.Transcript().Record(
            "ftp", "refused", CJsonLine().Number("conn", m_connectionId).Text("name", name));
        return Reply("553 Could not create file", actions);
    }
    // The 150 reply goes out before the transfer starts; the final reply comes from
    // TransferFinished.
    Reply(std::string("150 Opening ") + (m_ascii ? "ASCII" : "BINARY") +
              " mode data connection for " + name,
          actions);
    // Setting the name makes IsBusy true, which ends the TakeLines loop after this command.
    m_transferName = name;
    m_dataPort.StartStore(name,
                          m_dataMode == DataMode::Active ? IFtpDataPort::Mode::Active
                                                         : IFtpDataPort::Mode::Passive,
                          m_activeAddress, m_activePort, m_ascii, TransferFault(name));
}

IFtpDataPort::Fault CFtpSession::TransferFault(const std::string& name)
{
    // Stall maps to NeverOpen, Deaf to StopReading, Hold to Hold, and any other kind to Drop. For
    // a scenario that passed Read, IsPossible leaves Close as the only kind that reaches the
    // default.
    if (m_appliance.TakeFault(CScenarioFault::Point::FtpData, name))
    {
        switch (m_appliance.Scenario().fault.kind)
        {
        case CScenarioFault::Kind::Stall:
            return IFtpDataPort::Fault::NeverOpen;
        case CScenarioFault::Kind::Deaf:
            return IFtpDataPort::Fault::StopReading;
        case CScenarioFault::Kind::Hold:
            return IFtpDataPort::Fault::Hold;
        default:
            return IFtpDataPort::Fault::Drop;
        }
    }
    // A scheduled fault takes precedence over the ftpDropTransfer name list.
    return m_appliance.Scenario().ftpDropTransfer.MatchesName(name) ? IFtpDataPort::Fault::Drop
                                                                    : IFtpDataPort::Fault::None;
}

void CFtpSession::TakeSize(const CFtpCommand& command, CSessionActions& actions)
{
    std::string name = command.Argument();
    if (!name.empty() && name[0] == '/')
        name.erase(0, 1);
    const long long size = m_appliance.FileSize(name);
    // A negative size from the appliance means the file is unknown; SIZE needs login but no data
    // mode.
    if (size < 0)
        return Reply("550 Could not get file size", actions);
    Reply("213 " + std::to_string(size), actions);
}

// The server has one flat folder: the root.
void CFtpSession::TakeCwd(const CFtpCommand& command, CSessionActions& actions)
{
    const std::string& folder = command.Argument();
    // There is no directory state: CDUP, "/", "." and an empty argument succeed, and anything else
    // gets 550.
    if (command.Verb() == "CDUP" || folder == "/" || folder == "." || folder.empty())
        return Reply("250 Directory successfully changed", actions);
    Reply("550 Failed to change directory", actions);
}

void CFtpSession::Reply(const std::string& text, CSessionActions& actions)
{
    // The line end is added before the hand-off, so the replacement sees the reply as it would go
    // on the wire.
    if (m_faultyReply)
        return SendFault(text + "\r\n", actions);
    actions.push_back(CSessionAction::Send(text + "\r\n", "reply"));
}

void CFtpSession::SendFault(const std::string& reply, CSessionActions& actions)
{
    const CScenarioFault& fault = m_appliance.Scenario().fault;
    // Clearing the flag first means only one reply is replaced; FEAT's multi-line reply counts as
    // one.
    m_faultyReply = false;
    for (const auto& action : CFaultyReply::Replace(fault, reply, "reply", 0))
        actions.push_back(action);
    // A close fault marks the session closed, so Receive ignores everything after it.
    if (fault.kind == CScenarioFault::Kind::Close)
        m_closed = true;
    m_stalled = fault.Silences();
}

void CFtpSession::Close(const std::string& reason, CSessionActions& actions)
{
    actions.push_back(CSessionAction::Close(reason));
    // The flag also ends the TakeLines loop, so buffered lines after QUIT are never answered.
    m_closed = true;
}
