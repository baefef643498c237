#pragma once
#include <cstdint>
#include <string>

// Where the simulator's three services listen, and how fast its scenario's waits run.
struct CServerOptions
{
    std::string bindAddress = "0.0.0.0";
    std::uint16_t commandPort = 244;
    std::uint16_t discoveryPort = 244;
    std::uint16_t ftpPort = 21;
    double timeScale = 1.0;
};
