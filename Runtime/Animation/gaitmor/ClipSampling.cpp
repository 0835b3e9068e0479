/*
 * Turns a clip and a time into one flat float array laid out as streamed values, then dense, then
 * constants. CreateClipMemory and CreateClipOutput size their buffers with the same curve counts
 * that EvaluateClip uses for its offsets, so the three must stay in step. Streamed sampling keeps
 * state between calls: UpdateKeyCache moves the cache and cursor in ClipMemory to the requested
 * time, and the cubic pass then reads that cache. Dense and constant sampling depend on the clip
 * and time alone. A ClipMemory therefore belongs to one clip and one playback position.
 */
#include "Runtime/Animation/gaitmor/ClipSampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Foundation/Math/Simd/Float4.h"

namespace gaitmor
{
namespace
{
constexpr size_t kFrameHeaderBytes = 8; // time, key count
constexpr size_t kKeyBytes = 20;        // curve index, four coefficients
constexpr uint32_t kLanes = 4;
constexpr size_t kKeyWords = kKeyBytes / sizeof(uint32_t);

// Horner form over the time since the segment began. With entry {1, 0, 0, 2, 5} and time 1.5, d is
// 0.5 and the result is 2 * 0.5 + 5 = 6.
float Cubic(const float* entry, float time)
{
    const float d = time - entry[0];
    return ((entry[1] * d + entry[2]) * d + entry[3]) * d + entry[4];
}

template <class T>
T ReadWord(const uint8_t* bytes)
{
    // Copying the bytes avoids reading the word stream through a pointer of another type.
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// Applies the frames from the memory's cursor up to time (all of them again after a step back).
void UpdateKeyCache(const StreamedClip& streamed, ClipMemory& memory, float time)
{
    if (time == memory.lastTime)
        return;
    if (time < memory.lastTime)
    {
        // Minus infinity and cursor 0 make the loop below apply the frames from the first one
        // again.
        memory.lastTime = -std::numeric_limits<float>::infinity();
        memory.readCursor = 0;
    }
    const uint8_t* stream = reinterpret_cast<const uint8_t*>(streamed.data.begin());
    const size_t size = size_t(streamed.data.m_Count) * sizeof(uint32_t);
    size_t cursor = size_t(std::max(memory.readCursor, 0));
    while (cursor + kFrameHeaderBytes <= size)
    {
        const float frameTime = ReadWord<float>(stream + cursor);
        // Written as a negation so that a NaN frame time stops the loop too.
        if (!(frameTime <= time))
            break;
        const uint32_t keys = ReadWord<uint32_t>(stream + cursor + 4);
        const size_t keyBytes = size_t(keys) * kKeyBytes;
        // Dividing the bytes left keeps a huge key count from slipping past the test through an
        // overflowing product. With 48 bytes left, header included, at most (48 - 8) / 20 = 2 keys
        // fit.
        if (keys > (size - cursor - kFrameHeaderBytes) / kKeyBytes)
        {
            cursor = size; // a frame cut short by the end of the stream: nothing after it
            break;
        }
        const uint8_t* key = stream + cursor + kFrameHeaderBytes;
        for (uint32_t k = 0; k < keys; ++k, key += kKeyBytes)
        {
            const uint32_t curve = ReadWord<uint32_t>(key);
            if (curve >= memory.curveCount)
                continue;
            float* entry = memory.keyCache + size_t(curve) * ClipMemory::kCacheFloatsPerCurve;
            // A later frame overwrites the curve's segment, so after the loop the entry holds the
            // newest key at or before time.
            entry[0] = frameTime;
            std::memcpy(entry + 1, key + 4, 4 * sizeof(float));
        }
        cursor += kFrameHeaderBytes + keyBytes;
    }
    memory.lastTime = time;
    memory.readCursor = int32_t(std::min(cursor, size_t(std::numeric_limits<int32_t>::max())));
}

// Frames usable by the dense pass: the stored frames the sample array really holds.
uint32_t DenseFrames(const DenseClip& dense)
{
    if (dense.m_CurveCount == 0 || dense.m_FrameCount <= 0)
        return 0;
    // With 3 curves, 10 stated frames and 24 samples, 8 frames are usable.
    return uint32_t(std::min<size_t>(size_t(dense.m_FrameCount), dense.m_SampleArray.m_Count / dense.m_CurveCount));
}

// Blends the two frames around time. With begin 0, rate 30 and time 0.05, x is 1.5, so frames 1
// and 2 are mixed half and half. Past the last frame both indices are the last one and its values
// hold.
void EvaluateDense(const DenseClip& dense, float time, float* out)
{
    const uint32_t frames = DenseFrames(dense);
    if (frames == 0)
        return;
    const float x = (time - dense.m_BeginTime) * dense.m_SampleRate;
    float whole = 0.0f;
    float fraction = std::isfinite(x) ? std::modf(x, &whole) : 0.0f;
    // NaN picks frame 0. An infinite x gets a whole part beyond the range, so both indices below
    // land on the last or the first frame, and the fraction is 0.
    if (std::isnan(x))
        whole = 0.0f;
    else if (!std::isfinite(x))
        whole = x > 0.0f ? float(frames) : -1.0f;
    const float last = float(frames - 1);
    const uint32_t i0 = uint32_t(std::clamp(whole, 0.0f, last));
    // The test comes before the cast because converting a negative float to an unsigned integer is
    // undefined.
    const uint32_t i1 = whole + 1.0f <= 0.0f ? 0u : uint32_t(std::min(whole + 1.0f, last));
    const float* a = dense.m_SampleArray.begin() + size_t(i0) * dense.m_CurveCount;
    const float* b = dense.m_SampleArray.begin() + size_t(i1) * dense.m_CurveCount;
    for (uint32_t c = 0; c < dense.m_CurveCount; ++c)
        out[c] = a[c] + fraction * (b[c] - a[c]);
}

template <class T>
T* AllocateZeroed(size_t count, size_t alignment, memory::Allocator& allocator)
{
    void* block = allocator.Allocate(count * sizeof(T), alignment);
    if (block != nullptr)
        std::memset(block, 0, count * sizeof(T));
    return static_cast<T*>(block);
}
} // namespace

uint32_t StreamedCurveCount(const Clip& clip)
{
    // 23 words of data can back at most 23 / 5 = 4 curves.
    return uint32_t(std::min<size_t>(clip.m_StreamedClip.curveCount, clip.m_StreamedClip.data.m_Count / kKeyWords));
}

uint32_t DenseCurveCount(const Clip& clip)
{
    // When the stored count exceeds the samples and is cut here, DenseFrames divides to 0, so
    // EvaluateDense, which loops over the stored count, writes nothing past the smaller output.
    return std::min(clip.m_DenseClip.m_CurveCount, clip.m_DenseClip.m_SampleArray.m_Count);
}

uint32_t GetClipCurveCount(const Clip& clip)
{
    return StreamedCurveCount(clip) + DenseCurveCount(clip) + clip.m_ConstantClip.data.m_Count;
}

uint32_t GetClipCurveCount(const ClipMuscleConstant& constant)
{
    return GetClipCurveCount(*constant.m_Clip);
}

ClipMemory* CreateClipMemory(const Clip& clip, uint32_t totalValueCount, memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(ClipMemory), alignof(ClipMemory) < 8 ? 8 : alignof(ClipMemory));
    if (block == nullptr)
        return nullptr;
    ClipMemory* memory = new (block) ClipMemory();
    memory->curveCount = StreamedCurveCount(clip);
    // Lies before any finite time, so the first sample reads the stream from its start.
    memory->lastTime = -std::numeric_limits<float>::infinity();
    // Summed in 64 bits so the two counts cannot wrap. A total of 12 with 7 streamed and dense
    // curves leaves 5 constants, and a total below the curves leaves 0.
    const uint64_t curves = uint64_t(memory->curveCount) + DenseCurveCount(clip);
    memory->constantCount = totalValueCount > curves ? uint32_t(totalValueCount - curves) : 0;
    if (memory->curveCount != 0)
    {
        memory->keyCache = AllocateZeroed<float>(size_t(memory->curveCount) * ClipMemory::kCacheFloatsPerCurve, 4, allocator);
        if (memory->keyCache == nullptr)
        {
            // The record is released here because the caller gets null and has nothing to destroy.
            allocator.Deallocate(memory);
            return nullptr;
        }
    }
    return memory;
}

void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    allocator.Deallocate(memory->keyCache);
    allocator.Deallocate(memory);
}

ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(ClipOutput), alignof(ClipOutput));
    if (block == nullptr)
        return nullptr;
    ClipOutput* output = new (block) ClipOutput();
    const uint32_t count = GetClipCurveCount(clip);
    if (count != 0)
    {
        output->values = AllocateZeroed<float>(count, 4, allocator);
        if (output->values == nullptr)
        {
            allocator.Deallocate(output);
            return nullptr;
        }
    }
    return output;
}

void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    allocator.Deallocate(output->values);
    allocator.Deallocate(output);
}

void EvaluateStreamedCurvesScalar(const float* keyCache, uint32_t curveCount, float time, float* values)
{
    for (uint32_t i = 0; i < curveCount; ++i)
        values[i] = Cubic(keyCache + size_t(i) * ClipMemory::kCacheFloatsPerCurve, time);
}

void EvaluateStreamedCurves(const float* keyCache, uint32_t curveCount, float time, float* values)
{
    using P = Float4Native;
    const P::V t = P::Splat(time);
    uint32_t i = 0;
    // 10 curves take two rounds of four, and the scalar call after the loop does the last 2.
    for (; i + kLanes <= curveCount; i += kLanes)
    {
        const float* e = keyCache + size_t(i) * ClipMemory::kCacheFloatsPerCurve;
        constexpr uint32_t n = ClipMemory::kCacheFloatsPerCurve;
        // Rows {start, c0, c1, c2} of four curves turned into lanes; c3 gathered apart.
        P::V start = P::Load(e);
        // Entries are five floats apart, so the four-float loads overlap no neighbour and leave
        // each entry's fifth float for c3.
        P::V c0 = P::Load(e + n);
        P::V c1 = P::Load(e + 2 * n);
        P::V c2 = P::Load(e + 3 * n);
        P::Transpose(start, c0, c1, c2);
        const P::V c3 = P::Set(e[4], e[n + 4], e[2 * n + 4], e[3 * n + 4]);
        // The multiply and add order below matches Cubic step by step. Regrouping it could change
        // the rounding and break the bit equality with the scalar pass.
        const P::V d = P::Sub(t, start);
        P::Store(values + i, P::Add(P::Mul(P::Add(P::Mul(P::Add(P::Mul(c0, d), c1), d), c2), d), c3));
    }
    EvaluateStreamedCurvesScalar(keyCache + size_t(i) * ClipMemory::kCacheFloatsPerCurve, curveCount - i, time, values + i);
}

void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output)
{
    float* out = output.values;
    if (out == nullptr)
        return;
    // The smaller count keeps reads inside the cache and writes inside the output.
    const uint32_t streamed = std::min(StreamedCurveCount(clip), memory.curveCount);
    if (streamed != 0)
    {
        UpdateKeyCache(clip.m_StreamedClip, memory, time);
        EvaluateStreamedCurves(memory.keyCache, streamed, time, out);
    }
    // Advances by the clip's count, not by the number just written, so the dense values keep their
    // place even if the memory holds fewer curves.
    out += StreamedCurveCount(clip);
    if (const uint32_t dense = DenseCurveCount(clip); dense != 0)
    {
        EvaluateDense(clip.m_DenseClip, time, out);
        out += dense;
    }
    const uint32_t constants = std::min(memory.constantCount, clip.m_ConstantClip.data.m_Count);
    if (constants != 0)
        std::memcpy(out, clip.m_ConstantClip.data.begin(), constants * sizeof(float));
}

float ComputeClipTime(bool loopTime, float* outNormalizedInCycle, float* outCycleCount, bool timeIsNegative, float normalizedTime,
                      float startTime, float stopTime, float cycleOffset, float speed)
{
    const float clamped = std::clamp(normalizedTime, 0.0f, 1.0f);
    float whole = 0.0f;
    // modf cuts toward zero and keeps the sign: 2.25 gives 2 and 0.25, while -0.25 gives 0 and
    // -0.25, which the negative-time step below lifts to 0.75.
    const float fraction = std::modf(normalizedTime + cycleOffset, &whole);
    *outCycleCount = loopTime ? whole : 0.0f;
    float t = loopTime ? fraction : clamped;
    if (loopTime && timeIsNegative)
        t += 1.0f;
    // signbit also catches -0, which a comparison with 0 would miss. A position of 0.75 becomes
    // 0.25.
    if (std::signbit(speed))
        t = 1.0f - t;
    *outNormalizedInCycle = t;
    // With start 1, stop 3 and t 0.25 the clip time is 1.5 seconds.
    return startTime + (stopTime - startTime) * t;
}
} // namespace gaitmor
