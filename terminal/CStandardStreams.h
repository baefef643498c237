#pragma once

// The three standard descriptors as the program relies on them. Run first of all, before any
// descriptor is created: a descriptor left closed by the caller (`<&-`) would otherwise be
// taken by the next pipe or socket, and that would then be read as the operator's input or
// written as the program's output.
class CStandardStreams
{
public:
    // Opens /dev/null on each of descriptors 0 to 2 that is closed, and ignores SIGPIPE so that
    // a reader that went away shows as a write error where the write is made. False when a
    // descriptor cannot be made valid; the program then cannot run safely.
    static bool Prepare();
};
