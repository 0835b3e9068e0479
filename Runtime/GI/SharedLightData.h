#pragma once

#include <cstdint>

#include "Runtime/Cameras/CommandBufferEventLists.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/Objects/PPtr.h"

class Texture;
class Transform;

enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

enum LightRenderMode : int32_t
{
    kLightRenderModeAuto = 0,
    kLightRenderModeImportant = 1,
    kLightRenderModeNotImportant = 2,
};

enum LightShadowType : int32_t
{
    kLightShadowsNone = 0,
    kLightShadowsHard = 1,
    kLightShadowsSoft = 2,
};

// Lightmapping modes: exactly one bit.
constexpr int32_t kLightmappingRealtimeOnly = 1;
constexpr int32_t kLightmappingAuto = 4;

// A light's shadow parameters, as the light stores them.
struct ShadowSettings
{
    static constexpr int32_t kResolutionFromQuality = -1;
    static constexpr int32_t kNoCustomResolution = -1;

    void Reset();

    int32_t m_Type;
    int32_t m_Resolution;       // kResolutionFromQuality, else 0 .. 3
    int32_t m_CustomResolution; // kNoCustomResolution, else a size in texels
    float m_Strength;
    float m_Bias;
    float m_NormalBias;
    float m_NearPlane;
};

// The light as the GI runtime and the vertex and forward light set-up consume it.
struct LightRenderData
{
    Vector4f position = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
    Vector4f direction = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    Vector4f color = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
    float range = 0.0f;
    float attenuation = 0.0f;
    float spotAngle = 0.0f;
    int32_t lightType = kLightDirectional;
};

// One light's parameters shared with the jobs that read it (light culling, light lists, shadows, GI).
// The owning light writes the fields on the main thread and hands out references; the frame order
// (precalc and transform before culling) keeps writers and readers apart. Created with TAVIX_NEW under
// the label it is given; Release frees it.
class SharedLightData : public ThreadSharedObject
{
public:
    explicit SharedLightData(MemoryLabel label);

    // The light component's reset values.
    void Reset();
    // Every parameter, derived value and matrix of the other record; the event lists hold the other's
    // buffers themselves (one more reference each). The reference count and label stay this record's.
    void CopyParametersFrom(const SharedLightData& other);
    // Repairs after loading or editing (non-finite values take their reset values first).
    void CheckConsistency();
    // The pose without scale of the transform, and of a matrix (its inverse is computed).
    void SetTransform(Transform& transform);
    void SetLocalToWorld(const Matrix4x4f& localToWorldWithoutScale);
    // The derived values: cookie flag, final colour, spot factors, render data, area range.
    void Precalc();
    // The light's own resolution, or the current quality level's.
    int GetShadowResolution() const;
    void ClearLightEvents() { m_LightEvents.ClearAll(); }
    // The shadow code runs the buffers (which write their own streams) on a light it reads as const.
    CommandBufferEventLists& GetLightEvents() const { return m_LightEvents; }

    Vector3f GetWorldPosition() const { return m_LocalToWorld.GetPosition(); }
    Vector3f GetForward() const { return m_LocalToWorld.GetAxisZ(); }
    // intensity x (0.3 r + 0.59 g + 0.11 b).
    float GetImportance() const;
    // The cookie when the reference resolves.
    Texture* GetCookieTexture() const;

    int32_t m_OwnerInstanceID = 0;
    ColorRGBAf m_Color;
    uint32_t m_CullingMask;
    int32_t m_Type;
    float m_Intensity;
    float m_Range;
    Vector2f m_AreaSize;
    float m_SpotAngle;
    float m_CookieSize;
    float m_SpotCotangent;
    float m_SpotInverseCosine;
    int32_t m_RenderMode;
    int32_t m_Lightmapping;
    uint8_t m_HasCookie;
    bool m_DrawHalo;
    int32_t m_BakedIndex = -1;
    PPtr<Texture> m_Cookie;
    ShadowSettings m_Shadows;
    LightRenderData m_RenderData;
    ColorRGBAf m_FinalColor;
    float m_AreaRange;
    // The buffers at the light's shadow events (LightCommandBufferEvent); running them leaves the
    // light's parameters alone.
    mutable CommandBufferEventLists m_LightEvents{kLightEventCount};
    Matrix4x4f m_LocalToWorld = Matrix4x4f::identity;
    Matrix4x4f m_WorldToLocal = Matrix4x4f::identity;
};

// The cone factors of a spot angle in degrees: cotangent and inverse cosine of half the angle.
void CalculateSpotFactors(float spotAngle, float& cotangent, float& inverseCosine);
// Sqrt(intensity / 0.005 - 1) x half the larger side; 0 for intensities below 0.005.
float CalculateAreaLightRange(float intensity, const Vector2f& areaSize);
