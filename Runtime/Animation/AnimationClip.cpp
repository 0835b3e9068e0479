/*
 * Implements the runtime behaviour of an animation clip: its time range, motion statistics, event
 * firing, rotation curve compression and change notices. GetRange merges the curves, events and
 * muscle clip constant into a cached pair that OnAfterLoad clears before it tells listeners. Event
 * firing takes its loop length from the muscle clip constant instead of that range, so a clip
 * without a constant plays its events once. The constant lives in the clip's own allocator, so
 * releasing it, resetting the allocator and emptying the bindings go together.
 */
#include "Runtime/Animation/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Animation/AnimationEventFiring.h"

#include "Runtime/Animation/gaitmor/HumanCurveNames.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"

TAVIX_IMPLEMENT_OBJECT(AnimationClip, 74, .initialize = &AnimationClip::InitializeClass)

namespace
{
constexpr float kNegativeKeyTimeTolerance = -0.00001f;
// The inverted infinities mean "not computed" and are also the neutral start for Widen: a first
// range of (0.5, 2) replaces both ends, since min(inf, 0.5) is 0.5 and max(-inf, 2) is 2.
constexpr float kRangeNotComputedStart = std::numeric_limits<float>::infinity();
constexpr float kRangeNotComputedStop = -std::numeric_limits<float>::infinity();

// A window spanning more loops than this fires the events of this many loops only.
constexpr double kMaxEventPasses = 1 << 20;

AnimationClipChangedHook g_ClipChangedHook = nullptr;

void Widen(float& start, float& stop, float from, float to)
{
    start = std::min(start, from);
    stop = std::max(stop, to);
}

template <class List>
void WidenByCurves(float& start, float& stop, const List& curves)
{
    for (const auto& record : curves)
    {
        const std::pair<float, float> range = record.curve.GetRange();
        Widen(start, stop, range.first, range.second);
    }
}
} // namespace

void SetAnimationClipChangedHook(AnimationClipChangedHook hook)
{
    g_ClipChangedHook = hook;
}

AnimationClipChangedHook GetAnimationClipChangedHook()
{
    return g_ClipChangedHook;
}

void AnimationClip::InitializeClass()
{
    // Data stored before the fields had their current names.
    RegisterFieldRename("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterFieldRename("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

AnimationClip::AnimationClip(MemoryLabel label, ObjectCreationMode mode)
    : Motion(label, mode), m_CachedRangeStart(kRangeNotComputedStart), m_CachedRangeStop(kRangeNotComputedStop)
{
}

AnimationClip::~AnimationClip()
{
    ReleaseMuscleClip();
    m_Users.Clear();
}

// The order matters: the hook receives m_Users, so the list must still be filled when it runs and
// is cleared only afterwards. The null clip passed to the hook marks a clip that is going away.
void AnimationClip::CleanupBeforeDestroy()
{
    NotifyUsers(EngineMessages::OnDidDeleteMotion);
    if (g_ClipChangedHook != nullptr)
        g_ClipChangedHook(nullptr, m_Users);
    m_Users.Clear();
    Super::CleanupBeforeDestroy();
}

void AnimationClip::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    // Must come before the hook and the message, so a listener that asks for the range gets one
    // computed from the loaded data and not the cached one.
    InvalidateRange();
    if (g_ClipChangedHook != nullptr)
        g_ClipChangedHook(this, m_Users);
    NotifyUsers(EngineMessages::OnDidModifyMotion);
}

void AnimationClip::SetName(const char* name)
{
    Super::SetName(name);
    NotifyUsers(EngineMessages::OnDidModifyMotion);
}

void AnimationClip::InvalidateRange()
{
    m_CachedRangeStart = kRangeNotComputedStart;
    m_CachedRangeStop = kRangeNotComputedStop;
}

// Changes made through the curve and event accessors do not reset the cache; code that edits a
// clip has to call InvalidateRange for the next call to see them.
std::pair<float, float> AnimationClip::GetRange()
{
    if (m_CachedRangeStart != kRangeNotComputedStart || m_CachedRangeStop != kRangeNotComputedStop)
        return {m_CachedRangeStart, m_CachedRangeStop};

    float start = kRangeNotComputedStart;
    float stop = kRangeNotComputedStop;
    // The constant's times count only for a non-legacy clip; a legacy clip takes its range from
    // curves and events alone, even if it holds a constant.
    if (!m_Legacy && m_MuscleClip != nullptr)
    {
        start = m_MuscleClip->m_StartTime;
        stop = m_MuscleClip->m_StopTime;
    }
    WidenByCurves(start, stop, m_RotationCurves);
    WidenByCurves(start, stop, m_EulerCurves);
    WidenByCurves(start, stop, m_PositionCurves);
    WidenByCurves(start, stop, m_ScaleCurves);
    WidenByCurves(start, stop, m_FloatCurves);
    // Keys are taken to be in time order, so the first and last give the extent. With keys at 0
    // and 2 and a sample rate of 60, the range ends at about 2.0167.
    for (const PPtrCurve& curve : m_PPtrCurves)
    {
        if (curve.curve.empty())
            continue;
        // The last object holds for one sample.
        Widen(start, stop, curve.curve[0].time, curve.curve[curve.curve.size() - 1].time + 1.0f / m_SampleRate);
    }
    if (!m_Events.empty())
    {
        const float first = m_Events.front().time;
        const float last = m_Events.back().time;
        if (std::isfinite(first))
            Widen(start, stop, first, first);
        if (std::isfinite(last))
            Widen(start, stop, last, last);
    }
    // Nothing widened the range, so it becomes (0, 1). That pair is cached like any other and
    // differs from the markers, so the next call returns early.
    if (start == kRangeNotComputedStart && stop == kRangeNotComputedStop)
    {
        start = 0.0f;
        stop = 1.0f;
    }
    m_CachedRangeStart = start;
    m_CachedRangeStop = stop;
    return {start, stop};
}

float AnimationClip::GetAverageDuration() const
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed() const
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed() const
{
    if (m_MuscleClip == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const gaitmor::math::float3& speed = m_MuscleClip->m_AverageSpeed;
    return Vector3f(speed.x, speed.y, speed.z);
}

// Scales the linear speed by 1 + (angular speed / 2)^2. A speed of (3, 0, 4) has length 5; with an
// angular speed of 1 the result is 5 * 1.25 = 6.25.
float AnimationClip::GetApparentSpeed() const
{
    const Vector3f speed = GetAverageSpeed();
    const double length = std::sqrt(double(speed.x) * speed.x + double(speed.y) * speed.y + double(speed.z) * speed.z);
    const double turn = double(GetAverageAngularSpeed()) / 2.0;
    return static_cast<float>(length * (1.0 + turn * turn));
}

bool AnimationClip::IsLooping() const
{
    return m_MuscleClip != nullptr && m_MuscleClip->m_LoopTime;
}

// The windows are half open, so consecutive forward ones do not fire an event twice: an event at 2
// fires in (1, 2] and not in (2, 3]. Both directions stop scanning a pass early, which relies on
// m_Events being sorted by time.
void AnimationClip::FireAnimationEvents(Behaviour* target, bool reversed, float fromTime, float toTime)
{
    if (fromTime == toTime || m_Events.empty())
        return;
    const float length = GetAverageDuration();
    // A looping clip of no length would pass its events endlessly: it makes one pass.
    const bool loops = IsLooping() && length > 0.0f;
    const int count = static_cast<int>(m_Events.size());
    if (fromTime < toTime && !reversed)
    {
        const double passes = toTime > length && loops ? std::floor(double(toTime) / length) + 1.0 : 1.0;
        // Passes that end before the window fire nothing: start at the first that can reach it.
        const double lastEvent = m_Events[size_t(count - 1)].time;
        // With length 2, events at 0.5 and 1.5 and the window (9, 11], passes is 6 and first is
        // floor(7.5 / 2) = 3. Pass 3 gives 6.5 and 7.5, which are too early; pass 4 fires 9.5 and
        // pass 5 fires 10.5.
        const double first = loops ? std::max(0.0, std::floor((double(fromTime) - lastEvent) / length)) : 0.0;
        for (double pass = first; pass < passes && pass - first < kMaxEventPasses; pass += 1.0)
        {
            for (int i = 0; i < count; ++i)
            {
                const float t = static_cast<float>(pass * length + m_Events[size_t(i)].time);
                if (t > toTime)
                    break;
                if (fromTime < t)
                    AnimationEvent::Fire(m_Events[size_t(i)], target, nullptr);
            }
        }
    }
    else if (fromTime > toTime)
    {
        const double passes = toTime > length && loops ? std::floor(double(toTime) / length) + 1.0 : 1.0;
        for (double pass = 0.0; pass < passes && pass < kMaxEventPasses; pass += 1.0)
        {
            // Walks from the last event to the first, so events fire in descending time; once one
            // lies at or before toTime, the scan of this pass ends.
            for (int i = count - 1; i >= 0; --i)
            {
                const float t = static_cast<float>(m_Events[size_t(i)].time - pass * length);
                if (toTime <= t && t < fromTime)
                    AnimationEvent::Fire(m_Events[size_t(i)], target, nullptr);
                if (t <= toTime)
                    break;
            }
        }
    }
}

// Pointers into the constant are invalid after this call, because its memory belongs to the
// allocator being reset.
void AnimationClip::ReleaseMuscleClip()
{
    // Blob records are plain data: nothing to destroy one by one.
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_ClipAllocator.Reset();
    m_ClipBindingConstant.genericBindings = dynamic_array<GenericBinding>(MemoryLabel::DynamicArray);
    m_ClipBindingConstant.pptrCurveMapping = dynamic_array<PPtr<Object>>(MemoryLabel::DynamicArray);
}

// Leaves m_MuscleClipSize alone, so after creating a constant GetMuscleClip still returns null
// until SetMuscleClipSize is given a nonzero size.
ClipMuscleConstant* AnimationClip::GetOrCreateMuscleClip()
{
    if (m_MuscleClip == nullptr)
        m_MuscleClip = CreateDefaultClipMuscleConstant(m_ClipAllocator);
    return m_MuscleClip;
}

void AnimationClip::CompressRotationCurves(AnimationList<CompressedAnimationCurve>& target) const
{
    target.resize(m_RotationCurves.size());
    bool reported = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const QuaternionCurve& curve = m_RotationCurves[i];
        // Looks only at key 0, which is the earliest when keys are in time order. A first key at
        // -0.000005 is within the tolerance and is not reported; a reported curve is still
        // compressed.
        if (!reported && curve.curve.GetKeyCount() > 0 && curve.curve.GetKey(0).time < kNegativeKeyTimeTolerance)
        {
            reported = true;
            core::string message = Format("Animation Clip %s contains negative time keys. This may cause your animation to look "
                                          "wrong, as negative time keys are not supported in compressed animation clips!",
                                          GetName());
            LogMessage(message.c_str(), 0, TAVIX_LOG_FILE, __LINE__, kLogModeLog, GetInstanceID(), 0, 0);
        }
        CompressedAnimationCurve::CompressQuaternionCurve(target[i], curve);
    }
}

void AnimationClip::DecompressRotationCurves(const AnimationList<CompressedAnimationCurve>& source)
{
    m_RotationCurves.resize(source.size());
    for (size_t i = 0; i < source.size(); ++i)
        CompressedAnimationCurve::DecompressQuaternionCurve(source[i], m_RotationCurves[i]);
}

bool AnimationClip::IsHumanMotion() const
{
    for (const FloatCurve& curve : m_FloatCurves)
    {
        if (curve.classID != ClassID::kAnimator)
            continue;
        const uint8_t* text = reinterpret_cast<const uint8_t*>(curve.attribute.c_str());
        const uint32_t hash = Crc32End(Crc32Update(Crc32Begin(), text, curve.attribute.size()));
        // The limit is cast to int to keep the comparison signed; against the unsigned constant a
        // negative index would convert to a huge value and count as human. Index 13 is still root
        // motion, 14 is human.
        if (gaitmor::human::FindHumanChannelIndex(hash) > int(kLastRootMotionValueIndex))
            return true;
    }
    if (m_MuscleClip == nullptr)
        return false;
    // Bindings carry the built-in value's index directly in attribute, so no hashing or lookup is
    // needed here.
    for (const GenericBinding& binding : m_ClipBindingConstant.genericBindings)
    {
        if (binding.classID == ClassID::kAnimator && binding.attribute > kLastRootMotionValueIndex)
            return true;
    }
    return false;
}
