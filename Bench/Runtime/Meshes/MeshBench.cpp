// Mesh work at the size the vertex limit allows (65,000 vertices): bounds and normals through the
// mesh against plain loops over flat arrays, reading a compressed stored mesh against the same mesh
// stored plain, and the batch vertex transform against the strided kernel it dispatches to.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Simd/VertexTransformKernels.h"
#include "Runtime/Meshes/BatchVertexTransform.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamWriter.h"

namespace
{
constexpr int kGrid = 255; // 255 x 255 = 65,025 vertices
constexpr int kVertexCount = kGrid * kGrid;

// Plain arrays for the floor loops and the source for the meshes. Normals run parallel to
// positions, and triangles holds three indices into positions per triangle.
struct FlatMesh
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<int32_t> triangles;
};

// A wavy grid: positions and two triangles per cell.
FlatMesh MakeGrid()
{
    FlatMesh flat;
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x)
            flat.positions.emplace_back(float(x), std::sin(float(x) * 0.3f) * std::cos(float(y) * 0.2f), float(y));
    // Stops one short of the edge in both directions, so there are 254 * 254 = 64,516 cells and
    // 387,096 indices.
    for (int y = 0; y + 1 < kGrid; ++y)
    {
        for (int x = 0; x + 1 < kGrid; ++x)
        {
            // The cell's first corner. For x = 2 and y = 1 it is 257, and the two triangles are
            // 257, 512, 258 and 258, 512, 513, sharing the edge between 258 and 512.
            const int i = y * kGrid + x;
            for (int index : {i, i + kGrid, i + 1, i + 1, i + kGrid, i + kGrid + 1})
                flat.triangles.push_back(index);
        }
    }
    flat.normals.resize(flat.positions.size());
    return flat;
}

const FlatMesh& Grid()
{
    // Built once and shared. It is const, so a benchmark that writes normals has to take its own
    // copy.
    static const FlatMesh grid = MakeGrid();
    return grid;
}

// Gives a mesh the grid's positions, triangles, normals and one uv set. Normals are derived from
// the positions and indices, so both must be set before RecalculateNormals.
void FillMesh(Mesh& mesh)
{
    const FlatMesh& flat = Grid();
    mesh.SetVertices(flat.positions.data(), uint32_t(flat.positions.size()));
    mesh.SetIndices(flat.triangles.data(), uint32_t(flat.triangles.size()), 0, kPrimitiveTriangles, 0);
    mesh.RecalculateNormals();
    // Borrows the position floats as uv values. It reads 2 of the 3 floats per vertex, 130,050 out
    // of 195,075, so it stays within the array. This counts on Vector3f being three packed floats.
    const float* uv = reinterpret_cast<const float*>(flat.positions.data());
    std::vector<float> uvs(uv, uv + 2 * flat.positions.size());
    mesh.SetUVs(0, uvs.data(), 2, uint32_t(flat.positions.size()));
}

void BM_MeshRecalculateNormals(benchmark::State& state)
{
    Mesh mesh(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    FillMesh(mesh);
    for (auto _ : state)
    {
        mesh.RecalculateNormals();
        benchmark::DoNotOptimize(mesh.GetVertexData().GetDataPtr());
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_MeshRecalculateNormals)->Unit(benchmark::kMillisecond);

// The floor: the same sums over flat arrays with the triangles already at hand.
void BM_PlainNormals(benchmark::State& state)
{
    FlatMesh flat = Grid();
    for (auto _ : state)
    {
        // The sums below add to what is there, so the normals have to return to zero on each
        // iteration.
        std::fill(flat.normals.begin(), flat.normals.end(), Vector3f::zero);
        for (size_t t = 0; t + 2 < flat.triangles.size(); t += 3)
        {
            const int32_t i0 = flat.triangles[t], i1 = flat.triangles[t + 1], i2 = flat.triangles[t + 2];
            // The cross product is left unnormalized. Its length is twice the triangle's area, so
            // larger triangles weigh more in the normal of a shared vertex.
            const Vector3f n = Cross(flat.positions[size_t(i1)] - flat.positions[size_t(i0)],
                                     flat.positions[size_t(i2)] - flat.positions[size_t(i0)]);
            flat.normals[size_t(i0)] = flat.normals[size_t(i0)] + n;
            flat.normals[size_t(i1)] = flat.normals[size_t(i1)] + n;
            flat.normals[size_t(i2)] = flat.normals[size_t(i2)] + n;
        }
        for (Vector3f& n : flat.normals)
        {
            const float sqr = SqrMagnitude(n);
            // A vertex whose sum is zero keeps a zero normal, which avoids dividing by zero.
            if (sqr != 0.0f)
                n = n * (1.0f / std::sqrt(sqr));
        }
        benchmark::DoNotOptimize(flat.normals.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_PlainNormals)->Unit(benchmark::kMillisecond);

void BM_MeshRecalculateBounds(benchmark::State& state)
{
    Mesh mesh(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    FillMesh(mesh);
    for (auto _ : state)
    {
        mesh.RecalculateBounds();
        benchmark::DoNotOptimize(mesh.GetLocalAABB());
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_MeshRecalculateBounds)->Unit(benchmark::kMicrosecond);

// The floor: min and max over the flat positions, then over the positions the indices name.
void BM_PlainBounds(benchmark::State& state)
{
    const FlatMesh& flat = Grid();
    for (auto _ : state)
    {
        const float inf = std::numeric_limits<float>::infinity();
        // Starting from opposite infinities lets the first position replace both corners without a
        // special case.
        Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
        for (const Vector3f& p : flat.positions)
        {
            lo = Min(lo, p);
            hi = Max(hi, p);
        }
        Vector3f slo(inf, inf, inf), shi(-inf, -inf, -inf);
        // Visits a shared vertex once per index that names it, so this pass makes 387,096 steps
        // against 65,025 in the pass above.
        for (int32_t index : flat.triangles)
        {
            slo = Min(slo, flat.positions[size_t(index)]);
            shi = Max(shi, flat.positions[size_t(index)]);
        }
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(shi);
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_PlainBounds)->Unit(benchmark::kMicrosecond);

// Serializes the grid mesh to bytes at the given compression setting, which has to be set before
// the transfer.
std::vector<uint8_t> StoredGrid(uint8_t compression)
{
    Mesh mesh(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    FillMesh(mesh);
    mesh.SetMeshCompression(compression);
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    mesh.VirtualTransfer(writer);
    // Completes the cached writer's output before the bytes are copied out below; without this,
    // data still in the cache could be missing.
    writer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Shared body of the compressed and plain read benchmarks. The stored form is made before the
// loop, so the time covers construction of a mesh, its transfer from memory and its destruction.
void ReadStoredMesh(benchmark::State& state, uint8_t compression)
{
    const std::vector<uint8_t> stored = StoredGrid(compression);
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    bytes.assign(stored.data(), stored.data() + stored.size());
    for (auto _ : state)
    {
        // A new mesh per iteration, so that a read does not start from arrays filled by the one
        // before.
        Mesh mesh(MemoryLabel::BaseObject, kCreateObjectUnregistered);
        MemoryCacheReader source(bytes);
        StreamReader reader(0, MemoryLabel::BaseObject);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        mesh.VirtualTransfer(reader);
        reader.GetCachedReader().End();
        benchmark::DoNotOptimize(mesh.GetVertexData().GetDataPtr());
    }
    // Reports the stored size beside the time, so the space saved by a setting can be weighed
    // against its cost in reading.
    state.counters["stored_bytes"] = double(stored.size());
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

void BM_ReadCompressedMesh(benchmark::State& state)
{
    ReadStoredMesh(state, uint8_t(state.range(0)));
}
// The arguments are the values handed to SetMeshCompression; the plain benchmark passes 0.
BENCHMARK(BM_ReadCompressedMesh)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_ReadPlainMesh(benchmark::State& state)
{
    ReadStoredMesh(state, 0);
}
BENCHMARK(BM_ReadPlainMesh)->Unit(benchmark::kMillisecond);

// A batched mesh's source: position, normal, tangent, uv0 (48-byte vertices).
struct BatchSource
{
    std::vector<float> vertices;
    std::vector<uint8_t> out;
    Matrix4x4f matrix;
    // Twelve floats make the 48-byte source vertex, while the output has 64 bytes per vertex.
    BatchSource() : vertices(size_t(kVertexCount) * 12), out(size_t(kVertexCount) * 64)
    {
        // A repeating ramp from 0 to 0.96, so the input is the same on every run.
        for (size_t i = 0; i < vertices.size(); ++i)
            vertices[i] = float(i % 97) * 0.01f;
        matrix.SetTRS(Vector3f(1, 2, 3), Quaternionf(0.1f, 0.2f, 0.3f, 0.927f), Vector3f(2, 2, 2));
    }
};

void BM_BatchVertexTransform(benchmark::State& state)
{
    BatchSource batch;
    const uint8_t* src = reinterpret_cast<const uint8_t*>(batch.vertices.data());
    for (auto _ : state)
    {
        // Normal at byte 12, tangent at 24 and uv0 at 40 within a 48-byte vertex: 12 + 12 + 16 =
        // 40. The uv0 is described as 8 extra bytes at the same stride.
        uint8_t* end = TransformVerticesStrided(batch.out.data(), batch.matrix, kVertexCount, src, 12, 24, 48, src + 40,
                                                MakeExtraChannelsDescription(8, 48), 0);
        benchmark::DoNotOptimize(end);
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_BatchVertexTransform)->Unit(benchmark::kMicrosecond);

// The floor: the same kernel called directly.
void BM_StridedKernelOnly(benchmark::State& state)
{
    BatchSource batch;
    const uint8_t* src = reinterpret_cast<const uint8_t*>(batch.vertices.data());
    for (auto _ : state)
    {
        // Table entry 14 has to be the kernel that TransformVerticesStrided selects for this
        // layout, or the difference between the two benchmarks would no longer be the cost of the
        // dispatch. The second argument is the end of the source, one vertex past the last.
        StridedVertexTransformKernels[2 * 6 + 2](src, src + size_t(kVertexCount) * 48, src + 40, &batch.matrix, batch.out.data(), 48,
                                                  src + 24);
        benchmark::DoNotOptimize(batch.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_StridedKernelOnly)->Unit(benchmark::kMicrosecond);
} // namespace
