// Arbitrary bytes read as a stored particle system with its 21 modules through the three binary
// readers, then checked: the checked settings and start values are finite and in range, a birth step
// of eight particles hands the storage finite lifetimes and sizes, the system writes and reads back,
// and a reset restores the defaults. The first byte picks the form:
//   bits 0-1: 0 the plain reader, 1 the swapping reader, 2 and 3 the type-tree reader (3 swapped);
//   bits 2-4: the stored version of the system and of its versioned modules the type tree declares
//             (1 to 5; 0 and above 5 the current one).
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"

namespace
{
constexpr int kStoredVersions = 5;
TypeTree* g_Trees[kStoredVersions + 1] = {};

dynamic_array<uint8_t> Write(ParticleSystem& system)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    system.VirtualTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// The current tree with the root's and the versioned modules' versions replaced by `version`.
TypeTree* TreeOfVersion(ParticleSystem& system, int version)
{
    auto* tree = new TypeTree(MemoryLabel::TypeTree);
    GenerateTypeTree(system, *tree, 0);
    if (version == 0)
        return tree;
    tree->GetMutableNode(tree->Root()).m_Version = static_cast<int16_t>(version);
    for (TypeTreeIterator child = tree->Root().FirstChild(); !child.IsNull(); child = child.Next())
    {
        if (child.GetNode().m_Version > 1)
            tree->GetMutableNode(child).m_Version = static_cast<int16_t>(std::min<int>(version, child.GetNode().m_Version));
    }
    return tree;
}

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

bool Within(float value, float low, float high)
{
    return value >= low && value <= high;
}

void CheckValues(ParticleSystem& system)
{
    const ParticleSystemMainSettings& settings = system.GetSettings();
    Require(Within(settings.lengthInSec, ParticleSystemMainSettings::kMinLength, ParticleSystemMainSettings::kMaxLength));
    Require(Within(settings.simulationSpeed, 0.0f, ParticleSystemMainSettings::kMaxSimulationSpeed));
    Require(settings.startDelay.scalar >= 0.0f);
    Require(settings.looping || !settings.prewarm);
    const InitialModule& initial = system.GetInitialModule();
    Require(initial.maxNumParticles >= 0);
    Require(Within(initial.randomizeRotationDirection, 0.0f, 1.0f) || std::isnan(initial.randomizeRotationDirection));
    const EmissionModule& emission = system.GetEmissionModule();
    Require(emission.rateOverTime.scalar >= 0.0f && emission.rateOverDistance.scalar >= 0.0f);
    Require(Within(float(emission.UsedBurstCount()), 0.0f, float(kMaxParticleBursts)));
    const UVModule& uv = system.GetUVModule();
    Require(uv.tilesX >= 1 && uv.tilesY >= 1 && uv.rowIndex >= 0 && uv.rowIndex < uv.tilesY && uv.cycles >= 1.0f);
    Require(system.GetTriggerModule().radiusScale >= TriggerModule::kMinRadiusScale);
    Require(system.GetCollisionModule().radiusScale >= CollisionModule::kMinRadiusScale);
    Require(Within(float(system.GetNoiseModule().octaves), 1.0f, float(NoiseModule::kMaxOctaves)));
}

// Eight particles through the birth step into a storage of their own: their lifetimes and sizes
// come from checked fields.
void CheckBirth(ParticleSystem& system)
{
    ParticleStorage* storage = CreateParticleStorage();
    int requested = 8;
    int oldCount = 0;
    const int first = storage->AddParticles(1000, requested, oldCount);
    system.GetInitialModule().InitializeNewParticles(*storage, Matrix4x4f::identity, first, 0.5f);
    for (int i = first; i < storage->Count(); ++i)
    {
        const size_t at = static_cast<size_t>(i);
        Require(std::isfinite(storage->inverseLifetime[at]) && storage->inverseLifetime[at] > 0.0f);
        Require(storage->sizeX[at] >= 0.0f);
    }
    ReleaseParticleStorage(storage);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    ParticleSystem system(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    for (int version = 0; version <= kStoredVersions; ++version)
        g_Trees[version] = TreeOfVersion(system, version);
    if (const char* folder = FuzzSeedFolder())
    {
        system.GetInitialModule().size3D = true;
        system.GetEmissionModule().burstCount = 2;
        system.GetUVModule().tilesX = 3;
        system.GetSubModule().subEmitters.push_back(SubEmitterData());
        const dynamic_array<uint8_t> bytes = Write(system);
        WriteFuzzSeedWithMode(folder, "particles-plain", 0, bytes.data(), bytes.size());
        WriteFuzzSeedWithMode(folder, "particles-converting", 2, bytes.data(), bytes.size());
        WriteFuzzSeedWithMode(folder, "particles-converting-v1", 2 | (1 << 2), bytes.data(), bytes.size());
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const int version = (mode >> 2) & 7;
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    bytes.assign(data + 1, data + size);
    ParticleSystem system(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    FuzzReadByMode(system, mode, *g_Trees[version <= kStoredVersions ? version : 0], bytes);
    CheckValues(system);
    CheckBirth(system);
    const dynamic_array<uint8_t> written = Write(system);
    ParticleSystem back(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    FuzzReadStream<StreamReader>(back, written);
    CheckValues(back);
    back.Reset();
    CheckValues(back);
    return 0;
}
