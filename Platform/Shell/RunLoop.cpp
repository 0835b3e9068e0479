/*
 * Drives posted tasks, timers and the display link from one loop on one clock. Each pass of Run
 * takes the posted tasks, fires due timers, then waits for a link tick or, with nothing posted,
 * moves toward the next timer. Without posts, timers or a running link, Run returns unless a stop
 * check is installed, which it then polls. Real time counts from the first Run and later runs do
 * not restart it.
 */
#include "Platform/Shell/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

double ShellMonotonicSeconds()
{
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

void ShellRunLoop::Post(Task task)
{
    m_Posted.push_back(std::move(task));
}

ShellRunLoop::TimerId ShellRunLoop::ScheduleTimer(double seconds, Task task)
{
    const TimerId id = m_NextTimerId++;
    // Before the first Run the real clock reads 0, so a delay set then counts from the start of
    // Run. Negative delays become 0.
    m_Timers.emplace(id, Timer{Now() + (seconds > 0.0 ? seconds : 0.0), std::move(task)});
    return id;
}

void ShellRunLoop::InvalidateTimer(TimerId id)
{
    m_Timers.erase(id);
}

double ShellRunLoop::NextTimerTime() const
{
    double next = -1.0;
    for (const auto& [id, timer] : m_Timers)
    {
        if (next < 0.0 || timer.fireTime < next)
            next = timer.fireTime;
    }
    return next;
}

int ShellRunLoop::FireDueTimers()
{
    const double now = Now();
    // Ids grow with scheduling order, so equal fire times keep it.
    std::vector<std::pair<double, TimerId>> due;
    for (const auto& [id, timer] : m_Timers)
    {
        if (timer.fireTime <= now)
            due.emplace_back(timer.fireTime, id);
    }
    std::sort(due.begin(), due.end());
    int fired = 0;
    for (const auto& entry : due)
    {
        auto found = m_Timers.find(entry.second);
        if (found == m_Timers.end())
            continue; // invalidated by an earlier timer of this pass
        // Moved out and erased before the call, so the task sees its own timer as no longer valid
        // and may change m_Timers freely.
        Task task = std::move(found->second.task);
        m_Timers.erase(found);
        task();
        ++fired;
    }
    return fired;
}

void ShellRunLoop::CreateDisplayLink(Task tick, int frameInterval)
{
    m_Tick = std::move(tick);
    m_LinkPaused = false;
    // Negative means no tick is planned yet, so the first real-time tick fires without a wait.
    m_NextTick = -1.0;
    SetFrameInterval(frameInterval);
}

void ShellRunLoop::DestroyDisplayLink()
{
    m_Tick = nullptr;
}

void ShellRunLoop::SetFrameInterval(int frameInterval)
{
    m_FrameInterval = frameInterval < 1 ? 1 : frameInterval;
}

double ShellRunLoop::Now() const
{
    if (m_VirtualClock)
        return m_VirtualNow;
    return m_Start < 0.0 ? 0.0 : ShellMonotonicSeconds() - m_Start;
}

void ShellRunLoop::WaitForNextTick()
{
    const double period = m_FrameInterval / kRefreshRate;
    if (m_VirtualClock)
    {
        m_VirtualNow += period;
        return;
    }
    const double now = Now();
    if (m_NextTick < 0.0)
        m_NextTick = now;
    // With frame interval 2 the period is 1/30 s: a tick due at 1.00 but reached at 1.05 fires at
    // once and puts the next near 1.083. An early arrival plans from the due time, so oversleeping
    // does not add up.
    if (m_NextTick > now)
        std::this_thread::sleep_for(std::chrono::duration<double>(m_NextTick - now));
    // A late tick does not make the link fire several times to catch up.
    m_NextTick = (m_NextTick > now ? m_NextTick : now) + period;
}

unsigned long long ShellRunLoop::Run()
{
    // Clears an earlier Stop, so one called before Run has no effect.
    m_Stopped = false;
    if (m_Start < 0.0)
        m_Start = ShellMonotonicSeconds();
    unsigned long long ticks = 0;
    while (!m_Stopped)
    {
        if (m_StopCheck && m_StopCheck())
            break;
        std::vector<Task> pass;
        // Tasks may call Post while they run; the swap keeps that from growing the vector being
        // iterated.
        pass.swap(m_Posted);
        for (Task& task : pass)
        {
            task();
            if (m_Stopped)
                return ticks;
        }
        FireDueTimers();
        if (m_Stopped)
            return ticks;
        if (m_Tick && !m_LinkPaused)
        {
            WaitForNextTick();
            // The wait can last a whole period, so a stop requested meanwhile ends the loop before
            // the tick is counted or fired.
            if (m_StopCheck && m_StopCheck())
                break;
            ++ticks;
            Task tick = m_Tick; // the tick may destroy the link
            tick();
        }
        else if (m_Posted.empty() && !m_Timers.empty())
        {
            // Only timers left: move to the next one (at once on the virtual clock).
            const double next = NextTimerTime();
            // max keeps the virtual clock from moving backwards. The real sleep is capped, so a
            // timer 2 s away takes about 40 waits, with a stop check before each.
            if (m_VirtualClock)
                m_VirtualNow = std::max(m_VirtualNow, next);
            else if (next > Now())
                std::this_thread::sleep_for(std::chrono::duration<double>(std::min(next - Now(), kIdleTimerWaitSeconds)));
        }
        else if (m_Posted.empty())
        {
            // Nothing to run and no link: an idle loop would spin; nothing can wake it but a signal.
            if (m_StopCheck)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            else
                break;
        }
    }
    return ticks;
}
