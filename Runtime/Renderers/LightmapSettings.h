#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/GISceneMapping.h"
#include "Runtime/GI/GISettings.h"

class Texture;
class Texture2D;
class TavixScene;

// The lightmaps mode: 0 non-directional, 1 directional, 2 directional specular.
enum LightmapsMode : int32_t
{
    kLightmapsModeNonDirectional = 0,
    kLightmapsModeDirectional = 1,
    kLightmapsModeDirectionalSpecular = 2,
};
// "Non-Directional", ...; a value outside 0-2 has no name (null).
const char* LightmapsModeName(int32_t mode);

// One baked lightmap; its place in the list is the index renderers store.
struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;
};

struct LightmapTextureIDPair
{
    TextureID lightmap;
    TextureID indirectLightmap;
};

struct RealtimeLightmapTextureIDs
{
    TextureID lightmap;
    TextureID directionality;
    TextureID normal;
};

// What render threads read of the lightmaps: the mode and the device ids, one pair per lightmap and
// one triple per GI system atlas. Replaced, never changed, while anybody else holds it.
class SharedLightmapSettingsData : public ThreadSharedObject
{
public:
    SharedLightmapSettingsData();
    SharedLightmapSettingsData(const SharedLightmapSettingsData& other);

    int32_t m_LightmapsMode = kLightmapsModeDirectional;
    dynamic_array<LightmapTextureIDPair> m_LightmapTextureIDs;
    dynamic_array<RealtimeLightmapTextureIDs> m_RealtimeLightmapTextureIDs;
};

// Renderer lightmap indices at or above this name no lightmap and are never shifted.
constexpr uint16_t kFirstReservedLightmapIndex = 0xFFFE;
constexpr int kMaximumLightmapCount = 0xFFFD;

// The baked lighting of a scene (per-scene manager slot 26): its lightmaps, mode, light probes, GI
// settings and GI scene mapping. Publishes a copy-on-write snapshot to rendering, merges additively
// loaded scenes (shifting their renderers' indices), takes an unloaded scene's share out again and
// hands its state to the next active scene. Loaded and unloaded scenes bring the GI runtime
// (IRealtimeGI) in line with the mapping. Main thread.
class LightmapSettings : public LevelGameManager
{
    TAVIX_DECLARE_OBJECT(LightmapSettings, LevelGameManager)
    TAVIX_DECLARE_TRANSFER(LightmapSettings)

public:
    static constexpr int kClassVersion = 7;
    static constexpr int kDefaultRuntimeCPUUsage = 25;

    LightmapSettings(MemoryLabel label, ObjectCreationMode mode);
    ~LightmapSettings() override;

    // The scene-loaded, scene-unloaded and active-scene-changed callbacks.
    static void InitializeClass();
    static void CleanupClass();

    void OnAfterLoad(unsigned modeFlags) override;
    // Runtime CPU usage 25 and the GI settings' defaults; lists and mode stay.
    void Reset() override;

    SharedLightmapSettingsData* GetSharedData();
    // One more reference, which the caller releases.
    SharedLightmapSettingsData* AcquireSharedData();
    // Copies the snapshot first when somebody else holds it.
    void UnshareData();
    // One id pair per lightmap; a texture that does not resolve gives the built-in black texture's.
    void RebuildLightmapTextureIDs();
    void SetRealtimeLightmapTextureIDs(const RealtimeLightmapTextureIDs* ids, int count);

    int32_t GetLightmapsMode() const { return m_Shared->m_LightmapsMode; }
    void SetLightmapsMode(int32_t mode);
    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const dynamic_array<LightmapData>& lightmaps);
    const dynamic_array<GISceneRange>& GetSceneLightmapRanges() const { return m_SceneLightmapRanges; }
    GISceneMapping& GetSceneMapping() { return m_SceneMapping; }
    GISettings& GetGISettings() { return m_GISettings; }
    int32_t GetRuntimeCPUUsage() const { return m_RuntimeCPUUsage; }
    void SetRuntimeCPUUsage(int32_t usage) { m_RuntimeCPUUsage = usage; }
    PPtr<Object> GetLightProbesReference() const { return m_LightProbes; }
    void SetLightProbesReference(PPtr<Object> probes) { m_LightProbes = probes; }
    // Whether the referenced light probes hold positions, and tetrahedra.
    bool HasLightProbes() const;
    bool HasLightProbeTetrahedra() const;

    Vector4f GetLightmapDecodeValues() const;
    static Vector4f GetRealtimeLightmapDecodeValues();
    static TextureID GetTextureIDOrBlack(const Texture* texture);

    // Appends the scene's lightmaps and records their range; refused (logged) past 65533 lightmaps.
    void AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps);
    // Removes the scene's run of lightmaps: indices at or above the answer's threshold move by its
    // delta (no shift when the run was the last one or the scene has none).
    GIAtlasShift RemoveSceneLightmaps(int32_t sceneHandle);
    // After a scene loaded on its own: every lightmap and system belongs to it.
    void AssignAllToScene(int32_t sceneHandle);

    // The scene callbacks (also called directly by tests). loadedObjects: the load's AfterLoadQueue.
    static void OnSceneLoaded(int sceneHandle, void* loadedObjects, int loadMode);
    static void OnSceneUnloaded(int sceneHandle);
    static void OnActiveSceneChanged(TavixScene* previous, TavixScene* next);
    // Merges the loaded settings into the current ones and shifts the loaded renderers' indices.
    static void MergeAdditiveScene(int32_t sceneHandle, LightmapSettings* loaded, const dynamic_array<Object*>& loadedRenderers);

private:
    void ReleaseSharedData();

    SharedLightmapSettingsData* m_Shared = nullptr;
    PPtr<Object> m_LightProbes;
    dynamic_array<LightmapData> m_Lightmaps;
    dynamic_array<GISceneRange> m_SceneLightmapRanges;
    GISettings m_GISettings;
    GISceneMapping m_SceneMapping;
    int32_t m_RuntimeCPUUsage = kDefaultRuntimeCPUUsage;
};

// The current scene's settings (slot 26), or null.
LightmapSettings* GetLightmapSettings();
// A renderer's lightmap index moved by delta; the reserved values stay, and a result that would reach
// them (or wrap) becomes 0xFFFF (no lightmap).
uint16_t ShiftLightmapIndex(uint16_t index, int64_t delta);
