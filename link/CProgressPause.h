#pragma once
#include <cstdint>

class IClock;
class INotifier;

// A pause that keeps the progress bars moving: 25 equal slices, each followed by one step of
// the overall bar and one tick of the step bar; then the step bar is emptied again. Each slice
// ends at its own point on the clock (start + n slices), so the pause as a whole lasts 25
// slices however late each sleep wakes.
class CProgressPause
{
public:
    static constexpr int kSlices = 25;

    CProgressPause(IClock& clock, INotifier& notifier);
    void Wait(int ms);

private:
    // The milliseconds left until the given number of slices have passed since start.
    int UntilSliceEnds(std::uint32_t start, int slices, int slice);

    IClock& m_clock;
    INotifier& m_notifier;
};
