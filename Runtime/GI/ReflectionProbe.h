#pragma once

// What the reflection-probe manager and a capture read of one probe, and the bookkeeping the manager
// keeps in it. No probe component exists in this system: whoever owns a probe record adds it to the
// manager and removes it before it goes. Main thread.
#include <cstdint>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Objects/PPtr.h"

class RenderTexture;
class Texture;
struct ReflectionProbeRenderData;

class ReflectionProbe
{
public:
    enum Type : int32_t
    {
        kTypeCube = 0,
        kTypeCard = 1,
    };
    enum Mode : int32_t
    {
        kModeBaked = 0,
        kModeRealtime = 1,
        kModeCustom = 2,
    };
    enum RefreshMode : int32_t
    {
        kRefreshOnAwake = 0,
        kRefreshEveryFrame = 1,
        kRefreshViaScripting = 2,
    };
    enum TimeSlicing : int32_t
    {
        kTimeSlicingAllFacesAtOnce = 0,
        kTimeSlicingIndividualFaces = 1,
        kTimeSlicingNone = 2,
    };

    // The texture by mode (custom, the realtime target or finished realtime texture, baked); an
    // unknown mode logs and gives none.
    Texture* GetTexture() const;
    // The texture's decode values scaled by the probe's intensity.
    Vector4f GetHDRDecodeValues() const;
    Vector3f GetBoxCenter() const { return position + boxOffset; }
    Vector3f GetBoxExtents() const;
    AABB GetBounds() const { return AABB(GetBoxCenter(), GetBoxExtents()); }

    // Identity and placement.
    int32_t instanceID = 0;
    core::string name;
    int32_t gameObjectID = 0;
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf::identity;
    Vector3f lossyScale = Vector3f(1, 1, 1);

    // Settings.
    int32_t type = kTypeCube;
    int32_t mode = kModeRealtime;
    int32_t refreshMode = kRefreshViaScripting;
    int32_t timeSlicingMode = kTimeSlicingNone;
    int32_t resolution = 128;
    int32_t importance = 1;
    Vector3f boxSize = Vector3f(10, 10, 10);
    Vector3f boxOffset = Vector3f(0, 0, 0);
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float shadowDistance = 100.0f;
    uint32_t clearFlags = 1;
    uint32_t cullingMask = 0xFFFFFFFFu;
    ColorRGBAf backgroundColor = ColorRGBAf(0.192157f, 0.301961f, 0.47451f, 0.0f);
    PPtr<Texture> bakedTexture;
    PPtr<Texture> customTexture;
    float intensity = 1.0f;
    bool hdr = true;
    bool boxProjection = false;
    bool occlusionCulling = true;
    PPtr<RenderTexture> targetTexture;

    // The manager's bookkeeping.
    int32_t listIndex = -1;
    bool updatePending = false;
    int32_t pendingUpdateID = 0;
    bool updateInProgress = false;
    bool renderFinished = false;
    int32_t lastUpdateFrame = -1;
    PPtr<RenderTexture> realtimeTexture;
    ReflectionProbeRenderData* renderData = nullptr;
};
