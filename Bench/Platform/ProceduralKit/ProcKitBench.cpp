/*
 * A three-node graph is built in memory, written to package bytes and loaded into an engine, which
 * then produces the graph's one output in every timed iteration. Finished textures come back
 * through a callback that frees them. The straight loop takes the same constants and calls the
 * same noise and levels functions, so the two sides differ in how the work is organised, not in
 * the per-pixel formulas. Both report the pixels of the top level as items, which leaves the mip
 * levels in the time but out of the count.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ProceduralKit/ProcKitEngine.h"
#include "Platform/ProceduralKit/ProcKitNodes.h"
#include "Platform/ProceduralKit/ProcKitPackage.h"

// ProcKit computing a 1024 x 1024 graph (gradient noise of four octaves, levels, height to normal,
// the whole mip chain) on one thread, against one straight loop computing the same per-pixel
// formulas into one buffer (the floor); the same graph with eight processors allowed (the speed-up,
// reported). The cache is emptied before each computation (a budget of one byte), so every node is
// computed again as for a fresh input value.
namespace
{
constexpr int kSizeLog2 = 10;
constexpr int kSize = 1 << kSizeLog2;
constexpr float kCells = 8.0f;
constexpr uint32_t kSeed = 5;
constexpr int kOctaves = 4;
constexpr float kPersistence = 0.5f;
constexpr float kIntensity = 4.0f;
const float kLevels[ProcKit::kNodeParameterCount] = {0.2f, 0.8f, 1.0f, 0.0f, 1.0f};

ProcKit::Graph NormalGraph()
{
    ProcKit::Graph graph;
    graph.name = "normal";
    // The size is given as base-two logarithms: {10, 10} asks for 1024 x 1024. It must follow
    // kSizeLog2, because the straight loop and the item count use kSize.
    graph.inputs = {ProcKit::InputDesc{1, ProcKit::kInputInteger2, false, ProcKit::kOutputSizeInputName, {kSizeLog2, kSizeLog2, 0, 0}}};
    ProcKit::Node noise, levels, normal;
    noise.kind = ProcKit::NodeKind::Noise;
    noise.parameters[0] = kCells;
    noise.parameters[1] = static_cast<float>(kSeed);
    noise.parameters[2] = kOctaves;
    noise.parameters[3] = kPersistence;
    levels.kind = ProcKit::NodeKind::Levels;
    std::copy(std::begin(kLevels), std::end(kLevels), levels.parameters);
    // Sources are positions in graph.nodes: levels reads node 0 (noise), normal reads node 1
    // (levels), and the output below takes node 2. Reordering the nodes means renumbering all
    // three.
    levels.sources = {0};
    normal.kind = ProcKit::NodeKind::HeightToNormal;
    normal.parameters[0] = kIntensity;
    normal.sources = {1};
    graph.nodes = {noise, levels, normal};
    ProcKit::Output output;
    output.uid = 1;
    output.node = 2;
    ProcKit::SetPlainChannels(output);
    graph.outputs = {output};
    ProcKit::BindSpecialInputs(graph);
    return graph;
}

// Memory comes from malloc because the compute callback releases texture buffers with free; the
// two have to change together.
void* Allocate(size_t size, size_t) { return std::malloc(size); }

void ComputeOn(benchmark::State& state, int processors)
{
    ProcKit::Package package;
    package.graphs = {NormalGraph()};
    const std::vector<uint8_t> bytes = ProcKit::WritePackage(package);
    std::unique_ptr<ProcKit::Engine> engine;
    std::string error;
    if (ProcKit::Engine::Create(ProcKit::Context{&Allocate}, bytes.data(), bytes.size(), engine, error) != ProcKit::kStatusOk)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    ProcKit::HardwareResources resources;
    // The first slots, as many as the processors asked for, are enabled and the others marked
    // unused: with 1, only slot 0 takes part.
    for (int i = 0; i < ProcKit::kProcessorSlots; ++i)
        resources.processors[i] = i < processors ? 9 : ProcKit::kProcessorUnused;
    resources.memoryBudget = 1;
    engine->SetHardwareResources(resources);
    // Matches output.uid in NormalGraph; it is not the node index, which is 2.
    const uint32_t uid = 1;
    for (auto _ : state)
    {
        engine->PushOutputs(ProcKit::kPushOutputs, &uid, 1);
        // The buffer belongs to the callback. Freeing it here keeps a long run from piling up one
        // texture per iteration, and puts the free inside the measured time.
        engine->Compute([](void*, uint32_t, const ProcKit::OutputTexture& texture) { std::free(texture.buffer); }, nullptr);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize);
}

void BM_ProcKitNormalGraph1024(benchmark::State& state) { ComputeOn(state, 1); }
BENCHMARK(BM_ProcKitNormalGraph1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcKitNormalGraph1024EightProcessors(benchmark::State& state) { ComputeOn(state, 8); }
// Wall time is the measure that shows a speed-up, since the main thread's CPU time leaves out work
// done on other threads.
BENCHMARK(BM_ProcKitNormalGraph1024EightProcessors)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same formulas in one loop: heights into one buffer, then the normal's bytes with their mip chain.
void BM_StraightNormalLoop1024(benchmark::State& state)
{
    std::vector<float> height(static_cast<size_t>(kSize) * kSize);
    // A full chain is a third larger than its top level: 4,194,304 bytes grow to 5,592,404, and
    // the expression gives 5,592,405 before the 16 spare bytes.
    std::vector<uint8_t> out(static_cast<size_t>(kSize) * kSize * 4 * 4 / 3 + 16);
    for (auto _ : state)
    {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                // Samples lie at pixel centres, so u runs from 0.5/1024 to 1023.5/1024 and never
                // reaches 0 or 1.
                const float u = (x + 0.5f) / kSize, v = (y + 0.5f) / kSize;
                height[static_cast<size_t>(y) * kSize + x] =
                    ProcKit::ApplyLevels(ProcKit::GradientNoise(u, v, static_cast<int>(kCells), kSeed, kOctaves, kPersistence), kLevels);
            }
        // Neighbours wrap around the edges. kSize is added before the remainder because % keeps
        // the sign of a negative operand: x = -1 becomes 1023, and x = 1024 becomes 0.
        const auto at = [&](int x, int y) { return height[static_cast<size_t>((y + kSize) % kSize) * kSize + static_cast<size_t>((x + kSize) % kSize)]; };
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const float nx = -(at(x + 1, y) - at(x - 1, y)) * kIntensity;
                const float ny = -(at(x, y + 1) - at(x, y - 1)) * kIntensity;
                const float length = std::sqrt(nx * nx + ny * ny + 1.0f);
                uint8_t* pixel = &out[(static_cast<size_t>(y) * kSize + x) * 4];
                // Maps -1..1 to 0..255. The length is at least 1, so the division is always
                // defined; flat ground gives nx = ny = 0 and the bytes 128, 128, 255.
                pixel[0] = static_cast<uint8_t>(std::lround((0.5f + 0.5f * nx / length) * 255.0f));
                pixel[1] = static_cast<uint8_t>(std::lround((0.5f + 0.5f * ny / length) * 255.0f));
                pixel[2] = static_cast<uint8_t>(std::lround((0.5f + 0.5f / length) * 255.0f));
                pixel[3] = 255;
            }
        uint8_t* previous = out.data();
        for (int level = 1, w = kSize / 2; w >= 1; ++level, w /= 2)
        {
            // The previous level is 2w pixels wide and high at 4 bytes each, so this level starts
            // right behind it: for w = 512, 4,194,304 bytes further on.
            uint8_t* current = previous + static_cast<size_t>(w) * 2 * w * 2 * 4;
            for (int y = 0; y < w; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 4; ++c)
                    {
                        const size_t row = static_cast<size_t>(w) * 2 * 4;
                        const size_t base = static_cast<size_t>(y) * 2 * row + static_cast<size_t>(x) * 2 * 4 + c;
                        // Averages a 2 x 2 block of the previous level, channel by channel. Adding
                        // 2 rounds to nearest: 1, 1, 2, 2 sum to 6, and 8 / 4 gives 2. The sum is
                        // computed as int, so four times 255 does not overflow.
                        current[(static_cast<size_t>(y) * w + x) * 4 + c] =
                            static_cast<uint8_t>((previous[base] + previous[base + 4] + previous[base + row] + previous[base + row + 4] + 2) / 4);
                    }
            previous = current;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize);
}
BENCHMARK(BM_StraightNormalLoop1024)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
