#include "Runtime/Foundation/Curves/AnimationCurve.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Keys that share a time still give a finite segment.
constexpr float kMinSegmentLength = 0.0001f;
// How far before the first key the clamp segment reaches, so that nearby earlier times hit it too.
constexpr float kPreClampSegmentLength = 1000.0f;
// Keys tried on either side of the cached index before the binary search.
constexpr int kLocalSearchSteps = 3;

// Components of the curve value types, seen as floats.
inline float* Components(float& v) { return &v; }
inline const float* Components(const float& v) { return &v; }
inline float* Components(Vector3f& v) { return v.GetPtr(); }
inline const float* Components(const Vector3f& v) { return v.GetPtr(); }
inline float* Components(Quaternionf& v) { return v.GetPtr(); }
inline const float* Components(const Quaternionf& v) { return v.GetPtr(); }

template <class T>
constexpr int kComponentCount = static_cast<int>(sizeof(T) / sizeof(float));
// A quaternion's components only make sense together: a step in one steps all four.
template <class T>
constexpr bool kStepsAllComponents = std::is_same_v<T, Quaternionf>;

// first + ((t − first) − len·floor((t − first) / len)), kept inside [first, last] against rounding;
// a curve of zero length repeats its first key.
float RepeatTime(float t, float first, float last)
{
    const float length = last - first;
    if (!(length > 0.0f))
        return first;
    const float wrapped = first + ((t - first) - length * std::floor((t - first) / length));
    return Clamp(wrapped, first, last);
}

float PingPongTime(float t, float first, float last)
{
    const float length = last - first;
    if (!(length > 0.0f))
        return first;
    // r = x − 2·len·floor(x / (2·len)) − len, in [−len, len)
    const float x = t - first;
    const float r = x - 2.0f * length * std::floor(x / (2.0f * length)) - length;
    return first + (length - std::fabs(r));
}
}

template <class T>
void AnimationCurveT<T>::InvalidateCache()
{
    m_EvaluationCache.Invalidate();
    m_ClampCache.Invalidate();
}

template <class T>
std::pair<float, float> AnimationCurveT<T>::GetRange() const
{
    if (m_Curve.empty())
        return {kInfinity, -kInfinity};
    return {m_Curve[0].time, m_Curve.back().time};
}

template <class T>
void AnimationCurveT<T>::Assign(const Keyframe* first, const Keyframe* last)
{
    m_Curve.assign(first, last);
    InvalidateCache();
}

// 1. Try the keys next to the hint: forward when the hint lies before t, else backward.
// 2. Fall back to a binary search for the first key later than t (upper bound).
template <class T>
void AnimationCurveT<T>::FindIndexForSampling(const Cache& hint, float t, int& lhs, int& rhs) const
{
    const int count = GetKeyCount();
    const int last = count - 1;
    const int hintIndex = hint.index;
    // Caller caches may come from anywhere: only an index of this curve is a hint.
    if (hintIndex >= 0 && hintIndex < count)
    {
        if (m_Curve[hintIndex].time < t)
        {
            for (int step = 0; step < kLocalSearchSteps; ++step)
            {
                const int next = hintIndex + step + 1;
                if (next < count && m_Curve[next].time > t)
                {
                    lhs = hintIndex + step;
                    rhs = Min(next, last);
                    return;
                }
            }
        }
        else
        {
            for (int step = 0; step < kLocalSearchSteps; ++step)
            {
                const int previous = hintIndex - step;
                if (previous >= 0 && m_Curve[previous].time <= t)
                {
                    lhs = previous;
                    rhs = Min(previous + 1, last);
                    return;
                }
            }
        }
    }

    int low = 0;
    int high = count;
    while (low < high)
    {
        const int middle = low + (high - low) / 2;
        if (t < m_Curve[middle].time)
            high = middle;
        else
            low = middle + 1;
    }
    lhs = low - 1;
    rhs = Min(low, last);
}

template <class T>
void AnimationCurveT<T>::FindSegment(const Cache& hint, float t, int& lhs, int& rhs) const
{
    FindIndexForSampling(hint, t, lhs, rhs);
    if (lhs < 0)
        lhs = 0;
}

// Cubic Hermite segment as a polynomial in u = t − L.time:
//   a = (m1 + m2) / dx² − 2·dy / dx³,  b = 3·dy / dx² − (2·m1 + m2) / dx,  c = m1,  d = L.value
template <class T>
void AnimationCurveT<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    const Keyframe& left = m_Curve[lhs];
    const Keyframe& right = m_Curve[rhs];
    cache.index = lhs;
    cache.time = left.time + timeOffset;
    cache.timeEnd = right.time + timeOffset;

    const float dx = Max(right.time - left.time, kMinSegmentLength);
    const float k = 1.0f / (dx * dx);
    constexpr int n = kComponentCount<T>;

    bool stepAll = false;
    if constexpr (kStepsAllComponents<T>)
    {
        for (int i = 0; i < n; ++i)
            stepAll = stepAll || Components(left.outSlope)[i] == kInfinity || Components(right.inSlope)[i] == kInfinity;
    }

    for (int i = 0; i < n; ++i)
    {
        const float m1 = Components(left.outSlope)[i];
        const float m2 = Components(right.inSlope)[i];
        const float leftValue = Components(left.value)[i];
        const float dy = Components(right.value)[i] - leftValue;
        float& a = Components(cache.a)[i];
        float& b = Components(cache.b)[i];
        float& c = Components(cache.c)[i];
        Components(cache.d)[i] = leftValue;
        if (stepAll || m1 == kInfinity || m2 == kInfinity)
        {
            a = b = c = 0.0f;
            continue;
        }
        a = k * (m1 * dx + m2 * dx - dy - dy) / dx;
        b = k * (3.0f * dy - 2.0f * m1 * dx - m2 * dx);
        c = m1;
    }
}

template <class T>
void AnimationCurveT<T>::SetConstantSegment(Cache& cache, float time, float timeEnd, const T& value)
{
    cache.time = time;
    cache.timeEnd = timeEnd;
    cache.a = cache.b = cache.c = T();
    cache.d = value;
}

// Past the one-key and cache-hit checks of Evaluate:
// 1. Outside the keys, the wrap mode folds into the cache: a segment shifted by the repetition
//    offset, or a constant segment, so that the next times hit it as well. Ping-pong is not cached.
// 2. Inside the keys, the segment of t.
template <class T>
float AnimationCurveT<T>::EvaluateAndFillCache(float t, Cache& segment) const requires std::same_as<T, float>
{
    const int count = GetKeyCount();
    if (count == 0)
        return 0.0f;

    const float first = m_Curve[0].time;
    const float last = m_Curve[count - 1].time;
    if (!IsFinite(first) || !IsFinite(last))
        return 0.0f;

    int lhs, rhs;
    if (t >= last || t < first)
    {
        const bool after = t >= last;
        const int mode = after ? m_PostInfinity : m_PreInfinity;
        if (mode == kCurveWrapRepeat)
        {
            const float wrapped = RepeatTime(t, first, last);
            FindSegment(segment, wrapped, lhs, rhs);
            CalculateCacheData(segment, lhs, rhs, t - wrapped);
        }
        else if (mode == kCurveWrapClamp)
        {
            if (after)
                SetConstantSegment(segment, last, kInfinity, m_Curve[count - 1].value);
            else
                SetConstantSegment(segment, t - kPreClampSegmentLength, first, m_Curve[0].value);
        }
        else
        {
            return EvaluateWithoutCache(t);
        }
    }
    else
    {
        FindSegment(segment, t, lhs, rhs);
        CalculateCacheData(segment, lhs, rhs, 0.0f);
    }
    return segment.Evaluate(t);
}

template <class T>
T AnimationCurveT<T>::EvaluateClampAndFillCache(float t, Cache& segment) const
{
    const int count = GetKeyCount();
    if (count == 0)
        return T();

    const float first = m_Curve[0].time;
    const float last = m_Curve[count - 1].time;
    if (t > last)
    {
        SetConstantSegment(segment, last, kInfinity, m_Curve[count - 1].value);
    }
    else if (t < first)
    {
        SetConstantSegment(segment, t - kPreClampSegmentLength, first, m_Curve[0].value);
    }
    else
    {
        int lhs, rhs;
        FindSegment(segment, t, lhs, rhs);
        CalculateCacheData(segment, lhs, rhs, 0.0f);
    }
    return segment.Evaluate(t);
}

template <class T>
float AnimationCurveT<T>::WrapTime(float t) const requires std::same_as<T, float>
{
    if (m_Curve.empty())
        return t;
    const float first = m_Curve[0].time;
    const float last = m_Curve.back().time;
    if (t < first)
    {
        if (m_PreInfinity == kCurveWrapClamp)
            return first;
        return m_PreInfinity == kCurveWrapPingPong ? PingPongTime(t, first, last) : RepeatTime(t, first, last);
    }
    if (t > last)
    {
        if (m_PostInfinity == kCurveWrapClamp)
            return last;
        return m_PostInfinity == kCurveWrapPingPong ? PingPongTime(t, first, last) : RepeatTime(t, first, last);
    }
    return t;
}

// Cubic Hermite in s = (t − L.time) / dx with tangents scaled by dx:
//   L·(2s³ − 3s² + 1) + m1·(s³ − 2s² + s) + m2·(s³ − s²) + R·(3s² − 2s³)
template <class T>
float AnimationCurveT<T>::EvaluateWithoutCache(float t) const requires std::same_as<T, float>
{
    const int count = GetKeyCount();
    if (count == 0)
        return 0.0f;
    if (count == 1)
        return m_Curve[0].value;

    const float wrapped = WrapTime(t);
    int lhs, rhs;
    FindSegment(m_EvaluationCache, wrapped, lhs, rhs);
    const Keyframe& left = m_Curve[lhs];
    const Keyframe& right = m_Curve[rhs];
    if (left.outSlope == kInfinity || right.inSlope == kInfinity)
        return left.value;

    const float dx = right.time - left.time;
    float s = 0.0f, m1 = 0.0f, m2 = 0.0f;
    if (dx != 0.0f)
    {
        s = (wrapped - left.time) / dx;
        m1 = left.outSlope * dx;
        m2 = right.inSlope * dx;
    }
    const float s2 = s * s;
    const float s3 = s2 * s;
    return left.value * (2.0f * s3 - 3.0f * s2 + 1.0f) + m1 * (s3 - 2.0f * s2 + s) + m2 * (s3 - s2) +
           right.value * (3.0f * s2 - 2.0f * s3);
}

template <class T>
int AnimationCurveT<T>::AddKey(const Keyframe& key) requires std::same_as<T, float>
{
    InvalidateCache();
    // Lower bound: the first key not earlier than the new one.
    int low = 0;
    int high = GetKeyCount();
    while (low < high)
    {
        const int middle = low + (high - low) / 2;
        if (m_Curve[middle].time < key.time)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < GetKeyCount() && !(key.time < m_Curve[low].time))
        return -1;
    if (!m_Curve.insert(static_cast<size_t>(low), key))
        return -1;
    return low;
}

template <class T>
void AnimationCurveT<T>::RemoveKeys(int first, int last) requires std::same_as<T, float>
{
    if (first < 0 || last < first || last > GetKeyCount())
    {
        ErrorString(Format("AnimationCurve::RemoveKeys: range [%d, %d) is outside the %d keys", first, last, GetKeyCount()));
        return;
    }
    m_Curve.erase(static_cast<size_t>(first), static_cast<size_t>(last));
    InvalidateCache();
}

template <class T>
void AnimationCurveT<T>::DropNonFiniteKeys() requires std::same_as<T, float>
{
    size_t i = 0;
    while (i < m_Curve.size())
    {
        if (IsFinite(m_Curve[i].time) && IsFinite(m_Curve[i].value))
            ++i;
        else
            m_Curve.erase(i, i + 1);
    }
    InvalidateCache();
}

template <class T>
void AnimationCurveT<T>::ScaleTime(float factor) requires std::same_as<T, float>
{
    // Zero, negative or non-finite factors would collapse or reverse the sorted keys.
    if (!(factor > 0.0f) || !IsFinite(factor))
    {
        ErrorString(Format("AnimationCurve::ScaleTime: the factor %g must be positive and finite", factor));
        return;
    }
    for (Keyframe& key : m_Curve)
    {
        key.time *= factor;
        key.inSlope /= factor;
        key.outSlope /= factor;
    }
    InvalidateCache();
}

template <class T>
void AnimationCurveT<T>::MakeLinear() requires std::same_as<T, float>
{
    for (int i = 0; i + 1 < GetKeyCount(); ++i)
        MakeSegmentLinear(i);
}

template <class T>
void AnimationCurveT<T>::MakeSegmentLinear(int i) requires std::same_as<T, float>
{
    if (GetKeyCount() < 2)
        return;
    if (i < 0 || i + 1 >= GetKeyCount())
    {
        ErrorString(Format("AnimationCurve::MakeSegmentLinear: segment %d is outside the %d keys", i, GetKeyCount()));
        return;
    }
    Keyframe& left = m_Curve[i];
    Keyframe& right = m_Curve[i + 1];
    const float slope = (left.value - right.value) / (left.time - right.time);
    left.outSlope = slope;
    right.inSlope = slope;
    InvalidateCache();
}

template class AnimationCurveT<float>;

// The vector and rotation curves name their out-of-line members one by one: some compilers
// instantiate the float-only members of a whole-class instantiation despite their constraints.
#define TAVIX_INSTANTIATE_CURVE_MEMBERS(T)                                                                   \
    template struct AnimationCurveT<T>::Cache;                                                               \
    template void AnimationCurveT<T>::InvalidateCache();                                                     \
    template std::pair<float, float> AnimationCurveT<T>::GetRange() const;                                   \
    template void AnimationCurveT<T>::Assign(const Keyframe* first, const Keyframe* last);                   \
    template void AnimationCurveT<T>::FindIndexForSampling(const Cache& hint, float t, int& lhs, int& rhs)   \
        const;                                                                                               \
    template void AnimationCurveT<T>::FindSegment(const Cache& hint, float t, int& lhs, int& rhs) const;     \
    template void AnimationCurveT<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset)   \
        const;                                                                                               \
    template void AnimationCurveT<T>::SetConstantSegment(Cache& cache, float time, float timeEnd,            \
                                                         const T& value);                                    \
    template T AnimationCurveT<T>::EvaluateClampAndFillCache(float t, Cache& segment) const;

TAVIX_INSTANTIATE_CURVE_MEMBERS(Vector3f)
TAVIX_INSTANTIATE_CURVE_MEMBERS(Quaternionf)
#undef TAVIX_INSTANTIATE_CURVE_MEMBERS
