/*
 * Stores a scene's ambient light, fog, halo, flare, skybox and default-reflection settings and
 * hands them to the parts that draw with them. Loading goes through Transfer, which also upgrades
 * older stored versions; CheckConsistency brings the values into range and ApplyRenderSettings
 * publishes them. That call derives the rendering ambient probe and the indirect specular colour,
 * sets the fog, and passes the default reflection to the reflection-probe manager. It runs after
 * loading for the settings in the manager slot and again whenever the active scene changes.
 * SetupAmbient is a separate step that sends the ambient colours to the device.
 */
#include "Runtime/GI/RenderSettings.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Cameras/Light.h"
#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/ProbeProxyVolumeManager.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialTextures.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/BuiltinResourceLookup.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"

// The graphics-initialisation callback makes the built-in textures once the device exists.
TAVIX_IMPLEMENT_OBJECT(RenderSettings, 104, .initialize = &RenderSettings::InitializeClass,
                       .postInitialize = &CreateBuiltinTextures, .cleanup = &RenderSettings::CleanupClass)

class TavixScene;

namespace
{
// The ambient and fog colours are kept as gamma-space values; LinearRGB converts them at the point
// of use.
const ColorRGBAf kResetSkyColor(0.212f, 0.227f, 0.259f, 1.0f);
const ColorRGBAf kResetEquatorColor(0.114f, 0.125f, 0.133f, 1.0f);
const ColorRGBAf kResetGroundColor(0.047f, 0.043f, 0.035f, 1.0f);
const ColorRGBAf kResetFogColor(0.5f, 0.5f, 0.5f, 1.0f);
constexpr float kResetLinearFogEnd = 300.0f;
constexpr float kResetFogDensity = 0.01f;
constexpr float kResetHaloStrength = 0.5f;
constexpr float kResetFlareFadeSpeed = 3.0f;
constexpr int32_t kResetReflectionResolution = 128;
constexpr int32_t kMinimumReflectionResolution = 2;
constexpr int32_t kMinimumReflectionBounces = 1;
constexpr int32_t kMaximumReflectionBounces = 5;
// CheckConsistency keeps the fog end at least this far behind the start; the smaller epsilon below
// guards the division in CalculateFogValues.
constexpr float kMinimumLinearFogRange = 0.01f;
constexpr float kLinearFogRangeEpsilon = 0.0001f;
// Without fog the fog built-ins put fog far beyond anything drawn.
constexpr float kNoFogStart = 10000.0f;
constexpr float kNoFogEnd = 20000.0f;
// Density factors of the exponential fogs: 1 / (ln 2 x sqrt(ln 2)) and 1 / ln 2.
constexpr float kExponentialSquaredFogFactor = 1.2011224f;
constexpr float kExponentialFogFactor = 1.442695f;
// The built-in fog keywords by mode, 1-3.
constexpr int kFogKeywords[3] = {15, 16, 17};
// Each constant is the highest stored version that still needs the conversion named after it;
// Transfer tests them in rising order.
constexpr int kVersionWithLegacyAmbientLight = 1;
constexpr int kVersionWithFlatSkyFromEquator = 4;
constexpr int kVersionWithLinearIntensities = 5;
constexpr int kVersionWithUnscaledAmbientColors = 6;

// The 27 stored names of a spherical-harmonics record: "sh[ 0]" .. "sh[26]".
const char* const kSHNames[SphericalHarmonicsL2::kFloatCount] = {
    "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
    "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
    "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};

// Each coefficient is stored as a field with its own name, so the strings in kSHNames, with their
// padding space, are part of the stored format and must not change.
template <class TransferFunction>
void TransferSphericalHarmonics(TransferFunction& transfer, SphericalHarmonicsL2& value, const char* name)
{
    TransferNestedRecord(transfer, name, "SphericalHarmonicsL2", &value, kNoTransferMetaFlags, [&](auto& t) {
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            t.Transfer(value.sh[i], kSHNames[i]);
    });
}

int BuiltinVectorIndex(const char* name)
{
    // Starts at -1, the value SetBuiltinVector skips, so an index that was never filled in does
    // not reach the device.
    int index = -1;
    FindBuiltinVector(name, &index);
    return index;
}

void SetBuiltinVector(GfxDevice& device, int index, const Vector4f& value)
{
    if (index >= 0)
        device.SetBuiltinVector(index, value);
}

Vector4f Splat(float value)
{
    return Vector4f(value, value, value, value);
}

ColorRGBAf LinearRGB(const ColorRGBAf& color)
{
    // Alpha is not a colour channel and stays as it is.
    return ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
}

ColorRGBAf ScaledColor(const ColorRGBAf& color, float scale)
{
    // Alpha is scaled too, unlike in LinearRGB.
    return ColorRGBAf(color.r * scale, color.g * scale, color.b * scale, color.a * scale);
}

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

void ResetIfNotFinite(float& value, float resetValue)
{
    if (!std::isfinite(value))
        value = resetValue;
}

// Works per component: a colour whose green alone is NaN keeps its red, blue and alpha.
void ResetIfNotFinite(ColorRGBAf& color, const ColorRGBAf& resetValue)
{
    for (int i = 0; i < 4; ++i)
        ResetIfNotFinite(color[i], resetValue[i]);
}

// The built-in soft cookie when the built-in resources hold it, else 0.
int32_t SoftCookieInstanceID()
{
    const BuiltinResourceLookup* resources = GetBuiltinResourceLookup();
    const int32_t soft = resources != nullptr ? resources->GetResourceInstanceID(TypeOf<Texture2D>(), kSoftSpotCookieName) : 0;
    return soft != 0 && IsObjectAvailable(soft) ? soft : 0;
}

// Extreme stored values may overflow on the way (a colour of 1e30 in linear space, a probe times a
// large intensity): the device never receives a non-finite value.
Vector4f FiniteVector(float x, float y, float z, float w)
{
    // Each component is checked separately, so one overflowing channel turns to 0 and the others
    // keep their values.
    const auto finite = [](float value) { return std::isfinite(value) ? value : 0.0f; };
    return Vector4f(finite(x), finite(y), finite(z), finite(w));
}

Vector4f FiniteVector(const ColorRGBAf& color)
{
    return FiniteVector(color.r, color.g, color.b, color.a);
}

// Both scene arguments are ignored: the settings to apply are whatever the manager slot holds at
// the time of the call.
void ApplyActiveRenderSettings(TavixScene*, TavixScene*)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->ApplyRenderSettings();
}
} // namespace

RenderSettings::RenderSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
    // SetResetValues does not touch the two probes, so they are cleared here.
    m_AmbientProbe.SetZero();
    m_RenderingAmbientProbe.SetZero();
    // Objects may be made on the loading thread: the built-in cookie is looked up by Reset only.
    SetResetValues();
}

void RenderSettings::Reset()
{
    Super::Reset();
    SetResetValues();
    // Must follow SetResetValues, which clears the cookie.
    m_SpotCookie.SetInstanceID(SoftCookieInstanceID());
}

// Shared by the constructor and Reset, so it must do nothing that needs the main thread, such as
// looking up built-in resources. The skybox material, sun, generated reflection and ambient probe
// keep their values.
void RenderSettings::SetResetValues()
{
    m_AmbientSkyColor = kResetSkyColor;
    m_AmbientEquatorColor = kResetEquatorColor;
    m_AmbientGroundColor = kResetGroundColor;
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = kAmbientSkybox;
    m_HaloStrength = kResetHaloStrength;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = kResetFlareFadeSpeed;
    m_Fog = false;
    m_FogMode = kFogExponentialSquared;
    m_FogColor = kResetFogColor;
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = kResetLinearFogEnd;
    m_FogDensity = kResetFogDensity;
    m_SpotCookie = PPtr<Texture2D>();
    m_HaloTexture = PPtr<Texture2D>();
    m_ReflectionIntensity = 1.0f;
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = kResetReflectionResolution;
    m_ReflectionBounces = kMinimumReflectionBounces;
    m_CustomReflection = PPtr<Cubemap>();
    m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
}

// Brings stored values into the ranges the rest of the code relies on. The ambient, flare and
// reflection strengths are only made finite, not clamped.
void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // NaN passes every clamp below: stored non-finite values take their reset values first.
    ResetIfNotFinite(m_AmbientSkyColor, kResetSkyColor);
    ResetIfNotFinite(m_AmbientEquatorColor, kResetEquatorColor);
    ResetIfNotFinite(m_AmbientGroundColor, kResetGroundColor);
    ResetIfNotFinite(m_FogColor, kResetFogColor);
    ResetIfNotFinite(m_IndirectSpecularColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    for (float& coefficient : m_AmbientProbe.sh)
        ResetIfNotFinite(coefficient, 0.0f);
    ResetIfNotFinite(m_AmbientIntensity, 1.0f);
    ResetIfNotFinite(m_HaloStrength, kResetHaloStrength);
    ResetIfNotFinite(m_FlareStrength, 1.0f);
    ResetIfNotFinite(m_FlareFadeSpeed, kResetFlareFadeSpeed);
    ResetIfNotFinite(m_LinearFogStart, 0.0f);
    ResetIfNotFinite(m_LinearFogEnd, kResetLinearFogEnd);
    ResetIfNotFinite(m_FogDensity, kResetFogDensity);
    ResetIfNotFinite(m_ReflectionIntensity, 1.0f);

    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    m_DefaultReflectionResolution = std::max(m_DefaultReflectionResolution, kMinimumReflectionResolution);
    // A start of 50 with an end of 20 gives an end of 50.01. For a very large start the addition
    // can be lost to float rounding, leaving both equal; CalculateFogValues handles that case.
    if (m_LinearFogEnd < m_LinearFogStart + kMinimumLinearFogRange)
        m_LinearFogEnd = m_LinearFogStart + kMinimumLinearFogRange;
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, kMinimumReflectionBounces, kMaximumReflectionBounces);
}

void RenderSettings::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    // Settings that are loaded but not in the manager slot must not overwrite what the current
    // ones have published.
    if (GetManagerBySlot(kRenderSettingsSlot) == this)
        ApplyRenderSettings();
}

// The order and names of these calls define the stored layout, so a new field needs its place here
// and, when old data must be converted, a higher class version. The alignment after the one-byte
// fog flag puts the next field back on its boundary.
template <class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    TransferClassVersion(transfer, kClassVersion);
    Super::Transfer(transfer);
    transfer.Transfer(m_Fog, "m_Fog");
    TransferAlign(transfer);
    TransferColorValue(transfer, m_FogColor, "m_FogColor");
    transfer.Transfer(m_FogMode, "m_FogMode");
    transfer.Transfer(m_FogDensity, "m_FogDensity");
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart");
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd");
    TransferColorValue(transfer, m_AmbientSkyColor, "m_AmbientSkyColor");
    TransferColorValue(transfer, m_AmbientEquatorColor, "m_AmbientEquatorColor");
    TransferColorValue(transfer, m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    TransferAlign(transfer);
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial");
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(m_CustomReflection, "m_CustomReflection");
    TransferSphericalHarmonics(transfer, m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection");
    transfer.Transfer(m_Sun, "m_Sun");
    TransferColorValue(transfer, m_IndirectSpecularColor, "m_IndirectSpecularColor");

    // Only the converting reader knows the stored version, so the other transfer types compile
    // without this block. The steps build on each other and must stay in this order: data of
    // version 1 passes through all of them.
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        // Older stored forms.
        if (transfer.StoredVersionAtMost(kVersionWithLegacyAmbientLight))
        {
            // The single old ambient colour becomes sky, equator and ground alike, and the mode
            // becomes flat to match.
            ColorRGBAf ambient = m_AmbientSkyColor;
            TransferColorValue(transfer, ambient, "m_AmbientLight");
            m_AmbientSkyColor = m_AmbientEquatorColor = m_AmbientGroundColor = ambient;
            m_AmbientMode = kAmbientFlat;
        }
        // Flat mode now takes its colour from the sky (see ComputeRenderingAmbientProbeTerms),
        // while this older data keeps it in the equator colour.
        if (transfer.StoredVersionAtMost(kVersionWithFlatSkyFromEquator) && m_AmbientMode == kAmbientFlat)
            m_AmbientSkyColor = m_AmbientEquatorColor;
        if (transfer.StoredVersionAtMost(kVersionWithLinearIntensities))
        {
            // ComputeRenderingAmbientProbeTerms passes the intensity through GammaToLinearSpace,
            // so the opposite conversion here preserves the strength that was stored.
            if (m_AmbientMode != kAmbientTrilight && IsLinearColorSpace())
                m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
            m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
        }
        if (transfer.StoredVersionAtMost(kVersionWithUnscaledAmbientColors))
        {
            // Newer data holds ambient colours with the intensity already multiplied in. A sky red
            // of 0.3 with intensity 2 becomes 0.6. The intensity used is the one the step above
            // may just have converted.
            m_AmbientSkyColor = ScaledColor(m_AmbientSkyColor, m_AmbientIntensity);
            m_AmbientEquatorColor = ScaledColor(m_AmbientEquatorColor, m_AmbientIntensity);
            m_AmbientGroundColor = ScaledColor(m_AmbientGroundColor, m_AmbientIntensity);
        }
    }
}

TAVIX_IMPLEMENT_TRANSFER(RenderSettings)
TAVIX_IMPLEMENT_JSON_TRANSFER(RenderSettings)

void RenderSettings::InitializeClass()
{
    // Maps older field names to those Transfer asks for. The first one leads to m_AmbientLight,
    // which only the version 1 step reads.
    RegisterFieldRename("RenderSettings", "m_Ambient", "m_AmbientLight");
    RegisterFieldRename("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
    // The managers are made before the scene callback is registered, because ApplyRenderSettings
    // uses the light and reflection-probe managers.
    CreateLightManager();
    CreateReflectionProbes();
    CreateProbeProxyVolumeManager();
    EngineCallbackTable::Instance().activeSceneChangedCallbacks().Register(&ApplyActiveRenderSettings, nullptr, nullptr);
}

void RenderSettings::CleanupClass()
{
    // Unregistered first, so a scene change can no longer reach the managers being destroyed;
    // these then go in the reverse order of their creation.
    EngineCallbackTable::Instance().activeSceneChangedCallbacks().Unregister(&ApplyActiveRenderSettings, nullptr);
    DestroyProbeProxyVolumeManager();
    DestroyReflectionProbes();
    DestroyLightManager();
}

// Publishes the whole set of settings. It can be called repeatedly and copes with a missing pass
// context, light manager or reflection-probe manager by skipping that part.
void RenderSettings::ApplyRenderSettings()
{
    // What passes without a light of their own see.
    if (g_SharedPassContext != nullptr)
    {
        ShaderPropertySheet& sheet = g_SharedPassContext->properties;
        SetSheetTexture(sheet, ShaderPropertyID("_LightTextureB0"), GetBuiltinAttenuationTexture());
        SetSheetTexture(sheet, ShaderPropertyID("_LightTexture0"), GetBuiltinWhiteTexture());
        SetSheetTexture(sheet, ShaderPropertyID("_ShadowMapTexture"), GetBuiltinWhiteTexture());
        sheet.SetFloat(ShaderPropertyID("_LightAsQuad"), 0, 0.0f);
        sheet.SetVector(ShaderPropertyID("_LightPos"), Vector4f(0.0f, 0.0f, 0.0f, 1.0f), 0);
        sheet.SetVector(ShaderPropertyID("_LightDir"), Vector4f(0.0f, 0.0f, 1.0f, 0.0f), 0);
        sheet.SetVector(ShaderPropertyID("_LightColor"), Splat(0.0f), 0);
        sheet.SetVector(ShaderPropertyID("tavix_Lightmap_HDR"), Splat(0.0f), 0);
        sheet.SetVector(ShaderPropertyID("tavix_DynamicLightmap_HDR"), Splat(0.0f), 0);
    }
    // The constructor leaves the cookie empty, so settings that never went through Reset, or whose
    // stored cookie no longer resolves, receive the built-in one here.
    if (GetSpotCookie() == nullptr)
        m_SpotCookie.SetInstanceID(SoftCookieInstanceID());
    ComputeRenderingAmbientProbe();
    ApplyFog();
    if (g_SharedPassContext != nullptr)
    {
        // Without a halo texture of its own the scene uses the built-in one.
        Texture2D* halo = m_HaloTexture;
        SetSheetTexture(g_SharedPassContext->properties, ShaderPropertyID("_HaloFalloff"),
                        halo != nullptr ? halo : GetBuiltinHaloTexture());
    }
    // Mode 0 refreshes both halos and flares, since their strengths may have changed.
    RefreshLightHalosAndFlares(0);
    if (ReflectionProbes* probes = GetReflectionProbes())
    {
        // Mode 0 selects the reflection generated from the skybox; any other value selects the
        // custom cubemap.
        const PPtr<Cubemap>& reflection = m_DefaultReflectionMode == 0 ? m_GeneratedSkyboxReflection : m_CustomReflection;
        probes->SetDefaultReflection(reflection.GetInstanceID(), m_ReflectionIntensity);
        // Follows SetDefaultReflection because Update rebuilds the default blend data from the
        // reflection just set.
        probes->Update();
    }
    // Derives the indirect specular colour from the skybox light. It reads the stored ambient
    // probe, not the rendering one, so the ambient intensity has no influence.
    if (m_SkyboxMaterial.GetInstanceID() != 0 && static_cast<Material*>(m_SkyboxMaterial) != nullptr)
    {
        float rgb[3];
        for (int channel = 0; channel < 3; ++channel)
        {
            // Coefficient 0 is the constant term, the channel's average light. A coefficient of
            // 0.2 with a reflection intensity of 0.5 gives 0.1, which is converted to gamma unless
            // linear colour space is active.
            rgb[channel] = m_AmbientProbe.GetCoefficient(channel, 0) * m_ReflectionIntensity;
            if (!IsLinearColorSpace())
                rgb[channel] = LinearToGammaSpace(rgb[channel]);
        }
        // The result is kept in a stored field, so it is made finite before it is assigned. Alpha
        // carries the reflection intensity.
        const Vector4f color = FiniteVector(rgb[0], rgb[1], rgb[2], m_ReflectionIntensity);
        m_IndirectSpecularColor = ColorRGBAf(color.x, color.y, color.z, color.w);
    }
    else
        m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
}

// The terms are computed in a separate method with several early returns, so this check covers
// each of its paths.
void RenderSettings::ComputeRenderingAmbientProbe()
{
    ComputeRenderingAmbientProbeTerms();
    // Extreme colours or intensities may overflow: such a term contributes nothing.
    for (float& coefficient : m_RenderingAmbientProbe.sh)
    {
        if (!std::isfinite(coefficient))
            coefficient = 0.0f;
    }
}

// Chooses the ambient source. Skybox mode with a material uses the stored probe scaled by the
// intensity, custom mode uses the stored probe unscaled, and everything else is built from the
// ambient colours. Skybox mode without a material therefore falls back to the flat sky colour.
void RenderSettings::ComputeRenderingAmbientProbeTerms()
{
    const bool hasSkybox = static_cast<Material*>(m_SkyboxMaterial) != nullptr;
    if (m_AmbientMode == kAmbientSkybox && hasSkybox)
    {
        m_RenderingAmbientProbe.SetZero();
        m_RenderingAmbientProbe.AddWeighted(m_AmbientProbe, GammaToLinearSpace(m_AmbientIntensity));
        return;
    }
    if (m_AmbientMode == kAmbientCustom)
    {
        m_RenderingAmbientProbe = m_AmbientProbe;
        return;
    }
    // The probe is built from linear colours whatever the active colour space is, unlike the
    // values in CalculateAmbientValues.
    ColorRGBAf sky = LinearRGB(m_AmbientSkyColor);
    ColorRGBAf equator = LinearRGB(m_AmbientEquatorColor);
    ColorRGBAf ground = LinearRGB(m_AmbientGroundColor);
    // With all three colours equal, the two differences below are zero and only the uniform term
    // remains.
    if (m_AmbientMode == kAmbientFlat || m_AmbientMode == kAmbientSkybox)
        equator = ground = sky;
    m_RenderingAmbientProbe.SetZero();
    // The equator colour is the base, and two opposite vertical lights add the differences to it.
    // Sky 0.5, equator 0.3 and ground 0.1 give a base of 0.3, +0.2 along the up direction and -0.2
    // along the down direction, so negative light colours are normal here.
    m_RenderingAmbientProbe.AddAmbient(equator);
    m_RenderingAmbientProbe.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f),
                                                ColorRGBAf(sky.r - equator.r, sky.g - equator.g, sky.b - equator.b, 0.0f));
    m_RenderingAmbientProbe.AddDirectionalLight(
        Vector3f(0.0f, -1.0f, 0.0f), ColorRGBAf(ground.r - equator.r, ground.g - equator.g, ground.b - equator.b, 0.0f));
}

// Computes the fog built-ins without touching the device. A stored mode outside the three known
// ones counts as no fog, and ApplyFog relies on this when it uses the mode as an array index.
RenderSettings::FogValues RenderSettings::CalculateFogValues() const
{
    FogValues values;
    values.mode = m_Fog ? m_FogMode : kFogNone;
    if (values.mode >= kFogLinear && values.mode <= kFogExponentialSquared)
    {
        const float start = m_LinearFogStart;
        const float end = m_LinearFogEnd;
        const bool linear = values.mode == kFogLinear;
        // Zero for the exponential modes and for a range too small to divide by. In that last case
        // both linear parameters become 0.
        const float inverseRange = linear && std::fabs(end - start) > kLinearFogRangeEpsilon ? 1.0f / (end - start) : 0.0f;
        values.start = FiniteVector(start, start, start, start);
        values.end = FiniteVector(end, end, end, end);
        values.density = FiniteVector(m_FogDensity, m_FogDensity, m_FogDensity, m_FogDensity);
        // In linear mode z times distance plus w is the share of the scene colour that remains.
        // Start 0 and end 300 give z = -1/300 and w = 1: distance 0 yields 1, 150 yields 0.5 and
        // 300 yields 0. The density products in x and y are filled in for all three modes; a
        // density of 0.01 gives about 0.0120 and 0.0144.
        values.params = FiniteVector(m_FogDensity * kExponentialSquaredFogFactor, m_FogDensity * kExponentialFogFactor,
                                     linear ? -inverseRange : 0.0f, linear ? end * inverseRange : 0.0f);
    }
    else
    {
        values.mode = kFogNone;
        values.start = Splat(kNoFogStart);
        values.end = Splat(kNoFogEnd);
        values.density = Splat(0.0f);
        values.params = Splat(0.0f);
    }
    // Set even without fog, so the colour built-in always matches the settings.
    values.color = FiniteVector(IsLinearColorSpace() ? LinearRGB(m_FogColor) : m_FogColor);
    return values;
}

// Converts the colours for the active colour space and passes on all three whatever the ambient
// mode is; the mode matters only for the rendering probe.
RenderSettings::AmbientValues RenderSettings::CalculateAmbientValues() const
{
    const bool linear = IsLinearColorSpace();
    const ColorRGBAf sky = linear ? LinearRGB(m_AmbientSkyColor) : m_AmbientSkyColor;
    const ColorRGBAf equator = linear ? LinearRGB(m_AmbientEquatorColor) : m_AmbientEquatorColor;
    const ColorRGBAf ground = linear ? LinearRGB(m_AmbientGroundColor) : m_AmbientGroundColor;
    AmbientValues values;
    values.sky = FiniteVector(sky);
    values.equator = FiniteVector(equator);
    values.ground = FiniteVector(ground);
    values.indirectSpecular = FiniteVector(m_IndirectSpecularColor);
    // Half of the sky colour, alpha included: a red of 0.4 becomes 0.2.
    values.legacyAmbient = FiniteVector(sky.r * 0.5f, sky.g * 0.5f, sky.b * 0.5f, sky.a * 0.5f);
    return values;
}

// Updates the device's fog vectors and the shared fog keywords. The two are tested separately,
// because either the device or the pass context can be absent.
void RenderSettings::ApplyFog()
{
    const FogValues values = CalculateFogValues();
    if (IsGfxDevicePresent())
    {
        // Each index is looked up once, on the first call that finds a device, and reused
        // afterwards.
        static const int kFogStart = BuiltinVectorIndex("tavix_FogStart");
        static const int kFogEnd = BuiltinVectorIndex("tavix_FogEnd");
        static const int kFogDensity = BuiltinVectorIndex("tavix_FogDensity");
        static const int kFogParams = BuiltinVectorIndex("tavix_FogParams");
        static const int kFogColor = BuiltinVectorIndex("tavix_FogColor");
        GfxDevice& device = GetGfxDevice();
        SetBuiltinVector(device, kFogStart, values.start);
        SetBuiltinVector(device, kFogEnd, values.end);
        SetBuiltinVector(device, kFogDensity, values.density);
        SetBuiltinVector(device, kFogParams, values.params);
        SetBuiltinVector(device, kFogColor, values.color);
    }
    if (g_SharedPassContext != nullptr)
    {
        ShaderKeywordSet& keywords = g_SharedPassContext->keywords;
        // All three are disabled first, so that at most one fog keyword is on after a mode change
        // and none when fog is off.
        for (int keyword : kFogKeywords)
            keywords.Disable(keyword);
        if (values.mode != kFogNone)
            keywords.Enable(kFogKeywords[values.mode - kFogLinear]);
    }
}

void RenderSettings::SetFogEnabledAndApply(bool enabled)
{
    m_Fog = enabled;
    // Changing the flag alone would not reach the shaders before the next full apply; this updates
    // the fog and leaves the other settings alone.
    ApplyFog();
}

// Sends the ambient colours to the device. ApplyRenderSettings does not call this, and the
// indirect specular colour sent here is the one it computed last, so it has to run first after a
// change.
void RenderSettings::SetupAmbient() const
{
    if (!IsGfxDevicePresent())
        return;
    static const int kAmbientSky = BuiltinVectorIndex("tavix_AmbientSky");
    static const int kAmbientEquator = BuiltinVectorIndex("tavix_AmbientEquator");
    static const int kAmbientGround = BuiltinVectorIndex("tavix_AmbientGround");
    static const int kIndirectSpecular = BuiltinVectorIndex("tavix_IndirectSpecColor");
    static const int kLegacyAmbient = BuiltinVectorIndex("glstate_lightmodel_ambient");
    const AmbientValues values = CalculateAmbientValues();
    GfxDevice& device = GetGfxDevice();
    SetBuiltinVector(device, kAmbientSky, values.sky);
    SetBuiltinVector(device, kAmbientEquator, values.equator);
    SetBuiltinVector(device, kAmbientGround, values.ground);
    SetBuiltinVector(device, kIndirectSpecular, values.indirectSpecular);
    SetBuiltinVector(device, kLegacyAmbient, values.legacyAmbient);
}

// Mode 0 updates halos and flares, 1 only halos and 2 only flares; another value updates nothing.
void RenderSettings::RefreshLightHalosAndFlares(int mode)
{
    LightManager* manager = GetLightManager();
    if (manager == nullptr)
        return;
    for (const LightManager::Node* node = manager->Begin(); node != manager->End(); node = node->next)
    {
        // A list node can be without an owning light, and then there is nothing to update.
        if (node->owner == nullptr)
            continue;
        if (mode == 0 || mode == 1)
            node->owner->UpdateHalo();
        if (mode == 0 || mode == 2)
            node->owner->UpdateFlare();
    }
}

Texture2D* RenderSettings::GetSpotCookie() const
{
    return m_SpotCookie;
}

// An assigned sun takes precedence; otherwise the light manager picks its main directional light.
// The result is null when there is no manager and can be null when no light qualifies, so callers
// must check it.
SharedLightData* RenderSettings::GetSun() const
{
    if (Light* sun = m_Sun)
        return &sun->GetSharedLightData();
    LightManager* manager = GetLightManager();
    return manager != nullptr ? manager->FindMainDirectionalLight(false) : nullptr;
}

RenderSettings* GetRenderSettings()
{
    // The cast keeps an object of another type in the slot from being used as render settings.
    // Callers have to expect null.
    return DynamicObjectCast<RenderSettings>(GetManagerBySlot(kRenderSettingsSlot));
}

// Share of fog at a distance, from 0 at the camera towards 1 far away. Density 0.01 at distance
// 100 gives x = 1 and a result of about 0.632; at distance 200 it is about 0.982.
float ExponentialSquaredFogAmount(float density, float distance)
{
    const float x = density * distance;
    return 1.0f - std::exp(-(x * x));
}
