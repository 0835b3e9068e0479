/*
 * Keeps a list of quality levels, loads and saves it, and pushes the current level into the
 * texture system and the LOD selection manager. Loaded data passes through Transfer, which also
 * converts older layouts. CheckConsistency then brings values and index into range, and
 * OnAfterLoad lets the player's preference override the stored index before ApplySettings runs. A
 * callback registered at class initialization applies the level again after each scene load. The
 * free functions at the end read the current level and fall back to default values while no
 * manager exists.
 */
#include "Runtime/Meshes/QualitySettings.h"

#include <algorithm>
#include <optional>

#include "Platform/Shell/UserDefaults.h"

#include "Runtime/Meshes/LODSelectionManager.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"
#include "Runtime/Textures/Texture.h"

TAVIX_IMPLEMENT_OBJECT(QualitySettings, 47, .initialize = &QualitySettings::InitializeClass,
                       .cleanup = &QualitySettings::CleanupClass)

namespace
{
// Version 2 stores vSyncCount where version 1 had the flag syncToVBL; QualitySetting::Transfer
// converts between them.
constexpr int kQualitySettingVersion = 2;
constexpr TransferMetaFlags kHideInEditor = 1;
constexpr int kMaximumTextureQuality = 10;
constexpr int kMaximumLODLevelLimit = 7;
constexpr float kMinimumLODBias = 0.01f;
// These three are starting values for the per-platform indices read from data of version 4 or
// older.
constexpr int kDefaultStandaloneQuality = 3;
constexpr int kDefaultWebPlayerQuality = 3;
constexpr int kDefaultMobileQuality = 2;

// A row of the built-in table. It holds just the fields that differ between the built-in levels;
// MakeBuiltinQualityLevel leaves the rest at the QualitySetting defaults.
struct BuiltinLevelValues
{
    // Serves both as the level's display name and as the record name TransferLegacyLevels looks
    // up, so renaming a level here would stop old data from matching.
    const char* name;
    int32_t pixelLightCount, shadows, shadowResolution, shadowCascades;
    float shadowDistance;
    int32_t blendWeights, textureQuality, anisotropicTextures, antiAliasing, vSyncCount;
    bool softParticles, softVegetation, realtimeReflectionProbes, billboardsFaceCameraPosition;
    float lodBias;
    int32_t particleRaycastBudget;
};

// Rows are initialized by position, so their values must follow the member order of
// BuiltinLevelValues. Row order matters too: kQualityLevelGood and stored indices refer to it.
constexpr BuiltinLevelValues kBuiltinLevels[kBuiltinQualityLevelCount] = {
    {"Fastest", 0, 0, 0, 1, 15.0f, 1, 1, 0, 0, 0, false, false, false, false, 0.3f, 4},
    {"Fast", 0, 0, 0, 1, 20.0f, 2, 0, 0, 0, 0, false, false, false, false, 0.4f, 16},
    {"Simple", 1, 1, 0, 1, 20.0f, 2, 0, 1, 0, 1, false, false, false, false, 0.7f, 64},
    {"Good", 2, 2, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true, true, true, 1.0f, 256},
    {"Beautiful", 3, 2, 2, 2, 70.0f, 4, 0, 2, 2, 1, true, true, true, true, 1.5f, 1024},
    {"Fantastic", 4, 2, 2, 4, 150.0f, 4, 0, 2, 2, 1, true, true, true, true, 2.0f, 4096},
};

// The upper bound is applied last, so it wins if high is below low. Callers that pass a count
// minus one therefore make sure the list isn't empty.
int32_t ClampInt(int32_t value, int32_t low, int32_t high)
{
    return std::min(std::max(value, low), high);
}

// Rounds down to a sample count of 0, 2, 4 or 8: 1 becomes 0, 3 becomes 2, 6 becomes 4 and 16
// becomes 8.
int32_t SupportedAntiAliasing(int32_t samples)
{
    if (samples <= 1)
        return 0;
    if (samples < 4)
        return 2;
    if (samples < 8)
        return 4;
    return 8;
}

// Repairs one level in place, whatever the loaded data held. Integers are clamped to their range,
// and values that lie inside it but aren't supported are then rounded down.
void ClampLevel(QualitySetting& level)
{
    level.pixelLightCount = std::max(level.pixelLightCount, 0);
    level.shadows = ClampInt(level.shadows, 0, 2);
    level.shadowResolution = ClampInt(level.shadowResolution, 0, 3);
    level.shadowProjection = ClampInt(level.shadowProjection, 0, 1);
    level.shadowCascades = ClampInt(level.shadowCascades, 1, 4);
    // The range 1 to 4 still lets 3 through, which isn't a valid cascade count, so it drops to 2.
    // Blend weights below follow the same rule.
    if (level.shadowCascades == 3)
        level.shadowCascades = 2;
    level.antiAliasing = SupportedAntiAliasing(level.antiAliasing);
    // The negated comparison also catches NaN, for which each ordered comparison is false;
    // std::max(value, 0.0f) would keep the NaN.
    if (!(level.shadowDistance >= 0.0f))
        level.shadowDistance = 0.0f;
    if (!(level.shadowNearPlaneOffset >= 0.0f))
        level.shadowNearPlaneOffset = 0.0f;
    level.blendWeights = ClampInt(level.blendWeights, 1, 4);
    if (level.blendWeights == 3)
        level.blendWeights = 2;
    level.textureQuality = ClampInt(level.textureQuality, 0, kMaximumTextureQuality);
    level.anisotropicTextures = ClampInt(level.anisotropicTextures, 0, 2);
    level.vSyncCount = ClampInt(level.vSyncCount, 0, 2);
    // Keeps the bias at 0.01 or more, so zero, negative and NaN values never reach the LOD
    // selection manager from a checked level.
    if (!(level.lodBias > kMinimumLODBias))
        level.lodBias = kMinimumLODBias;
    level.maximumLODLevel = ClampInt(level.maximumLODLevel, 0, kMaximumLODLevelLimit);
}

// Looks the manager up on each call instead of holding a pointer, because a scene can finish
// loading while none exists.
void ApplyAfterSceneLoad(int /*sceneHandle*/, void* /*loadedObjects*/, int /*loadingMode*/)
{
    if (QualitySettings* settings = GetQualitySettingsPtr())
        settings->ApplySettings();
}

// The level list the way old data names its records: six built-in levels read field by field.
template <class TransferFunction>
void TransferLegacyLevels(TransferFunction& transfer, QualityLevelList& levels, bool beforeProjection)
{
    // Drops whatever the list held before, so that the result is exactly six levels in table
    // order.
    levels.clear();
    for (int i = 0; i < kBuiltinQualityLevelCount; ++i)
    {
        // The built-in row supplies the starting values that the stored record is read over.
        QualitySetting level = MakeBuiltinQualityLevel(i);
        TransferNestedRecord(transfer, kBuiltinLevels[i].name, "QualitySetting", &level, kNoTransferMetaFlags,
                             [&](auto& fields) { level.Transfer(fields); });
        // Has to follow the read: the level starts with stable fit (1), while data of version 2 or
        // older gets close fit (0).
        if (beforeProjection)
            level.shadowProjection = 0;
        levels.push_back(level);
    }
}
} // namespace

QualitySetting MakeBuiltinQualityLevel(int index)
{
    // An index outside the table picks the nearest end: -1 gives "Fastest" and 9 gives
    // "Fantastic".
    const BuiltinLevelValues& v = kBuiltinLevels[ClampInt(index, 0, kBuiltinQualityLevelCount - 1)];
    QualitySetting level;
    level.name = v.name;
    level.pixelLightCount = v.pixelLightCount;
    level.shadows = v.shadows;
    level.shadowResolution = v.shadowResolution;
    level.shadowCascades = v.shadowCascades;
    level.shadowDistance = v.shadowDistance;
    level.blendWeights = v.blendWeights;
    level.textureQuality = v.textureQuality;
    level.anisotropicTextures = v.anisotropicTextures;
    level.antiAliasing = v.antiAliasing;
    level.vSyncCount = v.vSyncCount;
    level.softParticles = v.softParticles;
    level.softVegetation = v.softVegetation;
    level.realtimeReflectionProbes = v.realtimeReflectionProbes;
    level.billboardsFaceCameraPosition = v.billboardsFaceCameraPosition;
    level.lodBias = v.lodBias;
    level.particleRaycastBudget = v.particleRaycastBudget;
    return level;
}

// Field order is the stored layout, so moving, adding or removing a field changes the format and
// needs a version step. The alignment calls follow the name and the run of bools, whose sizes
// needn't be multiples of four.
template <class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    TransferClassVersion(transfer, kQualitySettingVersion);
    transfer.Transfer(name, "name");
    TransferAlign(transfer);
    transfer.Transfer(pixelLightCount, "pixelLightCount");
    transfer.Transfer(shadows, "shadows");
    transfer.Transfer(shadowResolution, "shadowResolution");
    transfer.Transfer(shadowProjection, "shadowProjection");
    transfer.Transfer(shadowCascades, "shadowCascades");
    transfer.Transfer(shadowDistance, "shadowDistance");
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset");
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split");
    TransferVector3Value(transfer, shadowCascade4Split, "shadowCascade4Split");
    transfer.Transfer(blendWeights, "blendWeights");
    transfer.Transfer(textureQuality, "textureQuality");
    transfer.Transfer(anisotropicTextures, "anisotropicTextures");
    transfer.Transfer(antiAliasing, "antiAliasing");
    transfer.Transfer(softParticles, "softParticles");
    transfer.Transfer(softVegetation, "softVegetation", kHideInEditor);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes");
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition");
    TransferAlign(transfer);
    // StoredVersionAtMost is asked just of the converting reader, so this branch is compiled for
    // that type alone; other transfer types handle the current layout.
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        if (transfer.StoredVersionAtMost(1))
        {
            // The old on/off flag maps to a count: true becomes 1, false becomes 0.
            bool syncToVBL = false;
            transfer.Transfer(syncToVBL, "syncToVBL");
            vSyncCount = syncToVBL ? 1 : 0;
        }
        else
        {
            transfer.Transfer(vSyncCount, "vSyncCount");
        }
    }
    else
    {
        transfer.Transfer(vSyncCount, "vSyncCount");
    }
    transfer.Transfer(lodBias, "lodBias");
    transfer.Transfer(maximumLODLevel, "maximumLODLevel");
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget");
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice");
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize");
    TransferAlign(transfer);
}

QualitySettings::QualitySettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_QualitySettings(LabelAllocator<QualitySetting>(label))
{
}

void QualitySettings::InitializeClass()
{
    EngineCallbackTable::Instance().sceneLoadCompleteCallbacks().Register(&ApplyAfterSceneLoad, nullptr, nullptr);
}

void QualitySettings::CleanupClass()
{
    // Names the same function and null user data as the registration, so the two calls must change
    // together.
    EngineCallbackTable::Instance().sceneLoadCompleteCallbacks().Unregister(&ApplyAfterSceneLoad, nullptr);
}

void QualitySettings::Reset()
{
    Super::Reset();
    m_QualitySettings.clear();
    for (int i = 0; i < kBuiltinQualityLevelCount; ++i)
        m_QualitySettings.push_back(MakeBuiltinQualityLevel(i));
    m_CurrentQuality = kBuiltinQualityLevelCount - 1;
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Guarantees at least one level, which gives the index clamp below a valid upper bound of 0 or
    // more.
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(MakeBuiltinQualityLevel(kQualityLevelGood));
    for (QualitySetting& level : m_QualitySettings)
        ClampLevel(level);
    m_CurrentQuality = ClampInt(m_CurrentQuality, 0, GetLevelCount() - 1);
}

void QualitySettings::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    // The player preference, read where the preferences keep it (the key has no '@' to convert); only
    // an integer value counts.
    const std::optional<int64_t> stored = UserDefaults::Standard().GetInteger(kGraphicsQualityPreference);
    // An integer preference takes precedence over the serialized index. With six levels, a
    // preference of 9 ends up as 5 and one of -2 as 0.
    const int32_t preferred = stored ? static_cast<int32_t>(*stored) : m_CurrentQuality;
    // An empty list (a load that skipped the consistency check) keeps index 0 and applies nothing.
    m_CurrentQuality = m_QualitySettings.empty() ? 0 : ClampInt(preferred, 0, GetLevelCount() - 1);
    ApplySettings();
}

void QualitySettings::ApplySettings()
{
    if (m_QualitySettings.empty())
        return;
    const QualitySetting& level = GetCurrent();
    Texture::SetAnisotropicFilteringMode(level.anisotropicTextures, false);
    Texture::SetMasterTextureLimit(level.textureQuality, true);
    // In play state the higher of the level's own limit and the stripped limit wins: 0 and 2 give
    // 2. Otherwise the stripped limit is ignored.
    int maximumLOD = level.maximumLODLevel;
    if (GetGlobalPlayStateFlag())
        maximumLOD = std::max(maximumLOD, m_StrippedMaximumLODLevel);
    // The LOD manager may not exist yet; the texture settings above are applied regardless.
    if (LODSelectionManager* lod = GetLODSelectionManager())
    {
        lod->SetLODBias(level.lodBias);
        lod->SetMaximumLODLevel(maximumLOD);
    }
}

const QualitySetting& QualitySettings::GetCurrent() const
{
    // The check is needed because SetCurrentIndexUnchecked stores any index. It covers the empty
    // list as well, where a count of 0 makes even index 0 fail.
    if (m_CurrentQuality < 0 || m_CurrentQuality >= GetLevelCount())
        return m_EmptyListLevel;
    return m_QualitySettings[static_cast<size_t>(m_CurrentQuality)];
}

QualitySetting& QualitySettings::GetCurrentMutable()
{
    // With an index outside the list, the caller's writes land in the fallback member, and the
    // list stays unchanged.
    if (m_CurrentQuality < 0 || m_CurrentQuality >= GetLevelCount())
        return m_EmptyListLevel;
    return m_QualitySettings[static_cast<size_t>(m_CurrentQuality)];
}

template <class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferClassVersion(transfer, kClassVersion);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
    TransferArrayOf(transfer, m_QualitySettings, "m_QualitySettings", "vector", [](TransferFunction& t, QualitySetting& level) {
        TransferNestedRecord(t, "data", "QualitySetting", &level, kNoTransferMetaFlags, [&](auto& fields) { level.Transfer(fields); });
    });
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        // Runs before the version 4 step below, which relies on the six levels being in the list
        // already. Version 2 or older also asks for the projection override.
        if (transfer.StoredVersionAtMost(3))
            TransferLegacyLevels(transfer, m_QualitySettings, transfer.StoredVersionAtMost(2));
        // Data this old kept one default index per platform. All four are read, and the mobile one
        // becomes the current level, until OnAfterLoad applies a stored preference.
        if (transfer.StoredVersionAtMost(4))
        {
            int32_t standalone = kDefaultStandaloneQuality;
            int32_t webPlayer = kDefaultWebPlayerQuality;
            int32_t mobile = kDefaultMobileQuality;
            int32_t editor = 0;
            transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
            transfer.Transfer(webPlayer, "m_DefaultWebPlayerQuality");
            transfer.Transfer(mobile, "m_DefaultMobileQuality");
            transfer.Transfer(editor, "m_EditorQuality");
            m_CurrentQuality = mobile;
            // Built-in names are restored just when the count matches the table, which also keeps
            // both indices in bounds; a list of another length keeps its own names.
            if (m_QualitySettings.size() == kBuiltinQualityLevelCount)
            {
                for (int i = 0; i < kBuiltinQualityLevelCount; ++i)
                    m_QualitySettings[static_cast<size_t>(i)].name = kBuiltinLevels[i].name;
            }
        }
    }
}

TAVIX_IMPLEMENT_TRANSFER(QualitySettings)
TAVIX_IMPLEMENT_JSON_TRANSFER(QualitySettings)

QualitySettings* GetQualitySettingsPtr()
{
    return DynamicObjectCast<QualitySettings>(GetManagerBySlot(kQualitySettingsSlot));
}

const QualitySetting& GetCurrentQualityLevel()
{
    // Static, so the returned reference stays valid after the call. It is built once and shared by
    // all callers that find no manager.
    static const QualitySetting kDefaultLevel;
    const QualitySettings* settings = GetQualitySettingsPtr();
    return settings != nullptr ? settings->GetCurrent() : kDefaultLevel;
}

float GetCurrentShadowDistance()
{
    // Without a manager this yields the struct's default of 15.
    return GetCurrentQualityLevel().shadowDistance;
}

bool GetSoftVegetationEnabled()
{
    return GetCurrentQualityLevel().softVegetation;
}

int GetCurrentAntiAliasing()
{
    return GetCurrentQualityLevel().antiAliasing;
}
