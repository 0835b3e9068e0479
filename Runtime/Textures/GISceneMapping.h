#pragma once

// Which realtime GI system each renderer of the loaded scenes belongs to and where its lightmap lies
// in the system's atlas: the lookups, the per-scene ranges, and the merge and removal of one scene's
// part when scenes load additively or unload. The lightmap settings tell the GI runtime after each
// change. Main thread.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Hash/Hash128.h"
#include "Runtime/Foundation/Math/Vector4.h"

struct GIRendererInformation
{
    int32_t renderer; // instance ID
    Vector4f dynamicLightmapSTInSystem;
    int32_t systemId;
    Hash128 instanceHash;
};

struct GISystemInformation
{
    int32_t rendererIndex;
    int32_t rendererSize;
    int32_t atlasIndex;
    int32_t atlasOffsetX;
    int32_t atlasOffsetY;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;
};

struct GISystemAtlasInformation
{
    int32_t atlasSize;
    Hash128 atlasHash;
    int32_t firstSystemId;
};

// A terrain's chunks: numChunksInX x numChunksInY consecutive systems from firstSystemId, row by row.
struct GITerrainChunksInformation
{
    int32_t firstSystemId;
    int32_t numChunksInX;
    int32_t numChunksInY;
};

// The systems [firstSystem, firstSystem + systemCount) that one scene brought.
struct GISceneRange
{
    uint8_t reserved[16];
    int32_t sceneHandle;
    int32_t firstSystem;
    int32_t systemCount;
};

// What RemoveSceneMapping asks the caller to do with realtime lightmap indices: those at or above
// threshold move by delta (negative). A threshold of -1 moves nothing.
struct GIAtlasShift
{
    int32_t threshold;
    int32_t delta;

    bool IsShift() const { return threshold != -1; }
};

struct GIRendererIndexEntry
{
    int32_t renderer;
    int32_t index;
};

// -1 when no range has the handle.
int FindSceneRange(const dynamic_array<GISceneRange>& ranges, int32_t sceneHandle);

class GISceneMapping
{
public:
    GISceneMapping();

    // Lookups: an index outside its array counts as no match (null, 0, -1 or false).
    const GIRendererInformation* GetRendererInformationForSystem(int systemIndex) const;
    int GetRendererCountForSystem(int systemIndex) const;
    const GIRendererInformation* FindRendererInformation(int32_t renderer) const;
    // All zero when no renderer has the ID.
    Hash128 GetInputSystemHashForRenderer(int32_t renderer) const;
    void GetRadiositySystemHashes(dynamic_array<Hash128>& out) const;
    void GetProbeSetHashes(dynamic_array<Hash128>& out) const;
    int FindSceneRange(int32_t sceneHandle) const { return ::FindSceneRange(m_SceneRanges, sceneHandle); }
    void AddSceneRange(int32_t sceneHandle, int32_t firstSystem, int32_t systemCount);
    // The terrain whose first system's renderer is the given one: its first system and, when the
    // pointers are given, its chunk counts.
    bool FindTerrainChunks(int32_t renderer, int& firstSystem, int* chunksX = nullptr, int* chunksY = nullptr) const;
    // Scale x, scale y, offset x, offset y of the chunk with that input system within the terrain.
    bool GetTerrainChunkUVTransform(int32_t renderer, const Hash128& inputSystemHash, Vector4f& out) const;
    bool GetTerrainChunkCount(const Hash128& inputSystemHash, int& chunksX, int& chunksY) const;
    int FindSystemIndex(const Hash128& inputSystemHash) const;
    const GISystemInformation* FindSystem(const Hash128& inputSystemHash) const;
    const GISystemAtlasInformation* GetAtlasForSystem(const GISystemInformation* system) const;
    const GISystemAtlasInformation* FindAtlasForSystemHash(const Hash128& inputSystemHash) const;

    // The stored form: five arrays (the ranges and the renderer index are not stored). A reading back-end
    // rebuilds the renderer index and then checks every stored index; a mapping with an index outside
    // its list is reported corrupt and emptied. GISceneMappingTransfer.h holds the definition.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Empty when every index lies inside its list, else what is wrong.
    const char* FindStoredIndexFault() const;
    // Every list emptied.
    void Clear();

    void ResetSceneRanges(int32_t sceneHandle);
    // Appends other's renderers, systems, atlases and terrains with every index rebased, and a range
    // for them. Probe sets are not merged.
    void AddSceneMapping(int32_t sceneHandle, const GISceneMapping& other);
    // Erases the range's renderers, systems, atlases and terrains and shifts the records behind them.
    // A range index outside the ranges, or a range naming systems the mapping lacks, removes nothing.
    GIAtlasShift RemoveSceneMapping(int rangeIndex);
    void RebuildRendererIndex();

    dynamic_array<GIRendererInformation>& GetRenderers() { return m_Renderers; }
    dynamic_array<GISystemInformation>& GetSystems() { return m_Systems; }
    dynamic_array<Hash128>& GetProbesets() { return m_Probesets; }
    dynamic_array<GISceneRange>& GetSceneRanges() { return m_SceneRanges; }
    dynamic_array<GISystemAtlasInformation>& GetSystemAtlases() { return m_SystemAtlases; }
    dynamic_array<GITerrainChunksInformation>& GetTerrainChunks() { return m_TerrainChunks; }
    const dynamic_array<GIRendererInformation>& GetRenderers() const { return m_Renderers; }
    const dynamic_array<GISystemInformation>& GetSystems() const { return m_Systems; }
    const dynamic_array<GISceneRange>& GetSceneRanges() const { return m_SceneRanges; }
    const dynamic_array<GISystemAtlasInformation>& GetSystemAtlases() const { return m_SystemAtlases; }
    const dynamic_array<GITerrainChunksInformation>& GetTerrainChunks() const { return m_TerrainChunks; }
    const dynamic_array<GIRendererIndexEntry>& GetRendererIndex() const { return m_RendererIndex; }

private:
    const GISystemInformation* SystemAt(int index) const;
    const GIRendererInformation* RendererAt(int index) const;

    dynamic_array<GIRendererInformation> m_Renderers;
    dynamic_array<GISystemInformation> m_Systems;
    dynamic_array<Hash128> m_Probesets;
    dynamic_array<GISceneRange> m_SceneRanges;
    dynamic_array<GISystemAtlasInformation> m_SystemAtlases;
    dynamic_array<GITerrainChunksInformation> m_TerrainChunks;
    dynamic_array<GIRendererIndexEntry> m_RendererIndex;
};

// The renderer's dynamic lightmap scale-offset from its place in its system. rendererLightmapST is
// the renderer's own scale-offset when it has extra vertex streams, else null (the value in the
// system is used as it is). A renderer missing from the mapping (null info) gets (1, 1, 0, 0).
Vector4f GetDynamicLightmapST(const Vector4f* rendererLightmapST, const GIRendererInformation* info);
