// A frame of the first level on the Metal device behind the threaded client (as "-force-gfx-mt" runs
// it), on lavapipe: against the same frame on the GLES device direct (GlesLevelFrameBench.cpp), each in
// a process of its own.
#include "Bench/Common/BenchLevelFrame.h"
#include "Bench/Common/BenchProcessEnd.h"
#include "Platform/Shell/RenderingAPI.h"

namespace
{
struct MetalLevel : BenchLevelFrame
{
    MetalLevel() : BenchLevelFrame(kRenderingAPIMetal, kGfxThreadingForceThreaded) {}
};

void BM_LevelFrameMetalThreaded(benchmark::State& state)
{
    MetalLevel& level = BenchEndInstance<MetalLevel>();
    if (!level.Begin(state))
        return;
    for (auto _ : state)
        level.Frame();
}
BENCHMARK(BM_LevelFrameMetalThreaded)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
