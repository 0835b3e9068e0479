#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <pthread.h>
#include <string>
#include <vector>

#include "Platform/GIKit/GIKitData.h"
#include "Platform/GIKit/GIKitMemory.h"
#include "Platform/GIKit/GIKitTextures.h"

// Small GI data sets written with the kit's own writers, shared by the kit's and the engine's tests.
namespace GIKitFixtures
{
using namespace GIKit;

// Installs the system-heap allocator for a test's lifetime, counting the blocks it holds.
class ScopedKitAllocator : public IAllocator
{
public:
    ScopedKitAllocator() : m_Previous(GetAllocator()) { SetAllocator(this); }
    ~ScopedKitAllocator() override { SetAllocator(m_Previous); }
    void* Allocate(size_t size, size_t alignment, const char* label) override
    {
        void* pointer = m_Heap.Allocate(size, alignment, label);
        if (pointer != nullptr)
            ++m_Live;
        return pointer;
    }
    void Free(void* pointer) override
    {
        --m_Live;
        m_Heap.Free(pointer);
    }
    int Live() const { return m_Live.load(); }

private:
    AnsiAllocator m_Heap;
    IAllocator* m_Previous;
    std::atomic<int> m_Live{0};
};

constexpr GeoGuid kSystemGuid{0x1111, 0x2222};
constexpr GeoGuid kProbeSetGuid{0x3333, 0x4444};

// Two unit patches facing each other: A on the floor looking up, B one unit above looking down.
// Each sees the other with form factor kFormFactor; the output is 2 x 1 texels, texel i = cluster i.
constexpr float kFormFactor = 0.2f;
constexpr float kAlbedoA = 0.5f;
constexpr float kAlbedoB = 0.8f;

inline InputWorkspaceSource FacingPatchesWorkspace()
{
    InputWorkspaceSource source;
    source.guid = kSystemGuid;
    source.clusters = {ClusterRecord{{0, 0, 0}, {0, 1, 0}, 1.0f, 0, 1}, ClusterRecord{{0, 1, 0}, {0, -1, 0}, 1.0f, 1, 1}};
    source.samples = {SamplePoint{{0, 0, 0}, {0, 1, 0}}, SamplePoint{{0, 1, 0}, {0, -1, 0}}};
    source.albedo = {Float3{kAlbedoA, kAlbedoA, kAlbedoA}, Float3{kAlbedoB, kAlbedoB, kAlbedoB}};
    return source;
}

inline RadSystemCoreSource FacingPatchesCore()
{
    RadSystemCoreSource source;
    source.guid = kSystemGuid;
    source.outputWidth = 2;
    source.outputHeight = 1;
    source.albedoWidth = 2;
    source.albedoHeight = 1;
    source.clusterCount = 2;
    source.weightsPerTexel = 1;
    source.texelWeights = {ClusterWeight{0, 1.0f}, ClusterWeight{1, 1.0f}};
    source.formFactors = {{ClusterWeight{1, kFormFactor}}, {ClusterWeight{0, kFormFactor}}};
    return source;
}

inline ClusterAlbedoSource FacingPatchesAlbedo()
{
    ClusterAlbedoSource source;
    source.guid = kSystemGuid;
    source.albedoWidth = 2;
    source.albedoHeight = 1;
    source.clusterCount = 2;
    source.entries = {AlbedoTexelEntry{0, 0}, AlbedoTexelEntry{1, 1}};
    return source;
}

// One probe halfway between the patches: it takes kProbeWeight of each patch's exitance into its
// constant term, and nothing from the sky.
constexpr float kProbeWeight = 0.25f;

inline RadProbeSetCoreSource ProbeBetweenPatches()
{
    RadProbeSetCoreSource source;
    source.guid = kProbeSetGuid;
    source.probeCount = 1;
    source.systems = {kSystemGuid};
    ProbeTransferEntry fromA;
    fromA.cluster = 0;
    fromA.sh[0] = kProbeWeight;
    ProbeTransferEntry fromB = fromA;
    fromB.cluster = 1;
    source.transfer = {{fromA, fromB}};
    return source;
}

template <class Source>
std::vector<uint8_t> Bytes(bool (*write)(IGeoStream&, const Source&), const Source& source)
{
    std::vector<uint8_t> bytes;
    MemoryGeoStream stream(bytes);
    write(stream, source);
    return bytes;
}

// An output texture over memory of its own, as an application would hand the kit one.
class MemoryOutputTexture : public IGpuTexture, public IGpuTextureUpdater
{
public:
    MemoryOutputTexture(int width, int height, int kind = kOutputKindSystem)
        : m_Pixels(static_cast<size_t>(width) * height * 4, 0), m_Width(width), m_Kind(kind)
    {
    }
    void Release() override { ++m_Releases; }
    IGpuTextureUpdater* GetUpdater() override { return this; }
    uint8_t* GetData() override { return m_Pixels.data(); }
    int GetRowPitch() override { return m_Width * 4; }
    uint64_t GetTextureHandle() override { return 0; }
    bool IsCpuWritable() override { return true; }
    // Notes which thread writes the output.
    void BeginUpdate() override
    {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        m_Writer = name;
    }
    void EndUpdate() override {}
    void OnOutputResized() override {}
    void OnOutputDiscarded() override {}
    bool IsKind(int kind) override { return kind == m_Kind; }
    std::string m_Writer;

    uint32_t Texel(int x) const
    {
        uint32_t texel = 0;
        for (int i = 3; i >= 0; --i)
            texel = (texel << 8) | m_Pixels[static_cast<size_t>(x) * 4 + i];
        return texel;
    }
    int m_Releases = 0;

private:
    std::vector<uint8_t> m_Pixels;
    int m_Width;
    int m_Kind;
};
} // namespace GIKitFixtures
