// Mesh particle vertices of 1,000 particles of a 24-vertex mesh with position, normal, colour and UV,
// against a plain loop applying the same matrix to the same vertices (and the same colour modulation).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Bench/Runtime/Particles/ParticleBenchSupport.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Particles/MeshParticleGeometry.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
// Builds one fixture of mesh, particles and per-particle matrices, then times two ways of turning
// it into a packed vertex buffer. One benchmark calls the library's writer once per instance; the
// other does the arithmetic inline on the raw vertex stream. Both read the same instances and fill
// the same size of buffer, allocated before timing starts, so their rates in vertices per second
// compare directly.
constexpr int kMeshParticles = 1000;
constexpr uint32_t kMeshVertices = 24;
constexpr int kStreams = kParticleStreamPosition | kParticleStreamNormal | kParticleStreamColor | kParticleStreamUV;
constexpr uint32_t kChannels = 0x1u | 0x2u | 0x4u | 0x8u; // position, normal, colour, uv 0

// One output vertex as the plain loop writes it. The output buffer is sized in units of this
// struct for both benchmarks, so a change to kStreams needs a matching change here.
struct MeshVertex
{
    Vector3f position, normal;
    ColorRGBA32 color;
    float u, v;
};
// 12 + 12 + 4 + 8 bytes with no padding.
static_assert(sizeof(MeshVertex) == 36);

struct MeshFixture
{
    MeshFixture() : mesh(TAVIX_NEW(SharedMeshData, MemoryLabel::VertexData, MemoryLabel::VertexData))
    {
        // The channel mask fixes the numbers used below: bit 0 is iterator channel 0, and so on up
        // to channel 3.
        mesh->m_VertexData.Resize(kMeshVertices, kChannels, 0, kDefaultStreamMasks, kDefaultChannelFormats);
        for (uint32_t v = 0; v < kMeshVertices; ++v)
        {
            // 24 steps of 0.26 radians end at 5.98, just short of a full turn, so no two vertices
            // share an angle. z cycles through -1, 0 and 1.
            const float a = static_cast<float>(v) * 0.26f;
            const Vector3f p(std::cos(a), std::sin(a), static_cast<float>(v % 3) - 1.0f);
            const ColorRGBA32 c(200, 100, 50, 255);
            const float uv[2] = {static_cast<float>(v % 2), static_cast<float>(v % 3) * 0.5f};
            std::memcpy(mesh->m_VertexData.GetChannelIterator(0, static_cast<int>(v)).pointer, &p, 12);
            // The position doubles as the normal, so its length is 1 where z is 0 and about 1.41
            // elsewhere.
            std::memcpy(mesh->m_VertexData.GetChannelIterator(1, static_cast<int>(v)).pointer, &p, 12);
            std::memcpy(mesh->m_VertexData.GetChannelIterator(2, static_cast<int>(v)).pointer, &c, 4);
            std::memcpy(mesh->m_VertexData.GetChannelIterator(3, static_cast<int>(v)).pointer, uv, 8);
        }
        AddStillBenchParticles(
            storage, kMeshParticles,
            [](int i) { return Vector3f(static_cast<float>(i % 37), static_cast<float>(i % 11), static_cast<float>(i % 5)); },
            [](int i) { return 0.01f * static_cast<float>(i); });
        // The storage started empty, so particle i sits at index i and particleIndex can be the
        // loop counter.
        for (int i = 0; i < kMeshParticles; ++i)
        {
            // A turn about z by the particle's angle, size 1.
            const float c = std::cos(storage.rotationZ[i]), s = std::sin(storage.rotationZ[i]);
            MeshParticleInstance instance;
            instance.axisX = Vector3f(c, s, 0.0f);
            instance.axisY = Vector3f(-s, c, 0.0f);
            instance.axisZ = Vector3f(0.0f, 0.0f, 1.0f);
            instance.center = Vector3f(storage.positionX[i], storage.positionY[i], storage.positionZ[i]);
            // Size 1 and no shear leave a pure rotation, which serves normals as it is, with no
            // inverse transpose to work out.
            instance.normalMatrix = Matrix3x3f(c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f);
            instance.pivotOffset = Vector3f(0.0f, 0.0f, 0.0f);
            instance.particleIndex = i;
            instance.color = storage.color[i];
            instances.push_back(instance);
        }
        // 1000 * 24 * 36 = 864,000 bytes. Both writers advance a raw pointer through this and
        // never grow it, so it has to be full size here.
        out.resize(size_t(kMeshParticles) * kMeshVertices * sizeof(MeshVertex));
    }
    ~MeshFixture() { mesh->Release(); }

    // Held by raw pointer; the destructor's Release is the only place the fixture gives it up.
    SharedMeshData* mesh;
    ParticleStorage storage;
    std::vector<MeshParticleInstance> instances;
    std::vector<uint8_t> out;
};

void BM_WriteMeshParticleVertices(benchmark::State& state)
{
    MeshFixture fixture;
    const MeshParticleStreams streams{kStreams, 1};
    for (auto _ : state)
    {
        // Each call returns the position after its last vertex and the next call starts there, so
        // instances land back to back in order.
        uint8_t* cursor = fixture.out.data();
        for (const MeshParticleInstance& instance : fixture.instances)
            cursor = WriteMeshParticleVertices(cursor, *fixture.mesh, fixture.storage, instance, streams);
        // Together these make the compiler treat the buffer as read, so the writes can't be
        // dropped.
        benchmark::DoNotOptimize(fixture.out.data());
        benchmark::ClobberMemory();
    }
    // Counts vertices, not particles: 24,000 an iteration.
    state.SetItemsProcessed(state.iterations() * kMeshParticles * kMeshVertices);
}
BENCHMARK(BM_WriteMeshParticleVertices)->Unit(benchmark::kMicrosecond);

// The same matrix on the same vertices, read from the mesh's one stream.
void BM_PlainMeshInstanceLoop(benchmark::State& state)
{
    MeshFixture fixture;
    const VertexData& data = fixture.mesh->m_VertexData;
    // Stride and offsets are looked up once, outside the timed loop. Position has no offset of its
    // own: the loop reads it at the start of each vertex, which relies on channel 0 coming first
    // in stream 0.
    const uint8_t* base = data.GetDataPtr();
    const int stride = data.GetStream(0).stride;
    const int normalOffset = data.GetChannel(1).offset, colorOffset = data.GetChannel(2).offset, uvOffset = data.GetChannel(3).offset;
    for (auto _ : state)
    {
        MeshVertex* out = reinterpret_cast<MeshVertex*>(fixture.out.data());
        for (const MeshParticleInstance& m : fixture.instances)
        {
            for (uint32_t v = 0; v < kMeshVertices; ++v)
            {
                const uint8_t* vertex = base + static_cast<size_t>(v) * static_cast<size_t>(stride);
                Vector3f p, n;
                ColorRGBA32 c;
                float uv[2];
                std::memcpy(&p, vertex, 12);
                std::memcpy(&n, vertex + normalOffset, 12);
                std::memcpy(&c, vertex + colorOffset, 4);
                std::memcpy(uv, vertex + uvOffset, 8);
                // The particle's colour modulates the mesh's, as the builder does.
                const ColorRGBA32 t = m.color;
                // Adding 1 before the shift lets 255 act as exactly one: with a white particle,
                // 200 gives 201 * 255 >> 8 = 200, and 255 gives 255. The largest product, 256 *
                // 255, fits easily in unsigned arithmetic.
                const ColorRGBA32 modulated(uint8_t(((c.r + 1u) * t.r) >> 8), uint8_t(((c.g + 1u) * t.g) >> 8), uint8_t(((c.b + 1u) * t.b) >> 8),
                                            uint8_t(((c.a + 1u) * t.a) >> 8));
                *out++ = MeshVertex{m.axisX * p.x + m.axisY * p.y + m.axisZ * p.z + m.center, m.normalMatrix.MultiplyVector3(n), modulated, uv[0], uv[1]};
            }
        }
        benchmark::DoNotOptimize(fixture.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMeshParticles * kMeshVertices);
}
BENCHMARK(BM_PlainMeshInstanceLoop)->Unit(benchmark::kMicrosecond);
} // namespace
