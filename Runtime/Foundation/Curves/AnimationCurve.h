#pragma once

#include <concepts>
#include <limits>
#include <utility>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/RotationOrder.h"
#include "Runtime/Foundation/Math/Vector3.h"

// One key of a curve. A slope component of +infinity makes the segment it bounds a step that holds
// the left key's value.
template <class T>
struct KeyframeT
{
    KeyframeT() = default;
    KeyframeT(float inTime, const T& inValue) : time(inTime), value(inValue), inSlope(), outSlope() {}

    float time;
    T value;
    T inSlope;
    T outSlope;
};

using Keyframe = KeyframeT<float>;

// Wrap modes before the first and after the last key; any other value behaves as repeat.
enum
{
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2,
};

// A keyframed curve over float, Vector3f or Quaternionf with cubic Hermite segments.
// Evaluate and EvaluateClamp write the cache they use: a curve evaluated on several threads at
// once needs one Cache per thread passed in, or EvaluateWithoutCache, which only reads.
template <class T>
class AnimationCurveT
{
public:
    using Keyframe = KeyframeT<T>;

    // One segment ready to evaluate: for t in [time, timeEnd) the value is
    // d + u·(c + u·(b + u·a)), u = t − time. time and timeEnd include the wrap offset.
    struct Cache
    {
        Cache() { Invalidate(); }
        void Invalidate()
        {
            index = 0;
            time = std::numeric_limits<float>::infinity();
            timeEnd = -std::numeric_limits<float>::infinity();
            a = b = c = d = T();
        }
        bool Covers(float t) const { return time <= t && t < timeEnd; }
        T Evaluate(float t) const
        {
            const float u = t - time;
            return d + (c + (b + a * u) * u) * u;
        }

        int index; // left key of the segment, a search hint; −1 for none
        float time;
        float timeEnd;
        T a, b, c, d;
    };

    AnimationCurveT() = default;

    // Full evaluation with the wrap modes; uses and updates cache, or the curve's own.
    float Evaluate(float t, Cache* cache = nullptr) const requires std::same_as<T, float>
    {
        // The cache hit is the inner loop of animation and particle updates: kept inline.
        if (m_Curve.size() == 1)
            return m_Curve[0].value;
        const Cache& segment = cache != nullptr ? *cache : m_EvaluationCache;
        if (segment.Covers(t))
            return segment.Evaluate(t);
        return EvaluateAndFillCache(t, cache != nullptr ? *cache : m_EvaluationCache);
    }
    // Holds the end values outside the key range (no wrap modes); uses and updates cache, or the
    // curve's clamp cache. A curve without keys gives a zero value.
    T EvaluateClamp(float t, Cache* cache = nullptr) const
    {
        if (m_Curve.size() == 1)
            return m_Curve[0].value;
        const Cache& segment = cache != nullptr ? *cache : m_ClampCache;
        if (!m_Curve.empty() && segment.Covers(t))
            return segment.Evaluate(t);
        return EvaluateClampAndFillCache(t, cache != nullptr ? *cache : m_ClampCache);
    }
    // Wraps, searches and interpolates without writing any cache.
    float EvaluateWithoutCache(float t) const requires std::same_as<T, float>;
    float WrapTime(float t) const requires std::same_as<T, float>;

    // The segment of t: lhs is the last key at or before t (−1 before the first key) and rhs the key
    // after it; at or after the last key both are the last key. A hint index outside the keys counts
    // as no hint.
    void FindIndexForSampling(const Cache& hint, float t, int& lhs, int& rhs) const;
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;
    void InvalidateCache();

    // (first key time, last key time); (+infinity, −infinity) without keys.
    std::pair<float, float> GetRange() const;

    // Index of the inserted key, or −1 when a key with exactly that time exists.
    int AddKey(const Keyframe& key) requires std::same_as<T, float>;
    // Erases the keys in [first, last).
    void RemoveKeys(int first, int last) requires std::same_as<T, float>;
    void DropNonFiniteKeys() requires std::same_as<T, float>;
    // Stretches the curve in time without changing its shape; factor must be positive and finite.
    void ScaleTime(float factor) requires std::same_as<T, float>;
    void MakeLinear() requires std::same_as<T, float>;
    void MakeSegmentLinear(int i) requires std::same_as<T, float>;

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const Keyframe& GetKey(int index) const { return m_Curve[static_cast<size_t>(index)]; }
    // Replaces every key; the keys must be sorted by time.
    void Assign(const Keyframe* first, const Keyframe* last);
    // The keys in place, for transfers that read them; call InvalidateCache after changing them.
    dynamic_array<Keyframe>& GetKeyArray() { return m_Curve; }

private:
    // Evaluate and EvaluateClamp when the cache does not cover t.
    float EvaluateAndFillCache(float t, Cache& segment) const requires std::same_as<T, float>;
    T EvaluateClampAndFillCache(float t, Cache& segment) const;
    // The segment of t for the caches: a time before the first key gives the first key.
    void FindSegment(const Cache& hint, float t, int& lhs, int& rhs) const;
    static void SetConstantSegment(Cache& cache, float time, float timeEnd, const T& value);

    mutable Cache m_EvaluationCache;
    mutable Cache m_ClampCache;
    dynamic_array<Keyframe> m_Curve{MemoryLabel::DynamicArray};

public:
    // Wrap modes (kCurveWrap...); a curve holding Euler angles applies them in m_RotationOrder.
    int m_PreInfinity = kCurveWrapClamp;
    int m_PostInfinity = kCurveWrapClamp;
    int m_RotationOrder = kOrderDefault;
};

using AnimationCurve = AnimationCurveT<float>;
using AnimationCurveVector3 = AnimationCurveT<Vector3f>;
using AnimationCurveQuaternion = AnimationCurveT<Quaternionf>;

extern template class AnimationCurveT<float>;
// The vector and rotation curves instantiate their inline members where used; their out-of-line
// members are instantiated one by one in the source.
