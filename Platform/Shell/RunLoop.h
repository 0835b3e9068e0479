#pragma once

#include <functional>
#include <vector>

// The shell's main run loop with its display link. Each pass runs the work posted before the pass
// began (work posted during a pass waits for the next one), then, when the link is installed and
// not paused, waits for the link's next tick and fires it. The link's clock is real time, or a
// virtual clock that advances one tick per fire without waiting (deterministic runs). Main thread.
class ShellRunLoop
{
public:
    // The display's refresh rate the link counts in.
    static constexpr double kRefreshRate = 60.0;

    using Task = std::function<void()>;

    // Runs passes until Stop; answers the number of link ticks fired.
    unsigned long long Run();
    // Ends Run after the current pass (callable from a task, a tick or a signal check).
    void Stop() { m_Stopped = true; }
    bool IsStopped() const { return m_Stopped; }

    // performSelector with delay 0: the task runs on the next pass.
    void Post(Task task);

    // The display link: tick fires every frameInterval refreshes (at least 1).
    void CreateDisplayLink(Task tick, int frameInterval);
    void DestroyDisplayLink();
    bool HasDisplayLink() const { return static_cast<bool>(m_Tick); }
    void SetFrameInterval(int frameInterval);
    int GetFrameInterval() const { return m_FrameInterval; }
    void SetDisplayLinkPaused(bool paused) { m_LinkPaused = paused; }

    void UseVirtualClock(bool useVirtual) { m_VirtualClock = useVirtual; }
    bool UsesVirtualClock() const { return m_VirtualClock; }
    // Seconds on the link's clock since the loop was made (virtual: ticks times the tick period).
    double Now() const;

    // Checked before every pass; a true answer stops the loop (signals, frame limits).
    void SetStopCheck(std::function<bool()> check) { m_StopCheck = std::move(check); }

private:
    void WaitForNextTick();

    std::vector<Task> m_Posted;
    Task m_Tick;
    std::function<bool()> m_StopCheck;
    int m_FrameInterval = 1;
    bool m_LinkPaused = false;
    bool m_Stopped = false;
    bool m_VirtualClock = false;
    double m_VirtualNow = 0.0;
    double m_NextTick = -1.0;
    double m_Start = -1.0;
};

// The clock the real-time link waits on: seconds of the system's monotonic clock.
double ShellMonotonicSeconds();
