/*
 * Hands out the engine's effect materials, building one on first request and finding it again
 * later through a cached instance ID. Five getters share one helper that takes the shader from a
 * graphics settings entry or looks it up by name; the depth-normals getter has no such entry and
 * does its own lookup. The caches are plain statics without a lock, so the calls belong on one
 * thread. Clearing the IDs, which is also registered as clean-up, makes the next request build
 * again.
 */
#include "Runtime/Cameras/LightEffectMaterials.h"

#include "Runtime/Cameras/GraphicsSettings.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/PPtr.h"

namespace
{
constexpr unsigned kMaterialHideFlags = 61;
constexpr int kRequiredPassCount = 1;
// The deferred shading shader's lights and final pass; the legacy lighting shader's LDR and HDR lights.
constexpr int kDeferredShadingPassCount = 2;
constexpr int32_t kSwitchedOff = 0;

// Instance IDs, not pointers: a material destroyed elsewhere resolves to null and is built again.
// 0 means none is cached.
int32_t s_HaloMaterial = 0;
int32_t s_FlareMaterial = 0;
int32_t s_DeferredShadingMaterial = 0;
int32_t s_LegacyDeferredMaterial = 0;
int32_t s_DeferredReflectionsMaterial = 0;
int32_t s_CombineDepthNormalsMaterial = 0;

const InitCleanupRegistrar s_MaterialCleanup(nullptr, [](void*) { ForgetLightEffectMaterials(); }, 0);

// Counts the passes of the first sub-shader; a shader without a runtime form or sub-shader gives 0
// and so fails a requirement of one pass.
int PassCount(Shader& shader)
{
    const ShadeForm::ParsedShader* form = shader.GetRuntimeForm();
    if (form == nullptr || form->GetSubShaderCount() == 0)
        return 0;
    return form->GetSubShader(0).GetPassCount();
}

// The cache is read before the settings, so a changed entry takes effect only after the cache is
// cleared or the material is gone.
Material* GetEffectMaterial(int32_t& cache, unsigned builtinType, const char* ownShaderName, int requiredPasses = kRequiredPassCount)
{
    if (Material* material = PPtr<Material>(cache))
        return material;
    Shader* shader = nullptr;
    if (const GraphicsSettings* settings = GetGraphicsSettings())
    {
        const BuiltinShaderSettings& entry = settings->GetBuiltinShaderSettings(builtinType);
        // Leaves before the lookup by name, so a switched-off entry does not end up with the
        // engine's shader.
        if (entry.m_Mode == kSwitchedOff)
            return nullptr;
        shader = entry.m_Shader;
    }
    if (shader == nullptr)
        shader = ScriptMapper::FindShader(GetScriptMapper(), ownShaderName);
    if (shader == nullptr)
        return nullptr;
    // A one-pass shader for deferred shading, which asks for two, is refused here. Nothing is
    // cached, so the next call checks and logs again.
    if (PassCount(*shader) < requiredPasses)
    {
        ErrorStringObject(Format("This custom render path shader needs to have at least %i passes.", requiredPasses),
                          shader->GetInstanceID());
        return nullptr;
    }
    Material* material = Material::CreateMaterial(shader, kMaterialHideFlags);
    cache = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}
} // namespace

Material* GetHaloMaterial()
{
    return GetEffectMaterial(s_HaloMaterial, GraphicsSettings::kLightHalo, "Hidden/Internal-Halo");
}

Material* GetLensFlareMaterial()
{
    return GetEffectMaterial(s_FlareMaterial, GraphicsSettings::kLensFlare, "Hidden/Internal-Flare");
}

Material* GetDeferredShadingMaterial()
{
    return GetEffectMaterial(s_DeferredShadingMaterial, GraphicsSettings::kDeferredShading, "Hidden/Internal-DeferredShading",
                             kDeferredShadingPassCount);
}

Material* GetDeferredReflectionsMaterial()
{
    return GetEffectMaterial(s_DeferredReflectionsMaterial, GraphicsSettings::kDeferredReflections,
                             "Hidden/Internal-DeferredReflections");
}

Material* GetLegacyDeferredLightingMaterial()
{
    return GetEffectMaterial(s_LegacyDeferredMaterial, GraphicsSettings::kLegacyDeferredLighting, "Hidden/Internal-PrePassLighting",
                             kDeferredShadingPassCount);
}

Material* GetCombineDepthNormalsMaterial()
{
    if (Material* material = PPtr<Material>(s_CombineDepthNormalsMaterial))
        return material;
    // Unlike the shared helper, this path stays silent when the shader has too few passes.
    Shader* shader = ScriptMapper::FindShader(GetScriptMapper(), "Hidden/Internal-CombineDepthNormals");
    if (shader == nullptr || PassCount(*shader) < kRequiredPassCount)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kMaterialHideFlags);
    s_CombineDepthNormalsMaterial = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void ForgetLightEffectMaterials()
{
    // Drops the IDs only; the materials themselves are not destroyed here.
    s_HaloMaterial = s_FlareMaterial = s_DeferredShadingMaterial = s_LegacyDeferredMaterial = s_CombineDepthNormalsMaterial =
        s_DeferredReflectionsMaterial = 0;
}
