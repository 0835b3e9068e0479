/*
 * Packs rotation curves into small bit streams, unpacks them again, and lists the serialised
 * fields of both forms. Compression turns key times into whole steps, gathers values and slopes in
 * flat float arrays and hands these to PackedBitVector. Decompression starts with DecodeTimes,
 * which creates the keys; rotations and slopes are then filled into them by index. Both directions
 * must agree on the array layout: x, y, z, w per quaternion, and in-slopes ahead of out-slopes.
 */
#include "Runtime/Meshes/CompressedAnimationCurve.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Serialization/AnimationCurveStoredForm.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

namespace
{
constexpr int kSlopeBits = 6;
constexpr float kTimeSteps = 100.0f; // steps per second

void WriteQuaternion(float* out, const Quaternionf& q)
{
    out[0] = q.x;
    out[1] = q.y;
    out[2] = q.z;
    out[3] = q.w;
}

Quaternionf ReadQuaternion(const float* in)
{
    return Quaternionf(in[0], in[1], in[2], in[3]);
}

// Exact comparison by component, used for slopes: q and -q count as different, and a NaN component
// makes a slope unequal even to itself, which leads to the full slope storage.
bool SameQuaternion(const Quaternionf& a, const Quaternionf& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
} // namespace

template <class TransferFunction>
void CompressedAnimationCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Path, "m_Path");
    // The path can end at any byte, so alignment follows before the packed vectors; moving it
    // changes the stored layout.
    TransferAlign(transfer);
    transfer.Transfer(m_Times, "m_Times");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_Slopes, "m_Slopes");
    transfer.Transfer(m_PreInfinity, "m_PreInfinity");
    transfer.Transfer(m_PostInfinity, "m_PostInfinity");
}

template <class TransferFunction>
void QuaternionCurve::Transfer(TransferFunction& transfer)
{
    StoredAnimationCurveT<Quaternionf> stored{curve};
    transfer.Transfer(stored, "curve");
    transfer.Transfer(path, "path");
    TransferAlign(transfer);
}

// The Transfer bodies are in this .cpp, so the backends in use need explicit instantiations here.
// Arg is ignored; it is a parameter because the backend list passes one.
#define TAVIX_INSTANTIATE_COMPRESSED_CURVE_TRANSFER(Arg, Backend)                \
    template void CompressedAnimationCurve::Transfer(Backend& transfer);        \
    template void QuaternionCurve::Transfer(Backend& transfer);
TAVIX_TRANSFER_BACKENDS(TAVIX_INSTANTIATE_COMPRESSED_CURVE_TRANSFER, 0)
TAVIX_INSTANTIATE_COMPRESSED_CURVE_TRANSFER(0, JsonTransferReader)
TAVIX_INSTANTIATE_COMPRESSED_CURVE_TRANSFER(0, JsonTransferWriter)

void CompressedAnimationCurve::EncodeTimes(CompressedAnimationCurve& compressed, const AnimationCurveQuaternion& curve)
{
    // Starting from 0 leaves a curve unshifted when its keys are all at or after 0. Keys at -0.5,
    // 0 and 1 give a minimum of -0.5, scaled times 0, 50 and 150, and steps 0, 50 and 100.
    float minimum = 0.0f;
    for (int k = 0; k < curve.GetKeyCount(); ++k)
        minimum = std::min(minimum, curve.GetKey(k).time);
    dynamic_array<uint32_t> steps(MemoryLabel::TempAlloc);
    uint32_t previous = 0;
    for (int k = 0; k < curve.GetKeyCount(); ++k)
    {
        const float scaled = (curve.GetKey(k).time - minimum) * kTimeSteps;
        // 4294967040 is the largest float below 2^32, so the cast stays in the range of uint32_t;
        // NaN fails the comparison and becomes 0 as well.
        const uint32_t u = scaled > 0.0f && scaled < 4294967040.0f ? uint32_t(scaled) : 0; // junk times step 0
        // A time lower than the one before makes this wrap modulo 2^32; the uint32_t sum in
        // DecodeTimes wraps back, so the key still gets its own time.
        steps.push_back(u - previous);
        previous = u;
    }
    PackedBitVector::EncodeInts(compressed.m_Times, steps.data(), steps.size());
}

void CompressedAnimationCurve::DecodeTimes(const CompressedAnimationCurve& compressed, AnimationCurveQuaternion& curve, size_t keyLimit)
{
    // keyLimit caps the count before anything is allocated, since m_NumItems comes from stored
    // data.
    const size_t count = std::min<size_t>(compressed.m_Times.m_NumItems, keyLimit);
    dynamic_array<uint32_t> steps(MemoryLabel::TempAlloc);
    steps.resize_initialized(count, 0, true);
    PackedBitVector::DecodeInts(compressed.m_Times, steps.data(), count);
    dynamic_array<AnimationCurveQuaternion::Keyframe>& keys = curve.GetKeyArray();
    keys.resize_initialized(count, AnimationCurveQuaternion::Keyframe(), true);
    uint32_t sum = 0;
    for (size_t k = 0; k < count && k < keys.size(); ++k)
    {
        sum += steps[k];
        keys[k].time = float(double(sum) * 0.01);
    }
    curve.InvalidateCache();
}

// Times; one quaternion per key; the n in-slopes then the n out-slopes, stored in full only when some
// key's slopes differ.
void CompressedAnimationCurve::CompressQuaternionCurve(CompressedAnimationCurve& compressed, const QuaternionCurve& source)
{
    const AnimationCurveQuaternion& curve = source.curve;
    const size_t n = size_t(curve.GetKeyCount());
    EncodeTimes(compressed, curve);
    dynamic_array<float> values(MemoryLabel::TempAlloc);
    dynamic_array<float> slopes(MemoryLabel::TempAlloc);
    values.resize_uninitialized(n * 4);
    // Room for the larger case. With n = 3 the in-slopes take floats 0 to 11 and the out-slopes 12
    // to 23; when they agree, only the first 12 are encoded.
    slopes.resize_uninitialized(n * 8);
    bool sameSlopes = true;
    for (size_t k = 0; k < n; ++k)
    {
        const AnimationCurveQuaternion::Keyframe& key = curve.GetKey(int(k));
        WriteQuaternion(values.data() + k * 4, key.value);
        WriteQuaternion(slopes.data() + k * 4, key.inSlope);
        WriteQuaternion(slopes.data() + (n + k) * 4, key.outSlope);
        sameSlopes = sameSlopes && SameQuaternion(key.inSlope, key.outSlope);
    }
    PackedBitVector::EncodeQuaternions(compressed.m_Values, values.data(), n);
    const int slopeCount = int(sameSlopes ? n * 4 : n * 8);
    PackedBitVector::EncodeFloats(compressed.m_Slopes, slopes.data(), 1, sizeof(float), slopeCount, kSlopeBits, false);
    compressed.m_PreInfinity = source.curve.m_PreInfinity;
    compressed.m_PostInfinity = source.curve.m_PostInfinity;
    compressed.m_Path = source.path;
}

// 1. Keys: one per stored time, but no more than there are rotations with bytes behind them.
// 2. Rotations into the keys.
// 3. Slopes: 8m values hold the m in-slopes then the m out-slopes; otherwise the first 4m hold both.
//    Only the slopes of the keys made are decoded, so every allocation is bounded by the data.
void CompressedAnimationCurve::DecompressQuaternionCurve(const CompressedAnimationCurve& compressed, QuaternionCurve& target)
{
    const uint32_t m = compressed.m_Values.m_NumItems;
    const size_t rotations = std::min<size_t>(m, compressed.m_Values.m_Data.size() / sizeof(uint32_t));
    AnimationCurveQuaternion& curve = target.curve;
    DecodeTimes(compressed, curve, rotations);
    dynamic_array<AnimationCurveQuaternion::Keyframe>& keys = curve.GetKeyArray();
    const size_t n = keys.size();

    dynamic_array<float> values(MemoryLabel::TempAlloc);
    values.resize_initialized(n * 4, 0.0f, true);
    if (values.size() == n * 4)
        PackedBitVector::DecodeQuaternions(compressed.m_Values, values.data(), n);

    // Slopes past m_NumItems stay 0.
    const bool separateOutSlopes = uint64_t(compressed.m_Slopes.m_NumItems) == 8 * uint64_t(m);
    dynamic_array<float> inSlopes(MemoryLabel::TempAlloc);
    dynamic_array<float> outSlopes(MemoryLabel::TempAlloc);
    inSlopes.resize_initialized(n * 4, 0.0f, true);
    if (inSlopes.size() == n * 4)
        PackedBitVector::DecodeFloats(compressed.m_Slopes, inSlopes.data(), 1, sizeof(float), 0, int(n * 4));
    // Out-slopes begin at item 4 * m, not 4 * n, because the encoder placed them by its full key
    // count, while n can be smaller when rotations are short. The 64-bit test above keeps 8 * m
    // from wrapping, and as that product equals a 32-bit item count, 4 * m fits in 32 bits too.
    if (separateOutSlopes)
    {
        outSlopes.resize_initialized(n * 4, 0.0f, true);
        if (outSlopes.size() == n * 4)
            PackedBitVector::DecodeFloats(compressed.m_Slopes, outSlopes.data(), 1, sizeof(float), 4 * m, int(n * 4));
    }
    const dynamic_array<float>& out = separateOutSlopes ? outSlopes : inSlopes;
    const float zero[4] = {};
    for (size_t k = 0; k < n; ++k)
    {
        AnimationCurveQuaternion::Keyframe& key = keys[k];
        // The size checks give a key the identity rotation and zero slopes if its floats are not
        // there.
        key.value = k * 4 + 4 <= values.size() ? ReadQuaternion(values.data() + k * 4) : Quaternionf(0, 0, 0, 1);
        key.inSlope = ReadQuaternion(k * 4 + 4 <= inSlopes.size() ? inSlopes.data() + k * 4 : zero);
        key.outSlope = ReadQuaternion(k * 4 + 4 <= out.size() ? out.data() + k * 4 : zero);
    }
    curve.m_PreInfinity = compressed.m_PreInfinity;
    curve.m_PostInfinity = compressed.m_PostInfinity;
    // DecodeTimes has already done this, but values, slopes and infinity modes were written since.
    curve.InvalidateCache();
    target.path = compressed.m_Path;
}
