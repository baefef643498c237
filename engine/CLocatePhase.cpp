#include "engine/CLocatePhase.h"

#include "engine/CUpgrader.h"
#include "link/CApplianceFinder.h"
#include "link/CDottedAddress.h"
#include "link/RunMessages.h"
#include "link/StatusTexts.h"
#include "platform/Operator.h"

#include <cstring>

namespace
{
using status_texts::kFinding;
const char kAddressTooLongKind[] = "Address too long";
const char kAddressTooLong[] = "The address entered is longer than 255 characters. Check the "
                               "address and try running the Corvane upgrade utility again.";
const char kNotIpv4Kind[] = "Not an IPv4 address";
const char kNotIpv4[] = "The address entered is not an IPv4 address. Check the address and try "
                        "running the Corvane upgrade utility again.";
} // namespace

CLocatePhase::CLocatePhase(CUpgrader& upgrader) : m_upgrader(upgrader) {}

std::unique_ptr<CCommandSocket> CLocatePhase::Run()
{
    m_upgrader.PostStep(kFinding, 0);
    const std::string& given = m_upgrader.GivenAddress();
    if ((given.empty() ? FindAddress() : TakeAddress(given)) == AddressOutcome::Stop)
        return nullptr;

    m_upgrader.Ports().runLog.Record(RunFact::Address, m_upgrader.m_szAddress);
    auto session =
        std::make_unique<CCommandSocket>(m_upgrader.m_szAddress, kCommandPort, LinkPorts());
    if (!session->Login(m_upgrader))
    {
        m_upgrader.ShowFailure(run_messages::kCannotConnect, run_messages::kInternalError);
        return nullptr;
    }
    return session;
}

CLocatePhase::AddressOutcome CLocatePhase::FindAddress()
{
    const CUpgraderPorts& ports = m_upgrader.Ports();
    CApplianceFinder finder(ports.clock, ports.op, ports.processes, ports.runLog);
    const int found = finder.FindAppliance(m_upgrader.m_szAddress, CUpgrader::kAddressCapacity);
    if (found == CApplianceFinder::kStop)
        return AddressOutcome::Stop;
    if (found == CApplianceFinder::kNotFound)
        return UseFactoryAddress();
    return AddressOutcome::Known;
}

// A login at the factory address decides whether the operator must give the address; the probe
// session only tells, its connection is closed again at once.
CLocatePhase::AddressOutcome CLocatePhase::UseFactoryAddress()
{
    StoreAddress(kFactoryAddress);
    CCommandSocket probe(m_upgrader.m_szAddress, kCommandPort, LinkPorts());
    const bool answered = probe.Login(m_upgrader);
    probe.Close();
    return answered ? AddressOutcome::Known : AskForAddress();
}

// The typed address gets exactly one attempt.
CLocatePhase::AddressOutcome CLocatePhase::AskForAddress()
{
    std::string typed;
    if (!m_upgrader.Ports().op.AskAddress(typed))
        return AddressOutcome::Stop;
    return TakeAddress(typed);
}

// An address typed or given. One that does not fit the address buffer is refused rather than
// cut, since a cut address would reach some other host; so is one that is no IPv4 address, which
// the dialogs already refuse. Its numbers are read as decimal.
CLocatePhase::AddressOutcome CLocatePhase::TakeAddress(const std::string& typed)
{
    if (typed.size() >= static_cast<std::size_t>(CUpgrader::kAddressCapacity))
    {
        m_upgrader.ShowFailure(kAddressTooLong, kAddressTooLongKind);
        return AddressOutcome::Stop;
    }
    std::string dotted;
    if (!CDottedAddress::Normalise(typed, dotted))
    {
        m_upgrader.ShowFailure(kNotIpv4, kNotIpv4Kind);
        return AddressOutcome::Stop;
    }
    StoreAddress(dotted);
    return AddressOutcome::Known;
}

void CLocatePhase::StoreAddress(const std::string& address)
{
    std::memcpy(m_upgrader.m_szAddress, address.c_str(), address.size() + 1);
}

CLinkPorts CLocatePhase::LinkPorts() const
{
    const CUpgraderPorts& ports = m_upgrader.Ports();
    return CLinkPorts{ports.clock, ports.notifier, ports.op, ports.runLog};
}
