#include "Platform/Shell/RunLoop.h"

#include <chrono>
#include <thread>

double ShellMonotonicSeconds()
{
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

void ShellRunLoop::Post(Task task)
{
    m_Posted.push_back(std::move(task));
}

void ShellRunLoop::CreateDisplayLink(Task tick, int frameInterval)
{
    m_Tick = std::move(tick);
    m_LinkPaused = false;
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
    if (m_NextTick > now)
        std::this_thread::sleep_for(std::chrono::duration<double>(m_NextTick - now));
    // A late tick does not make the link fire several times to catch up.
    m_NextTick = (m_NextTick > now ? m_NextTick : now) + period;
}

unsigned long long ShellRunLoop::Run()
{
    m_Stopped = false;
    if (m_Start < 0.0)
        m_Start = ShellMonotonicSeconds();
    unsigned long long ticks = 0;
    while (!m_Stopped)
    {
        if (m_StopCheck && m_StopCheck())
            break;
        std::vector<Task> pass;
        pass.swap(m_Posted);
        for (Task& task : pass)
        {
            task();
            if (m_Stopped)
                return ticks;
        }
        if (m_Tick && !m_LinkPaused)
        {
            WaitForNextTick();
            if (m_StopCheck && m_StopCheck())
                break;
            ++ticks;
            Task tick = m_Tick; // the tick may destroy the link
            tick();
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
