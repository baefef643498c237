#include "link/CProgressPause.h"

#include "platform/UpgradeMessages.h"
#include "platform/Clock.h"
#include "platform/Notifier.h"

#include <algorithm>
#include <cstdint>

CProgressPause::CProgressPause(IClock& clock, INotifier& notifier)
    : m_clock(clock), m_notifier(notifier)
{
}

void CProgressPause::Wait(int ms)
{
    // A negative length would turn into an endless sleep on the way to the system.
    const int slice = ms > 0 ? ms / kSlices : 0;
    const std::uint32_t start = m_clock.TickCount();
    for (int done = 1; done <= kSlices; ++done)
    {
        m_clock.Sleep(UntilSliceEnds(start, done, slice));
        m_notifier.Post(WM_UPGRADE_STEP, nullptr, 1);
        m_notifier.Post(WM_UPGRADE_TICK, nullptr, 1);
    }
    m_notifier.Post(WM_UPGRADE_TICK_RESET, nullptr, 0);
}

int CProgressPause::UntilSliceEnds(std::uint32_t start, int slices, int slice)
{
    // Every sleep wakes a little late; sleeping only what is left to the slice's end on the
    // clock keeps those delays from adding up over the pause. Unsigned difference: right across
    // the tick count's wrap as well.
    const std::int64_t elapsed = m_clock.TickCount() - start;
    const std::int64_t remaining = static_cast<std::int64_t>(slices) * slice - elapsed;
    return static_cast<int>(std::max<std::int64_t>(remaining, 0));
}
