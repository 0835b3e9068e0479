#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Matrix4x4f;
class Shader;
struct RendererSnapshot;
struct ShaderPassContext;

// The global keyword indices of the lightmap keywords.
constexpr int kKeywordLightmapOn = 11;
constexpr int kKeywordDirLightmapCombined = 12;
constexpr int kKeywordDirLightmapSeparate = 13;
constexpr int kKeywordDynamicLightmapOn = 14;

// The device's lightmap textures: colour and directional of a baked lightmap.
struct LightmapTexturePair
{
    uint32_t color;
    uint32_t directional;
};
// Colour, directionality and normal of a realtime (dynamic) lightmap.
struct DynamicLightmapTriple
{
    uint32_t color;
    uint32_t directionality;
    uint32_t normal;
};

// The scene's lightmaps as the set-up reads them (filled by the lightmap settings' owner; the arrays
// are not owned). lightmapsMode: 0 non-directional, 1 combined directional, 2 separate directional.
struct SharedLightmapData
{
    int32_t firstMode = 0; // loading turns 2 into 1, so the "separate" test normally never fires
    int32_t lightmapsMode = 0;
    const LightmapTexturePair* lightmaps = nullptr;
    size_t lightmapCount = 0;
    const DynamicLightmapTriple* dynamicLightmaps = nullptr;
    size_t dynamicLightmapCount = 0;
};

// A renderer's lightmap keywords and textures in the pass context (keywords) and on the device
// (built-in lightmap textures). Indices 0xFFFE and above name no baked lightmap; a dynamic index read
// as Int16 -1 names none. An index beyond the data's arrays binds texture 0 but keeps the keyword.
void SetupLightmaps(const SharedLightmapData& data, uint16_t lightmapIndex, uint16_t dynamicLightmapIndex,
                    ShaderPassContext& context);
// "tavix_Lightmap_HDR" and "tavix_DynamicLightmap_HDR" on the pass context's sheet.
void SetLightmapDecodeValues(const Vector4f& staticDecode, const Vector4f& dynamicDecode, ShaderPassContext& context);

// Bit 0 of RendererUsesLightProbes' flags: light-probe proxy volumes may be sampled.
constexpr uint32_t kLightProbeFlagProxyVolumes = 1;
// True only for a renderer without lightmaps that blends probes while lightProbeMode is 1, or samples
// a proxy volume while the flags allow them.
bool RendererUsesLightProbes(const RendererSnapshot& renderer, int lightProbeMode, uint32_t flags);

// A sorted cache of {shader instance id, tag value} of the renderers' shaders for a replacement tag.
struct ReplacementTagCacheEntry
{
    int32_t shaderID;
    int32_t tagValue;
};
struct ShaderReplacement
{
    Shader* shader = nullptr;
    int32_t tag = -1;
};
// The sub-shader of shader to draw with: the active one without a replacement shader, else the
// replacement shader's sub-shader matching the renderer shader's tag value (-1: none matches).
int32_t GetReplacementSubShaderIndex(const Shader* shader, const ShaderReplacement& replacement,
                                     const ReplacementTagCacheEntry* cache, size_t cacheCount);
// tagValue -1 looks the tag up in shader (active sub-shader first).
int32_t FindReplacementSubShader(const Shader* shader, const Shader* replacementShader, int32_t tag, int32_t tagValue);

// Forward to the current device.
void SetWorldMatrixAndType(const Matrix4x4f& matrix, TransformType type);
// Puts the device's wireframe mode back to what it was when made.
class RestoreWireframe
{
public:
    RestoreWireframe();
    ~RestoreWireframe();
    RestoreWireframe(const RestoreWireframe&) = delete;
    RestoreWireframe& operator=(const RestoreWireframe&) = delete;

private:
    uint8_t m_Saved;
};
