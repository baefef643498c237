#include "terminal/CQueueNotifier.h"

void CQueueNotifier::Post(unsigned message, const char* text, long amount)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting.push_back(Notification{message, text, amount});
    }
    m_wake.Signal();
}

std::deque<CQueueNotifier::Notification> CQueueNotifier::TakeAll()
{
    // Drained before the queue is taken: a post in between leaves its byte for the next round.
    m_wake.Drain();
    std::deque<Notification> taken;
    const std::lock_guard<std::mutex> lock(m_mutex);
    taken.swap(m_waiting);
    return taken;
}
