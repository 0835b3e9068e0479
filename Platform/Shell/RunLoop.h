#pragma once

#include <cstdint>
#include <functional>
#include <map>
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

    // One-shot timers on the link's clock (virtual in deterministic runs): the task runs in the first
    // pass at or after Now() + seconds, once. Answers an id that stays unique for the loop's life.
    using TimerId = uint64_t;
    TimerId ScheduleTimer(double seconds, Task task);
    // A timer that has not fired yet is dropped; a fired or unknown id is ignored.
    void InvalidateTimer(TimerId id);
    bool IsTimerValid(TimerId id) const { return m_Timers.count(id) != 0; }
    // Runs the timers that are due now, in fire-time order (scheduling order for equal times); timers
    // scheduled by them wait for the next call. Answers how many ran. Run calls it every pass.
    int FireDueTimers();

    // Checked before every pass; a true answer stops the loop (signals, frame limits).
    void SetStopCheck(std::function<bool()> check) { m_StopCheck = std::move(check); }

private:
    struct Timer
    {
        double fireTime;
        Task task;
    };

    // The longest an idle loop sleeps toward a timer before it checks for a stop again.
    static constexpr double kIdleTimerWaitSeconds = 0.05;

    void WaitForNextTick();
    // The earliest fire time, negative without timers.
    double NextTimerTime() const;

    std::vector<Task> m_Posted;
    Task m_Tick;
    std::function<bool()> m_StopCheck;
    std::map<TimerId, Timer> m_Timers;
    TimerId m_NextTimerId = 1;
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
