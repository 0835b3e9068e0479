/*
 * Sorts the lights that reach one object into a compact ForwardLightsBlock and later loads such a
 * block into the device's built-in shader values, keywords and light texture.
 * BuildForwardLightsBlock consumes a weight-ordered list and appends a header followed by light
 * pointers to a byte buffer shared by many objects. SetupForwardBaseLights then reads a block for
 * the base pass, SetupForwardAddLight loads a single light, and SetupVertexLitLights serves
 * vertex-lit shaders. The fades stored by the builder are applied again on the set-up side, so
 * both must agree on which slot holds which light. Blocks keep pointers into ActiveLights, which
 * therefore has to outlive them.
 */
#include "Runtime/GI/ForwardLights.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/GI/ForwardLightLists.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The fixed indices of the light keywords among the built-in keywords.
constexpr int kKeywordSpot = 0;
constexpr int kKeywordDirectional = 1;
constexpr int kKeywordDirectionalCookie = 2;
constexpr int kKeywordPoint = 3;
constexpr int kKeywordPointCookie = 4;
constexpr int kKeywordVertexLightOn = 19;

// The render mode's weight bias: important lights always sort first, not-important ones last.
constexpr float kImportantLightBias = 1000.0f;
// Neighbouring weights further apart than this mean the boundary is a hard cut: no fade.
constexpr float kFadeWeightGap = 1000.0f;
// Keeps the division in BoundaryFade finite when both neighbours have equal weights and the gap is
// 0.
constexpr float kFadeEpsilon = 0.001f;
// The attenuation curve's falloff: 1 / (1 + 25 x), fading to 0 from x = 0.64 on.
constexpr float kAttenuationQuadratic = 25.0f;
// Start and length add up to 1, so the linear fade reaches 0 exactly at x = 1 and the curve has no
// step there.
constexpr float kAttenuationFadeStart = 0.64000005f;
constexpr float kAttenuationFadeLength = 0.35999995f;
// Below this squared distance a light counts as sitting on the bounds centre, where normalising
// the offset would divide by nearly zero.
constexpr float kMinimumSquaredLightDistance = 1e-5f;

// The built-in slots the set-up writes, looked up once by name.
struct LightBuiltins
{
    int worldSpaceLightPos0, lightColor0, fourLightPosX0, fourLightPosY0, fourLightPosZ0, fourLightAtten0;
    // The names ending in 0, apart from the main light's and the fourLight ones, are the first of
    // a run of slots: the set-up code writes light i to slot + i, so the run must stay contiguous.
    int legacyLightColor0, legacyLightPosition0, spotDirection0, lightAtten0, vertexLightParams;
    int worldToLight;

    LightBuiltins()
    {
        FindBuiltinVector("_WorldSpaceLightPos0", &worldSpaceLightPos0);
        FindBuiltinVector("_LightColor0", &lightColor0);
        FindBuiltinVector("tavix_4LightPosX0", &fourLightPosX0);
        FindBuiltinVector("tavix_4LightPosY0", &fourLightPosY0);
        FindBuiltinVector("tavix_4LightPosZ0", &fourLightPosZ0);
        FindBuiltinVector("tavix_4LightAtten0", &fourLightAtten0);
        FindBuiltinVector("tavix_LightColor0", &legacyLightColor0);
        FindBuiltinVector("tavix_LightPosition0", &legacyLightPosition0);
        FindBuiltinVector("tavix_SpotDirection0", &spotDirection0);
        FindBuiltinVector("tavix_LightAtten0", &lightAtten0);
        FindBuiltinVector("tavix_VertexLightParams", &vertexLightParams);
        FindBuiltinMatrix("tavix_WorldToLight", &worldToLight);
    }
};

// The table is built on the first call instead of at program start, so it does not depend on
// static initialisation order; later calls only return it.
const LightBuiltins& Builtins()
{
    static const LightBuiltins s_Builtins;
    return s_Builtins;
}

FastPropertyName LightTextureName()
{
    static const FastPropertyName s_Name = ShaderPropertyID("_LightTexture0");
    return s_Name;
}

// Area lights keep their range in a field of their own. SH and vertex lighting both read the range
// through here, so a light has the same reach in either set.
float LightRange(const SharedLightData& light)
{
    return light.m_Type == kLightArea ? light.m_AreaRange : light.m_Range;
}

ColorRGBAf ToColor(const Vector4f& v)
{
    return ColorRGBAf(v.x, v.y, v.z, v.w);
}

// Fade of the light at list position i between its neighbours, or -1 when it gets none.
float BoundaryFade(const ForwardLightEntry* list, int count, int i)
{
    // A fade needs a neighbour on both sides. This also absorbs a boundary of -1 (none found) and
    // a boundary on the last entry, where no light follows to blend with.
    if (i <= 0 || i >= count - 1)
        return -1.0f;
    const float gap = list[i - 1].weight - list[i + 1].weight;
    // Written as a negated comparison so that a NaN gap also ends up without a fade.
    if (!(gap < kFadeWeightGap))
        return -1.0f;
    // The list must be sorted by falling weight. Weights 3, 2, 1 give (2 - 1) / 2.001, about 0.5;
    // as the light's weight nears that of the next one the fade goes to 0, so two lights swapping
    // places do not pop.
    return std::clamp((list[i].weight - list[i + 1].weight) / (gap + kFadeEpsilon), 0.0f, 1.0f);
}

// The additional-light pointers written in place in the block buffer.
struct AdditionalLights
{
    // Borrowed storage inside the block buffer: the pointer goes stale as soon as that buffer is
    // resized. push_back checks no bound and relies on the caller having reserved one place per
    // listed light.
    const ActiveLight** data;
    size_t count;
    size_t size() const { return count; }
    void push_back(const ActiveLight* light) { data[count++] = light; }
};

void SetLightKeywords(ShaderKeywordSet& keywords, int32_t type, bool hasCookie)
{
    // At most one of the five may be on, so all are cleared first; otherwise the keyword of the
    // light set up before would stay enabled beside the new one.
    for (int keyword : {kKeywordSpot, kKeywordDirectional, kKeywordDirectionalCookie, kKeywordPoint, kKeywordPointCookie})
        keywords.Disable(keyword);
    switch (type)
    {
    // Spot has a single keyword with or without a cookie; the difference lies only in which
    // texture gets bound.
    case kLightSpot:
        keywords.Enable(kKeywordSpot);
        break;
    case kLightDirectional:
        keywords.Enable(hasCookie ? kKeywordDirectionalCookie : kKeywordDirectional);
        break;
    case kLightPoint:
        keywords.Enable(hasCookie ? kKeywordPointCookie : kKeywordPoint);
        break;
    // Other types, including the -1 that SetupVertexLitLights passes, leave all five off.
    default:
        break;
    }
}

void BindLightTexture(ShaderPassContext& context, const TextureBindingInfo* texture)
{
    if (texture != nullptr && texture->textureID != 0)
    {
        context.properties.SetTextureID(LightTextureName(), texture->textureID, texture->dimension, texture->renderTextureValue);
        return;
    }
    // A light whose texture is missing reads a neutral one, never what the light before it bound.
    if (const Texture2D* white = GetBuiltinWhiteTexture())
        context.properties.SetTextureID(LightTextureName(), white->GetTextureID(), kTexDim2D, 0);
}
} // namespace

// The bias is meant to be added to a light's own weight. A not-important light of weight 3 ends at
// -997, behind an unbiased light of weight 0.5.
float RenderModeImportanceBias(int32_t renderMode)
{
    switch (renderMode)
    {
    case kLightRenderModeImportant:
        return kImportantLightBias;
    case kLightRenderModeNotImportant:
        return -kImportantLightBias;
    default:
        return 0.0f;
    }
}

float LightAttenuationCurve(float x)
{
    // Worked values: x = 0 gives 1, x = 0.64 gives 1/17 (about 0.059), and x = 0.82 gives 1/21.5
    // halved by the fade, about 0.023.
    const float a = 1.0f / (1.0f + kAttenuationQuadratic * x);
    if (x < kAttenuationFadeStart)
        return a;
    if (x > 1.0f)
        return 0.0f;
    return a * (1.0f - (x - kAttenuationFadeStart) / kAttenuationFadeLength);
}

Vector4f LightAttenuation4(const Vector4f& q, const Vector4f& d)
{
    return Vector4f(LightAttenuationFactor(q.x, d.x), LightAttenuationFactor(q.y, d.y), LightAttenuationFactor(q.z, d.z),
                    LightAttenuationFactor(q.w, d.w));
}

// Folds a light into the SH as a directional one, seen from the centre of the bounds. weight
// scales the colour, which lets the boundary light add only the share it has lost as a per-pixel
// light.
void AddLightToSH(const AABB& bounds, const SharedLightData& light, SphericalHarmonicsL2& sh, float weight)
{
    Vector3f direction;
    ColorRGBAf color = light.m_FinalColor;
    if (light.m_Type == kLightDirectional)
    {
        direction = -light.GetForward();
    }
    else
    {
        const Vector3f toLight = light.GetWorldPosition() - bounds.m_Center;
        const float squaredDistance = SqrMagnitude(toLight);
        // With the light at the centre no direction is meaningful, so a zero vector is passed on
        // in place of an unstable one.
        direction = squaredDistance > kMinimumSquaredLightDistance ? toLight / std::sqrt(squaredDistance) : Vector3f::zero;
        const float range = LightRange(light);
        const float squaredRange = range * range;
        const float squaredExtent = SqrMagnitude(bounds.m_Extent);
        // A light inside a large object lights it as if from the object's extent.
        float attenuation = 1.0f / (1.0f + kAttenuationQuadratic / squaredRange * std::max(squaredDistance, squaredExtent));
        // An object larger than the light's range is lit only in part, so the result shrinks
        // further. With range 10 and squared extent 400 (light nearer than that), 1 / (1 + 0.25 x
        // 400) is about 0.0099, and the factor 100 / 400 brings it to about 0.0025.
        if (squaredExtent > squaredRange)
            attenuation *= squaredRange / squaredExtent;
        color = color * attenuation;
    }
    sh.AddDirectionalLight(direction, color * weight);
}

// In order: off-screen lights dropped from a copy when asked (not for vertex-lit shaders); the
// header (no main light, no lights, fades and occlusion 1); for vertex-lit shaders up to eight vertex
// lights and no SH; otherwise the main light, then each light in weight order as main, additional,
// vertex or SH light; the fades at the per-pixel boundary and at the last vertex light; probe lighting.
size_t BuildForwardLightsBlock(dynamic_array<uint8_t>& buffer, const ForwardLightEntry* lightList, int count,
                               const ActiveLights& lights, const RendererSnapshot& renderer, bool dropOffScreenLights,
                               const ForwardLightsSettings& settings)
{
    const uint8_t flags = settings.flags;
    const bool vertexLit = (flags & kForwardLightsVertexLitShader) != 0;
    const bool lightmapped = (flags & kForwardLightsLightmapped) != 0;
    // A negative count is treated as an empty list, since the value sizes the buffer below.
    count = std::max(count, 0);

    // Declared at function scope because lightList may be redirected to its data and is read until
    // the fades are done.
    dynamic_array<ForwardLightEntry> onScreen(MemoryLabel::TempAlloc);
    if (dropOffScreenLights && !vertexLit)
    {
        onScreen.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            // Copying in order keeps the weights sorted, and BoundaryFade then compares neighbours
            // that are both still in the list.
            if (!lights[static_cast<size_t>(lightList[i].lightIndex)].isOffScreen)
                onScreen.push_back(lightList[i]);
        }
        lightList = onScreen.data();
        count = static_cast<int>(onScreen.size());
    }

    ForwardLightsBlock header;
    header.sh.SetZero();
    header.mainLight = nullptr;
    header.additionalLightCount = 0;
    header.vertexLightCount = 0;
    header.lastAdditionalLightFade = 1.0f;
    header.lastVertexLightFade = 1.0f;
    header.mainLightOcclusion = 1.0f;

    // The additional lights go straight to their place after the header (at most one per listed
    // light): no allocation per object beyond the buffer's own growth.
    const size_t offset = (buffer.size() + alignof(ForwardLightsBlock) - 1) & ~(alignof(ForwardLightsBlock) - 1);
    // Layout of a block: the aligned header, the additional-light pointers, then the vertex-light
    // pointers with no gap between the two arrays.
    const size_t pointersStart = offset + sizeof(ForwardLightsBlock);
    // Grows to the worst case first, because nothing may resize the buffer while additional points
    // into it. The surplus is cut off at the end.
    buffer.resize_uninitialized(pointersStart + (static_cast<size_t>(count) + kMaxVertexLitLights) * sizeof(const ActiveLight*));
    AdditionalLights additional{reinterpret_cast<const ActiveLight**>(buffer.data() + pointersStart), 0};
    // Vertex lights wait in a local array: their final place follows the last additional light,
    // which is known only after the loop.
    const ActiveLight* vertex[kMaxVertexLitLights] = {};
    int vertexCount = 0;

    if (vertexLit)
    {
        vertexCount = std::min(count, kMaxVertexLitLights);
        for (int i = 0; i < vertexCount; ++i)
            vertex[i] = &lights[static_cast<size_t>(lightList[i].lightIndex)];
    }
    else
    {
        // Masking the layer to 0..31 keeps the shift defined; layer 5 gives 0x20.
        const uint32_t layerBit = 1u << (renderer.layer & 31u);
        // Light 0 is taken from the camera's lights without looking it up in the object's list, so
        // only its culling mask is tested here. This is also the sole source of a main light when
        // kForwardLightsOnlyMainLight skips the loop.
        if (lights.hasMainLight && lights.size() > 0 && (lights[0].cullingMask & layerBit) != 0 && !lights[0].hasCookie)
            header.mainLight = &lights[0];
        // The ambient term seeds the SH only when the probe flag is off; with the flag on, the
        // probe step at the end adds to the same SH instead.
        if ((flags & kForwardLightsUseLightProbes) == 0 && settings.probeContext != nullptr)
            header.sh = settings.probeContext->ambientSH;

        int boundary = -1;
        if ((flags & kForwardLightsOnlyMainLight) == 0)
        {
            for (int i = 0; i < count; ++i)
            {
                const ActiveLight& light = lights[static_cast<size_t>(lightList[i].lightIndex)];
                const int32_t mode = light.renderMode;
                const bool realtimeOnLightmapped = lightmapped && light.lightmapBakeType == 0;
                if (lightList[i].lightIndex == 0 && header.mainLight != nullptr && !realtimeOnLightmapped)
                    continue;
                // If light 0 did not qualify, the first suitable directional light in weight order
                // takes the role. It uses up none of the pixelLightCount places, and the null test
                // stops later ones from replacing it.
                if (header.mainLight == nullptr && mode != kLightRenderModeNotImportant && light.lightType == kLightDirectional &&
                    !realtimeOnLightmapped && !light.hasCookie)
                {
                    header.mainLight = &light;
                    continue;
                }
                const int32_t added = static_cast<int32_t>(additional.size());
                // Important lights get in regardless of pixelLightCount but still count towards
                // it. With a limit of 2, three important lights are all added and an ordinary
                // light after them finds no place.
                if ((flags & kForwardLightsNoAdditionalPass) == 0 &&
                    (mode == kLightRenderModeImportant || (mode != kLightRenderModeNotImportant && added < settings.pixelLightCount)))
                {
                    additional.push_back(&light);
                    // Only an ordinary light that takes the last per-pixel place becomes the
                    // boundary. If an important light takes it, boundary stays -1 and nothing
                    // fades.
                    if (added + 1 == settings.pixelLightCount && mode != kLightRenderModeImportant)
                        boundary = i;
                    continue;
                }
                // On lightmapped objects, lights that got no per-pixel place are left out
                // entirely, adding neither vertex nor SH light.
                if (lightmapped)
                    continue;
                // A directional light has no position for the vertex set, and that set has a fixed
                // size, so directional lights and the overflow go into the SH at full strength.
                if (light.lightType == kLightDirectional || vertexCount >= kMaxForwardVertexLights)
                    AddLightToSH(renderer.worldAABB, *light.light, header.sh, 1.0f);
                else
                    vertex[vertexCount++] = &light;
            }

            // The boundary light fades out of the per-pixel set and into the vertex or SH set.
            bool dropped = false;
            const float additionalFade = BoundaryFade(lightList, count, boundary);
            if (additionalFade >= 0.0f)
            {
                header.lastAdditionalLightFade = additionalFade;
                if (!lightmapped)
                {
                    const ActiveLight& light = lights[static_cast<size_t>(lightList[boundary].lightIndex)];
                    if (light.lightType == kLightDirectional)
                    {
                        // The SH receives what the per-pixel pass gives up: at a fade of 0.75 it
                        // adds 0.25 of the light.
                        AddLightToSH(renderer.worldAABB, *light.light, header.sh, 1.0f - additionalFade);
                    }
                    else
                    {
                        // When the set is already full, the shift below pushes its last light out;
                        // dropped records that for the index calculation that follows.
                        dropped = vertexCount == kMaxForwardVertexLights;
                        vertexCount = std::min(vertexCount + 1, kMaxForwardVertexLights);
                        for (int v = vertexCount - 1; v > 0; --v)
                            vertex[v] = vertex[v - 1];
                        // The boundary light must be in slot 0, because SetupForwardBaseLights
                        // scales that slot by 1 - lastAdditionalLightFade. The others move up one
                        // place and keep their weight order.
                        vertex[0] = &light;
                    }
                }
            }
            if (vertexCount > 0)
            {
                const int last = static_cast<int>(additional.size()) + vertexCount - 1 - (dropped ? 1 : 0);
                const float vertexFade = BoundaryFade(lightList, count, last);
                // A result of -1 means no fade and leaves the preset 1 in the header.
                if (vertexFade >= 0.0f)
                    header.lastVertexLightFade = vertexFade;
            }
        }

        if ((flags & kForwardLightsUseLightProbes) != 0 && settings.probeContext != nullptr &&
            settings.probeContext->HasProbes() &&
            (renderer.lightProbeUsage & kLightProbeUsageMask) == kLightProbeUsageBlendProbes)
        {
            const LightProbeContext& probes = *settings.probeContext;
            // -1 stands for having no main light, and so no baked index to look up.
            const int32_t bakedIndex = header.mainLight != nullptr ? header.mainLight->light->m_BakedIndex : -1;
            // An interpolation supplied in the settings wins over the renderer's own, but a valid
            // probe anchor index on the renderer bypasses both. Either call adds to header.sh and
            // returns the occlusion that later scales the main light's colour.
            const LightProbeInterpolation& interpolation =
                settings.probeInterpolation != nullptr ? *settings.probeInterpolation : renderer.lightProbeInterpolation;
            header.mainLightOcclusion = renderer.probeAnchorIndices[0] >= 0
                                            ? AddLightProbeSH(probes, renderer.probeAnchorIndices[0], bakedIndex, header.sh)
                                            : InterpolateLightProbeSH(probes, interpolation, bakedIndex, header.sh);
        }
    }

    header.additionalLightCount = static_cast<int32_t>(additional.size());
    header.vertexLightCount = vertexCount;
    // Copied last, once the counts, fades and SH are final.
    std::memcpy(buffer.data() + offset, &header, sizeof(header));
    uint8_t* vertexOut = buffer.data() + pointersStart + additional.size() * sizeof(const ActiveLight*);
    if (vertexCount > 0)
        std::memcpy(vertexOut, vertex, static_cast<size_t>(vertexCount) * sizeof(const ActiveLight*));
    // Trims the unused worst-case space so the next block can follow closely.
    buffer.resize_uninitialized(pointersStart + (additional.size() + static_cast<size_t>(vertexCount)) * sizeof(const ActiveLight*));
    // An offset is returned, not a pointer, because appending another block may move the buffer's
    // storage.
    return offset;
}

// Writes out only when it returns true; callers must not use the matrix otherwise.
bool CalculateWorldToLightMatrix(const SharedLightData& light, Matrix4x4f& out)
{
    Matrix4x4f scale;
    switch (light.m_Type)
    {
    case kLightPoint:
        // Scales the range to 1, so a point at the full range lies at length 1 in light space.
        scale.SetScale(Vector3f(1.0f / light.m_Range, 1.0f / light.m_Range, 1.0f / light.m_Range));
        out = scale * light.m_WorldToLocal;
        return true;
    case kLightDirectional:
    {
        // Without a cookie a directional light has no texture to project, so it needs no matrix.
        if (light.m_HasCookie == 0)
            return false;
        Matrix4x4f translate;
        // Moves the light's axis to the middle of the cookie: after scaling, x = 0 maps to 0.5 and
        // x = half the cookie size maps to 1. The zero z scale drops depth.
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        scale.SetScale(Vector3f(1.0f / light.m_CookieSize, 1.0f / light.m_CookieSize, 0.0f));
        out = translate * scale * light.m_WorldToLocal;
        return true;
    }
    case kLightSpot:
    {
        Matrix4x4f projection;
        projection.SetIdentity();
        // Makes w equal to 2z / cotangent, so a later divide by w yields x / w = 0.5 at x = z /
        // cotangent.
        projection.Get(3, 2) = 2.0f / light.m_SpotCotangent;
        projection.Get(3, 3) = 0.0f;
        scale.SetScale(Vector3f(1.0f / light.m_Range, 1.0f / light.m_Range, 1.0f / light.m_Range));
        out = projection * scale * light.m_WorldToLocal;
        return true;
    }
    default:
        return false;
    }
}

void SetupForwardAddLight(const SharedLightData& light, ShaderPassContext& context, const TextureBindingInfo* cookie,
                          const TextureBindingInfo* defaultSpotTexture, const TextureBindingInfo* defaultPointTexture,
                          float colorFactor)
{
    GfxDevice& device = GetGfxDevice();
    const LightBuiltins& builtins = Builtins();
    // w tells the two cases apart: 0 marks a direction towards the light, 1 a world position.
    const Vector4f position = light.m_Type == kLightDirectional ? Vector4f(-light.GetForward(), 0.0f)
                                                                : Vector4f(light.GetWorldPosition(), 1.0f);
    device.SetBuiltinVector(builtins.worldSpaceLightPos0, position);
    Matrix4x4f worldToLight;
    if (CalculateWorldToLightMatrix(light, worldToLight))
        device.SetBuiltinMatrix(builtins.worldToLight, worldToLight);
    const bool hasCookie = light.m_HasCookie != 0;
    SetLightKeywords(context.keywords, light.m_Type, hasCookie);
    // colorFactor scales the colour alone; the base pass uses it to hand in the main light's
    // occlusion.
    device.SetBuiltinVector(builtins.lightColor0, light.m_RenderData.color * colorFactor);
    switch (light.m_Type)
    {
    case kLightSpot:
        BindLightTexture(context, hasCookie ? cookie : defaultSpotTexture);
        break;
    case kLightPoint:
        BindLightTexture(context, hasCookie ? cookie : defaultPointTexture);
        break;
    case kLightDirectional:
        // Without a cookie the directional keyword is on and no light texture is bound, so the
        // slot keeps its previous content.
        if (hasCookie)
            BindLightTexture(context, cookie);
        break;
    default:
        break;
    }
}

void SetupForwardBaseLights(const ForwardLightsBlock& block, ShaderPassContext& context, const TextureBindingInfo* defaultSpotTexture,
                            const TextureBindingInfo* defaultPointTexture)
{
    GfxDevice& device = GetGfxDevice();
    const LightBuiltins& builtins = Builtins();
    const int n = block.vertexLightCount;
    if (n > 0)
    {
        // Unused lanes keep position 0 and attenuation 1; their colour is 0, so they add nothing.
        Vector4f x(0, 0, 0, 0), y(0, 0, 0, 0), z(0, 0, 0, 0), attenuation(1, 1, 1, 1);
        const ActiveLight* const* vertexLights = block.GetVertexLights();
        // Runs over every slot, not just n, so that colours left by an earlier object are
        // overwritten with black.
        for (int i = 0; i < kMaxForwardVertexLights; ++i)
        {
            Vector4f color(0, 0, 0, 0);
            if (i < n)
            {
                const SharedLightData& light = *vertexLights[i]->light;
                float fade = 1.0f;
                // Slot 0 takes the complement of the last per-pixel light's fade, for example 0.25
                // for 0.75. Being an else chain, a light that is both first and last gets only
                // this factor.
                if (i == 0 && block.lastAdditionalLightFade != 1.0f)
                    fade = 1.0f - block.lastAdditionalLightFade;
                else if (i == n - 1)
                    fade = block.lastVertexLightFade;
                const Vector3f position = light.GetWorldPosition();
                x[i] = position.x;
                y[i] = position.y;
                z[i] = position.z;
                const float range = LightRange(light);
                // The falloff constant is divided by the squared range, so the shader can multiply
                // by squared distance directly: range 10 gives 0.25, the same curve AddLightToSH
                // uses.
                attenuation[i] = kAttenuationQuadratic / (range * range);
                color = light.m_RenderData.color * fade;
            }
            device.SetBuiltinVector(builtins.legacyLightColor0 + i, color);
        }
        device.SetBuiltinVector(builtins.fourLightPosX0, x);
        device.SetBuiltinVector(builtins.fourLightPosY0, y);
        device.SetBuiltinVector(builtins.fourLightPosZ0, z);
        device.SetBuiltinVector(builtins.fourLightAtten0, attenuation);
        context.keywords.Enable(kKeywordVertexLightOn);
    }
    else
    {
        context.keywords.Disable(kKeywordVertexLightOn);
    }

    if (block.mainLight != nullptr)
    {
        const ActiveLight& main = *block.mainLight;
        SetupForwardAddLight(*main.light, context, &main.cookieTexture, defaultSpotTexture, defaultPointTexture,
                             block.mainLightOcclusion);
    }
    else
    {
        // With no main light, position and colour are zeroed so the one from the previous object
        // does not carry over.
        device.SetBuiltinVector(builtins.worldSpaceLightPos0, Vector4f(0, 0, 0, 0));
        device.SetBuiltinVector(builtins.lightColor0, Vector4f(0, 0, 0, 0));
    }
}

// Loads up to kMaxVertexLitLights lights in view space, so the device's view matrix must be
// current before the call.
void SetupVertexLitLights(int count, const ActiveLight* const* lights, ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    const LightBuiltins& builtins = Builtins();
    count = std::clamp(count, 0, kMaxVertexLitLights);
    const Matrix4x4f& view = device.GetBuiltinMatrix(kBuiltinMatrixView);
    bool anySpot = false;
    bool anyLocal = false;
    for (int i = 0; i < count; ++i)
    {
        const ActiveLight& active = *lights[i];
        const LightRenderData& data = active.light->m_RenderData;
        const ColorRGBAf color = ToColor(data.color) * active.fade;
        device.SetBuiltinVector(builtins.legacyLightColor0 + i, Vector4f(color.r, color.g, color.b, 1.0f));
        const Vector3f positionOrDirection = data.position.xyz();
        // For directional lights data.position holds a direction; it is negated to point towards
        // the light and gets w = 0.
        if (data.lightType == kLightDirectional)
            device.SetBuiltinVector(builtins.legacyLightPosition0 + i, Vector4f(-view.MultiplyVector3(positionOrDirection), 0.0f));
        else
            device.SetBuiltinVector(builtins.legacyLightPosition0 + i, Vector4f(view.MultiplyPoint3(positionOrDirection), 1.0f));
        const float squaredRange = data.range * data.range;
        if (data.spotAngle > 0.0f)
        {
            constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
            const float angle = data.spotAngle * kDegreesToRadians;
            const float cosHalf = std::cos(angle * 0.5f);
            const float cosQuarter = std::cos(angle * 0.25f);
            // Turns the cosine range between half and quarter angle into a 0..1 ramp. A 60 degree
            // spot has cosines 0.866 and 0.966, giving a spread of about 10; equal cosines fall
            // back to 1 to avoid dividing by zero.
            const float spread = cosQuarter != cosHalf ? 1.0f / (cosQuarter - cosHalf) : 1.0f;
            device.SetBuiltinVector(builtins.spotDirection0 + i, Vector4f(-view.MultiplyVector3(data.direction.xyz()), 0.0f));
            device.SetBuiltinVector(builtins.lightAtten0 + i, Vector4f(cosHalf, spread, data.attenuation, squaredRange));
        }
        else
        {
            device.SetBuiltinVector(builtins.spotDirection0 + i, Vector4f(0, 0, 1, 0));
            // A cosine limit of -1 with spread 1 lets lights without a cone share the spot
            // formula, as no direction falls below the limit.
            device.SetBuiltinVector(builtins.lightAtten0 + i, Vector4f(-1.0f, 1.0f, data.attenuation, squaredRange));
        }
        anySpot = anySpot || data.lightType == kLightSpot;
        anyLocal = anyLocal || data.lightType != kLightDirectional;
    }
    // Clears the remaining slots to black, so a shader that loops over all of them does not pick
    // up lights of an earlier object.
    for (int i = count; i < kMaxVertexLitLights; ++i)
    {
        device.SetBuiltinVector(builtins.legacyLightColor0 + i, Vector4f(0, 0, 0, 0));
        device.SetBuiltinVector(builtins.legacyLightPosition0 + i, Vector4f(0, 0, 1, 0));
    }
    device.SetBuiltinVector(builtins.vertexLightParams, Vector4f(static_cast<float>(count), 0.0f, 1.0f, 0.0f));
    SetLightKeywords(context.keywords, -1, false);
    // One keyword covers the whole set: a single spot among point lights selects the spot variant,
    // and a set of directional lights alone leaves all five off.
    if (anySpot)
        context.keywords.Enable(kKeywordSpot);
    else if (anyLocal)
        context.keywords.Enable(kKeywordPoint);
}

void SetLightScissorRect(const Rectf rects[2], bool useEye, const Rectf& viewport, uint32_t flags, GfxDevice& device)
{
    // Without useEye the first rectangle serves; the clamp keeps the index inside the two-element
    // array.
    const int eye = useEye ? std::clamp(device.GetStereoEye(), 0, 1) : 0;
    Rectf rect = rects[eye];
    // The rectangles are fractions of the viewport, so scaling must come before the offset: x =
    // 0.25 in a viewport 1920 wide starting at 100 becomes 480, then 580.
    rect.x *= viewport.width;
    rect.y *= viewport.height;
    rect.width *= viewport.width;
    rect.height *= viewport.height;
    if ((flags & kScissorRectNoViewportOffset) == 0)
    {
        rect.x += viewport.x;
        rect.y += viewport.y;
    }
    device.SetScissorRect(RectfToRectInt(rect));
}

// rect matters only when enabling; disabling ignores it.
void SetScissorEnabled(bool enable, const RectInt& rect, GfxDevice& device)
{
    if (enable)
        device.SetScissorRect(rect);
    else
        device.DisableScissor();
}

// The returned pointers refer to the caller's own spotCookie and attenuation, which must live as
// long as the pointers are used. A texture that is not found leaves its pointer null, and
// BindLightTexture then falls back to white.
void FindDefaultLightTextures(TextureBindingInfo& spotCookie, TextureBindingInfo& attenuation, const TextureBindingInfo*& spot,
                              const TextureBindingInfo*& point)
{
    spot = nullptr;
    point = nullptr;
    if (const RenderSettings* settings = GetRenderSettings())
    {
        if (Texture2D* cookie = settings->GetSpotCookie())
        {
            FillTextureBindingInfo(spotCookie, cookie, false);
            spot = &spotCookie;
        }
    }
    if (Texture2D* texture = GetBuiltinAttenuationTexture())
    {
        FillTextureBindingInfo(attenuation, texture, false);
        point = &attenuation;
    }
}
