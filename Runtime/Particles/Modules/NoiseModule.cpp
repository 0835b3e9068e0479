/*
 * Holds the noise module's defaults, range checks, stored form, animatable properties and per-step
 * work. Update first advances the scroll offset, then turns quality into a dimension and calls
 * RunNoiseJobs. That cuts the particle range with NoiseJobSplit, gives each kernel job a pointer
 * to this module and the same three offsets, and waits for the batch. Since the jobs hold the
 * module by pointer, its settings must stay unchanged until the wait ends.
 */
#include "Runtime/Particles/Modules/NoiseModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/Modules/NoiseField.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

namespace
{
// The records of the noise, collision, lights and trail modules: defaults, stored forms (the
// collision module's older float fields), value checks.
// A remap curve: a straight line from -1 at 0 to 1 at 1 (slopes 2), in curve mode.
void ResetRemapCurve(MinMaxCurve& curve)
{
    curve.minMaxState = kMinMaxCurveCurve;
    AnimationCurve& keys = curve.maxCurve;
    // Old keys go first, so a repeated reset still ends with exactly two keys.
    keys.RemoveKeys(0, keys.GetKeyCount());
    keys.AddKey(Keyframe(0.0f, -1.0f));
    keys.AddKey(Keyframe(1.0f, 1.0f));
    // Runs after both keys exist, since the slope comes from the pair: (1 - -1) / (1 - 0) = 2,
    // which maps an input of 0.5 to 0.
    keys.MakeLinear();
}
} // namespace

void NoiseModule::ResetToDefaults()
{
    enabled = false;
    frequency = 0.5f;
    separateAxes = false;
    damping = true;
    octaves = 1;
    octaveMultiplier = 0.5f;
    octaveScale = 2.0f;
    quality = kQuality3D;
    scrollOffset = 0.0f;
    remapEnabled = false;
    for (MinMaxCurve* curve : {&strength, &strengthY, &strengthZ})
    {
        curve->minMaxState = kMinMaxCurveConstant;
        curve->scalar = 1.0f;
        // The cache is derived from the curve, so it is refreshed after the scalar changes.
        curve->UpdatePolynomialCache();
    }
    scrollSpeed.scalar = 0.0f;
    scrollSpeed.UpdatePolynomialCache();
    ResetRemapCurve(remap);
    ResetRemapCurve(remapY);
    ResetRemapCurve(remapZ);
}

// Pulls settings back into range, for example octaves 0 to 1 and 9 to 4. Strengths may be
// negative, as the curve bounds are symmetric. Values written by animation do not pass through
// here, so the kernels bound the frequency again.
void NoiseModule::ValidateProperties()
{
    for (MinMaxCurve* curve : {&strength, &strengthY, &strengthZ, &scrollSpeed, &remap, &remapY, &remapZ})
        ClampCurveScalar(*curve, -kMaxMagnitude, kMaxMagnitude);
    frequency = ClampOrLow(frequency, kMinFrequency, kMaxMagnitude);
    octaves = std::clamp(octaves, 1, kMaxOctaves);
    octaveMultiplier = ClampOrLow(octaveMultiplier, 0.0f, 1.0f);
    octaveScale = ClampOrLow(octaveScale, 1.0f, kMaxOctaveScale);
    // Keeps quality within the three cases Update handles: -1 becomes 0 and 7 becomes 2.
    quality = std::clamp(quality, 0, kQuality3D);
}

// The order of the calls and the alignment after the bools define the stored layout, so moving,
// adding or renaming a field changes the format. The scroll offset is left out and is not restored
// by loading.
template <class TransferFunction>
void NoiseModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    transfer.Transfer(strength, "strength");
    transfer.Transfer(strengthY, "strengthY");
    transfer.Transfer(strengthZ, "strengthZ");
    transfer.Transfer(separateAxes, "separateAxes");
    TransferAlign(transfer);
    transfer.Transfer(frequency, "frequency");
    transfer.Transfer(damping, "damping");
    TransferAlign(transfer);
    transfer.Transfer(octaves, "octaves");
    transfer.Transfer(octaveMultiplier, "octaveMultiplier");
    transfer.Transfer(octaveScale, "octaveScale");
    transfer.Transfer(quality, "quality");
    transfer.Transfer(scrollSpeed, "scrollSpeed");
    transfer.Transfer(remap, "remap");
    transfer.Transfer(remapY, "remapY");
    transfer.Transfer(remapZ, "remapZ");
    // No padding after it: the next module's head aligns.
    transfer.Transfer(remapEnabled, "remapEnabled");
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(NoiseModule)

const ModulePropertyName NoiseModulePropertyBindings::kNames[kPropertyCount] = {
    {"NoiseModule.strength.scalar", kTypeFloat},
    {"NoiseModule.strengthY.scalar", kTypeFloat},
    {"NoiseModule.strengthZ.scalar", kTypeFloat},
    {"NoiseModule.frequency", kTypeFloat},
    {"NoiseModule.damping", kTypeBool},
    {"NoiseModule.octaveMultiplier", kTypeFloat},
    {"NoiseModule.octaveScale", kTypeFloat},
    {"NoiseModule.scrollSpeed.scalar", kTypeFloat},
    {"NoiseModule.remap.scalar", kTypeFloat},
    {"NoiseModule.remapY.scalar", kTypeFloat},
    {"NoiseModule.remapZ.scalar", kTypeFloat},
};

ModulePropertyField NoiseModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    NoiseModule& m = system.GetNoiseModule();
    // The order must match kNames entry for entry, including the type: index 4 is the bool damping
    // in both. A property added to one list needs the same position in the other and a higher
    // kPropertyCount.
    return FieldAt(index, {m.strength, m.strengthY, m.strengthZ, m.frequency, m.damping, m.octaveMultiplier, m.octaveScale, m.scrollSpeed, m.remap, m.remapY, m.remapZ});
}

// Rounds the job count up, then the share per job up to whole particle groups, so no group is
// split between two jobs. For 1001 particles from 0: 3 jobs, share 334, perJob 336, giving [0,
// 336), [336, 672) and [672, 1001). As the block of 500 is itself a multiple of four, perJob never
// exceeds it and the last job is never empty.
NoiseJobSplit NoiseJobSplit::Of(int64_t first, int64_t end)
{
    NoiseJobSplit split;
    split.first = first;
    split.end = end;
    const int64_t count = end - first;
    // An empty or reversed range leaves jobCount at 0, which also avoids the division by zero
    // below.
    if (count <= 0)
        return split;
    split.jobCount = (count + kNoiseJobBlock - 1) / kNoiseJobBlock;
    const int64_t share = (count + split.jobCount - 1) / split.jobCount;
    split.perJob = (share + kParticleGroupSize - 1) / kParticleGroupSize * kParticleGroupSize;
    return split;
}

namespace
{
// Job tables up to this size stay on the stack.
constexpr size_t kStackJobTableBytes = 2000;
// With 64-bit pointers a record takes 48 bytes, so 1999 / 48 gives 41 jobs, enough for 20500
// particles. The assertion keeps the entry table within the same limit.
constexpr int kStackJobCount = static_cast<int>((kStackJobTableBytes - 1) / sizeof(NoiseJobData));
static_assert(sizeof(JobListEntry) <= sizeof(NoiseJobData));
} // namespace

template <int Dimension>
void NoiseModule::RunNoiseJobs(ParticleStorage& particles, const ParticleSystemMainSettings& settings, int first, int end) const
{
    const NoiseJobSplit split = NoiseJobSplit::Of(first, end);
    if (split.jobCount == 0)
        return;
    // Reseeding from the system's seed on each call yields the same t, u and v every time, so the
    // field does not jump between steps or between ranges of one system.
    RandomState random;
    RandomState::Seed(random, settings.randomSeed);
    const float t = random.GetFloat();
    const float u = random.GetFloat();
    const float v = random.GetFloat();
    const JobFunc kernel = NoiseKernelFor(Dimension, separateAxes);
    const int count = static_cast<int>(split.jobCount);

    NoiseJobData stackData[kStackJobCount];
    JobListEntry stackEntries[kStackJobCount];
    dynamic_array<NoiseJobData> heapData(MemoryLabel::TempAlloc);
    dynamic_array<JobListEntry> heapEntries(MemoryLabel::TempAlloc);
    NoiseJobData* data = stackData;
    JobListEntry* entries = stackEntries;
    if (count > kStackJobCount)
    {
        // Both arrays get their final size before any address is taken, because entries point into
        // data. The loop below fills every element, so the skipped initialization is never seen.
        heapData.resize_uninitialized(static_cast<size_t>(count));
        heapEntries.resize_uninitialized(static_cast<size_t>(count));
        data = heapData.data();
        entries = heapEntries.data();
    }
    for (int job = 0; job < count; ++job)
    {
        data[job] = NoiseJobData{this, &particles, split.JobStart(job), split.JobEnd(job), t, u, v};
        entries[job] = JobListEntry{kernel, &data[job]};
    }
    // The wait runs ready jobs itself, so an update job waiting here never leaves its batch to
    // workers that are all waiting too.
    JobTicket ticket;
    ScheduleJobList(ticket, entries, count);
    // The tables live in this call's frame or its temporary arrays, so returning before the jobs
    // finish would leave them with dangling pointers.
    WaitForJobs(ticket);
}

void NoiseModule::Update(const ParticleSystemMainSettings& settings, ParticleStorage& particles, int first, int end, const float* steps,
                         float cycleTime)
{
    const float speed = scrollSpeed.Evaluate(cycleTime / settings.lengthInSec, 1.0f);
    // Happens before the jobs start, so they see the new offset. Every call advances it, even for
    // an empty range, so splitting one step over several calls would scroll several times.
    scrollOffset += steps[0] * speed;
    switch (quality)
    {
    case 0:
        RunNoiseJobs<1>(particles, settings, first, end);
        break;
    case 1:
        RunNoiseJobs<2>(particles, settings, first, end);
        break;
    case kQuality3D:
        RunNoiseJobs<3>(particles, settings, first, end);
        break;
    default:
        ErrorString("Unexpected number of dimensions passed to particle noise");
        break;
    }
}
