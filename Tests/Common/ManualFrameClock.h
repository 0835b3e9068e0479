#pragma once

#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TimeManager.h"

// A time manager and a delayed-call manager in their slots, on a clock that moves only when told:
// suites that run engine frames by hand install it in SetUp and remove it in TearDown.
class ManualFrameClock
{
public:
    // After a reset the first frame passes no time, the next one nominal step: both are taken here,
    // so the suite's first frame has a real delta time.
    void Install(double nominalStep)
    {
        s_Now = 1.0;
        m_Previous = SetTimeSinceStartupSource(&Now);
        time = NewObject<TimeManager>();
        calls = NewObject<DelayedCallManager>();
        SetManagerBySlot(kTimeManagerSlot, time);
        SetManagerBySlot(kDelayedCallManagerSlot, calls);
        time->SetMaximumDeltaTime(10.0f);
        time->ResetTime(true);
        time->Update();
        Advance(nominalStep);
    }
    void Remove()
    {
        SetManagerBySlot(kDelayedCallManagerSlot, nullptr);
        SetManagerBySlot(kTimeManagerSlot, nullptr);
        DestroyAndFreeObject(calls);
        DestroyAndFreeObject(time);
        SetTimeSinceStartupSource(m_Previous);
    }
    // The clock moves on and the time manager starts its frame.
    void Advance(double seconds)
    {
        s_Now += seconds;
        time->Update();
    }

    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;

private:
    static double Now() { return s_Now; }
    static inline double s_Now = 1.0;
    TimeSinceStartupSource m_Previous = nullptr;
};
