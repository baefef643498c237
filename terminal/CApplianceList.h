#pragma once
#include <string>

class CAddressReply;
class IClock;
class IOperator;

// corvane-upgrade --discover: every Corvane that answers the search by broadcast, each on a line
// of standard output (address, gateway, mask) or as a JSON object. Only the presence probe and
// the address query are sent, and no route is added: it is how an inventory is made, not a run.
class CApplianceList
{
public:
    CApplianceList(IClock& clock, IOperator& op, bool json);

    // True when at least one appliance answered both datagrams. A sender that answered only the
    // presence probe, a search that heard nothing, are said on standard error.
    bool Run();

    // One appliance as listed, its line end included.
    static std::string Line(const CAddressReply& appliance, bool json);

private:
    IClock& m_clock;
    IOperator& m_operator;
    const bool m_bJson;
};
