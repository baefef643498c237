#pragma once
#include "sim/CScenario.h"
#include "sim/CSessionAction.h"

#include <string>

// The actions that take the place of one reply when the scenario's fault hits it. A stall
// yields no action: the session itself stops answering.
class CFaultyReply
{
public:
    // Zero bytes go out in chunks of the size the client reads at most.
    static constexpr std::size_t kZeroChunk = 200;

    // reply: the bytes the healthy appliance would send; recordKind: their transcript kind;
    // delayMs: the pause the healthy reply would have before it.
    static CSessionActions Replace(const CScenarioFault& fault, const std::string& reply,
                                   const std::string& recordKind, int delayMs);
};
