// A frame of the first level on the GLES device direct, on llvmpipe: the peer of the Metal frame
// behind the threaded client (MetalLevelFrameBench.cpp).
#include "Bench/Common/BenchLevelFrame.h"
#include "Bench/Common/BenchProcessEnd.h"
#include "Platform/Shell/RenderingAPI.h"

namespace
{
struct GlesLevel : BenchLevelFrame
{
    GlesLevel() : BenchLevelFrame(kRenderingAPIOpenGLES3, kGfxThreadingForceDirect) {}
};

void BM_LevelFrameGlesDirect(benchmark::State& state)
{
    GlesLevel& level = BenchEndInstance<GlesLevel>();
    if (!level.Begin(state))
        return;
    for (auto _ : state)
        level.Frame();
}
BENCHMARK(BM_LevelFrameGlesDirect)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
