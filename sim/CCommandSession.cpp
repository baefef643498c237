/*
 * Drives one command-service connection from raw received bytes to a list of actions for the
 * server to carry out. Receive takes the opening byte, then buffers the rest in a line buffer
 * bounded by kMaxLineLength. Each complete line goes to the user-name, password or command step
 * that the session state selects. Commands are answered from the shared CAppliance: version, file
 * listing, configuration database and reboot. On the way out, replies are shaped by the scenario's
 * drops, failures, single-byte, huge and zero-byte settings, or replaced by CFaultyReply when the
 * scenario's fault hits. A binary item, which starts with a zero byte, ends the connection, and a
 * Closed session ignores all further input.
 */
#include "sim/CCommandSession.h"

#include "sim/CAppliance.h"
#include "sim/CCommandLine.h"
#include "sim/CFaultyReply.h"

// Built with an explicit length because the message holds zero bytes, and a plain C string would
// end at the first of them.
const std::string CCommandSession::kCloseMessage("\0\0\0\2\0\0\0\0", 8);

namespace
{
// Used only when scenario.greeting is empty: with greetingLogin the session starts at the user
// name, otherwise it goes straight to commands, which is why one greeting ends in the login prompt
// and the other in ">".
const char kLoginGreeting[] = "\r\nVeltrix Olvana Corvane mail server\r\nlogin: ";
const char kOpenGreeting[] = "\r\nVeltrix Olvana Corvane mail server\r\n>";
const char kPasswordPrompt[] = "\r\npassword: ";
const char kLoginAccepted[] = "\r\nLogin successful\r\n>";
const char kLoginFailed[] = "\r\nLogin failed\r\nlogin: ";
const char kRebooting[] = "\r\nRebooting...\r\n";
const char kCommandFailed[] = "\r\nError: command failed\r\n";
const char kLineTooLong[] = "\r\nCommand line too long\r\n";
// SendCommandReply appends whole filler lines, so a padded reply can pass hugeReplyBytes by less
// than one filler line.
const char kFillerLine[] = "................................................................\r\n";

// Strips one trailing LF and then one trailing CR, so "abc\r\n", "abc\n" and "abc\r" all give
// "abc".
std::string WithoutLineEnd(const std::string& line)
{
    std::string text = line;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    return text;
}

// An empty prefix never matches, so an empty dropOn or failOn drops or fails nothing by prefix.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

// Removes a trailing prompt so that text can be added before it; a reply without one comes back
// whole.
std::string PromptlessPart(const std::string& reply)
{
    if (!reply.empty() && reply.back() == '>')
        return reply.substr(0, reply.size() - 1);
    return reply;
}
} // namespace

CCommandSession::CCommandSession(CAppliance& appliance, int connectionId)
    : m_appliance(appliance), m_connectionId(connectionId), m_input(kMaxLineLength)
{
}

std::string CCommandSession::Reply(const std::string& output)
{
    // Example: "x" becomes "\r\nx\r\n>", while empty output gives only "\r\n>", a blank line and
    // the prompt.
    return output.empty() ? "\r\n>" : "\r\n" + output + "\r\n>";
}

CSessionActions CCommandSession::Receive(const char* data, std::size_t length)
{
    CSessionActions actions;
    // An empty read must stop here, because the opening step reads data[0].
    if (m_state == State::Closed || length == 0)
        return actions;
    std::size_t used = 0;
    // Only the connection's first byte is the opening byte; it is consumed even when it is wrong,
    // and the rest of this read goes to the line buffer.
    if (m_state == State::Opening)
    {
        TakeOpeningByte(data[0], actions);
        used = 1;
    }
    if (m_state == State::Closed)
        return actions;
    // Fails when pending text would exceed kMaxLineLength without a line end; the transcript keeps
    // at most 64 characters of it.
    if (!m_input.Append(data + used, length - used))
    {
        Record("line-too-long", m_input.Pending().substr(0, 64));
        actions.push_back(CSessionAction::Send(kLineTooLong, "reply"));
        Close("line too long", actions);
        return actions;
    }
    std::string line;
    // One read can carry several lines and binary items. The loop ends when a step closes the
    // session or no complete item remains; partial data waits for the next read.
    while (m_state != State::Closed)
    {
        // Checked before every line, so a zero byte at the start of pending data is taken as
        // binary at any point of the session; false means the item is incomplete.
        if (!m_input.Pending().empty() && m_input.Pending()[0] == '\0')
        {
            if (!TakeBinaryMessage(actions))
                break;
            continue;
        }
        if (!m_input.NextLine(line))
            break;
        TakeLine(line, actions);
    }
    return actions;
}

void CCommandSession::TakeOpeningByte(char byte, CSessionActions& actions)
{
    // The byte is recorded in hex whether or not it is accepted.
    const bool accepted = byte == kOpeningByte;
    m_appliance.Transcript().Record("cmd", "opening",
                                    CJsonLine()
                                        .Number("conn", m_connectionId)
                                        .Text("hex", CJsonLine::Hex(std::string(1, byte)))
                                        .Flag("accepted", accepted));
    if (!accepted)
    {
        Close("wrong opening byte", actions);
        return;
    }
    const CScenario& scenario = m_appliance.Scenario();
    std::string greeting = scenario.greeting;
    if (greeting.empty())
        greeting = scenario.greetingLogin ? kLoginGreeting : kOpenGreeting;
    // The state is set before the fault check, so a greeting fault that does not close the session
    // still leaves it at the login or the commands.
    m_state = scenario.greetingLogin ? State::UserName : State::Commands;
    if (m_appliance.TakeFault(CScenarioFault::Point::Greeting))
        return SendFault(greeting, "greeting", actions);
    actions.push_back(CSessionAction::Send(greeting, "greeting", scenario.slowReplyMs));
}

// A connection's binary data begins with a zero byte, which no text line does. The client's
// close message is the only binary item; anything else ends the connection.
bool CCommandSession::TakeBinaryMessage(CSessionActions& actions)
{
    const std::string& pending = m_input.Pending();
    // Fewer bytes than a close message: wait for more. Any such block is then consumed and ends
    // the session, and only its transcript name differs.
    if (pending.size() < kCloseMessage.size())
        return false;
    const std::string message = pending.substr(0, kCloseMessage.size());
    m_input.Consume(kCloseMessage.size());
    const bool isClose = message == kCloseMessage;
    m_appliance.Transcript().Record(
        "cmd", isClose ? "close-message" : "binary",
        CJsonLine().Number("conn", m_connectionId).Text("hex", CJsonLine::Hex(message)));
    Close(isClose ? "close message" : "unexpected binary data", actions);
    return true;
}

void CCommandSession::TakeLine(const std::string& line, CSessionActions& actions)
{
    // A stalled session keeps consuming lines but only records them, so the client sees no further
    // reply.
    if (m_stalled)
    {
        Record("unanswered", line);
        return;
    }
    switch (m_state)
    {
    case State::UserName:
        TakeUserName(line, actions);
        break;
    case State::Password:
        TakePassword(line, actions);
        break;
    case State::Commands:
        TakeCommand(line, actions);
        break;
    case State::Opening:
    case State::Closed:
        break;
    }
}

void CCommandSession::TakeUserName(const std::string& line, CSessionActions& actions)
{
    Record("username", line);
    // The user name is checked only together with the password, so a wrong user name still gets
    // the password prompt.
    m_userName = WithoutLineEnd(line);
    const auto single = m_appliance.Scenario().singleByteReply;
    SendLoginReply(kPasswordPrompt,
                   single == CScenario::SingleByte::UserName ||
                       single == CScenario::SingleByte::Both,
                   CScenarioFault::Point::UserName, actions);
    m_state = State::Password;
}

void CCommandSession::TakePassword(const std::string& line, CSessionActions& actions)
{
    Record("password", line);
    const CScenario& scenario = m_appliance.Scenario();
    // Both the kept user name and this password must match. TakeLoginRefusal is asked only for a
    // correct login, so only correct logins use up refusals.
    const bool correct = m_userName == scenario.user && WithoutLineEnd(line) == scenario.password;
    const bool refused = correct && m_appliance.TakeLoginRefusal();
    const bool accepted = correct && !refused;
    Record("login", accepted ? "accepted" : (refused ? "refused" : "wrong"));
    const auto single = scenario.singleByteReply;
    // A refused or wrong login goes back to the user-name step, which matches the "login: " that
    // ends kLoginFailed.
    m_state = accepted ? State::Commands : State::UserName;
    // A careless command service repeats the line it was typed, password and all.
    const std::string echo = scenario.echoPassword ? WithoutLineEnd(line) + "\r\n" : "";
    // The echo is part of the same reply, so it is also subject to the single-byte split and to
    // the password fault.
    SendLoginReply(echo + (accepted ? kLoginAccepted : kLoginFailed),
                   single == CScenario::SingleByte::Password ||
                       single == CScenario::SingleByte::Both,
                   CScenarioFault::Point::Password, actions);
}

// A single-byte reply is the reply's first byte alone, then the rest after a pause, so that a
// reader that reads soon after sending sees exactly one byte first.
void CCommandSession::SendLoginReply(const std::string& text, bool singleByte,
                                     CScenarioFault::Point point, CSessionActions& actions)
{
    // The fault replaces the whole reply, single-byte shaping included.
    if (m_appliance.TakeFault(point))
        return SendFault(text, "login-reply", actions);
    const CScenario& scenario = m_appliance.Scenario();
    // A reply shorter than two bytes cannot be split, so it goes out whole.
    if (!singleByte || text.size() < 2)
    {
        actions.push_back(CSessionAction::Send(text, "login-reply", scenario.slowReplyMs));
        return;
    }
    // Example: "\r\npassword: " goes out as "\r" with slowReplyMs as its delay, then the rest with
    // singleByteDelayMs as its delay.
    actions.push_back(CSessionAction::Send(text.substr(0, 1), "login-reply", scenario.slowReplyMs));
    actions.push_back(
        CSessionAction::Send(text.substr(1), "login-reply", scenario.singleByteDelayMs));
}

void CCommandSession::TakeCommand(const std::string& line, CSessionActions& actions)
{
    // Numbered before any check, so dropped, failed and faulty commands also use a number;
    // dropAtCommand and failCommand count across all sessions.
    const int number = m_appliance.NextCommandNumber();
    m_appliance.Transcript().Record(
        "cmd", "command",
        CJsonLine().Number("conn", m_connectionId).Number("number", number).Text("text", line));
    const CScenario& scenario = m_appliance.Scenario();
    const CCommandLine command(line);
    const bool faulty = m_appliance.TakeFault(CScenarioFault::Point::Command, command.Body());
    // These faults end the exchange before Answer runs, so a reboot or database change asked for
    // never happens.
    if (faulty && scenario.fault.AnswersNothing())
        return SendFault("", "reply", actions); // never carried out: it fails as it arrives
    // Drop is checked before failure, so a command matching both is dropped without any reply.
    if (number == scenario.dropAtCommand || StartsWith(command.Body(), scenario.dropOn))
    {
        Close("dropped by the scenario", actions);
        return;
    }
    if (number == scenario.failCommand || StartsWith(command.Body(), scenario.failOn))
    {
        // The failure text goes out and the connection closes; the command itself is not carried
        // out.
        actions.push_back(CSessionAction::Send(kCommandFailed, "reply", scenario.slowReplyMs));
        Close("failed by the scenario", actions);
        return;
    }
    bool reboot = false;
    std::string reply = Answer(command, reboot);
    // Faulty and reboot replies skip SendCommandReply, so huge and zero-byte shaping never applies
    // to them.
    if (faulty)
        SendFault(reply, "reply", actions);
    else if (!reboot)
        SendCommandReply(command, std::move(reply), actions);
    else
        actions.push_back(CSessionAction::Send(reply, "reply", scenario.slowReplyMs));
    if (reboot)
    {
        // The restart ends the connection: a fault that would go on sending gets out once.
        for (auto& action : actions)
            action.repeat = false;
        // Reboot comes after every queued send, so the reboot text goes out first. Closed stops
        // any later lines in this read from being answered.
        actions.push_back(CSessionAction::Reboot());
        m_state = State::Closed;
    }
}

// The scenario's fault in place of a reply: a close ends the session, a stall silences it, a
// malformed reply leaves it going on as after the healthy one.
void CCommandSession::SendFault(const std::string& reply, const std::string& recordKind,
                                CSessionActions& actions)
{
    const CScenario& scenario = m_appliance.Scenario();
    // The fault's actions carry the delay the healthy reply would have had.
    for (const auto& action :
         CFaultyReply::Replace(scenario.fault, reply, recordKind, scenario.slowReplyMs))
        actions.push_back(action);
    if (scenario.fault.kind == CScenarioFault::Kind::Close)
        m_state = State::Closed;
    // Set from Silences() on every fault, not only on one that silences.
    m_stalled = scenario.fault.Silences();
}

void CCommandSession::SendCommandReply(const CCommandLine& command, std::string reply,
                                       CSessionActions& actions)
{
    const CScenario& scenario = m_appliance.Scenario();
    // The reply loses its prompt, gets whole filler lines until it reaches hugeReplyBytes, then
    // gets the prompt back if it had one; a reply already that long is unchanged.
    if (scenario.hugeReply.MatchesPrefixOf(command.Body()))
    {
        const bool prompted = !reply.empty() && reply.back() == '>';
        std::string body = PromptlessPart(reply);
        const std::size_t target = static_cast<std::size_t>(scenario.hugeReplyBytes);
        while (body.size() < target)
            body += kFillerLine;
        reply = body + (prompted ? ">" : "");
    }
    // Applied after padding, so a command can get both a huge reply and the zero-byte split.
    if (scenario.zeroByteChunk.MatchesPrefixOf(command.Body()))
    {
        // The first chunk hides its prompt behind a zero byte; the prompt follows on its own.
        const std::string first = PromptlessPart(reply) + std::string(1, '\0') + ">";
        actions.push_back(CSessionAction::Send(first, "reply", scenario.slowReplyMs));
        actions.push_back(CSessionAction::Send(">", "reply", scenario.singleByteDelayMs));
        return;
    }
    actions.push_back(CSessionAction::Send(reply, "reply", scenario.slowReplyMs));
}

std::string CCommandSession::Answer(const CCommandLine& command, bool& reboot)
{
    // Invalid characters are rejected before the verb is looked at.
    if (!command.IsValid())
        return Reply("Invalid characters in command");
    if (command.IsEmpty())
        return Reply("");
    const std::string& verb = command.Verb();
    if (verb == "ver")
    {
        const CScenario& scenario = m_appliance.Scenario();
        // A scenario's verReply is sent exactly as given, without Reply's framing.
        return scenario.hasVerReply ? scenario.verReply
                                    : Reply("Corvane ver " + m_appliance.Version());
    }
    if (verb == "ls")
        return AnswerList(command);
    if (verb == "cdb" || verb == "ddb" || verb == "wdb" || verb == "pdb")
        return AnswerDatabase(command);
    if (verb == "reboot")
    {
        reboot = true;
        // Not framed by Reply: no prompt follows, because the restart ends the connection.
        return kRebooting;
    }
    return Reply("Unknown command: " + verb);
}

std::string CCommandSession::AnswerDatabase(const CCommandLine& command)
{
    const std::string& verb = command.Verb();
    // Counts include the verb. cdb needs database, group, name and value, giving 5. The value is
    // optional for ddb, giving 4.
    static const std::size_t kMinimumWords[] = {5, 4, 2, 2}; // cdb, ddb, wdb, pdb
    // Only the four database verbs reach here, so any verb that is not cdb, ddb or wdb is pdb.
    const std::size_t index = verb == "cdb" ? 0 : verb == "ddb" ? 1 : verb == "wdb" ? 2 : 3;
    if (command.WordCount() < kMinimumWords[index])
    {
        static const char* const kUsage[] = {"Usage: cdb DATABASE GROUP NAME VALUE",
                                             "Usage: ddb DATABASE GROUP NAME [VALUE]",
                                             "Usage: wdb DATABASE", "Usage: pdb DATABASE"};
        return Reply(kUsage[index]);
    }
    // Only the general database exists; any other name is answered without a change.
    if (command.Word(1) != "general")
        return Reply("Unknown database " + command.Word(1));
    CApplianceDatabase& database = m_appliance.Database();
    const std::string& group = command.Word(2);
    const std::string& name = command.Word(3);
    const std::string value = command.RestAfter(4);
    switch (index)
    {
    case 0:
        database.Set(group, name, value);
        // The running copy changes here. KeepSwitchOnDisk carries the change to disk at once only
        // for the mail-checking switch; other variables wait for wdb.
        m_appliance.KeepSwitchOnDisk(group, name);
        return Reply(group + " " + name + " = " + value);
    case 1:
    {
        // Delete runs only when no value is given. With a value, ddb sets it like cdb and differs
        // only in its reply.
        const bool deleted = value.empty() && database.Delete(group, name);
        if (!value.empty())
            database.Set(group, name, value);
        m_appliance.KeepSwitchOnDisk(group, name);
        if (!value.empty())
            return Reply(group + " " + name + " reset to " + value);
        // deleted is false when no such variable existed, which gives "not set".
        return Reply(group + " " + name + (deleted ? " deleted" : " not set"));
    }
    case 2:
        // The reply tells whether the disk copy was written.
        return Reply(m_appliance.WriteDatabase() ? "Database general written"
                                                 : "Cannot write database general");
    default:
    {
        // One "group name = value" line per variable, with no line end after the last; an empty
        // database gives an empty reply.
        std::string listing;
        for (const auto& [key, variable] : database.Variables())
            listing +=
                (listing.empty() ? "" : "\r\n") + key.first + " " + key.second + " = " + variable;
        return Reply(listing);
    }
    }
}

std::string CCommandSession::AnswerList(const CCommandLine& command)
{
    // A bare ls shows only the welcome file, never the files received by FTP.
    if (command.WordCount() == 1)
        return Reply(m_appliance.WelcomePresent() ? "welcome.msg" : "");
    std::string listing;
    for (std::size_t i = 1; i < command.WordCount(); ++i)
    {
        const std::string& name = command.Word(i);
        // welcome.msg follows WelcomePresent; any other name exists only if FileSize finds a
        // stored file, meaning it is not -1.
        const bool exists =
            name == "welcome.msg" ? m_appliance.WelcomePresent() : m_appliance.FileSize(name) >= 0;
        listing += (listing.empty() ? "" : "\r\n") + (exists ? name : "Can't open " + name);
    }
    return Reply(listing);
}

void CCommandSession::Close(const std::string& reason, CSessionActions& actions)
{
    // The close comes after actions queued earlier in the list, so a reply queued before it stays
    // ahead of it.
    actions.push_back(CSessionAction::Close(reason));
    m_state = State::Closed;
}

void CCommandSession::Record(const std::string& kind, const std::string& text)
{
    m_appliance.Transcript().Record("cmd", kind,
                                    CJsonLine().Number("conn", m_connectionId).Text("text", text));
}
