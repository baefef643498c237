#pragma once
#include "platform/Notifier.h"
#include "terminal/CPipe.h"

#include <deque>
#include <mutex>

// The worker's notifications to the terminal's UI thread: a queue that keeps them in the order
// posted, and a pipe that wakes the UI thread from its poll. Posting never waits on the UI.
class CQueueNotifier : public INotifier
{
public:
    struct Notification
    {
        unsigned message;
        const char* text; // a string constant of the program, or null
        long amount;
    };

    void Post(unsigned message, const char* text, long amount) override;

    // Readable while notifications wait.
    int Fd() const { return m_wake.ReadFd(); }
    // Every notification waiting, oldest first.
    std::deque<Notification> TakeAll();

private:
    std::mutex m_mutex;
    std::deque<Notification> m_waiting;
    CPipe m_wake;
};
