/*
 * Chooses the shader keywords, textures and subshader that a renderer's lighting needs just before
 * it is drawn. Lightmap setup writes keywords into the caller's pass context but binds textures
 * straight on the device, while the decode values go into the context's property sheet.
 * Replacement rendering turns a shader into a subshader index by matching tag values, with a
 * sorted cache as a shortcut past the tag lookup. A scope guard puts the device's wireframe state
 * back.
 */
#include "Runtime/GI/RendererLightingSetup.h"

#include <algorithm>

#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"

namespace
{
// Indices 0xFFFE and 0xFFFF both mean no lightmap, so a plain less-than test covers the two.
constexpr uint16_t kFirstNoLightmapIndex = 0xFFFE;
constexpr int32_t kTextureDimension2D = 2;
// Lightmaps modes.
constexpr int32_t kLightmapsModeNonDirectional = 0;
constexpr int32_t kLightmapsModeCombined = 1;
constexpr int32_t kLightmapsModeSeparate = 2;
// The renderer samples a light-probe proxy volume (RendererSnapshot::flags).
constexpr uint16_t kRendererSamplesProxyVolume = 0x2000;

struct LightmapBuiltins
{
    int lightmap = -1, lightmapInd = -1, dynamicLightmap = -1, dynamicDirectionality = -1, dynamicNormal = -1;
    LightmapBuiltins()
    {
        FindBuiltinTexture("tavix_Lightmap", &lightmap);
        FindBuiltinTexture("tavix_LightmapInd", &lightmapInd);
        FindBuiltinTexture("tavix_DynamicLightmap", &dynamicLightmap);
        FindBuiltinTexture("tavix_DynamicDirectionality", &dynamicDirectionality);
        FindBuiltinTexture("tavix_DynamicNormal", &dynamicNormal);
    }
};

// The names are looked up once, on the first call, and the result is shared by later calls.
const LightmapBuiltins& Builtins()
{
    static const LightmapBuiltins s_Builtins;
    return s_Builtins;
}

// The lookup with true comes first and the one with false is used only when it gives a negative
// value, so a tag value of 0 counts as found.
int32_t TagOf(const ShadeForm::ParsedShader& form, int32_t tag)
{
    const int32_t active = form.GetTag(tag, true);
    return active >= 0 ? active : form.GetTag(tag, false);
}
} // namespace

void SetupLightmaps(const SharedLightmapData& data, uint16_t lightmapIndex, uint16_t dynamicLightmapIndex,
                    ShaderPassContext& context)
{
    ShaderKeywordSet& keywords = context.keywords;
    const bool hasLightmap = lightmapIndex < kFirstNoLightmapIndex;
    // Read as signed, 0xFFFF becomes -1, the only value that means no dynamic lightmap here. Other
    // negative values keep the keyword on and bind zero textures further down.
    const int16_t dynamicIndex = static_cast<int16_t>(dynamicLightmapIndex);
    const bool hasDynamic = dynamicIndex != -1;

    // Both directional keywords are cleared first because the context may carry them from an
    // earlier setup; at most one is then enabled.
    keywords.Disable(kKeywordDirLightmapCombined);
    keywords.Disable(kKeywordDirLightmapSeparate);
    if ((hasLightmap || hasDynamic) && data.firstMode != kLightmapsModeSeparate)
    {
        if (data.lightmapsMode == kLightmapsModeSeparate)
            keywords.Enable(kKeywordDirLightmapSeparate);
        else if (data.lightmapsMode == kLightmapsModeCombined)
            keywords.Enable(kKeywordDirLightmapCombined);
    }

    GfxDevice& device = GetGfxDevice();
    const LightmapBuiltins& builtins = Builtins();
    if (!hasLightmap)
    {
        keywords.Disable(kKeywordLightmapOn);
    }
    else
    {
        keywords.Enable(kKeywordLightmapOn);
        // An index past the table, such as 5 with a count of 3, or a null table binds zero
        // textures, yet the lightmap keyword stays on.
        const LightmapTexturePair pair =
            lightmapIndex < data.lightmapCount && data.lightmaps != nullptr ? data.lightmaps[lightmapIndex] : LightmapTexturePair{0, 0};
        device.SetBuiltinTexture(builtins.lightmap, pair.color, kTextureDimension2D);
        device.SetBuiltinTexture(builtins.lightmapInd, pair.directional, kTextureDimension2D);
    }

    // Leaving here keeps whatever dynamic textures were bound before; only the keyword tells the
    // shader not to use them.
    if (!hasDynamic)
    {
        keywords.Disable(kKeywordDynamicLightmapOn);
        return;
    }
    keywords.Enable(kKeywordDynamicLightmapOn);
    const DynamicLightmapTriple triple = dynamicIndex >= 0 && static_cast<size_t>(dynamicIndex) < data.dynamicLightmapCount &&
                                                 data.dynamicLightmaps != nullptr
                                             ? data.dynamicLightmaps[dynamicIndex]
                                             : DynamicLightmapTriple{0, 0, 0};
    device.SetBuiltinTexture(builtins.dynamicLightmap, triple.color, kTextureDimension2D);
    // Directionality is bound for both directional modes, the normal texture for the separate mode
    // alone.
    if (data.lightmapsMode != kLightmapsModeNonDirectional)
        device.SetBuiltinTexture(builtins.dynamicDirectionality, triple.directionality, kTextureDimension2D);
    if (data.lightmapsMode == kLightmapsModeSeparate)
        device.SetBuiltinTexture(builtins.dynamicNormal, triple.normal, kTextureDimension2D);
}

void SetLightmapDecodeValues(const Vector4f& staticDecode, const Vector4f& dynamicDecode, ShaderPassContext& context)
{
    static const FastPropertyName s_Static = ShaderPropertyID("tavix_Lightmap_HDR");
    static const FastPropertyName s_Dynamic = ShaderPropertyID("tavix_DynamicLightmap_HDR");
    context.properties.SetVector(s_Static, staticDecode, 0);
    context.properties.SetVector(s_Dynamic, dynamicDecode, 0);
}

bool RendererUsesLightProbes(const RendererSnapshot& renderer, int lightProbeMode, uint32_t flags)
{
    // A valid static or dynamic lightmap index rules out probes, including the proxy volume case
    // below.
    if (renderer.lightmapIndex < kFirstNoLightmapIndex || renderer.dynamicLightmapIndex < kFirstNoLightmapIndex)
        return false;
    if ((renderer.lightProbeUsage & kLightProbeUsageMask) != kLightProbeUsageOff && lightProbeMode == 1)
        return true;
    // A proxy volume counts only if the renderer asks for it and the caller's flags allow it,
    // whatever the probe mode.
    return (renderer.flags & kRendererSamplesProxyVolume) != 0 && (flags & kLightProbeFlagProxyVolumes) != 0;
}

int32_t FindReplacementSubShader(const Shader* shader, const Shader* replacementShader, int32_t tag, int32_t tagValue)
{
    // Without a replacement the shader's own active subshader is used; with a replacement but a
    // negative tag, its subshader 0 is taken without matching.
    if (replacementShader == nullptr || tag < 0)
        return replacementShader != nullptr ? 0 : Shader::GetActiveSubShaderIndex(shader);
    if (tagValue < 0)
    {
        const ShadeForm::ParsedShader* form = shader != nullptr ? shader->GetRuntimeForm() : nullptr;
        tagValue = form != nullptr ? TagOf(*form, tag) : -1;
        // The shader lacks the tag, or there is no shader or runtime form, so nothing can match
        // and the result is -1.
        if (tagValue < 0)
            return -1;
    }
    return Shader::FindSubShaderWithTag(replacementShader, tag, tagValue);
}

int32_t GetReplacementSubShaderIndex(const Shader* shader, const ShaderReplacement& replacement,
                                     const ReplacementTagCacheEntry* cache, size_t cacheCount)
{
    if (replacement.shader == nullptr)
        return Shader::GetActiveSubShaderIndex(shader);
    int32_t tagValue = -1;
    if (shader != nullptr && cache != nullptr)
    {
        const int32_t id = shader->GetInstanceID();
        const ReplacementTagCacheEntry* end = cache + cacheCount;
        // The cache must be sorted by ascending shader ID. With IDs 4, 9 and 12, searching for 10
        // lands on 12, fails the equality test and leaves the tag value at -1, which makes the
        // call below read the tag from the shader itself.
        const ReplacementTagCacheEntry* found = std::lower_bound(
            cache, end, id, [](const ReplacementTagCacheEntry& entry, int32_t key) { return entry.shaderID < key; });
        if (found != end && found->shaderID == id)
            tagValue = found->tagValue;
    }
    return FindReplacementSubShader(shader, replacement.shader, replacement.tag, tagValue);
}

void SetWorldMatrixAndType(const Matrix4x4f& matrix, TransformType type)
{
    GetGfxDevice().SetWorldMatrixAndType(matrix, type);
}

// Captures the wireframe state at construction, so create it before changing that state; the
// destructor restores it on every way out of the scope.
RestoreWireframe::RestoreWireframe() : m_Saved(GetGfxDevice().GetWireframe() ? 1 : 0)
{
}

RestoreWireframe::~RestoreWireframe()
{
    GetGfxDevice().SetWireframe(m_Saved != 0);
}
