#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

class Cubemap;
class Light;
class Material;
class SharedLightData;
class Texture2D;

// The built-in resource (a Texture2D) that spot lights without a cookie of their own take.
constexpr const char* kSoftSpotCookieName = "Soft.psd";

// A scene's fog, ambient light, skybox, halo and flare, default reflection and sun (manager slot 25).
// Applying it pushes fog and ambient to the device's built-in values and the global keywords and
// sheet, computes the ambient probe that rendering uses and the indirect specular colour. Its class
// start-up also creates the light manager and registers the apply step for active-scene changes.
// Main thread.
class RenderSettings : public LevelGameManager
{
    TAVIX_DECLARE_OBJECT(RenderSettings, LevelGameManager)
    TAVIX_DECLARE_TRANSFER(RenderSettings)

public:
    static constexpr int kClassVersion = 7;

    enum AmbientMode : int32_t
    {
        kAmbientSkybox = 0,
        kAmbientTrilight = 1,
        kAmbientFlat = 3,
        kAmbientCustom = 4,
    };
    enum FogMode : int32_t
    {
        kFogNone = 0,
        kFogLinear = 1,
        kFogExponential = 2,
        kFogExponentialSquared = 3,
    };

    RenderSettings(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    // Clamps fog density and halo strength to [0, 1], the reflection resolution to 2 or more, the
    // bounces to [1, 5] and the linear fog end to 0.01 beyond its start; non-finite stored values take
    // their reset values first.
    void CheckConsistency() override;
    // Applies itself when it is the manager in slot 25.
    void OnAfterLoad(unsigned modeFlags) override;

    void ApplyRenderSettings();
    // Only the fog state, after storing the flag.
    void SetFogEnabledAndApply(bool enabled);
    // The ambient colours into the device's built-in values (forward rendering, before drawing).
    void SetupAmbient() const;
    // For halos and flares of every light of the light manager: 0 both, 1 halos, 2 flares.
    void RefreshLightHalosAndFlares(int mode);

    // The device's fog and ambient built-in values as applying and SetupAmbient write them (always
    // finite); mode is the effective fog mode.
    struct FogValues
    {
        int32_t mode;
        Vector4f start, end, density, params, color;
    };
    struct AmbientValues
    {
        Vector4f sky, equator, ground, indirectSpecular, legacyAmbient;
    };
    FogValues CalculateFogValues() const;
    AmbientValues CalculateAmbientValues() const;

    const ColorRGBAf& GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    Texture2D* GetSpotCookie() const;
    // The sun's light data: the stored sun's, else the manager's main directional light.
    SharedLightData* GetSun() const;
    const SphericalHarmonicsL2& GetAmbientProbe() const { return m_AmbientProbe; }
    const SphericalHarmonicsL2& GetRenderingAmbientProbe() const { return m_RenderingAmbientProbe; }
    const ColorRGBAf& GetIndirectSpecularColor() const { return m_IndirectSpecularColor; }

    ColorRGBAf m_AmbientSkyColor;
    ColorRGBAf m_AmbientEquatorColor;
    ColorRGBAf m_AmbientGroundColor;
    SphericalHarmonicsL2 m_AmbientProbe;
    float m_AmbientIntensity;
    int32_t m_AmbientMode;
    SphericalHarmonicsL2 m_RenderingAmbientProbe;
    float m_HaloStrength;
    float m_FlareStrength;
    float m_FlareFadeSpeed;
    bool m_Fog;
    int32_t m_FogMode;
    ColorRGBAf m_FogColor;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    float m_FogDensity;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Material> m_SkyboxMaterial;
    float m_ReflectionIntensity;
    int32_t m_DefaultReflectionMode;
    int32_t m_DefaultReflectionResolution;
    int32_t m_ReflectionBounces;
    PPtr<Cubemap> m_CustomReflection;
    PPtr<Cubemap> m_GeneratedSkyboxReflection;
    PPtr<Light> m_Sun;
    ColorRGBAf m_IndirectSpecularColor;

private:
    static void InitializeClass();
    static void CleanupClass();
    // The table's reset values, the spot cookie cleared.
    void SetResetValues();
    void ApplyFog();
    void ComputeRenderingAmbientProbe();
    void ComputeRenderingAmbientProbeTerms();
};

// The manager in slot 25, or null.
RenderSettings* GetRenderSettings();
// 1 - exp(-(density x distance)²).
float ExponentialSquaredFogAmount(float density, float distance);
