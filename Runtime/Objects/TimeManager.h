#pragma once

#include <atomic>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"

// One clock: the current and previous frame time and the deltas derived from them.
struct TimeHolder
{
    double curFrameTime = 0.0;
    double lastFrameTime = 0.0;
    float deltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
    float smoothingWeight = 0.0f;
    float invDeltaTime = 0.0f; // 1 / delta; 1 when the delta is tiny
};

// The engine's clocks: the frame clock that Update advances once per frame, the fixed-step clock
// that StepFixedTime advances while steps are due, the time scale, the unscaled real time and the
// frame counters. Stored: the fixed timestep, the maximum frame step, the time scale and the
// particle maximum step. Time comes from GetTimeSinceStartup, which tests and replays may replace.
// Main thread only.
class TimeManager : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(TimeManager, GlobalGameManager)
    TAVIX_DECLARE_TRANSFER(TimeManager)

public:
    static constexpr float kDefaultFixedTimestep = 0.02f;
    static constexpr float kDefaultMaximumDeltaTime = 1.0f / 3.0f;
    static constexpr float kDefaultMaximumParticleDeltaTime = 0.03f;
    static constexpr float kMinimumFixedTimestep = 0.0001f;
    static constexpr float kMaximumFixedTimestep = 10.0f;
    // A stored time scale is kept in [0, kMaximumTimeScale]: a larger one would make each frame run
    // an unbounded number of fixed steps.
    static constexpr float kMaximumTimeScale = 100.0f;
    // The same for the maximum frame step: a frame advances at most this far (times the time scale),
    // so a frame runs at most 10 * 100 / 0.0001 fixed steps.
    static constexpr float kMaximumFrameStep = 10.0f;

    TimeManager(MemoryLabel label, ObjectCreationMode mode);
    ~TimeManager() override;

    void Reset() override;
    // Clamps the fixed timestep into [0.0001, 10] and raises both maximum steps to it; non-finite
    // stored values take their defaults (an infinite timestep clamps), the maximum frame step stays at
    // most 10 s and the time scale in [0, 100].
    void CheckConsistency() override;
    // The repairs of CheckConsistency first (the load path runs only this), then the fixed clock's
    // derived deltas.
    void OnAfterLoad(unsigned modeFlags) override;

    // Starts every clock again at 0; play gives the frame clock a nominal delta of 0.02 s.
    void ResetTime(bool play);
    // One frame of the frame clock (player-loop slot 0).
    void Update();
    // Whether one more fixed step is due this frame; when it is, the fixed clock has advanced and
    // is the active one.
    bool StepFixedTime();
    // The next frame restarts the level clock and advances by a nominal step.
    void DidLoadLevel();
    // Any change of the player's pause state: the next frame advances by a nominal step.
    void SetPause(bool paused);
    // Monotonic clock now, minus its value at the last reset.
    double GetRealtimeSinceStart() const;

    const TimeHolder& GetActiveTime() const { return m_ActiveTime; }
    const TimeHolder& GetFixedTime() const { return m_FixedTime; }
    const TimeHolder& GetDynamicTime() const { return m_DynamicTime; }
    double GetCurTime() const { return m_ActiveTime.curFrameTime; }
    float GetDeltaTime() const { return m_ActiveTime.deltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.smoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.invDeltaTime; }
    // The seconds the frame clock moved at the last Update: 0 on a frame that only counts (after a
    // reset or a level load) and before the first, where the delta keeps its last value.
    float GetFrameAdvance() const { return m_FrameAdvance; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.curFrameTime + m_LevelLoadOffset; }
    double GetLevelLoadOffset() const { return m_LevelLoadOffset; }
    double GetRealtimeSinceStartup() const { return m_RealtimeSinceStartup; }
    double GetUnscaledDeltaTime() const { return m_UnscaledDeltaTime; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderFrameCount() const { return m_RenderFrameCount; }
    bool IsInsideFixedStep() const { return m_InsideFixedStep; }

    float GetFixedTimestep() const { return m_FixedTime.deltaTime; }
    float GetTimeScale() const { return m_TimeScale; }
    float GetMaximumDeltaTime() const { return m_MaximumDeltaTime; }
    float GetMaximumParticleDeltaTime() const { return m_MaximumParticleDeltaTime; }
    // The stored values, as a file or a script would give them; CheckConsistency repairs them.
    void SetFixedTimestep(float seconds);
    void SetTimeScale(float scale) { m_TimeScale = scale; }
    void SetMaximumDeltaTime(float seconds) { m_MaximumDeltaTime = seconds; }
    void SetMaximumParticleDeltaTime(float seconds) { m_MaximumParticleDeltaTime = seconds; }

    // The clocks as seen by the delayed calls: seconds on the fixed-step clock and on the frame clock.
    double GetFixedStepTime() const { return m_FixedTime.curFrameTime; }
    double GetFrameTime() const { return m_DynamicTime.curFrameTime; }
    // The fixed-step time while the fixed-step block runs, the frame time otherwise.
    double GetCurrentTime() const { return m_ActiveTime.curFrameTime; }

    // Sets the clocks directly, for tests and replays that drive time themselves; the active clock
    // follows whichever clock is current.
    void SetFixedStepTime(double seconds);
    void SetFrameTime(double seconds);
    void SetInsideFixedStep(bool inside);
    void SetFrameCount(int frameCount) { m_FrameCount = frameCount; }

private:
    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrameAfterReset = false;
    bool m_FirstFrameAfterPause = false;
    bool m_FirstFixedFrameAfterReset = false;
    int m_FrameCount = 0;
    int m_RenderFrameCount = 0;
    double m_ZeroTime = 0.0;
    double m_RealtimeStartOffset = 0.0;
    double m_LevelLoadOffset = 0.0;
    double m_RealtimeSinceStartup = 0.0;
    double m_UnscaledDeltaTime = 0.0;
    float m_FrameAdvance = 0.0f;
    bool m_InsideFixedStep = false;
    float m_TimeScale = 0.0f;
    float m_MaximumDeltaTime = 0.0f;
    float m_MaximumParticleDeltaTime = 0.0f;
};

// The last manager of slot 7 found to be a time manager (null at first). A time manager forgets itself
// here when it is destroyed, so the address always names a live time manager. Atomic because worker
// passes read the clock too.
extern std::atomic<GameManager*> g_CheckedTimeManager;
// The slot's manager checked by its class, remembered when it is a time manager.
TimeManager* CheckTimeManagerInSlot(GameManager* manager);

// The time manager of manager slot 7, or null while the slot is empty (or holds another class). Main
// thread. Every time read comes here: the slot's usual manager costs a compare, not a class check.
inline TimeManager* GetTimeManager()
{
    GameManager* manager = GetManagerBySlot(kTimeManagerSlot);
    if (manager == g_CheckedTimeManager.load(std::memory_order_relaxed)) [[likely]]
        return static_cast<TimeManager*>(manager);
    return CheckTimeManagerInSlot(manager);
}
