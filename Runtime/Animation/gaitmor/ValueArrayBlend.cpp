/*
 * Combines pose value arrays slot by slot, with one template per operation run over each value
 * kind it supports. A small struct per kind picks the matching value, mask and weight arrays, so
 * the templates name no field themselves. Mixing is a sequence: AccumulateValues runs once per
 * input and leaves a weighted sum, its weights and its mask, which CompleteValues then turns into
 * final values. Layering likewise carries state from call to call, in the output and the pending
 * mask. SubtractReferenceValues and LoopBlendValues each finish in a single call and edit their
 * values in place.
 */
#include "Runtime/Animation/gaitmor/ValueArrayBlend.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Runtime/Animation/gaitmor/XformKernels.h"

namespace gaitmor
{
namespace
{
using math::float3;
using math::float4;
using math::QuatWeight;

constexpr float kIntSwitchWeight = 0.5f;
// Lies below any weight from 0 up, so a first input of weight 0 still passes the strict comparison
// and places its int instead of leaving the reset value 0.
constexpr float kUntouchedIntWeight = -1.0f;

// Scale and Add are overloaded for float, float3 and float4 so that the kind templates can use one
// expression for all three.
float Scale(float v, float w)
{
    return v * w;
}
// The padding lane is written as 0 rather than scaled, so whatever it held never spreads into
// results.
float3 Scale(const float3& v, float w)
{
    return {v.x * w, v.y * w, v.z * w, 0.0f};
}
float4 Scale(const float4& v, float w)
{
    return {v.x * w, v.y * w, v.z * w, v.w * w};
}
float Add(float a, float b)
{
    return a + b;
}
float3 Add(const float3& a, const float3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f};
}
float4 Add(const float4& a, const float4& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
template <class T>
T Sub(const T& a, const T& b)
{
    return Add(a, Scale(b, -1.0f));
}

float Dot(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// c on reference's side of the quaternion sphere (the shorter arc).
float4 Signed(const float4& c, const float4& reference)
{
    // The sign bit also counts a dot product of -0 as negative, which a test for < 0 would not.
    // Either choice gives the same rotation, as q and -q are equal as rotations.
    return std::signbit(Dot(reference, c)) ? Scale(c, -1.0f) : c;
}

// The weight that adds c on reference's side: w * c == Scale(Signed(c, reference), w), with no
// quaternion made in between.
float SignedWeight(const float4& c, const float4& reference, float w)
{
    return std::signbit(Dot(reference, c)) ? -w : w;
}

// Bounds each loop by its smallest array, so arrays of different sizes are not overrun and an
// empty one gives 0 passes. The list itself must not be empty.
uint32_t Shortest(std::initializer_list<uint32_t> counts)
{
    return std::min(counts);
}

// The arrays of one value kind in the records an operation touches.
struct Positions
{
    using T = float3;
    // The pointer is writable even when the record is const, so the templates add const themselves
    // for the arrays they just read.
    static T* Values(const ValueArray& v) { return v.m_PositionValues.Get(); }
    static uint32_t Count(const ValueArray& v) { return v.m_PositionCount; }
    static const BlobArray<uint8_t>& Mask(const ValueArrayMask& m) { return m.m_PositionValues; }
    static const BlobArray<float>& Weights(const ValueArrayWeight& w) { return w.m_PositionValues; }
};
// Has the same T as Positions, which is why the templates take the kind and not the value type as
// their parameter.
struct Scales
{
    using T = float3;
    static T* Values(const ValueArray& v) { return v.m_ScaleValues.Get(); }
    static uint32_t Count(const ValueArray& v) { return v.m_ScaleCount; }
    static const BlobArray<uint8_t>& Mask(const ValueArrayMask& m) { return m.m_ScaleValues; }
    static const BlobArray<float>& Weights(const ValueArrayWeight& w) { return w.m_ScaleValues; }
};
struct Floats
{
    using T = float;
    static T* Values(const ValueArray& v) { return v.m_FloatValues.Get(); }
    static uint32_t Count(const ValueArray& v) { return v.m_FloatCount; }
    static const BlobArray<uint8_t>& Mask(const ValueArrayMask& m) { return m.m_FloatValues; }
    static const BlobArray<float>& Weights(const ValueArrayWeight& w) { return w.m_FloatValues; }
};
struct Quaternions
{
    using T = float4;
    static T* Values(const ValueArray& v) { return v.m_QuaternionValues.Get(); }
    static uint32_t Count(const ValueArray& v) { return v.m_QuaternionCount; }
    static const BlobArray<uint8_t>& Mask(const ValueArrayMask& m) { return m.m_QuaternionValues; }
    static const BlobArray<float>& Weights(const ValueArrayWeight& w) { return w.m_QuaternionValues; }
};
// Used by accumulation and layer blending; the other three operations leave ints as they are.
struct Ints
{
    using T = int32_t;
    static T* Values(const ValueArray& v) { return v.m_IntValues.Get(); }
    static uint32_t Count(const ValueArray& v) { return v.m_IntCount; }
    static const BlobArray<uint8_t>& Mask(const ValueArrayMask& m) { return m.m_IntValues; }
    static const BlobArray<float>& Weights(const ValueArrayWeight& w) { return w.m_IntValues; }
};

// Mask flags and weights are written through the records the caller passed as writable.
uint8_t* Flags(const BlobArray<uint8_t>& array)
{
    return array.begin();
}

// Adds one input to the running sum. Floats 2 at weight 0.25 and 4 at weight 0.5 give 0.5, then
// 2.5, with a summed weight of 0.75; CompleteKind later adds 0.25 of the default. The output mask
// must be zero before the first input, or the new sum lands on top of old values.
template <class K>
void AccumulateKind(ValueArray& output, ValueArrayWeight& weights, ValueArrayMask& outputMask, const ValueArray& input,
                    const ValueArrayMask& inputMask, float w)
{
    using T = typename K::T;
    const uint32_t count = Shortest({K::Count(output), K::Weights(weights).m_Count, K::Mask(outputMask).m_Count, K::Count(input),
                                     K::Mask(inputMask).m_Count});
    T* out = K::Values(output);
    const T* in = K::Values(input);
    float* weight = K::Weights(weights).begin();
    uint8_t* outFlag = Flags(K::Mask(outputMask));
    const uint8_t* inFlag = Flags(K::Mask(inputMask));
    for (uint32_t i = 0; i < count; ++i)
    {
        if (inFlag[i] == 0)
            continue;
        // Resetting on first touch means that clearing the mask is enough to start a new sum:
        // stale values and weights are overwritten here.
        if (outFlag[i] == 0)
        {
            outFlag[i] = 1;
            out[i] = T{};
            weight[i] = std::is_same_v<K, Ints> ? kUntouchedIntWeight : 0.0f;
        }
        if constexpr (std::is_same_v<K, Ints>)
        {
            // The heaviest input wins, and on equal weights the earlier one stays, so the order of
            // inputs matters for ints.
            if (w > weight[i])
            {
                out[i] = in[i];
                weight[i] = w;
            }
        }
        else if constexpr (std::is_same_v<K, Quaternions>)
        {
            weight[i] += w;
            // The sum is not of unit length while inputs are being added; CompleteValues
            // normalises it once at the end.
            out[i] = Add(out[i], Scale(in[i], SignedWeight(in[i], out[i], w)));
        }
        else
        {
            weight[i] += w;
            out[i] = Add(out[i], Scale(in[i], w));
        }
    }
}

template <class K>
void CompleteKind(ValueArray& output, const ValueArrayMask& outputMask, const ValueArrayWeight& weights, const ValueArray& defaults)
{
    using T = typename K::T;
    const uint32_t count = Shortest({K::Count(output), K::Mask(outputMask).m_Count, K::Weights(weights).m_Count, K::Count(defaults)});
    T* out = K::Values(output);
    const T* fallback = K::Values(defaults);
    const float* weight = K::Weights(weights).begin();
    const uint8_t* flag = Flags(K::Mask(outputMask));
    for (uint32_t i = 0; i < count; ++i)
    {
        // Written as a negated comparison so that a NaN weight is skipped along with weights of 1
        // and more.
        if (flag[i] == 0 || !(weight[i] < 1.0f))
            continue;
        if constexpr (std::is_same_v<K, Quaternions>)
            out[i] = Add(out[i], Scale(fallback[i], SignedWeight(fallback[i], out[i], 1.0f - weight[i])));
        else
            out[i] = Add(out[i], Scale(fallback[i], 1.0f - weight[i]));
    }
}

// With an output of 10, a layer value of 20 and w = 0.25, a float becomes 0.25 * 20 + 0.75 * 10 =
// 12.5 when overriding and 0.25 * 20 + 10 = 15 when additive.
template <class K>
void BlendLayerKind(const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive, ValueArray& output,
                    ValueArrayMask& pending, float w)
{
    using T = typename K::T;
    const uint32_t count =
        Shortest({K::Count(layer), K::Mask(layerMask).m_Count, K::Count(defaults), K::Count(output), K::Mask(pending).m_Count});
    const T* source = K::Values(layer);
    const T* fallback = K::Values(defaults);
    T* out = K::Values(output);
    const uint8_t* flag = Flags(K::Mask(layerMask));
    uint8_t* pendingFlag = Flags(K::Mask(pending));
    for (uint32_t i = 0; i < count; ++i)
    {
        if (flag[i] == 0)
            continue;
        // A pending slot may hold anything, so its output is not read as a base.
        const T base = pendingFlag[i] != 0 ? fallback[i] : out[i];
        const T& value = source[i];
        // The additive flag has no effect on ints. At or below the threshold the base is still
        // written, which gives a pending slot its default.
        if constexpr (std::is_same_v<K, Ints>)
            out[i] = w > kIntSwitchWeight ? value : base;
        else if constexpr (std::is_same_v<K, Quaternions>)
        {
            // The layer's delta goes on the right of the base, matching SubtractKind: base *
            // (conj(base) * value) gives value back at full weight.
            if (additive)
                out[i] = QuatMul(base, QuatWeight(value, w));
            else if (w < 1.0f)
                out[i] = QuatNormalize(Add(base, Scale(Sub(Signed(value, base), base), w)));
            else
                out[i] = value;
        }
        else if constexpr (std::is_same_v<K, Floats>)
        {
            if (additive)
                out[i] = w * value + base;
            else if (w < 1.0f)
                out[i] = w * value + (1.0f - w) * base;
            else
                out[i] = value;
        }
        else
        {
            if (additive)
                out[i] = Add(base, Scale(value, w));
            else if (w < 1.0f)
                out[i] = Add(base, Scale(Sub(value, base), w));
            else
                out[i] = value;
        }
        // Cleared whatever the weight, even 0, because the output now holds a real value that the
        // next layer must build on.
        pendingFlag[i] = 0;
    }
}

// The reference's conjugate must stand on the left, since quaternion products do not commute and
// BlendLayerKind applies the delta from the right.
template <class K>
void SubtractKind(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask)
{
    const uint32_t count = Shortest({K::Count(values), K::Count(reference), K::Mask(mask).m_Count});
    auto* out = K::Values(values);
    const auto* base = K::Values(reference);
    const uint8_t* flag = Flags(K::Mask(mask));
    for (uint32_t i = 0; i < count; ++i)
    {
        if (flag[i] == 0)
            continue;
        if constexpr (std::is_same_v<K, Quaternions>)
            out[i] = QuatNormalize(QuatMul(QuatConj(base[i]), out[i]));
        else
            out[i] = Sub(out[i], base[i]);
    }
}

// With start 0, stop 8 and t = 0.5, a value of 4 becomes 4 + (0 - 8) * 0.5 = 0. For quaternions
// the gap is conj(last) * first, the rotation that takes last to first when multiplied on the
// right.
template <class K>
void LoopBlendKind(const ValueArray& start, const ValueArray& stop, ValueArray& values, const ValueArrayMask& mask, float t)
{
    const uint32_t count = Shortest({K::Count(values), K::Count(start), K::Count(stop), K::Mask(mask).m_Count});
    auto* out = K::Values(values);
    const auto* first = K::Values(start);
    const auto* last = K::Values(stop);
    const uint8_t* flag = Flags(K::Mask(mask));
    for (uint32_t i = 0; i < count; ++i)
    {
        if (flag[i] == 0)
            continue;
        if constexpr (std::is_same_v<K, Quaternions>)
            out[i] = QuatNormalize(QuatMul(out[i], QuatWeight(QuatMul(QuatConj(last[i]), first[i]), t)));
        else
            out[i] = Add(out[i], Scale(Sub(first[i], last[i]), t));
    }
}
} // namespace

void AccumulateValues(ValueArray& output, ValueArrayWeight& weights, ValueArrayMask& outputMask, const ValueArray& input,
                      const ValueArrayMask& inputMask, float w)
{
    AccumulateKind<Positions>(output, weights, outputMask, input, inputMask, w);
    AccumulateKind<Quaternions>(output, weights, outputMask, input, inputMask, w);
    AccumulateKind<Scales>(output, weights, outputMask, input, inputMask, w);
    AccumulateKind<Floats>(output, weights, outputMask, input, inputMask, w);
    AccumulateKind<Ints>(output, weights, outputMask, input, inputMask, w);
}

void CompleteValues(ValueArray& output, const ValueArrayMask& outputMask, const ValueArrayWeight& weights, const ValueArray* defaults)
{
    if (defaults != nullptr)
    {
        CompleteKind<Positions>(output, outputMask, weights, *defaults);
        CompleteKind<Quaternions>(output, outputMask, weights, *defaults);
        CompleteKind<Scales>(output, outputMask, weights, *defaults);
        CompleteKind<Floats>(output, outputMask, weights, *defaults);
    }
    // Normalising has to follow the defaults: done earlier, a sum of weight 0.5 would grow to full
    // length and outweigh its default. It runs without defaults too, as weighted sums still need
    // unit length.
    const uint32_t count = std::min(output.m_QuaternionCount, outputMask.m_QuaternionValues.m_Count);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (outputMask.m_QuaternionValues[i] != 0)
            output.m_QuaternionValues[i] = QuatNormalize(output.m_QuaternionValues[i]);
    }
}

// Layers must be applied from the bottom up with the same output and pending mask, as each one
// blends over what the previous calls left.
void BlendLayerValues(const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive,
                      ValueArray& output, ValueArrayMask& pending, float w)
{
    BlendLayerKind<Positions>(defaults, layer, layerMask, additive, output, pending, w);
    BlendLayerKind<Quaternions>(defaults, layer, layerMask, additive, output, pending, w);
    BlendLayerKind<Scales>(defaults, layer, layerMask, additive, output, pending, w);
    BlendLayerKind<Floats>(defaults, layer, layerMask, additive, output, pending, w);
    BlendLayerKind<Ints>(defaults, layer, layerMask, additive, output, pending, w);
}

void SubtractReferenceValues(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask)
{
    SubtractKind<Positions>(reference, values, mask);
    SubtractKind<Quaternions>(reference, values, mask);
    SubtractKind<Scales>(reference, values, mask);
    SubtractKind<Floats>(reference, values, mask);
}

void LoopBlendValues(const ValueArray& start, const ValueArray& stop, ValueArray& values, const ValueArrayMask& mask, float t)
{
    LoopBlendKind<Positions>(start, stop, values, mask, t);
    LoopBlendKind<Quaternions>(start, stop, values, mask, t);
    LoopBlendKind<Scales>(start, stop, values, mask, t);
    LoopBlendKind<Floats>(start, stop, values, mask, t);
}
} // namespace gaitmor
