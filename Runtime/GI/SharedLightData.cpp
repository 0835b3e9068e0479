/*
 * Keeps one light's parameters in a usable range and derives from them the values that rendering
 * reads. Raw fields come from Reset, from a copy of another record or from direct writes.
 * CheckConsistency then repairs them, and Precalc turns them into final colour, cone factors,
 * render data and area range. That order matters, because Precalc checks no ranges itself and the
 * cone factors divide by the sine and cosine of half the spot angle. The two pose matrices are set
 * separately, by SetTransform or SetLocalToWorld.
 */
#include "Runtime/GI/SharedLightData.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/GLTextureSettings.h"
#include "Runtime/Textures/Texture.h"

namespace
{
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
constexpr float kDefaultRange = 10.0f;
constexpr float kDefaultSpotAngle = 30.0f;
constexpr float kDefaultCookieSize = 10.0f;
constexpr float kMinimumSpotAngle = 1.0f;
constexpr float kMaximumSpotAngle = 179.0f;
constexpr float kMaximumShadowBias = 10.0f;
constexpr float kMaximumShadowNormalBias = 3.0f;
constexpr float kMaximumShadowNearPlane = 10.0f;
constexpr float kShadowNearPlaneRangeFactor = 0.01f;
constexpr float kShadowNearPlaneLowerLimit = 0.1f;
// An area light reaches as far as its falloff stays above this share of its intensity.
constexpr float kAreaLightCutoff = 0.005f;
constexpr float kDegreesToRadians = 2.0f * 3.14159265358979f / 360.0f;

// Takes the defaults from ShadowSettings::Reset, so a repaired field and a reset field cannot
// drift apart. The static is filled once, on the first call.
const ShadowSettings& DefaultShadowSettings()
{
    static const ShadowSettings kDefaults = [] {
        ShadowSettings settings;
        settings.Reset();
        return settings;
    }();
    return kDefaults;
}

void ResetIfNotFinite(float& value, float resetValue)
{
    if (!std::isfinite(value))
        value = resetValue;
}

float ClampNonNegative(float value, float maximum)
{
    return value < 0.0f ? 0.0f : std::min(value, maximum);
}

bool IsSingleLightmappingBit(int32_t mode)
{
    return mode == 1 || mode == 2 || mode == 4;
}
} // namespace

void ShadowSettings::Reset()
{
    m_Type = kLightShadowsNone;
    m_Resolution = kResolutionFromQuality;
    m_CustomResolution = kNoCustomResolution;
    m_Strength = 1.0f;
    m_Bias = 0.05f;
    m_NormalBias = 0.4f;
    m_NearPlane = 0.2f;
}

// The angle must lie strictly between 0 and 180 degrees: at 0 the sine is zero, and towards 180
// the cosine vanishes. For 90 degrees the half angle is 45, giving a cotangent of 1 and an inverse
// cosine of about 1.414.
void CalculateSpotFactors(float spotAngle, float& cotangent, float& inverseCosine)
{
    const float halfAngle = spotAngle * 0.5f * kDegreesToRadians;
    const float c = std::cos(halfAngle);
    cotangent = c / std::sin(halfAngle);
    inverseCosine = 1.0f / c;
}

float CalculateAreaLightRange(float intensity, const Vector2f& areaSize)
{
    // Below the cutoff the light reaches nowhere (the square root would be of a negative number).
    if (!(intensity >= kAreaLightCutoff))
        return 0.0f;
    // Intensity 1 on a 1 x 1 light gives sqrt(200 - 1) x 0.5, about 7.05. The negated test above
    // sends a NaN intensity to 0 as well.
    return std::sqrt(intensity / kAreaLightCutoff - 1.0f) * (std::max(areaSize.x, areaSize.y) * 0.5f);
}

SharedLightData::SharedLightData(MemoryLabel label) : ThreadSharedObject(label)
{
    // The owner resets or loads every field before use; starting from the reset values keeps a
    // forgotten field from being read uninitialised.
    Reset();
}

// Copies field by field, so a field added to the class must be added here too. Derived values come
// over as they stand; no Precalc is needed if the other record's were current.
void SharedLightData::CopyParametersFrom(const SharedLightData& other)
{
    m_OwnerInstanceID = other.m_OwnerInstanceID;
    m_Color = other.m_Color;
    m_CullingMask = other.m_CullingMask;
    m_Type = other.m_Type;
    m_Intensity = other.m_Intensity;
    m_Range = other.m_Range;
    m_AreaSize = other.m_AreaSize;
    m_SpotAngle = other.m_SpotAngle;
    m_CookieSize = other.m_CookieSize;
    m_SpotCotangent = other.m_SpotCotangent;
    m_SpotInverseCosine = other.m_SpotInverseCosine;
    m_RenderMode = other.m_RenderMode;
    m_Lightmapping = other.m_Lightmapping;
    m_HasCookie = other.m_HasCookie;
    m_DrawHalo = other.m_DrawHalo;
    m_BakedIndex = other.m_BakedIndex;
    m_Cookie = other.m_Cookie;
    m_Shadows = other.m_Shadows;
    m_RenderData = other.m_RenderData;
    m_FinalColor = other.m_FinalColor;
    m_AreaRange = other.m_AreaRange;
    m_LightEvents.ShareBuffersOf(other.m_LightEvents);
    m_LocalToWorld = other.m_LocalToWorld;
    m_WorldToLocal = other.m_WorldToLocal;
}

// Leaves the owner, baked index, cookie reference, render data, event lists and matrices
// untouched. Cone factors and area range are recomputed here so that they match the new angle,
// intensity and size without a Precalc.
void SharedLightData::Reset()
{
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_CullingMask = kAllLayers;
    m_Type = kLightPoint;
    m_Intensity = 1.0f;
    m_Range = kDefaultRange;
    m_AreaSize = Vector2f(1.0f, 1.0f);
    m_SpotAngle = kDefaultSpotAngle;
    m_CookieSize = kDefaultCookieSize;
    CalculateSpotFactors(m_SpotAngle, m_SpotCotangent, m_SpotInverseCosine);
    m_RenderMode = kLightRenderModeAuto;
    m_Lightmapping = kLightmappingAuto;
    m_HasCookie = 0;
    m_DrawHalo = false;
    m_Shadows.Reset();
    m_FinalColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_AreaRange = CalculateAreaLightRange(m_Intensity, m_AreaSize);
}

void SharedLightData::CheckConsistency()
{
    // NaN passes every clamp below: non-finite values go back to their reset values first.
    const ShadowSettings& shadowDefaults = DefaultShadowSettings();
    for (int i = 0; i < 4; ++i)
        ResetIfNotFinite(m_Color[i], 1.0f);
    ResetIfNotFinite(m_Intensity, 1.0f);
    ResetIfNotFinite(m_Range, kDefaultRange);
    ResetIfNotFinite(m_AreaSize.x, 1.0f);
    ResetIfNotFinite(m_AreaSize.y, 1.0f);
    ResetIfNotFinite(m_SpotAngle, kDefaultSpotAngle);
    ResetIfNotFinite(m_CookieSize, kDefaultCookieSize);
    ResetIfNotFinite(m_Shadows.m_Strength, shadowDefaults.m_Strength);
    ResetIfNotFinite(m_Shadows.m_Bias, shadowDefaults.m_Bias);
    ResetIfNotFinite(m_Shadows.m_NormalBias, shadowDefaults.m_NormalBias);
    ResetIfNotFinite(m_Shadows.m_NearPlane, shadowDefaults.m_NearPlane);

    // The cookie must suit the light's type.
    if (const Texture* cookie = GetCookieTexture())
    {
        const bool isCube = cookie->GetDimension() == kTexDimCube;
        // A point light needs a cube texture and the other types must not have one, so the cookie
        // is dropped when just one of the two holds. An unresolved reference does not get here and
        // is kept.
        if ((m_Type == kLightPoint) != isCube)
            m_Cookie = PPtr<Texture>();
        else if (m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            m_Cookie = PPtr<Texture>();
            ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", m_OwnerInstanceID);
        }
    }
    m_Type = std::clamp<int32_t>(m_Type, kLightSpot, kLightArea);
    // Combined or empty masks count as invalid too: 3 or 0 becomes kLightmappingAuto.
    if (!IsSingleLightmappingBit(m_Lightmapping))
        m_Lightmapping = kLightmappingAuto;
    m_Range = std::max(m_Range, 0.0f);
    m_AreaSize.x = std::max(m_AreaSize.x, 0.0f);
    m_AreaSize.y = std::max(m_AreaSize.y, 0.0f);
    m_SpotAngle = std::clamp(m_SpotAngle, kMinimumSpotAngle, kMaximumSpotAngle);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    m_Shadows.m_Bias = ClampNonNegative(m_Shadows.m_Bias, kMaximumShadowBias);
    m_Shadows.m_NormalBias = ClampNonNegative(m_Shadows.m_NormalBias, kMaximumShadowNormalBias);
    // Needs the range already clamped above. Range 10 gives a floor of 0.1 and range 2 one of
    // 0.02, so a near plane of 0.01 on the latter rises to 0.02.
    const float lower = std::min(m_Range * kShadowNearPlaneRangeFactor, kShadowNearPlaneLowerLimit);
    m_Shadows.m_NearPlane =
        lower > m_Shadows.m_NearPlane ? lower : std::min(m_Shadows.m_NearPlane, kMaximumShadowNearPlane);
    m_Shadows.m_Strength = ClampNonNegative(m_Shadows.m_Strength, 1.0f);
}

void SharedLightData::SetTransform(Transform& transform)
{
    m_LocalToWorld = transform.GetLocalToWorldMatrixWithoutScale();
    m_WorldToLocal = transform.GetWorldToLocalMatrixWithoutScale();
}

void SharedLightData::SetLocalToWorld(const Matrix4x4f& localToWorldWithoutScale)
{
    m_LocalToWorld = localToWorldWithoutScale;
    // If the inversion fails, identity stands in and the two matrices are no longer inverses of
    // each other.
    if (!InvertAffine(m_LocalToWorld, m_WorldToLocal))
        m_WorldToLocal = Matrix4x4f::identity;
}

void SharedLightData::Precalc()
{
    m_HasCookie = GetCookieTexture() != nullptr ? 1 : 0;
    // Intensity multiplies before the conversion to linear: intensity 2 with channel 0.5 converts
    // 1.0, just as intensity 1 with white does. Alpha skips the conversion.
    for (int i = 0; i < 3; ++i)
        m_FinalColor[i] = GammaToLinearSpace(m_Intensity * m_Color[i]);
    m_FinalColor.a = m_Intensity * m_Color.a;
    CalculateSpotFactors(m_SpotAngle, m_SpotCotangent, m_SpotInverseCosine);
    FillLightRenderData(*this, m_RenderData);
    m_AreaRange = CalculateAreaLightRange(m_Intensity, m_AreaSize);
}

int SharedLightData::GetShadowResolution() const
{
    if (m_Shadows.m_Resolution != ShadowSettings::kResolutionFromQuality)
        return m_Shadows.m_Resolution;
    return GetCurrentQualityLevel().shadowResolution;
}

float SharedLightData::GetImportance() const
{
    // Uses the raw colour, so it holds without a Precalc. The weights sum to 1: white at intensity
    // 1 gives 1, and pure green at intensity 2 gives 1.18.
    return m_Intensity * (0.3f * m_Color.r + 0.59f * m_Color.g + 0.11f * m_Color.b);
}

Texture* SharedLightData::GetCookieTexture() const
{
    return m_Cookie;
}
