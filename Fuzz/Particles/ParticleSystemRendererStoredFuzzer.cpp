// Arbitrary bytes read as a stored particle renderer through the three binary readers, then its
// value check, its vertex layout and the quads of a few particles written with that layout into a
// buffer with guard bytes: the checked sizes are ordered and the bend within [0, 1], the stride holds
// every stream of the layout's set, and no vertex is written past the particles' vertex range. The
// first byte picks the form:
//   bits 0-1: 0 the plain reader, 1 the swapping reader, 2 and 3 the type-tree reader (3 swapped);
//   bit 2: the type tree declares the older version without the custom-stream flag.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Particles/ParticleQuadGeometry.h"
#include "Runtime/Particles/ParticleRenderJobData.h"
#include "Runtime/Particles/ParticleRenderValues.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"

namespace
{
constexpr int kFuzzParticles = 5;
constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 64;
TypeTree* g_Trees[2] = {};

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

dynamic_array<uint8_t> Write(ParticleSystemRenderer& renderer)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    renderer.VirtualTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

TypeTree* TreeOfVersion(ParticleSystemRenderer& renderer, int version)
{
    auto* tree = new TypeTree(MemoryLabel::TypeTree);
    GenerateTypeTree(renderer, *tree, 0);
    if (version != 0)
        tree->GetMutableNode(tree->Root()).m_Version = static_cast<int16_t>(version);
    return tree;
}

void AddParticles(ParticleStorage& storage)
{
    int requested = kFuzzParticles, oldCount = 0;
    const int first = storage.AddParticles(kFuzzParticles, requested, oldCount);
    for (int i = first; i < first + requested; ++i)
    {
        storage.positionX[i] = static_cast<float>(i);
        storage.positionY[i] = storage.positionZ[i] = 0.0f;
        storage.velocityX[i] = 1.0f;
        storage.velocityY[i] = storage.velocityZ[i] = 0.0f;
        storage.moduleVelocityX[i] = storage.moduleVelocityY[i] = storage.moduleVelocityZ[i] = 0.0f;
        storage.rotationZ[i] = 0.5f * static_cast<float>(i);
        storage.sizeX[i] = 1.0f;
        storage.agePercent[i] = 20.0f;
        storage.inverseLifetime[i] = 1.0f;
        storage.randomSeed[i] = static_cast<uint32_t>(i);
        storage.color[i] = ColorRGBA32(255, 255, 255, 255);
    }
    storage.CloseGap(first, oldCount, requested);
}

// The quads of a few particles in the renderer's layout: exactly the layout's bytes, no more.
void CheckQuads(ParticleSystemRenderer& renderer)
{
    renderer.UpdateVertexLayout();
    const ParticleVertexLayout& layout = renderer.GetVertexLayout();
    if (layout.stride == 0)
        return;
    ParticleStorage storage;
    AddParticles(storage);
    ParticleRenderJobData job;
    SetupParticleRenderMatrices(job, Matrix4x4f::identity, Matrix4x4f::identity, Matrix4x4f::identity);
    job.sizeLimits.orthographicMax = -1.0f;
    CopyParticleRendererSettings(job.settings, renderer);
    // Mesh particles and no geometry draw no quads; the quad forms are what a stored mode decides.
    job.settings.renderMode = static_cast<uint16_t>(job.settings.renderMode % kParticleGeometryMeshInstances);
    ParticleRenderModules modules;
    ParticleRenderScratch scratch(MemoryLabel::TempAlloc);
    PrepareParticleQuadData(modules, scratch, storage, job, job.settings);
    const size_t bytes = static_cast<size_t>(RoundUpToParticleGroup(kFuzzParticles)) * 4u * layout.stride;
    std::vector<uint8_t> vertices(bytes + kGuardBytes, kGuard);
    uint8_t* end = ParticleQuadsNeedPerAxisForm(job.settings, storage)
                       ? GenerateParticleQuads(vertices.data(), job, job.settings, modules, storage, scratch)
                       : GenerateParticleQuadsUniform(vertices.data(), job, job.settings, modules, storage, scratch);
    Require(static_cast<size_t>(end - vertices.data()) == bytes);
    for (size_t i = bytes; i < vertices.size(); ++i)
        Require(vertices[i] == kGuard);
}

void CheckValues(const ParticleSystemRenderer& renderer)
{
    Require(renderer.GetMinParticleSize() >= 0.0f || std::isnan(renderer.GetMinParticleSize()));
    Require(!(renderer.GetMaxParticleSize() < renderer.GetMinParticleSize()));
    Require((renderer.GetNormalDirection() >= 0.0f && renderer.GetNormalDirection() <= 1.0f) || std::isnan(renderer.GetNormalDirection()));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    ParticleSystemRenderer renderer(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    g_Trees[0] = TreeOfVersion(renderer, 0);
    g_Trees[1] = TreeOfVersion(renderer, ParticleSystemRenderer::kLastVersionWithoutCustomStreamFlag);
    if (const char* folder = FuzzSeedFolder())
    {
        renderer.SetRenderMode(kParticleGeometryVelocityStretched);
        renderer.SetUseCustomVertexStreams(true);
        renderer.SetVertexStreamMask(0x3FFF | static_cast<int>(0xF0000000u));
        renderer.SetPivot(Vector3f(0.5f, 0.0f, 0.0f));
        const dynamic_array<uint8_t> bytes = Write(renderer);
        WriteFuzzSeedWithMode(folder, "renderer-plain", 0, bytes.data(), bytes.size());
        WriteFuzzSeedWithMode(folder, "renderer-converting", 2, bytes.data(), bytes.size());
        WriteFuzzSeedWithMode(folder, "renderer-converting-v1", 2 | 4, bytes.data(), bytes.size());
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    bytes.assign(data + 1, data + size);
    ParticleSystemRenderer renderer(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    FuzzReadByMode(renderer, mode, *g_Trees[(mode >> 2) & 1], bytes);
    renderer.CheckConsistency();
    CheckValues(renderer);
    CheckQuads(renderer);
    return 0;
}
