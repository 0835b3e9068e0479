// 1,000 lines of 100 points each through the ribbon builder, against the floor: a plain loop writing
// the same number of 24-byte vertices from precomputed positions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Meshes/LineGeometry.h"
#include "Runtime/Meshes/LineParameters.h"
#include "Runtime/Meshes/LineVertexFormat.h"

namespace
{
constexpr int kLines = 1000;
constexpr int kPoints = 100;

// Input and output storage for both benchmarks, built before timing starts. Positions lie line
// after line, so point i of a line is at line * kPoints + i.
struct LineSet
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> precomputed; // two vertex positions per point, for the floor
    std::vector<uint8_t> out;

    LineSet()
    {
        for (int line = 0; line < kLines; ++line)
            for (int i = 0; i < kPoints; ++i)
                positions.emplace_back(float(i) * 0.1f, std::sin(float(i + line) * 0.2f), float(line) * 0.01f);
        for (const Vector3f& p : positions)
        {
            // Point p becomes vertices 2p and 2p + 1, half a unit above and below it, which gives
            // 200,000 vertices in total.
            precomputed.emplace_back(p.x, p.y + 0.5f, p.z);
            precomputed.emplace_back(p.x, p.y - 0.5f, p.z);
        }
        // Sized by the builder's own vertex count. The plain loop writes two vertices per point
        // into the same buffer, so that count must not be below 200 per line.
        out.resize(size_t(kLines) * ComputeLineVertexCount(kPoints, 0, 0) * kLineVertexStride);
    }
};

void BM_BuildLineGeometry(benchmark::State& state)
{
    LineSet set;
    LineParameters parameters(MemoryLabel::TempAlloc);
    Matrix4x4f view;
    // The two matrices are opposite translations along z, so one undoes the other.
    view.SetTranslate(Vector3f(0.0f, 0.0f, -10.0f));
    Matrix4x4f back;
    back.SetTranslate(Vector3f(0.0f, 0.0f, 10.0f));
    // The size of one line's output. It spaces the lines in the buffer, so that each is written to
    // its own slice.
    const size_t lineBytes = ComputeLineVertexCount(kPoints, 0, 0) * kLineVertexStride;
    for (auto _ : state)
    {
        for (int line = 0; line < kLines; ++line)
            BuildLineGeometry(set.out.data() + lineBytes * size_t(line), parameters, view, back,
                              set.positions.data() + size_t(line) * kPoints, kPoints);
        benchmark::DoNotOptimize(set.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kLines * kPoints);
}
BENCHMARK(BM_BuildLineGeometry)->Unit(benchmark::kMicrosecond);

// The floor: every vertex's position, colour and uv copied from precomputed values.
void BM_LineVerticesPlainLoop(benchmark::State& state)
{
    LineSet set;
    const ColorRGBA32 white(255, 255, 255, 255);
    for (auto _ : state)
    {
        uint8_t* cursor = set.out.data();
        for (size_t i = 0; i < set.precomputed.size(); ++i)
        {
            // The first coordinate restarts with each line of 200 vertices and the second tells
            // the upper vertex from the lower: i = 203 gives 3 * 0.005 = 0.015 and 1.
            const float uv[2] = {float(i % (2 * kPoints)) * 0.005f, float(i & 1)};
            // Position at byte 0, colour at 12 and uv at 16 fill the 24 bytes of a vertex.
            std::memcpy(cursor, &set.precomputed[i], 12);
            std::memcpy(cursor + 12, &white, 4);
            std::memcpy(cursor + 16, uv, 8);
            cursor += kLineVertexStride;
        }
        benchmark::DoNotOptimize(set.out.data());
    }
    // Counts points and not vertices, as the builder benchmark does, so that the two rates compare
    // directly.
    state.SetItemsProcessed(state.iterations() * kLines * kPoints);
}
BENCHMARK(BM_LineVerticesPlainLoop)->Unit(benchmark::kMicrosecond);
} // namespace
