#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

class Material;
class Shader;

// Which shader one built-in rendering pass uses. Mode 0 turns the depth-normals and motion-vector
// passes off; the other passes take the shader whenever it resolves.
struct BuiltinShaderSettings
{
    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int32_t m_Mode = 1;
    PPtr<Shader> m_Shader;
};

// The defaults of one graphics tier.
struct TierGraphicsSettings
{
    static const char* GetTypeString() { return "TierGraphicsSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int32_t renderingPath = 0; // the camera's rendering path numbers
    bool useCascadedShadowMaps = false;
};

// A reference to a shader variant collection, held by instance id (the collection class arrives with
// shader warm-up).
struct ShaderVariantCollectionReference
{
    static const char* GetTypeString() { return "PPtr<ShaderVariantCollection>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPPtrInstanceID(instanceID, transfer);
    }

    int32_t instanceID = 0;
};

// The project's graphics settings (manager slot 6): the shader of each built-in pass, the shaders and
// variant collections of the build, the default sprite material, and per graphics tier the default
// rendering path and cascaded shadows. Its class initialisation creates the camera registry, its
// class clean-up destroys it. Its content does not change at run time. Main thread.
class GraphicsSettings : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(GraphicsSettings, GlobalGameManager)
    TAVIX_DECLARE_TRANSFER(GraphicsSettings)

public:
    enum BuiltinShaderType
    {
        kDeferredShading = 0,
        kDeferredReflections = 1,
        kLegacyDeferredLighting = 2,
        kScreenSpaceShadows = 3,
        kDepthNormals = 4,
        kMotionVectors = 5,
        kLightHalo = 6,
        kLensFlare = 7,
        kBuiltinShaderTypeCount = 8,
    };
    static constexpr int kTierCount = 3;
    static constexpr int kClassVersion = 9;

    GraphicsSettings(MemoryLabel label, ObjectCreationMode mode);

    // All eight modes 1 and every tier forward-less (path 0, no cascades); references stay.
    void ApplyCreationDefaults() override;
    void OnAfterLoad(unsigned /*modeFlags*/) override {}

    // The entry of a built-in pass; a type outside 0..7 answers the deferred-shading entry.
    const BuiltinShaderSettings& GetBuiltinShaderSettings(unsigned type) const;
    BuiltinShaderSettings& GetBuiltinShaderSettings(unsigned type);
    // The sprite renderer's default material; null when forOverride is true.
    PPtr<Material> GetSpritesDefaultMaterial(bool forOverride) const;
    void SetSpritesDefaultMaterial(PPtr<Material> material) { m_SpritesDefaultMaterial = material; }
    const dynamic_array<PPtr<Shader>>& GetAlwaysIncludedShaders() const { return m_AlwaysIncludedShaders; }
    dynamic_array<PPtr<Shader>>& GetAlwaysIncludedShaders() { return m_AlwaysIncludedShaders; }
    const dynamic_array<ShaderVariantCollectionReference>& GetPreloadedShaders() const { return m_PreloadedShaders; }
    dynamic_array<ShaderVariantCollectionReference>& GetPreloadedShaders() { return m_PreloadedShaders; }

    // Tier 0..2 (a tier outside is clamped); the current tier is the device's active shader tier.
    const TierGraphicsSettings& GetTierSettings(int tier) const;
    TierGraphicsSettings& GetTierSettings(int tier);
    const TierGraphicsSettings& GetCurrentTierSettings() const;

    // Warms each preloaded collection that resolves, in order, through the function the collection
    // class installs; an element that does not resolve is skipped. Answers how many were warmed (0
    // while no warm-up function is installed). Engine graphics start-up calls it once.
    using WarmUpFunction = bool (*)(Object& collection);
    static void SetWarmUpFunction(WarmUpFunction function);
    int WarmUpPreloadedShaders() const;

private:
    static void InitializeClass();
    static void CleanupClass();

    BuiltinShaderSettings m_BuiltinShaders[kBuiltinShaderTypeCount];
    dynamic_array<PPtr<Shader>> m_AlwaysIncludedShaders;
    dynamic_array<ShaderVariantCollectionReference> m_PreloadedShaders;
    PPtr<Material> m_SpritesDefaultMaterial;
    TierGraphicsSettings m_TierSettings[kTierCount];
};

// The manager in slot 6, or null.
GraphicsSettings* GetGraphicsSettings();
