/*
 * Lists appliances found by broadcast. Run surveys the network through the appliance finder. It
 * reports on standard error each sender that answered only the presence probe, and the case where
 * nothing answered. It then prints every full answer through Line, as plain text or as JSON. Line
 * is static, so an answer can be formatted without a list object.
 */
#include "terminal/CApplianceList.h"

#include "frontend/CJsonText.h"
#include "link/CApplianceFinder.h"
#include "platform/Socket.h"
#include "platform/posix/CPosixProcessLauncher.h"

#include <cstdio>

namespace
{
void Complain(const std::string& message)
{
    std::fprintf(stderr, "corvane-upgrade: %s\n", message.c_str());
    std::fflush(stderr);
}
} // namespace

CApplianceList::CApplianceList(IClock& clock, IOperator& op, bool json)
    : m_clock(clock), m_operator(op), m_bJson(json)
{
}

bool CApplianceList::Run()
{
    // The survey adds no route, so this launcher never starts anything.
    CPosixProcessLauncher noRoutes;
    // The finder requires a launcher even though no route is added, so an idle one is passed.
    CApplianceFinder finder(m_clock, m_operator, noRoutes);
    CApplianceFinder::CSurvey survey;
    if (!finder.SurveyAppliances(survey))
        return false;
    for (const std::uint32_t silent : survey.unanswered)
        Complain(FormatIpv4Address(silent) +
                 " answered the presence probe but not the address query");
    for (const CAddressReply& appliance : survey.appliances)
        std::fputs(Line(appliance, m_bJson).c_str(), stdout);
    std::fflush(stdout);
    if (survey.appliances.empty())
        Complain("no Corvane answered the search");
    // The result depends on full answers alone; senders that answered only the probe do not make
    // the run fail.
    return !survey.appliances.empty();
}

std::string CApplianceList::Line(const CAddressReply& appliance, bool json)
{
    const std::string address = FormatIpv4Address(appliance.m_nAddress);
    const std::string gateway = FormatIpv4Address(appliance.m_nGateway);
    const std::string mask = FormatIpv4Address(appliance.m_nMask);
    if (!json)
        return address + " gateway " + gateway + " mask " + mask + "\n";
    // Each address is quoted by CJsonText::Quote, so the object stays valid JSON on one line.
    return "{\"type\":\"appliance\",\"address\":" + CJsonText::Quote(address) +
           ",\"gateway\":" + CJsonText::Quote(gateway) + ",\"mask\":" + CJsonText::Quote(mask) +
           "}\n";
}
