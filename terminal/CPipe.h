#pragma once

// A non-blocking pipe used to wake a thread that waits in poll: the writer signals, the reader
// drains. Both ends are closed with the object.
class CPipe
{
public:
    // Throws std::system_error when the pipe cannot be made.
    CPipe();
    ~CPipe();
    CPipe(const CPipe&) = delete;
    CPipe& operator=(const CPipe&) = delete;

    int ReadFd() const { return m_fds[0]; }
    int WriteFd() const { return m_fds[1]; }

    // Writes one byte. A full pipe already wakes its reader, so that write may fail unseen.
    void Signal();
    // Reads every byte waiting; returns how many there were.
    int Drain();

private:
    int m_fds[2] = {-1, -1};
};
