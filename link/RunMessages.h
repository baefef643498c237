#pragma once

// Texts of the boxes that several parts of the run share; all but the prefix are titled with it
// and kInternalError.
namespace run_messages
{
// The program's own message boxes are titled with this and the kind of failure.
constexpr const char kTitlePrefix[] = "Corvane upgrade utility - ";
constexpr const char kInternalError[] = "Internal error";
constexpr const char kCannotConnect[] = "Cannot establish a connection to the Corvane. Check the "
                                        "cables and try running the Corvane upgrade utility again.";
constexpr const char kCannotSend[] =
    "Cannot send the command. Try running the Corvane upgrade utility again.";
constexpr const char kCannotRestart[] =
    "Cannot restart the Corvane. Try running the Corvane upgrade utility again.";
} // namespace run_messages
