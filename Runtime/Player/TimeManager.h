#pragma once

#include "Runtime/Objects/GameManager.h"

// Frame and fixed-step time. A stand-in: it holds the clocks the delayed-call manager reads and lets the
// player loop (and tests) set them; stepping the clocks arrives with the time subsystem.
class TimeManager : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(TimeManager, GlobalGameManager)

public:
    TimeManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // Seconds on the fixed-step clock and on the frame clock.
    double GetFixedStepTime() const { return m_FixedStepTime; }
    double GetFrameTime() const { return m_FrameTime; }
    // The fixed-step time while the fixed-step block runs, the frame time otherwise.
    double GetCurrentTime() const { return m_InsideFixedStep ? m_FixedStepTime : m_FrameTime; }
    int GetFrameCount() const { return m_FrameCount; }

    void SetFixedStepTime(double seconds) { m_FixedStepTime = seconds; }
    void SetFrameTime(double seconds) { m_FrameTime = seconds; }
    void SetInsideFixedStep(bool inside) { m_InsideFixedStep = inside; }
    void SetFrameCount(int frameCount) { m_FrameCount = frameCount; }

private:
    double m_FixedStepTime = 0.0;
    double m_FrameTime = 0.0;
    bool m_InsideFixedStep = false;
    int m_FrameCount = 0;
};

// The time manager of manager slot 7, or null while the slot is empty. Main thread.
TimeManager* GetTimeManagerPtr();
