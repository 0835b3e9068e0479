#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Cameras/CameraCullingParameters.h"
#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/Foundation/Containers/FixedCallbackList.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobTicket.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/GI/SharedLightData.h"

class Texture;

// How a render loop binds a texture: device id, dimension, the render-texture value (0 for other
// textures), texel size, width and height (data or GPU size) and the HDR decode values.
struct TextureBindingInfo
{
    uint32_t textureID = 0;
    int32_t dimension = 0;
    int32_t renderTextureValue = 0;
    float texelSizeX = 0.0f;
    float texelSizeY = 0.0f;
    int32_t width = 0;
    int32_t height = 0;
    float hdrDecode[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// One light that reaches a camera. The record holds a reference on the light's shared data, released
// by the ActiveLights that owns it.
struct ActiveLight
{
    SharedLightData* light;
    int32_t shadowedLightIndex;
    bool castsShadows;
    bool isOnScreen;
    int32_t lightmapBakeType;
    uint32_t cullingMask;
    bool intersectsNear;
    bool intersectsFar;
    AABB bounds;
    Rectf screenRects[2];
    bool hasSecondEye;
    bool hasCookie;
    TextureBindingInfo cookieTexture;
    int32_t renderMode;
    int32_t lightType;
    Sphere boundingSphere;
    Vector3f position;
    float range;
    float importance;
    bool isOffScreen;
    float fade;
};

// One camera's culled lights: directional (the main light first), on-screen spot, on-screen point,
// off-screen spot, off-screen point. Records are addressed by index: adding one may move the others.
struct ActiveLights
{
    ActiveLights();
    ~ActiveLights();
    ActiveLights(const ActiveLights&) = delete;
    ActiveLights& operator=(const ActiveLights&) = delete;

    // Releases every record's reference and empties the list (counts and flags to 0).
    void Clear();
    ActiveLight& operator[](size_t index) { return lights[index]; }
    const ActiveLight& operator[](size_t index) const { return lights[index]; }
    size_t size() const { return lights.size(); }

    dynamic_array<ActiveLight> lights;
    bool hasMainLight = false;
    uint64_t directionalCount = 0;
    uint64_t onScreenSpotCount = 0;
    uint64_t onScreenPointCount = 0;
    uint64_t offScreenSpotCount = 0;
    uint64_t offScreenPointCount = 0;
    bool anyDirectionalCastsShadows = false;
};

// The enabled lights in the order they were enabled: an intrusive list whose nodes the lights carry.
// Main thread only.
class LightManager
{
public:
    // A light's place in the list.
    struct Node
    {
        Node* previous = nullptr;
        Node* next = nullptr;
        SharedLightData* light = nullptr;
        // The component that carries the node; null for lights set up without one.
        class Light* owner = nullptr;
        bool IsLinked() const { return next != nullptr; }
    };

    LightManager();
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    // Appends at the tail; a node already in the list moves to the tail.
    void AddLight(Node& node);
    void RemoveLight(Node& node);
    size_t GetLightCount() const { return m_Count; }
    // The first node and the end marker, for walking in list order.
    const Node* Begin() const { return m_Head.next; }
    const Node* End() const { return &m_Head; }

    // Among the directional lights (with checkValid: only valid realtime lights for every layer), the
    // one FindMainLightIndex picks, or null.
    SharedLightData* FindMainDirectionalLight(bool checkValid) const;

private:
    Node m_Head;
    size_t m_Count = 0;
};

LightManager* GetLightManager();
void CreateLightManager();
void DestroyLightManager();

// Whether the light can light anything under cullingMask in real time.
bool IsValidRealtimeLight(const SharedLightData& light, uint32_t cullingMask);
// The most important light (shadowed lights count 16 times; not-important lights never win), or -1.
int FindMainLightIndex(SharedLightData* const* lights, size_t count);

// The spot and point lights of a camera with their bounding spheres and shadow flags.
struct LocalLightList
{
    explicit LocalLightList(MemoryLabel label) : lights(label), spheres(label), shadowFlags(label) {}
    dynamic_array<SharedLightData*> lights;
    dynamic_array<Sphere> spheres;
    dynamic_array<int32_t> shadowFlags;
};

// The sphere a spot or point light is culled by: its position and range (a spot's widened to cover
// its cone).
Sphere LocalLightBoundingSphere(const SharedLightData& light);
// Valid realtime lights of the manager for the camera, directional ones apart from local ones.
void SplitLightsByType(const LightManager& manager, dynamic_array<SharedLightData*>& directional, LocalLightList& local,
                       const CameraCullingParameters& parameters);
void AddDirectionalActiveLights(SharedLightData* const* lights, size_t count, ActiveLights& out);

// The per-frame arrays of local-light culling, sized once for count lights (TempJobAlloc): the
// visible and off-screen index lists, one fade, two rectangles and one rectangle mask per light.
struct LocalLightCullingResults
{
    explicit LocalLightCullingResults(int count);
    ~LocalLightCullingResults();
    LocalLightCullingResults(const LocalLightCullingResults&) = delete;
    LocalLightCullingResults& operator=(const LocalLightCullingResults&) = delete;

    int32_t lightCount;
    int32_t* visible;
    int32_t visibleCount = 0;
    int32_t* offScreen;
    int32_t offScreenCount = 0;
    float* fades;
    Rectf* rects; // two per light
    uint8_t* rectMasks;
};

// At least this many lights per culling job, at most kMaxJobsPerSplit jobs.
constexpr int kMinimumLightsPerCullingJob = 16;

// Schedules the culling jobs of the local lights after dependency; nothing (an empty ticket) without
// local lights. The inputs must stay untouched until the ticket completes.
void ScheduleLocalLightCulling(JobTicket& ticket, const JobTicket& dependency, const CameraCullingParameters& parameters,
                               const LocalLightList& local, LocalLightCullingResults& results);
// The culling test of one light, as the jobs run it: 1 visible, 0 near the view (fade set), -1 dropped.
int CullLocalLight(const CameraCullingParameters& parameters, const Sphere& sphere, float& fade);
// After the culling jobs: the on-screen records by type with the callbacks' lights after each type,
// then the off-screen records by type.
void AddVisibleLocalLights(void* cullResults, const CameraCullingParameters& parameters, const LocalLightList& local,
                           LocalLightCullingResults& results, ActiveLights& out);

// A new record at the end (may move the others); its index.
size_t AddActiveLight(ActiveLights& lights);
void SetupActiveDirectionalLight(SharedLightData& light, ActiveLight& record);
void SetupActiveLocalLight(const CameraCullingParameters& parameters, const Sphere& sphere, const Rectf* rects, bool stereo,
                           bool onScreen, SharedLightData& light, ActiveLight& record, float fade);
// The light volume clipped in front of the camera and projected per eye: rectangles in viewport units
// and the mask of eyes that see a non-empty one.
void CalculateLightScreenRects(const CameraCullingParameters& parameters, const SharedLightData& light, Rectf rects[2],
                               uint8_t& mask);
void FillTextureBindingInfo(TextureBindingInfo& out, const Texture* texture, bool useDataSize);
void FillLightRenderData(const SharedLightData& light, LightRenderData& out);

// Extra lights, called after each type's on-screen lights as (parameters, cull results, lights, count
// of the type's on-screen records to raise, light type), user data first when registered with it.
using LightCullingCallback = void (*)(const CameraCullingParameters& parameters, void* cullResults, ActiveLights& lights,
                                      uint64_t* onScreenCount, int lightType);
using LightCullingCallbackWithData = void (*)(void* userData, const CameraCullingParameters& parameters, void* cullResults,
                                              ActiveLights& lights, uint64_t* onScreenCount, int lightType);
using LightCullingCallbacks = FixedCallbackList; // at most 64 entries
LightCullingCallbacks& GetLightCullingCallbacks();
void InvokeLightCullingCallbacks(const CameraCullingParameters& parameters, void* cullResults, ActiveLights& lights,
                                 uint64_t* onScreenCount, int lightType);

// One camera's light culling in the order the camera cull runs it: split, directional records, the
// local-light jobs (on the job system), then the visible local lights. out is cleared first.
void CullLights(const LightManager& manager, const CameraCullingParameters& parameters, void* cullResults,
                ActiveLights& out);
