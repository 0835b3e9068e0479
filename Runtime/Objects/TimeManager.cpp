/*
 * Drives a frame clock and a fixed-step clock and copies whichever is current into m_ActiveTime,
 * which the plain time getters read. Within a frame Update comes first, as it sets the frame time
 * that StepFixedTime catches up with; StepFixedTime is then called until it returns false, which
 * makes the frame clock active again. ResetTime, DidLoadLevel and SetPause only arm flags that
 * these two consume on later calls. Loaded settings pass through CheckConsistency before anything
 * is derived from them.
 */
#include "Runtime/Objects/TimeManager.h"

#include <cmath>

#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"
#include "Runtime/Serialization/RecordTransfers.h"

TAVIX_IMPLEMENT_OBJECT(TimeManager, 5)

namespace
{
// Frames closer together than this advance by it (times the time scale).
const double kMinimumFrameStep = static_cast<double>(1e-5f);
// The step of the first frame after a pause or a level load, before the time scale.
constexpr float kNominalFrameStep = 0.02f;

// value, or fallback when it is NaN; infinities clamp into [low, high].
float ClampFinite(float value, float low, float high, float fallback)
{
    if (std::isnan(value))
        return fallback;
    return value < low ? low : (value > high ? high : value);
}
} // namespace

TimeManager::TimeManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // Every stored value has its default from the start, not only after Reset.
    m_FixedTime.deltaTime = kDefaultFixedTimestep;
    m_TimeScale = 1.0f;
    m_MaximumDeltaTime = kDefaultMaximumDeltaTime;
    m_MaximumParticleDeltaTime = kDefaultMaximumParticleDeltaTime;
    // Comes last because ResetTime divides by the fixed timestep: 1 / 0.02 gives an inverse of 50,
    // while a timestep still at 0 would give infinity.
    ResetTime(GetGlobalPlayStateFlag());
}

TimeManager::~TimeManager()
{
    // Another object may take this address: it must not pass for a checked time manager.
    GameManager* self = this;
    // The exchange happens only if the remembered address is this object, so destroying one time
    // manager does not forget another.
    g_CheckedTimeManager.compare_exchange_strong(self, nullptr, std::memory_order_relaxed);
}

void TimeManager::Reset()
{
    Super::Reset();
    SetFixedTimestep(kDefaultFixedTimestep);
    m_TimeScale = 1.0f;
    m_MaximumDeltaTime = kDefaultMaximumDeltaTime;
    m_MaximumParticleDeltaTime = kDefaultMaximumParticleDeltaTime;
}

void TimeManager::SetFixedTimestep(float seconds)
{
    m_FixedTime.deltaTime = seconds;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    float& fixedStep = m_FixedTime.deltaTime;
    fixedStep = ClampFinite(fixedStep, kMinimumFixedTimestep, kMaximumFixedTimestep, kDefaultFixedTimestep);
    // An infinite or huge maximum step would let one frame run (almost) without end.
    if (!std::isfinite(m_MaximumDeltaTime))
        m_MaximumDeltaTime = kDefaultMaximumDeltaTime;
    else if (m_MaximumDeltaTime > kMaximumFrameStep)
        m_MaximumDeltaTime = kMaximumFrameStep;
    if (!std::isfinite(m_MaximumParticleDeltaTime))
        m_MaximumParticleDeltaTime = kDefaultMaximumParticleDeltaTime;
    // Both floors use the timestep repaired above, so that repair must come first. With a timestep
    // of 0.5, a maximum step of 0.333 becomes 0.5; as the timestep ends at 10 at most, this cannot
    // lift the maximum step over its own cap.
    if (m_MaximumDeltaTime < fixedStep)
        m_MaximumDeltaTime = fixedStep;
    if (m_MaximumParticleDeltaTime < fixedStep)
        m_MaximumParticleDeltaTime = fixedStep;
    m_TimeScale = ClampFinite(m_TimeScale, 0.0f, kMaximumTimeScale, 1.0f);
}

void TimeManager::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    CheckConsistency();
    m_FixedTime.smoothDeltaTime = m_FixedTime.deltaTime;
    // The repaired timestep is at least 0.0001, so the inverse stays finite, at most about 10000.
    m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;
}

void TimeManager::ResetTime(bool play)
{
    m_DynamicTime.curFrameTime = 0.0;
    m_DynamicTime.lastFrameTime = 0.0;
    m_DynamicTime.deltaTime = play ? kNominalFrameStep : 0.0f;
    m_DynamicTime.invDeltaTime = play ? 1.0f / kNominalFrameStep : 0.0f;
    m_DynamicTime.smoothDeltaTime = 0.0f;
    m_DynamicTime.smoothingWeight = 0.0f;

    m_FixedTime.curFrameTime = 0.0;
    m_FixedTime.lastFrameTime = 0.0;
    m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;

    m_ActiveTime = m_DynamicTime;
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    m_FirstFixedFrameAfterReset = true;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;

    // One reading serves both offsets, so that the frame clock and the real time start from the
    // same instant.
    const double now = GetTimeSinceStartup();
    m_ZeroTime = now;
    m_RealtimeStartOffset = now;
    m_LevelLoadOffset = 0.0;
    m_RealtimeSinceStartup = 0.0;
    m_UnscaledDeltaTime = 0.0;
    m_FrameAdvance = 0.0f;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;

    const double now = GetTimeSinceStartup();
    const double realtime = now - m_RealtimeStartOffset;
    // Measured before the early return below, so a frame that only counts still reports its real
    // duration, neither capped nor scaled.
    m_UnscaledDeltaTime = realtime - m_RealtimeSinceStartup;
    m_RealtimeSinceStartup = realtime;

    if (m_FirstFrameAfterReset)
    {
        // The frame is counted; no time passes.
        m_FirstFrameAfterReset = false;
        m_FrameAdvance = 0.0f;
        return;
    }

    const double previous = m_DynamicTime.curFrameTime;
    double next;
    if (m_FirstFrameAfterPause)
    {
        next = previous + static_cast<double>(m_TimeScale * kNominalFrameStep);
    }
    else
    {
        const double elapsed = now - m_ZeroTime;
        const double real = elapsed - previous; // real seconds since the last frame
        // The cap applies to real time, before the scale: after a 5 s stall with a maximum of 1/3
        // and a scale of 2 the clock moves about 0.667 s.
        if (real > static_cast<double>(m_MaximumDeltaTime))
            next = previous + static_cast<double>(m_MaximumDeltaTime * m_TimeScale);
        else if (real < kMinimumFrameStep)
            next = previous + static_cast<double>(m_TimeScale * 1e-5f);
        else if (std::fabs(m_TimeScale - 1.0f) <= 1e-6f)
            next = elapsed; // exactly real time, no float rounding
        else
            next = previous + static_cast<double>(static_cast<float>(real) * m_TimeScale);
    }

    m_DynamicTime.lastFrameTime = previous;
    m_DynamicTime.curFrameTime = next;
    const float delta = static_cast<float>(next - previous);
    m_DynamicTime.deltaTime = delta;
    m_FrameAdvance = delta;
    m_DynamicTime.invDeltaTime = delta > 1e-5f ? 1.0f / delta : 1.0f;

    // The weight grows 0, 0.2, 0.36 and so on towards 1, so the blend falls from 1 to 0.2: the
    // first delta is taken whole, the second counts for about 0.56, and later ones approach a
    // fifth.
    m_DynamicTime.smoothingWeight = m_DynamicTime.smoothingWeight * 0.8f + 0.2f;
    const float blend = 0.2f / m_DynamicTime.smoothingWeight;
    m_DynamicTime.smoothDeltaTime = delta * blend + m_DynamicTime.smoothDeltaTime * (1.0f - blend);

    m_ActiveTime = m_DynamicTime;
    // Rebases the zero point so that elapsed minus previous is again the real time since this
    // frame, whatever was capped or scaled. With now at 105 and next at 2 it becomes 103; at 105.1
    // the elapsed time is 2.1, so 0.1 s have passed.
    m_ZeroTime = now - next;

    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        // With the weight at 0 the next blend is 1, so the next measured delta replaces the
        // nominal one in the smoothed value.
        m_DynamicTime.smoothingWeight = 0.0f;
    }
}

// With a timestep of 0.02, the fixed clock at 0.04 and the frame clock at 0.09, the calls step to
// 0.06 and 0.08 and then return false; the remaining 0.01 s carries over to the next frame.
bool TimeManager::StepFixedTime()
{
    const double next = m_FixedTime.curFrameTime + static_cast<double>(m_FixedTime.deltaTime);
    // A step that cannot move the fixed clock (a timestep lost in the clock's magnitude, or one
    // never repaired) would be due for ever: catch the fixed clock up instead.
    const bool stalled = !(next > m_FixedTime.curFrameTime);
    if ((next > m_DynamicTime.curFrameTime || stalled) && !m_FirstFixedFrameAfterReset)
    {
        if (stalled && m_DynamicTime.curFrameTime > m_FixedTime.curFrameTime)
            m_FixedTime.curFrameTime = m_DynamicTime.curFrameTime;
        m_ActiveTime = m_DynamicTime;
        m_InsideFixedStep = false;
        return false;
    }

    m_FixedTime.lastFrameTime = m_FixedTime.curFrameTime;
    // The first step after a reset runs even though none is due and leaves the clock at 0, so the
    // first fixed step is seen at time 0.
    if (!m_FirstFixedFrameAfterReset)
        m_FixedTime.curFrameTime = next;
    m_ActiveTime = m_FixedTime;
    m_InsideFixedStep = true;
    m_FirstFixedFrameAfterReset = false;
    return true;
}

void TimeManager::DidLoadLevel()
{
    // With the frame clock at 12.5 the offset is -12.5, so the time since level load reads 0. The
    // next Update consumes only the first flag and returns; the nominal step falls on the Update
    // after it.
    m_LevelLoadOffset = -m_DynamicTime.curFrameTime;
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
}

void TimeManager::SetPause(bool /*paused*/)
{
    m_FirstFrameAfterPause = true;
}

double TimeManager::GetRealtimeSinceStart() const
{
    // Reads the clock anew, so it moves on within a frame, unlike GetRealtimeSinceStartup, which
    // keeps the reading of the last Update.
    return GetTimeSinceStartup() - m_RealtimeStartOffset;
}

void TimeManager::SetFixedStepTime(double seconds)
{
    m_FixedTime.curFrameTime = seconds;
    // m_ActiveTime is a copy, not a reference, so a change to the current clock has to be copied
    // again.
    if (m_InsideFixedStep)
        m_ActiveTime = m_FixedTime;
}

void TimeManager::SetFrameTime(double seconds)
{
    m_DynamicTime.curFrameTime = seconds;
    if (!m_InsideFixedStep)
        m_ActiveTime = m_DynamicTime;
}

void TimeManager::SetInsideFixedStep(bool inside)
{
    m_InsideFixedStep = inside;
    m_ActiveTime = inside ? m_FixedTime : m_DynamicTime;
}

template <class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTime.deltaTime, "Fixed Timestep");
    transfer.Transfer(m_MaximumDeltaTime, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
    transfer.Transfer(m_MaximumParticleDeltaTime, "Maximum Particle Timestep");
}

TAVIX_IMPLEMENT_TRANSFER(TimeManager)
TAVIX_IMPLEMENT_JSON_TRANSFER(TimeManager)

std::atomic<GameManager*> g_CheckedTimeManager{nullptr};

TimeManager* CheckTimeManagerInSlot(GameManager* manager)
{
    TimeManager* time = DynamicObjectCast<TimeManager>(manager);
    // Another class or null leaves the remembered address as it was.
    if (time != nullptr)
        g_CheckedTimeManager.store(time, std::memory_order_relaxed);
    return time;
}
