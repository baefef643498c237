#pragma once
#include "platform/ProcessLauncher.h"

#include <string>

// The discovery adds a host route with the Windows route syntax, "route add ADDRESS GATEWAY".
// On Linux the same host route is iproute2's "ip route add ADDRESS/32 via GATEWAY"; this
// launcher rewrites that one command and passes every other command line on unchanged.
class CIpRouteLauncher : public IProcessLauncher
{
public:
    explicit CIpRouteLauncher(IProcessLauncher& launcher) : m_launcher(launcher) {}

    bool RunAndWait(const std::string& commandLine) override;

    static std::string Translate(const std::string& commandLine);

private:
    IProcessLauncher& m_launcher;
};
