#include "sim/CFaultyReply.h"

namespace
{
// Filler for replies that must never hold a terminator: no line end, no prompt, no zero byte.
constexpr char kFiller = '.';
} // namespace

CSessionActions CFaultyReply::Replace(const CScenarioFault& fault, const std::string& reply,
                                      const std::string& recordKind, int delayMs)
{
    using Kind = CScenarioFault::Kind;
    switch (fault.kind)
    {
    case Kind::Close:
        return {CSessionAction::Close("fault: closed without a reply")};
    case Kind::Stall:
        return {};
    case Kind::Deaf:
        return {CSessionAction::StopReading()};
    case Kind::Empty:
        return {CSessionAction::Send("\r\n", recordKind, delayMs)};
    case Kind::SingleByte:
        return {CSessionAction::Send(reply.substr(0, 1), recordKind, delayMs)};
    case Kind::ZeroBytes:
        return {CSessionAction::Repeat(std::string(kZeroChunk, '\0'), recordKind, fault.paceMs)};
    case Kind::Huge:
        return {CSessionAction::Send(std::string(static_cast<std::size_t>(fault.bytes), kFiller),
                                     recordKind, delayMs)};
    case Kind::Trickle:
        return {CSessionAction::Repeat(std::string(1, kFiller), recordKind, fault.paceMs)};
    case Kind::Hold:
        // Only a transfer is held (the scenario refuses it elsewhere): the reply stays healthy.
        return {CSessionAction::Send(reply, recordKind, delayMs)};
    }
    return {};
}
