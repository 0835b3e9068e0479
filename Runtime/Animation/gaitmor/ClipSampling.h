#pragma once

#include <cstdint>

#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/gaitmor/ChainedAllocator.h"

// Sampling one muscle clip into a flat float buffer: its streamed curves (cubic segments read from
// a time-ordered key-frame stream through a per-playable key cache), then its dense curves (one
// sample per frame), then its constant values; and the mapping of a playable's normalized time onto
// the clip's local time. Sampling never reads or writes outside the clip's arrays, the cache or the
// output, whatever the clip holds.
namespace gaitmor
{
// Per clip playable: the streamed curves' current segments {start time, c0, c1, c2, c3}.
struct ClipMemory
{
    static constexpr uint32_t kCacheFloatsPerCurve = 5;
    float* keyCache = nullptr;
    uint32_t curveCount = 0;
    float lastTime = 0.0f;
    int32_t readCursor = 0;
    uint32_t constantCount = 0;
};

// GetClipCurveCount values, zero at creation; null values for a clip without curves.
struct alignas(8) ClipOutput
{
    float* values = nullptr;
};

// totalValueCount: the values a sample writes (a binding's stored count or GetClipCurveCount); the
// constants copied are what it leaves after the streamed and dense curves. Null when allocation fails.
ClipMemory* CreateClipMemory(const Clip& clip, uint32_t totalValueCount, memory::Allocator& allocator);
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator);
ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& allocator);
void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator);

// Streamed, dense and constant curves of the clip: the length of its output. A stored count is held
// to what its data can carry (a streamed curve has at least one key of five words, a dense curve one
// sample), so a forged count allocates nothing the clip does not back.
uint32_t GetClipCurveCount(const Clip& clip);
uint32_t GetClipCurveCount(const ClipMuscleConstant& constant);

// The streamed curves at time (the cache moved forward, or replayed from the start when time went
// back), then the dense ones, then the constants. A key of a curve index past the curves is skipped;
// a stream without a closing frame ends at its last stored word; a dense part without frames writes
// nothing; constants are cut to the stored ones.
void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output);

// The streamed pass four curves at a time, or one by one: the two give the same bits.
void EvaluateStreamedCurves(const float* keyCache, uint32_t curveCount, float time, float* values);
void EvaluateStreamedCurvesScalar(const float* keyCache, uint32_t curveCount, float time, float* values);

// The clip time in seconds for a normalized playable time: looping clips wrap (cycle offset added,
// whole cycles counted, a negative time counted from the cycle's end), others clamp to [0, 1]; a
// negative speed (also -0) plays the cycle backwards.
float ComputeClipTime(bool loopTime, float* outNormalizedInCycle, float* outCycleCount, bool timeIsNegative, float normalizedTime,
                      float startTime, float stopTime, float cycleOffset, float speed);
} // namespace gaitmor
