// Parallel-for over 1,000,000 elements on the engine's job system and on oneTBB, with the same
// thread count on both sides: W workers plus the waiting main thread (TBB: an arena of W + 1).
//   light kernel: a 4x4 float matrix times a vector
//   heavy kernel: a curve evaluation (binary search over 32 keys, cubic Hermite segment)
// JobSystem splits the items into the engine's job count (SplitRangeForJobs: at most 16 equal
// ranges); JobSystemChunked schedules the same job count but lets each job take 8192-item chunks
// from a shared cursor, which separates the scheduler's cost from the cost of a fixed split when
// some cores run slower than others. Run with --benchmark_repetitions and read the min rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Jobs/JobRanges.h"

namespace
{
constexpr size_t kElementCount = 1000000;
constexpr int kCurveKeyCount = 32;

struct Float4
{
    float x, y, z, w;
};

struct Matrix4
{
    float m[16];  // column major

    Float4 Transform(const Float4& v) const
    {
        return Float4{m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
                      m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
                      m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
                      m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
    }
};

struct CurveKey
{
    float time, value, inSlope, outSlope;
};

struct Curve
{
    CurveKey keys[kCurveKeyCount];

    float Evaluate(float time) const
    {
        // Segment [lo, lo + 1] holding time: binary search.
        int lo = 0;
        int hi = kCurveKeyCount - 1;
        if (time <= keys[0].time)
            return keys[0].value;
        if (time >= keys[hi].time)
            return keys[hi].value;
        while (hi - lo > 1)
        {
            const int mid = (lo + hi) / 2;
            if (keys[mid].time <= time)
                lo = mid;
            else
                hi = mid;
        }
        const CurveKey& a = keys[lo];
        const CurveKey& b = keys[hi];
        const float dt = b.time - a.time;
        const float t = (time - a.time) / dt;
        const float t2 = t * t;
        const float t3 = t2 * t;
        // Cubic Hermite basis.
        const float h00 = 2 * t3 - 3 * t2 + 1;
        const float h10 = t3 - 2 * t2 + t;
        const float h01 = -2 * t3 + 3 * t2;
        const float h11 = t3 - t2;
        return h00 * a.value + h10 * dt * a.outSlope + h01 * b.value + h11 * dt * b.inSlope;
    }
};

struct BenchData
{
    std::vector<Float4> positions;
    std::vector<Float4> transformed;
    std::vector<float> times;
    std::vector<float> values;
    Matrix4 matrix;
    Curve curve;

    BenchData() : positions(kElementCount), transformed(kElementCount), times(kElementCount), values(kElementCount)
    {
        for (size_t i = 0; i < kElementCount; ++i)
        {
            const float f = static_cast<float>(i);
            positions[i] = Float4{f * 0.5f, f * 0.25f, -f, 1.0f};
            times[i] = std::fmod(f * 0.618034f, 33.0f) - 0.5f;
        }
        for (int i = 0; i < 16; ++i)
            matrix.m[i] = 0.1f * static_cast<float>(i + 1);
        for (int i = 0; i < kCurveKeyCount; ++i)
        {
            const float t = static_cast<float>(i);
            curve.keys[i] = CurveKey{t, std::sin(t * 0.7f), std::cos(t * 0.3f), std::cos(t * 0.5f)};
        }
    }
};

BenchData& Data()
{
    static BenchData s_Data;
    return s_Data;
}

void TransformRange(BenchData& data, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i)
        data.transformed[i] = data.matrix.Transform(data.positions[i]);
}

void EvaluateRange(BenchData& data, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i)
        data.values[i] = data.curve.Evaluate(data.times[i]);
}

using RangeKernel = void (*)(BenchData&, size_t, size_t);

struct JobContext
{
    BenchData* data;
    RangeKernel kernel;
    JobRange ranges[kMaxJobsPerSplit];
};

void RunRangeJob(void* userData, unsigned index)
{
    JobContext& context = *static_cast<JobContext*>(userData);
    const JobRange& range = context.ranges[index];
    context.kernel(*context.data, range.start, range.start + range.count);
}

void RunOnJobSystem(benchmark::State& state, RangeKernel kernel)
{
    const int workers = static_cast<int>(state.range(0));
    BenchData& data = Data();
    CreateJobSystem(workers);
    JobContext context{&data, kernel, {}};
    const int jobs = SplitRangeForJobs(context.ranges, static_cast<int>(kElementCount), 1);
    for (auto _ : state)
    {
        JobTicket ticket;
        ScheduleParallelFor(ticket, RunRangeJob, &context, jobs);
        WaitForJobs(ticket);
        benchmark::ClobberMemory();
    }
    DestroyJobSystem();
    state.counters["jobs"] = jobs;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kElementCount));
}

// The same job count, but each job takes small chunks from a shared cursor until none is left:
// a core that runs slower (shared with other work) then simply takes fewer chunks.
constexpr size_t kChunkSize = 8192;

struct ChunkContext
{
    BenchData* data;
    RangeKernel kernel;
    std::atomic<size_t> next{0};
};

void RunChunkJob(void* userData, unsigned)
{
    ChunkContext& context = *static_cast<ChunkContext*>(userData);
    for (;;)
    {
        const size_t begin = context.next.fetch_add(kChunkSize, std::memory_order_relaxed);
        if (begin >= kElementCount)
            return;
        context.kernel(*context.data, begin, std::min(begin + kChunkSize, kElementCount));
    }
}

void RunChunkedOnJobSystem(benchmark::State& state, RangeKernel kernel)
{
    const int workers = static_cast<int>(state.range(0));
    CreateJobSystem(workers);
    ChunkContext context{&Data(), kernel};
    const int jobs = CalculateJobCount(static_cast<int>(kElementCount), 1);
    for (auto _ : state)
    {
        context.next.store(0, std::memory_order_relaxed);
        JobTicket ticket;
        ScheduleParallelFor(ticket, RunChunkJob, &context, jobs);
        WaitForJobs(ticket);
        benchmark::ClobberMemory();
    }
    DestroyJobSystem();
    state.counters["jobs"] = jobs;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kElementCount));
}

void RunOnTbb(benchmark::State& state, RangeKernel kernel)
{
    const int threads = static_cast<int>(state.range(0)) + 1;  // workers + the calling thread
    BenchData& data = Data();
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(threads));
    tbb::task_arena arena(threads);
    for (auto _ : state)
    {
        arena.execute([&] {
            tbb::parallel_for(tbb::blocked_range<size_t>(0, kElementCount),
                              [&](const tbb::blocked_range<size_t>& range) { kernel(data, range.begin(), range.end()); });
        });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kElementCount));
}

void RunSerial(benchmark::State& state, RangeKernel kernel)
{
    BenchData& data = Data();
    for (auto _ : state)
    {
        kernel(data, 0, kElementCount);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kElementCount));
}

// The scheduler's own cost: the same parallel-for of the engine's job count (16 with 8 workers)
// over jobs that do nothing, scheduled and waited for like the kernels above.
void EmptyJob(void*, unsigned)
{
}

void BM_EmptyParallelFor_JobSystem(benchmark::State& state)
{
    CreateJobSystem(static_cast<int>(state.range(0)));
    const int jobs = CalculateJobCount(static_cast<int>(kElementCount), 1);
    for (auto _ : state)
    {
        JobTicket ticket;
        ScheduleParallelFor(ticket, EmptyJob, nullptr, jobs);
        WaitForJobs(ticket);
    }
    DestroyJobSystem();
    state.counters["jobs"] = jobs;
}

// Other work on the machine only ever adds time: with repetitions, the minimum is the figure.
double Minimum(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

void BM_LightKernel_Serial(benchmark::State& state) { RunSerial(state, TransformRange); }
void BM_LightKernel_JobSystem(benchmark::State& state) { RunOnJobSystem(state, TransformRange); }
void BM_LightKernel_JobSystemChunked(benchmark::State& state) { RunChunkedOnJobSystem(state, TransformRange); }
void BM_LightKernel_Tbb(benchmark::State& state) { RunOnTbb(state, TransformRange); }
void BM_HeavyKernel_Serial(benchmark::State& state) { RunSerial(state, EvaluateRange); }
void BM_HeavyKernel_JobSystem(benchmark::State& state) { RunOnJobSystem(state, EvaluateRange); }
void BM_HeavyKernel_JobSystemChunked(benchmark::State& state) { RunChunkedOnJobSystem(state, EvaluateRange); }
void BM_HeavyKernel_Tbb(benchmark::State& state) { RunOnTbb(state, EvaluateRange); }
}

BENCHMARK(BM_LightKernel_Serial)->Unit(benchmark::kMicrosecond)->UseRealTime()->ComputeStatistics("min", Minimum);
BENCHMARK(BM_LightKernel_JobSystem)->Arg(8)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime()->ComputeStatistics("min", Minimum);
BENCHMARK(BM_LightKernel_JobSystemChunked)->Arg(8)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime()->ComputeStatistics("min", Minimum);
BENCHMARK(BM_LightKernel_Tbb)->Arg(8)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime()->ComputeStatistics("min", Minimum);
BENCHMARK(BM_HeavyKernel_Serial)->Unit(benchmark::kMicrosecond)->UseRealTime()->ComputeStatistics("min", Minimum);
BENCHMARK(BM_HeavyKernel_JobSystem)->Arg(8)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime()->ComputeStatistics("min", Minimum);
BENCHMARK(BM_HeavyKernel_JobSystemChunked)->Arg(8)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime()->ComputeStatistics("min", Minimum);
BENCHMARK(BM_HeavyKernel_Tbb)->Arg(8)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime()->ComputeStatistics("min", Minimum);
BENCHMARK(BM_EmptyParallelFor_JobSystem)->Arg(8)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime()->ComputeStatistics("min", Minimum);
