#pragma once
#include "frontend/CRunLogWriter.h"

#include <memory>
#include <string>

// Where the Windows program keeps the logs of its runs: the user's local application data,
// "Corvane\Upgrade logs", one file a run named after its start, the newest few kept.
class CRunLogLocation
{
public:
    static constexpr char kSubfolder[] = "Corvane\\Upgrade logs";

    // The folder; empty when Windows cannot tell the user's local application data.
    static std::string Folder();

    // A log for a run starting now. When no folder can be had, the writer keeps nothing.
    static std::shared_ptr<CRunLogWriter> OpenNewLog(const std::string& program);
};
