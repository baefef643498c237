#pragma once
#include <string>

// What a readiness check learnt of one appliance, without changing anything on it.
struct CReadiness
{
    std::string address;
    std::string packageVersion;
    std::string applianceVersion;
    // False only where the confirmation would say that the appliance already has the package's
    // version and does not need to be upgraded.
    bool upgradeNeeded = true;
};
