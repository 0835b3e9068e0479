/*
 * Stores the project's graphics settings and answers lookups so that an index out of range still
 * yields a valid entry. Transfer defines the stored layout, while ApplyCreationDefaults sets the
 * modes and tiers of a newly created object. The class hooks tie the camera registry's lifetime to
 * this class, and the warm-up function is file-level state shared by all instances, so it must be
 * installed before WarmUpPreloadedShaders can do anything.
 */
#include "Runtime/Cameras/GraphicsSettings.h"

#include <cstring>

#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Serialization/RecordTransfers.h"

TAVIX_IMPLEMENT_OBJECT(GraphicsSettings, 30, .initialize = &GraphicsSettings::InitializeClass,
                       .cleanup = &GraphicsSettings::CleanupClass)

namespace
{
GraphicsSettings::WarmUpFunction s_WarmUpFunction = nullptr;

// With three tiers, -1 becomes 0 and 5 becomes 2, so the result can index m_TierSettings directly.
int ClampTier(int tier)
{
    return tier < 0 ? 0 : tier >= GraphicsSettings::kTierCount ? GraphicsSettings::kTierCount - 1 : tier;
}
} // namespace

template <class TransferFunction>
void BuiltinShaderSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Shader, "m_Shader");
}

template <class TransferFunction>
void TierGraphicsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderingPath, "renderingPath");
    transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
    // The one-byte flag leaves the stream unaligned; padding here lets the next tier start on a
    // boundary.
    TransferAlign(transfer);
}

void GraphicsSettings::InitializeClass()
{
    CreateCameraRegistry();
}

void GraphicsSettings::CleanupClass()
{
    DestroyCameraRegistry();
}

GraphicsSettings::GraphicsSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_AlwaysIncludedShaders(label), m_PreloadedShaders(label)
{
}

void GraphicsSettings::ApplyCreationDefaults()
{
    for (BuiltinShaderSettings& entry : m_BuiltinShaders)
        entry.m_Mode = 1;
    // Assigning a default-constructed value takes the defaults from the struct's own initialisers,
    // so they are kept in one place.
    for (TierGraphicsSettings& tier : m_TierSettings)
        tier = TierGraphicsSettings();
}

const BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(unsigned type) const
{
    // The index is unsigned, so a negative number converted by the caller becomes very large and
    // also ends at entry 0, just as 8 does.
    return m_BuiltinShaders[type < unsigned(kBuiltinShaderTypeCount) ? type : unsigned(kDeferredShading)];
}

BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(unsigned type)
{
    return m_BuiltinShaders[type < unsigned(kBuiltinShaderTypeCount) ? type : unsigned(kDeferredShading)];
}

PPtr<Material> GraphicsSettings::GetSpritesDefaultMaterial(bool forOverride) const
{
    return forOverride ? PPtr<Material>() : m_SpritesDefaultMaterial;
}

const TierGraphicsSettings& GraphicsSettings::GetTierSettings(int tier) const
{
    return m_TierSettings[ClampTier(tier)];
}

TierGraphicsSettings& GraphicsSettings::GetTierSettings(int tier)
{
    return m_TierSettings[ClampTier(tier)];
}

const TierGraphicsSettings& GraphicsSettings::GetCurrentTierSettings() const
{
    // The device's tier goes through the same clamp, so a value outside the stored tiers still
    // finds settings.
    return GetTierSettings(GetGraphicsCaps().activeTier);
}

void GraphicsSettings::SetWarmUpFunction(WarmUpFunction function)
{
    s_WarmUpFunction = function;
}

int GraphicsSettings::WarmUpPreloadedShaders() const
{
    if (s_WarmUpFunction == nullptr)
        return 0;
    int warmed = 0;
    for (const ShaderVariantCollectionReference& reference : m_PreloadedShaders)
    {
        // Id 0 means no reference and is not looked up at all.
        Object* collection = reference.instanceID != 0 ? InstanceIDToObject(reference.instanceID) : nullptr;
        // The class is recognised by its exact name, so an object of a derived class with another
        // name is skipped. The null test must come first, as the type is read from the object.
        if (collection == nullptr || std::strcmp(collection->GetType()->className, "ShaderVariantCollection") != 0)
            continue;
        // A collection whose warm-up returns false is left out of the count, and the loop carries
        // on with the next one.
        if (s_WarmUpFunction(*collection))
            ++warmed;
    }
    return warmed;
}

template <class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The version goes ahead of this class's own fields; changing their order or names below
    // changes the stored form.
    TransferClassVersion(transfer, kClassVersion);
    // Stored order differs from the type numbering: screen-space shadows come before legacy deferred.
    transfer.Transfer(m_BuiltinShaders[kDeferredShading], "m_Deferred");
    transfer.Transfer(m_BuiltinShaders[kDeferredReflections], "m_DeferredReflections");
    transfer.Transfer(m_BuiltinShaders[kScreenSpaceShadows], "m_ScreenSpaceShadows");
    transfer.Transfer(m_BuiltinShaders[kLegacyDeferredLighting], "m_LegacyDeferred");
    transfer.Transfer(m_BuiltinShaders[kDepthNormals], "m_DepthNormals");
    transfer.Transfer(m_BuiltinShaders[kMotionVectors], "m_MotionVectors");
    transfer.Transfer(m_BuiltinShaders[kLightHalo], "m_LightHalo");
    transfer.Transfer(m_BuiltinShaders[kLensFlare], "m_LensFlare");
    TransferRecordArray(transfer, m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    TransferRecordArray(transfer, m_PreloadedShaders, "m_PreloadedShaders");
    transfer.Transfer(m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial");
    // Stored names count tiers from 1 and the array from 0, so index 0 is Tier1. A larger
    // kTierCount would need a line of its own here for each added tier.
    transfer.Transfer(m_TierSettings[0], "m_TierSettings_Tier1");
    transfer.Transfer(m_TierSettings[1], "m_TierSettings_Tier2");
    transfer.Transfer(m_TierSettings[2], "m_TierSettings_Tier3");
}

TAVIX_IMPLEMENT_TRANSFER(GraphicsSettings)
TAVIX_IMPLEMENT_JSON_TRANSFER(GraphicsSettings)

GraphicsSettings* GetGraphicsSettings()
{
    // The slot holds a general manager object, so the cast checks its class; callers have to
    // handle a null answer.
    return DynamicObjectCast<GraphicsSettings>(GetManagerBySlot(kGraphicsSettingsSlot));
}
