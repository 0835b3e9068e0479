// Arbitrary bytes read as a stored LightProbes, then the tetrahedron search for a grid of points from
// every start index: no crash, indices within the tetrahedra, weights finite. The first byte picks the
// reader (bits 0-1: 0 the stream reader, 1 the swapping stream reader, 2 and 3 the converting reader
// over the class's type tree, 3 in the other byte order). The rest is the stored data.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Runtime/GI/LightProbes.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"

namespace
{
// Enough for the walk to reach every cell of any set the fuzzer builds.
constexpr int kMostSearchedCells = 64;
constexpr int kGridSteps = 4;
constexpr float kGridLow = -3.0f, kGridStep = 2.0f;

void WriteSeeds(const char* folder)
{
    // Two tetrahedra over probes on the axes, the origin and (1, 1, 1), sharing a face.
    LightProbes* probes = NewObject<LightProbes>();
    LightProbeData& data = probes->GetData();
    const Vector3f positions[5] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {1, 1, 1}};
    data.m_Positions.assign(positions, positions + 5);
    data.m_Tetrahedralization.m_HullRays.resize_initialized(5, Vector3f(0, 0, 0));
    Tetrahedron inner, mirror;
    const int a[4] = {0, 1, 2, 3}, b[4] = {0, 1, 2, 4};
    for (int i = 0; i < 4; ++i)
    {
        inner.indices[i] = a[i];
        mirror.indices[i] = b[i];
        inner.neighbors[i] = i == 3 ? 1 : 0;
        mirror.neighbors[i] = i == 3 ? 0 : 1;
    }
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            inner.matrix.Get(row, column) = row == column ? 1.0f : 0.0f;
            mirror.matrix.Get(row, column) = row == column ? 0.5f : -0.5f;
        }
    mirror.indices[3] = kOuterCellCubic; // one outer cell, to reach the hull solves
    data.m_Tetrahedralization.m_Tetrahedra.push_back(inner);
    data.m_Tetrahedralization.m_Tetrahedra.push_back(mirror);
    probes->GetBakedCoefficients().resize_initialized(5, SphericalHarmonicsL2{});
    probes->GetBakedLightOcclusion().resize_initialized(5, LightProbeOcclusion{});
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    WriteObjectToBuffer(*probes, bytes, 0);
    WriteFuzzSeedWithMode(folder, "stream", 0, bytes.data(), bytes.size());
    WriteFuzzSeedWithMode(folder, "converted", 2, bytes.data(), bytes.size());
    DestroyAndFreeObject(probes);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    FuzzWriteSeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEngineInitialize();
    // The class's tree is the same for every input: built once, on the first run. Each input reads
    // under a copy, which starts without the read plan an earlier input left in the tree.
    static TypeTree* s_Tree = nullptr;
    if (s_Tree == nullptr)
    {
        RegisterDefaultConversions();
        LightProbes* model = NewObject<LightProbes>();
        s_Tree = new TypeTree(MemoryLabel::Test);
        GenerateTypeTree(*model, *s_Tree, 0);
        DestroyAndFreeObject(model);
    }
    if (size < 1)
        return 0;
    LightProbes* probes = NewObject<LightProbes>();
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    bytes.assign(data + 1, data + size);
    const TypeTree tree(*s_Tree);
    FuzzReadByMode(*probes, data[0], tree, bytes);

    const LightProbeData& stored = probes->GetData();
    const int cells = static_cast<int>(stored.m_Tetrahedralization.m_Tetrahedra.size());
    for (int start = -1; start <= std::min(cells, kMostSearchedCells); ++start)
        for (int x = 0; x < kGridSteps; ++x)
            for (int y = 0; y < kGridSteps; ++y)
                for (int z = 0; z < kGridSteps; ++z)
                {
                    const Vector3f point(kGridLow + x * kGridStep, kGridLow + y * kGridStep, kGridLow + z * kGridStep);
                    int index = start;
                    float weights[4] = {0, 0, 0, 0};
                    float hullOffset = 0.0f;
                    GetLightProbeInterpolationWeights(stored, point, index, weights, hullOffset);
                    if (cells > 0 && (index < 0 || index >= cells))
                        __builtin_trap(); // the walk left the tetrahedra
                    for (float w : weights)
                        if (!std::isfinite(w))
                            __builtin_trap(); // a weight that would reach the shaders is not finite
                }
    DestroyAndFreeObject(probes);
    return 0;
}
