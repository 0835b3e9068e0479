// Quad vertices of 10,000 camera-facing particles with the default stream set (position, normal,
// colour, UV) written into one buffer, against a plain loop that writes the same four vertices per
// particle with the same arithmetic (size limits, exact sine and cosine); and the full optional
// stream set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Bench/Runtime/Particles/ParticleBenchSupport.h"
#include "Runtime/Particles/ParticleQuadGeometry.h"
#include "Runtime/Particles/ParticleRenderJobData.h"
#include "Runtime/Particles/ParticleRenderValues.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticleVertexLayout.h"

namespace
{
// Times writing camera-facing quads into a preallocated byte buffer. A fixture fills the particle
// storage, sets up the job record, lets the preparation step fill the scratch arrays and sizes the
// buffer from the vertex layout. The generator runs on it with two stream sets; the plain loop
// reads the same storage, job and scratch, and writes the default layout through a matching
// struct. All setup happens before timing, and each iteration overwrites the same vertices.
constexpr int kQuadParticles = 10000;
constexpr int kAllStreams = 0x3FFF;

struct QuadFixture
{
    ParticleStorage storage;
    ParticleRenderJobData job;
    ParticleRenderModules modules;
    ParticleRenderScratch scratch{MemoryLabel::Particles};
    std::vector<uint8_t> vertices;

    explicit QuadFixture(int streams)
    {
        // The fixed seed gives the fixtures the same particles, so the benchmarks work on equal
        // input.
        std::mt19937 generator(5);
        std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f);
        std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
        AddStillBenchParticles(
            storage, kQuadParticles,
            [&](int) {
                // Separate declarators are evaluated left to right; drawing inside the constructor
                // call would leave the order of x, y and z to the compiler.
                const float x = coordinate(generator), y = coordinate(generator), z = coordinate(generator);
                return Vector3f(x, y, z);
            },
            [&](int) { return angle(generator); });
        for (ColorRGBA32& c : storage.color)
            c = ColorRGBA32(255, 200, 100, 255);
        SetupParticleRenderMatrices(job, Matrix4x4f::identity, Matrix4x4f::identity, Matrix4x4f::identity);
        // In the plain loop a negative upper limit means no limit, so -1 leaves it off unless the
        // perspective term lifts the sum to zero or more.
        job.sizeLimits.orthographicMax = -1.0f;
        job.settings.vertexStreams = streams;
        job.settings.normalDirection = 1.0f;
        // Needs the particles, colours, matrices and settings above to be in place; the plain loop
        // later takes its sizes and colours from the scratch this fills.
        PrepareParticleQuadData(modules, scratch, storage, job, job.settings);
        const uint32_t stride = BuildParticleVertexLayout(streams, false, true, nullptr).stride;
        // Rounded up to whole groups because padding quads are written too. A default vertex of 36
        // bytes makes 144 bytes per particle.
        vertices.resize(static_cast<size_t>(RoundUpToParticleGroup(kQuadParticles)) * 4 * stride);
    }
};

struct DefaultVertex
{
    Vector3f position, normal;
    ColorRGBA32 color;
    float u, v;
};
// 12 + 12 + 4 + 8 bytes with no padding. The plain loop casts the byte buffer to this struct, so
// its size has to equal the default layout's stride.
static_assert(sizeof(DefaultVertex) == 36, "the default particle vertex");

Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = std::sqrt(Dot(v, v));
    // A quad of zero size has corners equal to its centre; the test avoids dividing by that zero
    // length.
    return length > 0.0f ? v * (1.0f / length) : Vector3f(0, 0, 0);
}

void RunGenerator(benchmark::State& state, int streams)
{
    QuadFixture fixture(streams);
    for (auto _ : state)
    {
        GenerateParticleQuadsUniform(fixture.vertices.data(), fixture.job, fixture.job.settings, fixture.modules, fixture.storage, fixture.scratch);
        benchmark::DoNotOptimize(fixture.vertices.data());
        benchmark::ClobberMemory();
    }
}

void BM_GenerateParticleQuads(benchmark::State& state)
{
    RunGenerator(state, kParticleStreamsDefault);
}

void BM_PlainQuadLoop(benchmark::State& state)
{
    QuadFixture fixture(kParticleStreamsDefault);
    const ParticleStorage& s = fixture.storage;
    const float cosTerm = fixture.job.normalCosTerm;
    const Vector3f bend = fixture.job.normalBend;
    // In the order of the corners below: top left, top right, bottom right, bottom left, with v =
    // 1 at the top.
    const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (auto _ : state)
    {
        DefaultVertex* out = reinterpret_cast<DefaultVertex*>(fixture.vertices.data());
        const int padded = RoundUpToParticleGroup(s.Count());
        for (int k = 0; k < padded; ++k)
        {
            // Indices past the last particle repeat it, which fills the final group.
            const int i = k < s.Count() ? k : s.Count() - 1;
            const Vector3f c(s.positionX[i], s.positionY[i], s.positionZ[i]);
            // The size limits at the particle's depth, as the generator applies them.
            const ParticleSizeLimitScales& limits = fixture.job.sizeLimits;
            const float z = Dot(fixture.job.depthPlane.normal, c) + fixture.job.depthPlane.distance;
            const float size = fixture.scratch.sizeX[i];
            const float lo = limits.orthographicMin + limits.perspectiveMin * z, hi = limits.orthographicMax + limits.perspectiveMax * z;
            // h is half the quad's side. Size 2 with lo = 3 gives 1.5, and hi = 2.5 then cuts it
            // to 1.25, so the upper limit wins. A negative lo collapses the quad to a point.
            float h = lo >= 0.0f ? 0.5f * std::max(size, lo) : 0.0f;
            if (hi >= 0.0f)
                h = std::min(h, 0.5f * hi);
            const float co = std::cos(s.rotationZ[i]), si = std::sin(s.rotationZ[i]);
            const Vector3f w(co, si, 0.0f), up(-si, co, 0.0f);
            const Vector3f corners[4] = {c - w * h + up * h, c + w * h + up * h, c + w * h - up * h, c - w * h - up * h};
            // Two directions are enough: the third and fourth corners lie opposite the first and
            // second, so their normals subtract a and b instead.
            const Vector3f a = NormalizeOrZero(corners[0] - c), b = NormalizeOrZero(corners[1] - c);
            const Vector3f normals[4] = {bend + a * cosTerm, bend + b * cosTerm, bend - a * cosTerm, bend - b * cosTerm};
            for (int v = 0; v < 4; ++v)
                out[v] = DefaultVertex{corners[v], normals[v], fixture.scratch.colors[i], uvs[v][0], uvs[v][1]};
            out += 4;
        }
        benchmark::DoNotOptimize(fixture.vertices.data());
        benchmark::ClobberMemory();
    }
}

void BM_GenerateParticleQuadsAllStreams(benchmark::State& state)
{
    // The fixture sizes its buffer from this stream set's own stride, so the wider vertices fit;
    // DefaultVertex does not describe them.
    RunGenerator(state, kAllStreams);
}
} // namespace

BENCHMARK(BM_GenerateParticleQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainQuadLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GenerateParticleQuadsAllStreams)->Unit(benchmark::kMicrosecond);
