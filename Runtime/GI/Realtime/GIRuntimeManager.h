#pragma once

#include <atomic>
#include <map>

#include "Platform/GIKit/GIKitUpdateManager.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/GI/Realtime/GIDataStore.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GI/Realtime/SortedHashSet.h"

class HLRTThreadGroup;
class Light;
class LightProbes;
class Material;
class Texture2D;
class GISceneMapping;
struct GISettings;
struct ColorRGBAf;
struct Vector4f;

// The textures one atlas of the scene mapping is lit into, shared by the systems of the atlas.
struct GIAtlasTextures
{
    static constexpr int kTextureCount = 3;
    // [0] realtime lightmap (kit output 0), [1] kit output 1, [2] directionality; instance ids, 0 none.
    int32_t textures[kTextureCount] = {0, 0, 0};
    bool uploadPending[kTextureCount] = {false, false, false};
    // One per kit output writing into the atlas; kit systems give theirs back from their destructors
    // on the kit's thread.
    std::atomic<int> useCount{1};
    std::atomic<int> pendingCount{0};
};

// {data hash, kit GUID} of a system or probe set the kit holds.
struct GIAddedRecord
{
    Hash128 dataHash;
    Hash128 guid;
};
static_assert(sizeof(GIAddedRecord) == 32);

// {light hash (also its kit GUID), light instance id}.
struct GILightRecord
{
    Hash128 hash;
    int32_t instanceID;
};

// One renderer as the meta pass draws it into a system's albedo texture.
struct GIRendererEntry
{
    int32_t instanceID;
    float uvScaleOffset[4];
    float chartRect[4];
};
static_assert(sizeof(GIRendererEntry) == 36);

// The engine side of realtime GI: feeds the GI kit's update manager the precomputed data of the
// loaded scenes, keeps its lights, surfaces and sky in step with the scene, and every frame lets it
// light the system atlases and the light probes. Main thread only; the kit's threads only run the
// commands posted to the update manager.
class GIRuntimeManager final : public IRealtimeGI
{
public:
    static constexpr int kEnvironmentResolution = 8;
    static constexpr int kDefaultCPUUsage = 25;
    static constexpr int kOutputCount = 2;
    static constexpr uint32_t kEnvironmentVersionTag = 0x0C02D526u;

    GIRuntimeManager();
    ~GIRuntimeManager();
    GIRuntimeManager(const GIRuntimeManager&) = delete;
    GIRuntimeManager& operator=(const GIRuntimeManager&) = delete;

    // IRealtimeGI
    bool UpdateRendererEmissive(Renderer* renderer, const ColorRGBAf* color) override;
    bool QueueRendererAlbedoUpdate(int rendererInstanceID) override;
    void LoadSceneGI(int sceneHandle) override;
    void LoadGIData(const core::string& folder) override;
    void QueueAllAlbedoUpdates() override;

    // Every system's current output is solved and none of its atlas textures waits for an upload.
    bool AreAllSystemOutputsCurrent() const;
    // The per-frame step (player-loop slot 73).
    void Update();

    static int ComputeWorkerThreadCount(int processorCount);
    void RecreateUpdateManager();
    void UpdateSettings(bool force);

    // Systems, probe sets and their textures.
    bool LoadSystemData(const core::string& folder, const SortedHashSet<Hash128>& targets);
    bool LoadProbeSetData(const core::string& folder, const SortedHashSet<Hash128>& targets);
    void SyncSystems(const SortedHashSet<Hash128>& targets, bool unload);
    void SyncProbeSets(const SortedHashSet<Hash128>& targets, bool unload, const LightProbes* probeRanges);
    void UnloadUnusedSystemData();
    void ResizeProbeOutput(size_t count);
    void PublishOutputTextures();
    // The kit writes output into the returned memory: the system's rectangle of its atlas texture.
    uint8_t* AcquireSystemOutput(const Hash128& inputSystemHash, AtlasedSystem* system, int output);
    Texture2D* GetSystemOutputTexture(const Hash128& radiosityHash, int slot) const;
    void ReleaseAtlasTextures(GIAtlasTextures& set);

    // Albedo, emission, lights and the sky.
    bool RenderSystemAlbedo(const Hash128& inputSystemHash);
    bool IssueAlbedoUpdate(const Hash128& inputSystemHash);
    bool SetRendererEmissiveColor(const Hash128& instanceGuid, RadiosityData& data, const ColorRGBAf& color);
    void UpdateLights();
    bool IssueLightUpdate(const GILightRecord& record, const Light* light);
    static Hash128 ComputeLightHash(const Light& light);
    void UpdateEnvironment();
    Hash128 ComputeEnvironmentHash() const;
    bool RenderEnvironment(int resolution, GIKit::Float4* buffer);

    HLRTManager* GetUpdateManager() const { return m_UpdateManager; }
    GIDataStore& GetDataStore() { return m_DataStore; }
    const SortedHashSet<GIAddedRecord>& GetAddedSystems() const { return m_AddedSystems; }
    const SortedHashSet<GIAddedRecord>& GetAddedProbeSets() const { return m_AddedProbeSets; }
    const SortedHashSet<GILightRecord>& GetLights() const { return m_Lights; }
    const std::map<Hash128, GIAtlasTextures*, Hash128Order>& GetAtlasTextures() const { return m_AtlasTextures; }
    const dynamic_array<SphericalHarmonicsL2>& GetProbeOutput() const { return m_ProbeOutput; }
    const dynamic_array<Hash128>& GetAlbedoRenderQueue() const { return m_AlbedoRenderQueue; }
    const dynamic_array<Hash128>& GetAlbedoUpdateQueue() const { return m_AlbedoUpdateQueue; }
    const Hash128& GetEnvironmentHash() const { return m_EnvironmentHash; }
    int GetWorkerThreadCount() const { return m_WorkerThreadCount; }
    void SetProcessorCount(int count) { m_ProcessorCount = count; }
    // Without a worker thread the kit runs every command at once (tests); takes effect at the next
    // rebuild of the update manager.
    void SetUseWorkerThread(bool use) { m_UseWorkerThread = use; }

private:
    struct UpdateSettingsRecord
    {
        int32_t mode = 1;
        float indirectOutputScale = 1.0f;
        float bounceScale = 0.9f;
        float temporalCoherenceThreshold = 1.0f;
        float fourth = 0.0625f;
        float sixth = 1.0f;
        int32_t seventh = 0;
        uint8_t flags[4] = {0, 0, 1, 1};
        uint8_t ninth = 1;
        uint8_t settingsChanged = 0;
    };

    void FlushUpdateManager();
    // Takes the finished update's outputs (the kit's worker must be idle) and uploads the atlas
    // textures whose pixels changed.
    void CommitAndUploadOutputs();
    void AddSystem(const Hash128& dataHash);
    void AddProbeSet(const Hash128& dataHash, const LightProbes* probeRanges);
    void EraseSystemData(const Hash128& dataHash);
    void EraseProbeSetData(const Hash128& dataHash);
    RadiosityData* FindSystemData(const Hash128& inputSystemHash);
    void ClearAll();
    const float* GetLightFalloffTable();

    dynamic_array<Hash128> m_AlbedoRenderQueue;
    dynamic_array<Hash128> m_AlbedoUpdateQueue;
    GIDataStore m_DataStore;
    int m_WorkerThreadCount = 1;
    HLRTManager* m_UpdateManager = nullptr;
    HLRTThreadGroup* m_ThreadGroup = nullptr;
    bool m_UseWorkerThread = true;
    UpdateSettingsRecord m_UpdateSettings;
    std::map<Hash128, Hash128, Hash128Order> m_SystemDataHashByGuid;
    std::map<Hash128, AtlasedSystem*, Hash128Order> m_Systems;
    std::map<Hash128, GIAtlasTextures*, Hash128Order> m_AtlasTextures;
    SortedHashSet<GILightRecord> m_Lights;
    // This frame's lights, kept between frames so an unchanged frame allocates nothing.
    SortedHashSet<GILightRecord> m_CurrentLights;
    std::map<Hash128, GIKit::BaseProbeSet*, Hash128Order> m_ProbeSets;
    dynamic_array<SphericalHarmonicsL2> m_ProbeOutput;
    SortedHashSet<GIAddedRecord> m_AddedSystems;
    SortedHashSet<GIAddedRecord> m_AddedProbeSets;
    Hash128 m_EnvironmentHash;
    int m_EnvironmentResolution = kEnvironmentResolution;
    GIKit::Float4* m_EnvironmentBuffer = nullptr;
    int m_EnvironmentBufferSize = 0;
    Hash128 m_EnvironmentGuid;
    int m_ProcessorCount = 1;
    float* m_LightFalloffTable = nullptr;
};

// The module: the kit allocator installed first, the manager published as IRealtimeGI, the hook in
// slot 73 and shutdown in the player's clean-up list.
void InitializeGIModule(void* userData = nullptr);
void ShutdownGIModule();
// Null before start-up and after shutdown.
GIRuntimeManager* GetGIRuntimeManager();
void GIUpdateHook();

// The RGBA8 texture a GI output or directionality goes into: 3 the kit outputs (linear, usage mode
// 2), 4 the directionality (sRGB, usage mode 0); zeroed and uploaded.
Texture2D* CreateGITexture(int width, int height, int textype, const char* name);
// Kit GUIDs and engine hashes are the same 16 bytes.
GIKit::GeoGuid ToGeoGuid(const Hash128& hash);
Hash128 ToHash128(const GIKit::GeoGuid& guid);
// The saved properties (texture placements, floats, colours; not the textures), the lightmap flags
// and the keywords of the material, as one hash.
Hash128 ComputeMaterialHash(const Material& material);
