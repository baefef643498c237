#pragma once
#include <string>
#include <vector>

// What a session asks of the server after some input: send bytes (after a pause, in scenario
// milliseconds, counted from the previous action; a repeated send goes out again after the same
// pause for as long as the connection lasts, and nothing queued after it goes out), close the
// connection once everything before has gone out, stop reading from the connection, or restart the
// appliance. Send actions name the transcript kind they are recorded under when they go out; a
// Close carries its reason (for the log) in bytes.
struct CSessionAction
{
    enum class Kind
    {
        Send,
        Close,
        StopReading,
        Reboot
    };

    Kind kind = Kind::Send;
    std::string bytes;
    std::string recordKind;
    int delayMs = 0;
    bool repeat = false;

    static CSessionAction Send(std::string bytes, std::string recordKind, int delayMs = 0)
    {
        return {Kind::Send, std::move(bytes), std::move(recordKind), delayMs};
    }
    static CSessionAction Repeat(std::string bytes, std::string recordKind, int delayMs)
    {
        return {Kind::Send, std::move(bytes), std::move(recordKind), delayMs, true};
    }
    static CSessionAction Close(std::string reason)
    {
        return {Kind::Close, std::move(reason), "", 0};
    }
    static CSessionAction StopReading() { return {Kind::StopReading, "", "", 0}; }
    static CSessionAction Reboot() { return {Kind::Reboot, "", "", 0}; }
};

using CSessionActions = std::vector<CSessionAction>;
