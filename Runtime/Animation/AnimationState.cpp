/*
 * Plays one clip for an Animation component. UpdateState advances the unwrapped m_Time, fires the
 * clip events passed on the way, stores the time wrapped into the clip range and last of all moves
 * the fade weight, which may stop the state. Event handlers run in the middle of that step and can
 * call SetTime, SetSpeed or Stop, so these leave a reseed code in m_Flags that FireEvents checks
 * after each handler. The stop time is derived from clip range, speed and wrap mode, and is
 * recomputed whenever one of them changes.
 */
#include "Runtime/Animation/AnimationState.h"

#include <cmath>
#include <limits>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEventFiring.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ScriptingGCHandle.h"
#include "Runtime/Objects/ScriptingObject.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Fades shorter than this are immediate.
constexpr float kShortestFade = 0.001f;
constexpr float kFadeSpeedEpsilon = 0.0001f;
constexpr float kFadeTargetEpsilon = 0.0001f;
// Truncating toward minus infinity for a negative pass number.
constexpr double kNegativePassBias = 0.99999994;

int SignOf(float value)
{
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}
} // namespace

float WrapAnimationTime(std::pair<float, float> range, int wrapMode, double t)
{
    const double start = range.first;
    const double end = range.second;
    if (start <= t && t < end)
        return static_cast<float>(t);
    if (wrapMode == kWrapModeOnce || wrapMode == kWrapModeClampForever)
        return static_cast<float>(t < start ? start : end);
    const double length = end - start;
    // The default mode, and a mode not known here, let the time run on outside the range.
    if (wrapMode != kWrapModeLoop && wrapMode != kWrapModePingPong)
        return static_cast<float>(t);
    // A clip of one-key curves has no length: every time is its start.
    if (!(length > 0.0))
        return static_cast<float>(start);
    const double u = t - start;
    // The floor keeps negative times in range too: with range 0 to 2, t = 5 gives 5 - 2 * 2 = 1,
    // and t = -0.5 gives -0.5 + 2 = 1.5.
    if (wrapMode == kWrapModeLoop)
        return static_cast<float>(start + (u - length * std::floor(u / length)));
    // One cycle is two lengths, up and back down. With range 0 to 2, t = 3 gives 2 - |3 - 0 - 2| =
    // 1, on the way down.
    return static_cast<float>(start + (length - std::fabs(u - 2.0 * length * std::floor(u / (2.0 * length)) - length)));
}

AnimationState::AnimationState() = default;

AnimationState::~AnimationState()
{
    ReleaseScriptObject();
    m_Clip = nullptr;
    m_Name.clear();
    FreeCurves();
    // Takes the state off the clip's user list, which would otherwise still reach it through
    // AnimationStatesOnClipChanged.
    m_ClipLink.Unlink();
}

ScriptingObject* AnimationState::GetScriptObject(ScriptingClass* klass)
{
    return GetScriptingObjectWithHandle(this, klass);
}

void AnimationState::ReleaseScriptObject()
{
    if (m_ScriptObjectHandle == 0)
        return;
    // The object is reached through the handle, so its native pointer has to be cleared before the
    // handle is freed.
    if (ScriptingObject* object = ScriptingGCHandleGetTarget(m_ScriptObjectHandle))
        SetCachedNativePointer(object, nullptr);
    ScriptingGCHandleFree(m_ScriptObjectHandle);
    m_ScriptObjectHandle = 0;
}

void AnimationState::FreeCurves()
{
    if (m_Curves != nullptr && HasFlag(kOwnsCurveTable))
        TAVIX_FREE(MemoryLabel::Animation, const_cast<void**>(m_Curves));
    m_Curves = nullptr;
    SetFlag(kOwnsCurveTable, false);
}

void AnimationState::SetCurves(CurveTable curves, bool owned)
{
    // The old table goes first, so an owned table must not be passed in again.
    FreeCurves();
    m_Curves = curves;
    SetFlag(kOwnsCurveTable, owned);
}

void AnimationState::Init(const core::string& name, AnimationClip* clip, int wrapMode, bool isClone, double now)
{
    m_Clip = clip;
    SetFlag(kIsClone, isClone);
    if (clip != nullptr)
    {
        m_ClipRange = clip->GetRange();
        clip->GetUsers().PushBack(m_ClipLink);
        m_Name = name;
        SetFlag(kClipHasEvents, !clip->GetEvents().empty());
    }
    m_Weight = 0.0f;
    m_WrappedTime = 0.0f;
    m_FadeOutLength = 0.0f;
    m_EventIndex = -1;
    m_Time = 0.0;
    m_LastTime = now;
    m_Layer = 0;
    m_Speed = 1.0f;
    m_SyncedSpeed = 1.0f;
    m_BlendMode = 0;
    // Drops enabled, fade and deletion bits from earlier use. The ownership bit has to survive, or
    // FreeCurves would not free a table already held.
    m_Flags &= uint16_t(kOwnsCurveTable | kClipHasEvents | kIsClone);
    SetEventCode(kEventReseed);
    // Comes after the range and the speed are set, because the stop time is computed from both.
    SetWrapMode(wrapMode);
    m_Time = 0.0;
    m_WrappedTime = WrapAnimationTime(m_ClipRange, m_WrapMode, 0.0);
    SetEventCode(kEventReseed);
    m_DirtyMask = kDirtyRebind | kDirtySort;
}

void AnimationState::RecomputeStopTime()
{
    // Only these two modes end by themselves. Playing backward they end at the start of the range;
    // the other modes get an infinite stop time that is never reached.
    if (m_WrapMode == kWrapModeDefault || m_WrapMode == kWrapModeOnce)
        m_StopTime = m_Speed >= 0.0f ? m_ClipRange.second : m_ClipRange.first;
    else
        m_StopTime = m_Speed >= 0.0f ? kInfinity : -kInfinity;
}

void AnimationState::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapAnimationTime(m_ClipRange, mode, m_Time);
    RecomputeStopTime();
}

void AnimationState::SetLayer(int layer)
{
    if (layer != m_Layer)
        m_DirtyMask |= kDirtySort;
    m_Layer = layer;
}

void AnimationState::SetTime(double time)
{
    m_Time = time;
    m_WrappedTime = WrapAnimationTime(m_ClipRange, m_WrapMode, time);
    // The old event index means nothing at the new time; the next FireEvents looks it up again
    // from m_WrappedTime.
    SetEventCode(kEventReseed);
}

// Numbers the passes through the range; odd ones run the clip backward. With range 0 to 2, time 1
// is pass 0 and time 3 is pass 1. Time -1 gives -0.5, which the bias moves to about -1.5 and the
// cast cuts to -1, so passes -1 and 0 stay distinct.
int AnimationState::PingPongPass(double time) const
{
    const double length = double(m_ClipRange.second) - m_ClipRange.first;
    if (!(length > 0.0))
        return 0;
    double x = (time - m_ClipRange.first) / length;
    if (x < 0.0)
        x -= kNegativePassBias;
    // Written as a negated comparison so that NaN is caught as well; casting such a value to int
    // would be undefined.
    if (!(std::fabs(x) < double(std::numeric_limits<int>::max())))
        return 0;
    return static_cast<int>(x);
}

void AnimationState::SetSpeed(float speed)
{
    // Both code bits set mean that a handler stopped the state on an event by setting speed 0.
    // That event has already fired, so the index moves one past it in the direction the clip will
    // now play, which an odd ping-pong pass turns round.
    if (EventCode() == kEventCodeMask && speed != 0.0f)
    {
        int direction = SignOf(speed);
        if (m_WrapMode == kWrapModePingPong && (PingPongPass(m_Time) & 1) != 0)
            direction = -direction;
        SetEventCode(0);
        m_EventIndex += direction > 0 ? 1 : -1;
    }
    else if (SignOf(speed) != SignOf(m_Speed))
        SetEventCode(kEventReseed);
    m_Speed = speed;
    m_SyncedSpeed = speed;
    RecomputeStopTime();
}

void AnimationState::SetEnabled(bool enabled)
{
    // Restarts the clock, so the time spent disabled is not played in the next UpdateState.
    if (enabled && !GetEnabled())
        m_LastTime = GetAnimationCurrentTime();
    SetFlag(kEnabled, enabled);
}

void AnimationState::Stop()
{
    // Tested before the enabled flag is cleared: stopping a state that is already disabled does
    // not mark it for deletion.
    if (GetEnabled() && HasFlag(kDeleteWhenStopped))
        SetFlag(kMarkedForDeletion, true);
    SetFlag(kEnabled, false);
    m_Time = 0.0;
    m_WrappedTime = WrapAnimationTime(m_ClipRange, m_WrapMode, 0.0);
    SetFlag(kFading, false);
    SetFlag(kStopWhenFaded, false);
    SetEventCode(kEventReseed);
}

void AnimationState::SetupFade(bool stopWhenFaded, float target, float length)
{
    // Weight per second: from 0.25 to 1 in 0.5 s is 1.5. A very short length uses a huge speed
    // instead of dividing by almost zero.
    const float proposed = length > kShortestFade ? (target - m_Weight) / length : (target - m_Weight) * kInstantFadeSpeed;
    // A running fade to the same target keeps its speed if it is faster, so asking again does not
    // slow it down.
    const bool keepRunning = IsFading() && std::fabs(m_FadeTarget - target) <= kFadeTargetEpsilon &&
                             std::fabs(m_FadeSpeed) > std::fabs(proposed);
    if (!keepRunning)
        m_FadeSpeed = proposed;
    // The weight is already at the target, and a speed near zero might never pass it. The large
    // speed lets the next advance finish the fade and carry out a pending stop.
    if (std::fabs(m_FadeSpeed) <= kFadeSpeedEpsilon)
        m_FadeSpeed = kInstantFadeSpeed;
    m_FadeTarget = target;
    SetFlag(kStopWhenFaded, false);
    SetFlag(kAutoFadeOutStarted, false);
    SetFlag(kFading, true);
    SetFlag(kStopWhenFaded, stopWhenFaded);
}

bool AnimationState::AdvanceFade(float dt, bool immediate)
{
    m_Weight += m_FadeSpeed * dt;
    // The weight has to go past the target, not just touch it, and is then set to it exactly.
    const bool reached = immediate || (m_FadeSpeed > 0.0f && m_Weight > m_FadeTarget) ||
                         (m_FadeSpeed <= 0.0f && m_Weight < m_FadeTarget);
    if (!reached)
        return false;
    m_Weight = m_FadeTarget;
    SetFlag(kFading, false);
    SetFlag(kAutoFadeOutStarted, false);
    if (!HasFlag(kStopWhenFaded))
        return false;
    // Saved first, because Stop rewinds the wrapped time.
    m_StopWrappedTime = m_WrappedTime;
    Stop();
    return true;
}

bool AnimationState::UpdateFade(float dt)
{
    bool stopped = false;
    if (!HasFlag(kAutoFadeOutStarted) && m_WrapMode <= kWrapModeOnce)
    {
        // Time played since the automatic fade-out was due. With stop time 2, fade-out length 0.5
        // and time 1.6, it was due at 1.5 and the overshoot is 0.1.
        const double overshoot = m_SyncedSpeed >= 0.0f ? m_Time - (double(m_StopTime) - m_FadeOutLength)
                                                        : (double(m_StopTime) + m_FadeOutLength) - m_Time;
        if (overshoot > 0.0)
        {
            SetupFade(true, 0.0f, m_FadeOutLength);
            // Set after SetupFade, which clears it; otherwise the fade-out would be set up again
            // on each update.
            SetFlag(kAutoFadeOutStarted, true);
            // With no fade-out length the weight goes to 0 and the state stops at once.
            stopped = AdvanceFade(static_cast<float>(overshoot), m_FadeOutLength == 0.0f);
        }
    }
    // A stop above has cleared kFading, so its true result is not overwritten here.
    if (IsFading())
        stopped = AdvanceFade(dt, false);
    return stopped;
}

int AnimationState::LastEventIndex() const
{
    return m_Clip != nullptr ? static_cast<int>(m_Clip->GetEvents().size()) - 1 : -1;
}

float AnimationState::EventTime(int index) const
{
    return m_Clip->GetEvents()[size_t(index)].time;
}

// Fires events from m_EventIndex up to and including target, a clip time. Code 0 means the index
// is the next event, reseed that it must be looked up, and none-ahead that nothing is left in this
// direction. Returns false when a handler moved, stopped or turned the state, and the caller must
// then not fire the rest of its step. Events have to be in ascending time order.
bool AnimationState::FireEvents(bool forward, Animation& component, bool reversed, float target, double base, double offset)
{
    if (m_Clip == nullptr)
        return true;
    const int count = static_cast<int>(m_Clip->GetEvents().size());
    if (EventCode() == kEventReseed)
    {
        // m_WrappedTime still holds the time before the step, so an event exactly at the starting
        // point is found too.
        int found = -1;
        if (forward)
        {
            for (int i = 0; i < count && found < 0; ++i)
                found = EventTime(i) >= m_WrappedTime ? i : -1;
        }
        else
        {
            for (int i = count - 1; i >= 0 && found < 0; --i)
                found = EventTime(i) <= m_WrappedTime ? i : -1;
        }
        if (found >= 0)
        {
            m_EventIndex = found;
            SetEventCode(0);
        }
        else
            SetEventCode(kEventNoneAhead);
    }
    if (EventCode() == kEventNoneAhead)
        return true;
    const int step = forward ? 1 : -1;
    // Clip and event count are read again on each round, because a handler may change or drop the
    // clip.
    while (m_Clip != nullptr && m_EventIndex >= 0 && m_EventIndex < static_cast<int>(m_Clip->GetEvents().size()))
    {
        // A copy, since its time is still needed after the handler has run.
        const AnimationEvent event = m_Clip->GetEvents()[size_t(m_EventIndex)];
        if (forward ? event.time > target : event.time < target)
            return true;
        const float speedBefore = m_SyncedSpeed;
        const float wrappedBefore = m_WrappedTime;
        AnimationEvent::Fire(event, &component, this);
        if (EventCode() != kEventReseed)
        {
            m_EventIndex += step;
            continue;
        }
        // A handler turned the state round at this event without moving it: play on from the event.
        if (SignOf(m_SyncedSpeed) != SignOf(speedBefore) && m_WrappedTime == wrappedBefore)
        {
            // base is a clip time and offset the state time belonging to it. With base 0.5, offset
            // 4.5 and reversed false, an event at 0.8 puts m_Time at 4.8.
            const double d = double(event.time) - base;
            m_Time = offset + (reversed ? -d : d);
            m_WrappedTime = event.time;
            if (m_SyncedSpeed == 0.0f)
                SetEventCode(kEventCodeMask);
            else
            {
                // The event has just fired, so play goes on with its neighbour on the side it came
                // from: index 3 reached forward becomes 2.
                m_EventIndex -= step;
                SetEventCode(0);
            }
        }
        return false;
    }
    return true;
}

bool AnimationState::FireTo(bool forward, Animation& component, float target, double base, double offset)
{
    return FireEvents(forward, component, !forward, target, base, offset);
}

bool AnimationState::UpdateState(double now, Animation& component)
{
    const float delta = static_cast<float>(now - m_LastTime);
    m_LastTime = now;
    const float step = delta * m_SyncedSpeed;
    // A paused state still fades, since fades run on elapsed time and not on playback speed.
    if (step == 0.0f)
        return UpdateFade(delta);

    const double oldTime = m_Time;
    const float oldWrapped = m_WrappedTime;
    // Advanced before the events fire, so a time set by a handler is kept. m_WrappedTime stays old
    // until the end.
    m_Time += step;
    const float candidate = oldWrapped + step;
    const bool events = HasFlag(kClipHasEvents) && m_Clip != nullptr;
    const bool forward = step > 0.0f;
    const float start = m_ClipRange.first;
    const float end = m_ClipRange.second;
    const double length = double(end) - start;
    float wrapped = candidate;

    switch (m_WrapMode)
    {
        case kWrapModeDefault:
            if (events)
                FireTo(forward, component, candidate, oldWrapped, oldTime);
            break;
        case kWrapModeOnce:
        case kWrapModeClampForever:
            wrapped = static_cast<float>(m_Time < start ? start : (m_Time > end ? end : m_Time));
            if (events)
                FireTo(forward, component, static_cast<float>(m_Time), oldWrapped, oldTime);
            break;
        case kWrapModeLoop:
        {
            if (candidate >= end || candidate < start)
            {
                // With range 0 to 2, a step of 0.5 from time 3.8 reaches 4.3. The remainder 0.3 is
                // the wrapped time, and wrapTime, 4.0, is the state time at which the new lap
                // began.
                double remainder = length > 0.0 ? std::fmod(m_Time - start, length) : 0.0;
                if (remainder < 0.0)
                    remainder += length;
                wrapped = static_cast<float>(start + remainder);
                const double wrapTime = m_Time - (double(wrapped) - start);
                if (candidate >= end)
                {
                    // Two legs: from the old time to the end, then from the start to the new time.
                    // A step longer than a lap fires no more than these. The second leg is skipped
                    // if a handler interrupted the first or dropped the clip.
                    if (events && FireTo(true, component, end, oldWrapped, oldTime) && m_Clip != nullptr)
                    {
                        // Set by hand, because a lookup would search from m_WrappedTime, which
                        // still lies in the old lap.
                        m_EventIndex = 0;
                        SetEventCode(0);
                        FireTo(true, component, wrapped, start, wrapTime);
                    }
                }
                else if (events && FireTo(false, component, start, oldWrapped, oldTime) && m_Clip != nullptr)
                {
                    m_EventIndex = LastEventIndex();
                    SetEventCode(0);
                    FireTo(false, component, wrapped, end, m_Time + (double(end) - wrapped));
                }
            }
            else if (events)
                FireTo(forward, component, candidate, oldWrapped, oldTime);
            break;
        }
        case kWrapModePingPong:
        {
            wrapped = WrapAnimationTime(m_ClipRange, m_WrapMode, m_Time);
            const int oldPass = PingPongPass(oldTime);
            const int newPass = PingPongPass(m_Time);
            // The direction within the clip: the playback direction, turned round on odd passes.
            const bool newForward = forward != ((newPass & 1) != 0);
            if (!events)
                break;
            if (oldPass == newPass)
                FireTo(newForward, component, wrapped, oldWrapped, oldTime);
            else if (!newForward)
            {
                if (FireTo(true, component, end, oldWrapped, oldTime) && m_Clip != nullptr)
                {
                    const int last = LastEventIndex();
                    // An event exactly at the end has fired on the way up, so the way down begins
                    // with the one before it.
                    m_EventIndex = last >= 0 && EventTime(last) == end ? last - 1 : last;
                    SetEventCode(0);
                    // With range 0 to 2, going from time 1.8 to 2.5 wraps to 1.5, and the offset
                    // is 2.5 - 0.5 = 2.0, the moment of the turn. An event at 1.7 then belongs to
                    // time 2.3.
                    FireEvents(false, component, true, wrapped, end, m_Time - (double(end) - wrapped));
                }
            }
            else if (FireTo(false, component, start, oldWrapped, oldTime) && m_Clip != nullptr)
            {
                const int count = static_cast<int>(m_Clip->GetEvents().size());
                // Likewise, an event exactly at the start is not fired a second time after the
                // turn.
                m_EventIndex = count > 0 && EventTime(0) == start ? 1 : 0;
                SetEventCode(0);
                FireEvents(true, component, false, wrapped, start, m_Time - (double(wrapped) - start));
            }
            break;
        }
        default:
            ErrorString("Unknown wrapMode");
            break;
    }
    // A different value means that a handler moved the state, and its position must not be
    // overwritten.
    if (m_WrappedTime == oldWrapped)
        m_WrappedTime = wrapped;
    // Runs last, because the fade-out test needs the new time and a stop records the new wrapped
    // time.
    return UpdateFade(delta);
}

void AnimationState::OnClipChanged(AnimationClip* clip)
{
    // Null or a clip other than the current one makes the state let go of its clip; the last range
    // stays.
    if (clip != nullptr && m_Clip == clip)
    {
        m_ClipRange = clip->GetRange();
        SetFlag(kClipHasEvents, !clip->GetEvents().empty());
        RecomputeStopTime();
    }
    else
    {
        m_Clip = nullptr;
        SetFlag(kClipHasEvents, false);
    }
    m_DirtyMask |= kDirtyRebind;
}

void AnimationStatesOnClipChanged(AnimationClip* clip, AnimationLinkList<AnimationState>& users)
{
    // OnClipChanged leaves the link alone, so the list does not change during the walk. It is
    // emptied afterwards, once the states have dropped their pointers.
    users.ForEach([clip](AnimationState* state) { state->OnClipChanged(clip); });
    if (clip == nullptr)
        users.Clear();
}
