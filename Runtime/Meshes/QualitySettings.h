#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/GameManager.h"

// One quality level: rendering trade-offs read by the engine from the current level. The defaults are
// those of the built-in level "Fastest".
struct QualitySetting
{
    core::string name = "Fastest";
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;          // 0 disable, 1 hard only, 2 all
    int32_t shadowResolution = 0; // 0 .. 3
    int32_t shadowProjection = 1; // 0 close fit, 1 stable fit
    int32_t shadowCascades = 1;   // 1, 2 or 4
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split = Vector3f(1.0f / 15.0f, 3.0f / 15.0f, 7.0f / 15.0f);
    int32_t blendWeights = 1;        // 1, 2 or 4
    int32_t textureQuality = 1;      // top mip levels skipped, 0 .. 10
    int32_t anisotropicTextures = 0; // 0 disabled, 1 per texture, 2 forced
    int32_t antiAliasing = 0;        // 0, 2, 4 or 8
    int32_t vSyncCount = 0;          // 0 .. 2
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0; // 0 .. 7
    int32_t particleRaycastBudget = 4;
    int32_t asyncUploadTimeSlice = 2;
    int32_t asyncUploadBufferSize = 4;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

using QualityLevelList = std::vector<QualitySetting, LabelAllocator<QualitySetting>>;

// The six built-in levels, 0 "Fastest" .. 5 "Fantastic".
constexpr int kBuiltinQualityLevelCount = 6;
constexpr int kQualityLevelGood = 3;
QualitySetting MakeBuiltinQualityLevel(int index);

// The quality levels of the player (manager slot 11) and the current one, chosen at load from the
// "TavixGraphicsQuality" preference and applied then and after every scene load: the texture system's
// anisotropic mode and master texture limit, the LOD selection manager's bias and maximum level.
// Main thread.
class QualitySettings : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(QualitySettings, GlobalGameManager)
    TAVIX_DECLARE_TRANSFER(QualitySettings)

public:
    static constexpr int kClassVersion = 5;

    QualitySettings(MemoryLabel label, ObjectCreationMode mode);

    static void InitializeClass();
    static void CleanupClass();

    // The six built-in levels, current level 5.
    void Reset() override;
    // A non-empty list, every level clamped into its range, the current index within the list.
    void CheckConsistency() override;
    // The preference's level (clamped), then ApplySettings.
    void OnAfterLoad(unsigned modeFlags) override;
    // Pushes the current level into the texture system and the LOD selection manager.
    void ApplySettings();

    // The current level; a fixed "Fastest" record while the list is empty.
    const QualitySetting& GetCurrent() const;
    QualitySetting& GetCurrentMutable();
    int GetCurrentIndex() const { return m_CurrentQuality; }
    int GetLevelCount() const { return static_cast<int>(m_QualitySettings.size()); }
    const QualitySetting& GetLevel(int index) const { return m_QualitySettings[static_cast<size_t>(index)]; }
    QualityLevelList& GetLevels() { return m_QualitySettings; }
    void SetCurrentIndexUnchecked(int index) { m_CurrentQuality = index; }
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    void SetStrippedMaximumLODLevel(int level) { m_StrippedMaximumLODLevel = level; }
    // Stores max(distance, 0) in the current level (a NaN stores 0).
    void SetShadowDistance(float distance) { GetCurrentMutable().shadowDistance = distance > 0.0f ? distance : 0.0f; }

private:
    QualityLevelList m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel = 0;
    int32_t m_CurrentQuality = 0;
    QualitySetting m_EmptyListLevel;
};

// The manager in slot 11, or null.
QualitySettings* GetQualitySettingsPtr();
// The current level; the built-in defaults while no manager is loaded.
const QualitySetting& GetCurrentQualityLevel();
float GetCurrentShadowDistance();
// The current level's "softVegetation" flag.
bool GetSoftVegetationEnabled();

// The anti-aliasing sample count of the current level (0, 2, 4 or 8).
int GetCurrentAntiAliasing();

// The preference that selects the level at load.
constexpr const char* kGraphicsQualityPreference = "TavixGraphicsQuality";
