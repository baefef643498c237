/*
 * Reads scenario text of "key = value" lines into a CScenario. Read splits the text at newlines;
 * ReadLine checks, trims and splits each line at its first '='; and Apply finds the key in a
 * static table of setters, each parsing its value into one field. Errors are collected with their
 * line numbers instead of stopping, so one pass reports every bad line, and the fault's kind and
 * point are checked together only after all lines are read. The same file holds the matching rules
 * of CScenarioMatch and the predicates on CScenarioFault that the sessions query.
 */
#include "sim/CScenario.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace
{
// Only spaces, tabs and carriage returns are trimmed, so files with CRLF line ends read like LF
// ones, and an all-blank string yields "".
std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool ParseInt(const std::string& value, int low, int high, int& out)
{
    // The length cap rejects long strings before conversion, and the end check rejects trailing
    // text: "10ms" fails, "+10" is accepted as 10.
    if (value.empty() || value.size() > 12)
        return false;
    char* end = nullptr;
    // errno is cleared first because strtol sets it only on overflow, and a stale value would
    // reject a good number.
    errno = 0;
    const long parsed = std::strtol(value.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high)
        return false;
    out = static_cast<int>(parsed);
    return true;
}

bool ParseSeconds(const std::string& value, double& out)
{
    if (value.empty() || value.size() > 20)
        return false;
    char* end = nullptr;
    const double parsed = std::strtod(value.c_str(), &end);
    // NaN, infinity, negatives and more than 86400 seconds (one day) are rejected; strtod also
    // accepts forms such as "1e2", read as 100.
    if (*end != '\0' || !std::isfinite(parsed) || parsed < 0 || parsed > 86400)
        return false;
    out = parsed;
    return true;
}

bool ParseYesNo(const std::string& value, bool& out)
{
    // Only these lowercase spellings count; "Yes" is a bad value.
    if (value == "yes" || value == "true" || value == "1")
        out = true;
    else if (value == "no" || value == "false" || value == "0")
        out = false;
    else
        return false;
    return true;
}

bool IsAddressOrAuto(const std::string& value)
{
    in_addr address{};
    // "auto" is accepted here only; inet_pton with AF_INET accepts only dotted-quad IPv4 text.
    return value == "auto" || inet_pton(AF_INET, value.c_str(), &address) == 1;
}

bool IsAddress(const std::string& value)
{
    in_addr address{};
    return inet_pton(AF_INET, value.c_str(), &address) == 1;
}

// none | all | a comma-separated list of items (prefixes of commands or exact file names).
bool ParseMatch(const std::string& value, CScenarioMatch& out)
{
    // The match is reset first, so a repeated key replaces the earlier list instead of extending
    // it.
    out = CScenarioMatch();
    if (value == "none" || value.empty())
        return true;
    if (value == "all")
    {
        out.mode = CScenarioMatch::Mode::All;
        return true;
    }
    out.mode = CScenarioMatch::Mode::Some;
    std::string::size_type start = 0;
    // The loop uses <= so that text after the last comma is still read: "a, b" gives items "a" and
    // "b", while "a,," and a trailing "a," fail on their empty items.
    while (start <= value.size())
    {
        const auto comma = value.find(',', start);
        const std::string item = Trim(
            value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (item.empty())
            return false;
        out.items.push_back(item);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return true;
}

template <typename Enum>
bool ParseChoice(const std::string& value, const std::map<std::string, Enum>& choices, Enum& out)
{
    // The lookup is exact and case-sensitive.
    const auto found = choices.find(value);
    if (found == choices.end())
        return false;
    out = found->second;
    return true;
}

// presence | address | opening | greeting | username | password | restart | command:LINE |
// ftp:VERB | ftp-data:NAME. A command line is given without its line end and may use escapes.
bool ParseFaultPoint(const std::string& value, CScenarioFault& fault)
{
    using Point = CScenarioFault::Point;
    static const std::map<std::string, Point> plain = {
        {"presence", Point::Presence}, {"address", Point::Address},   {"opening", Point::Opening},
        {"greeting", Point::Greeting}, {"username", Point::UserName}, {"password", Point::Password},
        {"restart", Point::Restart}};
    static const std::map<std::string, Point> targeted = {
        {"command", Point::Command}, {"ftp", Point::FtpCommand}, {"ftp-data", Point::FtpData}};
    // The target is cleared first so that a plain point left after a targeted one keeps no stale
    // target.
    fault.target.clear();
    const auto colon = value.find(':');
    if (colon == std::string::npos)
        return ParseChoice(value, plain, fault.point);
    if (!ParseChoice(value.substr(0, colon), targeted, fault.point))
        return false;
    std::string target;
    // The target takes the same escapes as text values, so a command target can hold bytes such as
    // a tab.
    if (!CScenarioReader::Unescape(value.substr(colon + 1), target))
        return false;
    // Only command may have an empty target: "command:" is accepted, while "ftp:" and "ftp-data:"
    // fail.
    if (fault.point != Point::Command && target.empty())
        return false;
    fault.target = target;
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

// Restart accepts only close; Opening only the kinds that answer nothing; FtpData those or hold;
// every other point accepts any kind.
bool CScenarioFault::IsPossible() const
{
    switch (point)
    {
    case Point::Restart:
        return kind == Kind::Close;
    case Point::Opening:
        return AnswersNothing();
    case Point::FtpData:
        return AnswersNothing() || kind == Kind::Hold;
    default:
        return true;
    }
}

bool CScenarioFault::AnswersNothing() const
{
    // Close, stall and deaf all suppress the reply; Silences below leaves out close because only
    // stall and deaf keep the connection open.
    return kind == Kind::Close || kind == Kind::Stall || kind == Kind::Deaf;
}

bool CScenarioFault::Silences() const
{
    return kind == Kind::Stall || kind == Kind::Deaf;
}

// Each item is compared against the start of the text, so the item "US" matches "USER admin". With
// no items, only mode All matches.
bool CScenarioMatch::MatchesPrefixOf(const std::string& text) const
{
    if (mode == Mode::All)
        return true;
    for (const auto& item : items)
        if (text.compare(0, item.size(), item) == 0)
            return true;
    return false;
}

// Names must match an item exactly, with no prefix or case folding.
bool CScenarioMatch::MatchesName(const std::string& name) const
{
    if (mode == Mode::All)
        return true;
    for (const auto& item : items)
        if (item == name)
            return true;
    return false;
}

bool CScenarioReader::Unescape(const std::string& value, std::string& bytes)
{
    bytes.clear();
    for (std::size_t i = 0; i < value.size(); ++i)
    {
        if (value[i] != '\\')
        {
            bytes += value[i];
            continue;
        }
        if (++i == value.size())
            return false;
        switch (value[i])
        {
        case 'r':
            bytes += '\r';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 't':
            bytes += '\t';
            break;
        case '\\':
            bytes += '\\';
            break;
        case 'x':
        {
            // Both hex digits must exist: for "\x4" at the end of the value, i+2 reaches the size
            // and the escape fails.
            if (i + 2 >= value.size())
                return false;
            const int high = HexDigit(value[i + 1]);
            const int low = HexDigit(value[i + 2]);
            if (high < 0 || low < 0)
                return false;
            // For "\x2a" the digits are 2 and 10, giving 2*16+10 = 42.
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

bool CScenarioReader::Read(const std::string& text, CScenario& scenario)
{
    // Errors and the line count are reset, but the scenario is not, so keys that are absent keep
    // the values the scenario already held.
    m_errors.clear();
    m_lineNumber = 0;
    std::string::size_type start = 0;
    while (start < text.size())
    {
        // Lines are split on '\n' only; the '\r' of a CRLF line is removed by Trim, and a final
        // newline adds no empty line because the loop stops at the end of the text.
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ++m_lineNumber;
        ReadLine(text.substr(start, end - start), scenario);
        start = end + 1;
    }
    // This check waits for the last line because "fault" and "fault_at" may appear in either
    // order.
    if (!scenario.fault.IsPossible())
        m_errors.push_back("fault: this kind of fault cannot hit this point");
    return m_errors.empty();
}

bool CScenarioReader::ReadLine(const std::string& line, CScenario& scenario)
{
    auto fail = [this](const std::string& what)
    {
        m_errors.push_back("line " + std::to_string(m_lineNumber) + ": " + what);
        return false;
    };
    if (line.size() > kMaxLineLength)
        return fail("line too long");
    // Zero bytes are rejected because the parsers read values through c_str(): "5\0x" would
    // otherwise pass ParseInt as 5.
    if (line.find('\0') != std::string::npos)
        return fail("zero byte in line");
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#')
        return true;
    // Only the first '=' splits, so a value may itself contain '='.
    const auto equals = trimmed.find('=');
    if (equals == std::string::npos)
        return fail("expected 'key = value'");
    const std::string key = Trim(trimmed.substr(0, equals));
    const std::string value = Trim(trimmed.substr(equals + 1));
    switch (Apply(key, value, scenario))
    {
    case Outcome::UnknownKey:
        return fail("unknown key '" + key + "'");
    case Outcome::BadValue:
        return fail("bad value '" + value + "' for key '" + key + "'");
    case Outcome::Applied:
        break;
    }
    return true;
}

CScenarioReader::Outcome CScenarioReader::Apply(const std::string& key, const std::string& value,
                                                CScenario& s)
{
    using Setter = std::function<bool(const std::string&, CScenario&)>;
    // Each factory binds a pointer to a member, so one parser serves every field of its type.
    auto text = [](std::string CScenario::*field) -> Setter
    { return [field](const std::string& v, CScenario& sc) { return Unescape(v, sc.*field); }; };
    auto number = [](int CScenario::*field, int low, int high) -> Setter {
        return [=](const std::string& v, CScenario& sc)
        { return ParseInt(v, low, high, sc.*field); };
    };
    auto flag = [](bool CScenario::*field) -> Setter
    { return [field](const std::string& v, CScenario& sc) { return ParseYesNo(v, sc.*field); }; };
    auto match = [](CScenarioMatch CScenario::*field) -> Setter
    { return [field](const std::string& v, CScenario& sc) { return ParseMatch(v, sc.*field); }; };
    auto address = [](std::string CScenario::*field, bool allowAuto) -> Setter
    {
        return [=](const std::string& v, CScenario& sc)
        {
            if (!(allowAuto ? IsAddressOrAuto(v) : IsAddress(v)))
                return false;
            sc.*field = v;
            return true;
        };
    };
    // kMaxMs is one hour in milliseconds, 3,600,000.
    constexpr int kMaxMs = 3600 * 1000;
    // The table is built once and shared by every call; the number and address setters capture
    // their limits and flags by value.
    static const std::map<std::string, Setter> setters = {
        {"version", text(&CScenario::version)},
        {"version_after", text(&CScenario::versionAfter)},
        {"greeting_login", flag(&CScenario::greetingLogin)},
        {"greeting", text(&CScenario::greeting)},
        {"user", text(&CScenario::user)},
        {"password", text(&CScenario::password)},
        {"refuse_logins", number(&CScenario::refuseLogins, 0, 1000)},
        {"echo_password", flag(&CScenario::echoPassword)},
        {"single_byte_reply",
         [](const std::string& v, CScenario& sc)
         {
             return ParseChoice<CScenario::SingleByte>(
                 v,
                 {{"none", CScenario::SingleByte::None},
                  {"username", CScenario::SingleByte::UserName},
                  {"password", CScenario::SingleByte::Password},
                  {"both", CScenario::SingleByte::Both}},
                 sc.singleByteReply);
         }},
        {"single_byte_delay_ms", number(&CScenario::singleByteDelayMs, 0, kMaxMs)},
        {"zero_byte_chunk", match(&CScenario::zeroByteChunk)},
        {"drop_at_command", number(&CScenario::dropAtCommand, 0, 1000000)},
        {"drop_on", text(&CScenario::dropOn)},
        {"fail_command", number(&CScenario::failCommand, 0, 1000000)},
        {"fail_on", text(&CScenario::failOn)},
        {"slow_reply_ms", number(&CScenario::slowReplyMs, 0, kMaxMs)},
        {"huge_reply", match(&CScenario::hugeReply)},
        {"huge_reply_bytes", number(&CScenario::hugeReplyBytes, 1, kMaxHugeReplyBytes)},
        {"down_seconds",
         [](const std::string& v, CScenario& sc) { return ParseSeconds(v, sc.downSeconds); }},
        {"never_back", flag(&CScenario::neverBack)},
        {"welcome",
         [](const std::string& v, CScenario& sc) {
             return ParseChoice<bool>(v, {{"present", true}, {"missing", false}},
                                      sc.welcomePresent);
         }},
        {"ver_reply",
         [](const std::string& v, CScenario& sc)
         {
             // The flag is set before parsing, so the key marks a version reply as configured even
             // when its text is empty.
             sc.hasVerReply = true;
             return Unescape(v, sc.verReply);
         }},
        {"presence",
         [](const std::string& v, CScenario& sc)
         {
             return ParseChoice<CScenario::Presence>(v,
                                                     {{"normal", CScenario::Presence::Normal},
                                                      {"none", CScenario::Presence::None},
                                                      {"twice", CScenario::Presence::Twice},
                                                      {"wrong", CScenario::Presence::Wrong},
                                                      {"long", CScenario::Presence::Long}},
                                                     sc.presence);
         }},
        {"address_reply",
         [](const std::string& v, CScenario& sc)
         {
             return ParseChoice<CScenario::AddressReply>(
                 v,
                 {{"normal", CScenario::AddressReply::Normal},
                  {"none", CScenario::AddressReply::None},
                  {"short", CScenario::AddressReply::Short},
                  {"long", CScenario::AddressReply::Long},
                  {"other-sender", CScenario::AddressReply::OtherSender}},
                 sc.addressReply);
         }},
        {"reply_address", address(&CScenario::replyAddress, true)},
        {"gateway", address(&CScenario::gateway, false)},
        {"mask", address(&CScenario::mask, false)},
        {"other_sender", address(&CScenario::otherSender, true)},
        {"ftp_refuse_store", match(&CScenario::ftpRefuseStore)},
        {"ftp_drop_transfer", match(&CScenario::ftpDropTransfer)},
        {"fault_at",
         [](const std::string& v, CScenario& sc) { return ParseFaultPoint(v, sc.fault); }},
        {"fault",
         [](const std::string& v, CScenario& sc)
         {
             using Kind = CScenarioFault::Kind;
             return ParseChoice<Kind>(v,
                                      {{"close", Kind::Close},
                                       {"stall", Kind::Stall},
                                       {"deaf", Kind::Deaf},
                                       {"empty", Kind::Empty},
                                       {"single-byte", Kind::SingleByte},
                                       {"zero-bytes", Kind::ZeroBytes},
                                       {"huge", Kind::Huge},
                                       {"trickle", Kind::Trickle},
                                       {"hold", Kind::Hold}},
                                      sc.fault.kind);
         }},
        {"fault_occurrence", [](const std::string& v, CScenario& sc)
         { return ParseInt(v, 1, 1000000, sc.fault.occurrence); }},
        {"fault_pace_ms", [](const std::string& v, CScenario& sc)
         { return ParseInt(v, 1, kMaxMs, sc.fault.paceMs); }},
        {"fault_bytes", [](const std::string& v, CScenario& sc)
         { return ParseInt(v, 1, CScenarioFault::kMaxBytes, sc.fault.bytes); }},
    };
    // An unknown key and a bad value are reported with different messages by ReadLine, and neither
    // stops the later lines from being read.
    const auto setter = setters.find(key);
    if (setter == setters.end())
        return Outcome::UnknownKey;
    return setter->second(value, s) ? Outcome::Applied : Outcome::BadValue;
}
