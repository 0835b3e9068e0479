#pragma once

// The reflection-probe manager: the default reflection every renderer falls back to, the active
// probes with a data snapshot each, the choice and blend of up to two probes per renderer, and the
// time-sliced re-rendering of realtime probes through a pool of capture targets. Created at the
// render settings' class start-up. Main thread; render jobs read only the frame snapshot's copy.
#include <cstdint>
#include <deque>
#include <vector>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GI/ReflectionProbe.h"
#include "Runtime/GI/ReflectionProbeCapture.h"
#include "Runtime/Objects/PPtr.h"

class Camera;
class Texture;
class Transform;

struct ReflectionProbeData
{
    int32_t textureID = 0;
    Vector4f hdrDecode = Vector4f(0, 0, 0, 0);
    Vector3f position = Vector3f(0, 0, 0);
    float boxProjection = 0.0f;
    int32_t importance = 0;
};

// Fifteen floats; the texture id is an Int32 in a float's place.
struct ReflectionProbeBlendSlot
{
    Vector3f boxCenter;
    Vector3f boxExtents;
    int32_t textureID;
    Vector4f hdrDecode;
    Vector3f position;
    float boxProjection;
};
static_assert(sizeof(ReflectionProbeBlendSlot) == 15 * 4, "a blend slot is fifteen floats");

struct ReflectionProbeBlendData
{
    ReflectionProbeBlendSlot slots[2];
    float blend;

    // Both slots without texture, blend 0.
    void Clear();
};

struct ReflectionProbeUpdate
{
    enum Kind : int32_t
    {
        kRenderFaces = 0,
        kFilter = 1,
        kFinish = 2,
        kCompleteUpdate = 3,
    };
    int32_t kind;
    ReflectionProbe* probe;
    int32_t faceMask;
};

enum ReflectionProbeUsage : int32_t
{
    kReflectionProbeUsageOff = 0,
    kReflectionProbeUsageBlendProbes = 1,
    kReflectionProbeUsageBlendProbesAndSkybox = 2,
    kReflectionProbeUsageSimple = 3,
};

// What selection reads: the cube probes' boxes and data and the default blend data. The manager
// keeps one; each frame's renderer-scene snapshot copies it for the render jobs.
struct ReflectionProbeSceneData
{
    std::vector<AABB> bounds;
    std::vector<ReflectionProbeData> data;
    std::vector<Quaternionf> cardOrientations;
    std::vector<ReflectionProbeData> cardData;
    ReflectionProbeBlendData defaultBlend;
};

// Up to two probes for a renderer's bounds and their blend factor (usage off: the default).
void SelectReflectionProbes(const ReflectionProbeSceneData& scene, const AABB& rendererBounds, int directProbeIndex,
                            int directImportance, int usage, ReflectionProbeBlendData& out);

constexpr int kAllCubeFacesMask = 63;
constexpr int kMinimumProbeResolution = 16;
constexpr int kMaximumProbeResolution = 2048;

class ReflectionProbes
{
public:
    ReflectionProbes();
    ~ReflectionProbes();
    ReflectionProbes(const ReflectionProbes&) = delete;
    ReflectionProbes& operator=(const ReflectionProbes&) = delete;

    // The probe list. Removing a probe drops its queued updates and returns its capture target.
    void AddProbe(ReflectionProbe* probe);
    void RemoveProbe(ReflectionProbe* probe);
    const std::vector<ReflectionProbe*>& GetProbes() const { return m_Probes; }

    void SetDefaultReflection(int32_t textureInstanceID, float intensity);
    int32_t GetDefaultReflection() const { return m_DefaultReflection; }
    // Decode values of texture with the default intensity.
    Vector4f GetDefaultHDRDecodeValues(const Texture* texture) const;

    // The per-frame upkeep: the per-probe arrays and the default blend data rebuilt.
    void Update();
    // Every realtime probe refreshing each frame asks for an update.
    void RequestRealtimeUpdates();
    // One step of the time-sliced work; true when a finish step ran.
    bool ProcessUpdates();
    // Queues an update; the id is the frame count at request time (the pending id when ignored).
    int32_t RequestUpdate(ReflectionProbe* probe, int timeSlicingMode, RenderTexture* target, bool force);

    // Up to two probes for a renderer's bounds and their blend factor.
    void GetBlendData(const AABB& rendererBounds, int directProbeIndex, int directImportance, int usage,
                      ReflectionProbeBlendData& out) const
    {
        SelectReflectionProbes(m_Scene, rendererBounds, directProbeIndex, directImportance, usage, out);
    }

    // The hidden camera probes are rendered with, made on first use.
    Camera* GetProbeCamera();

    const ReflectionProbeSceneData& GetSceneData() const { return m_Scene; }
    const std::vector<AABB>& GetProbeBounds() const { return m_Scene.bounds; }
    const std::vector<ReflectionProbeData>& GetProbeData() const { return m_Scene.data; }
    const std::vector<ReflectionProbeData>& GetCardProbeData() const { return m_Scene.cardData; }
    const std::vector<Quaternionf>& GetCardProbeOrientations() const { return m_Scene.cardOrientations; }
    const ReflectionProbeBlendData& GetDefaultBlendData() const { return m_Scene.defaultBlend; }
    size_t GetTimeSlicedUpdateCount() const { return m_TimeSlicedUpdates.size(); }
    size_t GetImmediateUpdateCount() const { return m_ImmediateUpdates.size(); }
    size_t GetRenderDataPoolSize() const { return m_RenderDataPool.size(); }

    // Deletes the free pooled targets with the textures they own (an active-scene change).
    void TrimRenderDataPool();

private:
    void ExecuteUpdate(const ReflectionProbeUpdate& update);
    void RenderFaces(ReflectionProbe& probe, int faceMask);
    void Finish(ReflectionProbe& probe);
    ReflectionProbeRenderData* AcquireRenderData(const ReflectionProbe& probe);
    void ReleaseRenderData(ReflectionProbe& probe);
    void FillProbeData(const ReflectionProbe& probe, ReflectionProbeData& out) const;
    void SetAllProbeTexturesBlack();

    int32_t m_DefaultReflection = 0;
    float m_DefaultIntensity = 1.0f;
    PPtr<Camera> m_ProbeCamera;
    std::vector<ReflectionProbe*> m_Probes;
    int32_t m_RealtimeProbesQuality = -1;
    std::vector<ReflectionProbeRenderData*> m_RenderDataPool;
    std::vector<ReflectionProbeUpdate> m_ImmediateUpdates;
    std::deque<ReflectionProbeUpdate> m_TimeSlicedUpdates;
    ReflectionProbeSceneData m_Scene;
};

// The manager made at the render settings' class start-up, or null.
ReflectionProbes* GetReflectionProbes();
void CreateReflectionProbes();
void DestroyReflectionProbes();

// The position a renderer picks probes from: its own bounds without an anchor; an anchor whose game
// object carries an active cube probe gives that probe; otherwise the anchor's position with the
// renderer's extents.
void GetRendererProbeAnchor(Transform* anchor, const AABB& rendererBounds, AABB& anchorBounds, int& directProbeIndex,
                            int& importance);
// texture, or the built-in black cube with fallback set.
Texture* GetTextureOrBlackCube(Texture* texture, bool& fallback);
