// Arbitrary GI scene mappings: two mappings are filled from the input (renderers, systems, atlases,
// terrains and ranges with any indices), every lookup is asked, one is merged into the other, and
// ranges are removed until none is left. Every record read must lie inside its array.
#include <cstdint>
#include <cstring>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Textures/GISceneMapping.h"

namespace
{
// Counts stay small: the work per input is bounded by them, not by stored values.
constexpr uint32_t kMaxRecords = 24;

class Bytes
{
public:
    Bytes(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint8_t Next() { return m_Position < m_Size ? m_Data[m_Position++] : 0; }
    // Mostly small indices, sometimes anything.
    int32_t Index()
    {
        const uint8_t kind = Next();
        if ((kind & 0xC0) == 0xC0)
        {
            int32_t value = 0;
            for (int i = 0; i < 4; ++i)
                value = static_cast<int32_t>((static_cast<uint32_t>(value) << 8) | Next());
            return value;
        }
        return static_cast<int32_t>(kind % 12) - 1;
    }
    Hash128 Hash()
    {
        Hash128 hash;
        hash.u64[0] = Next() % 6;
        return hash;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

void Fill(GISceneMapping& mapping, Bytes& in)
{
    const uint32_t renderers = in.Next() % kMaxRecords;
    for (uint32_t i = 0; i < renderers; ++i)
        mapping.GetRenderers().push_back(GIRendererInformation{in.Index(), Vector4f(1.0f, 2.0f, 0.5f, 0.25f), in.Index(), in.Hash()});
    const uint32_t systems = in.Next() % kMaxRecords;
    for (uint32_t i = 0; i < systems; ++i)
        mapping.GetSystems().push_back(GISystemInformation{in.Index(), in.Index(), in.Index(), 0, 0, in.Hash(), in.Hash()});
    const uint32_t atlases = in.Next() % kMaxRecords;
    for (uint32_t i = 0; i < atlases; ++i)
        mapping.GetSystemAtlases().push_back(GISystemAtlasInformation{64, in.Hash(), in.Index()});
    const uint32_t terrains = in.Next() % 6;
    for (uint32_t i = 0; i < terrains; ++i)
        mapping.GetTerrainChunks().push_back(GITerrainChunksInformation{in.Index(), in.Index(), in.Index()});
    const uint32_t ranges = in.Next() % 6;
    for (uint32_t i = 0; i < ranges; ++i)
        mapping.AddSceneRange(in.Index(), in.Index(), in.Index());
    mapping.RebuildRendererIndex();
}

void AskEverything(const GISceneMapping& mapping, Bytes& in)
{
    for (int i = 0; i < 8; ++i)
    {
        const int32_t id = in.Index();
        const Hash128 hash = in.Hash();
        mapping.GetRendererInformationForSystem(id);
        mapping.GetRendererCountForSystem(id);
        const GIRendererInformation* info = mapping.FindRendererInformation(id);
        const Vector4f own(2.0f, 4.0f, 0.5f, 0.5f);
        GetDynamicLightmapST(&own, info);
        mapping.GetInputSystemHashForRenderer(id);
        mapping.FindSceneRange(id);
        int first = 0, x = 0, y = 0;
        mapping.FindTerrainChunks(id, first, &x, &y);
        Vector4f st;
        mapping.GetTerrainChunkUVTransform(id, hash, st);
        mapping.GetTerrainChunkCount(hash, x, y);
        mapping.FindSystemIndex(hash);
        mapping.GetAtlasForSystem(mapping.FindSystem(hash));
        mapping.FindAtlasForSystemHash(hash);
    }
    dynamic_array<Hash128> hashes(MemoryLabel::TempAlloc);
    mapping.GetRadiositySystemHashes(hashes);
    mapping.GetProbeSetHashes(hashes);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEngineInitialize();
    Bytes in(data, size);
    GISceneMapping mapping;
    GISceneMapping other;
    Fill(mapping, in);
    Fill(other, in);
    AskEverything(mapping, in);
    if ((in.Next() & 1) != 0)
        mapping.ResetSceneRanges(in.Index());
    mapping.AddSceneMapping(in.Index(), other);
    AskEverything(mapping, in);
    // Removal by stored and by random range indices; each call either removes a range or nothing.
    for (int guard = 0; guard < 64 && !mapping.GetSceneRanges().empty(); ++guard)
    {
        const size_t before = mapping.GetSceneRanges().size();
        const int index = (in.Next() & 1) != 0 ? in.Index() : 0;
        mapping.RemoveSceneMapping(index);
        if (mapping.GetSceneRanges().size() > before)
            __builtin_trap();
        AskEverything(mapping, in);
    }
    return 0;
}
