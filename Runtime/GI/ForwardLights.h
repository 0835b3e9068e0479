#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GI/LightProbeContext.h"

struct AABB;
struct ActiveLight;
struct ActiveLights;
struct ForwardLightEntry;
struct RendererSnapshot;
struct ShaderPassContext;
struct TextureBindingInfo;
class GfxDevice;
class Matrix4x4f;
class SharedLightData;

// How one object drawn by the forward loop is lit: the main directional light of the base pass, the
// additional per-pixel lights (one pass each), up to four vertex lights and SH for the rest. Appended
// to a byte buffer: this header, then additionalLightCount + vertexLightCount light pointers
// (additional lights first). The pointers address the ActiveLights the block was built from.
struct ForwardLightsBlock
{
    SphericalHarmonicsL2 sh;
    const ActiveLight* mainLight;
    int32_t additionalLightCount;
    int32_t vertexLightCount;
    float lastAdditionalLightFade;
    float lastVertexLightFade;
    float mainLightOcclusion;

    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
    const ActiveLight* const* GetVertexLights() const { return GetLights() + additionalLightCount; }
};

constexpr int kMaxForwardVertexLights = 4;
constexpr int kMaxVertexLitLights = 8;

// Bits of ForwardLightsSettings::flags.
enum ForwardLightsFlags : uint8_t
{
    kForwardLightsLightmapped = 1 << 0,
    kForwardLightsVertexLitShader = 1 << 1,
    kForwardLightsUseLightProbes = 1 << 2,
    kForwardLightsNoAdditionalPass = 1 << 3,
    kForwardLightsOnlyMainLight = 1 << 4,
};

struct ForwardLightsSettings
{
    uint8_t flags = 0;
    int32_t pixelLightCount = 0; // the quality level's limit of additional per-pixel lights
    const LightProbeContext* probeContext = nullptr;
    // The renderer's interpolation found this frame; null: the snapshot's own.
    const LightProbeInterpolation* probeInterpolation = nullptr;
};

// Appends one block to buffer and answers its byte offset (the buffer may move; pointer-aligned).
// lightList holds count entries ordered by decreasing weight.
size_t BuildForwardLightsBlock(dynamic_array<uint8_t>& buffer, const ForwardLightEntry* lightList, int count,
                               const ActiveLights& lights, const RendererSnapshot& renderer, bool dropOffScreenLights,
                               const ForwardLightsSettings& settings);
inline const ForwardLightsBlock& GetForwardLightsBlock(const dynamic_array<uint8_t>& buffer, size_t offset)
{
    return *reinterpret_cast<const ForwardLightsBlock*>(buffer.data() + offset);
}

// Adds the light, as seen from the bounds, to sh as a directional light of colour x weight.
void AddLightToSH(const AABB& bounds, const SharedLightData& light, SphericalHarmonicsL2& sh, float weight);

// Built-in values and keywords of the current device and the pass context. Textures are the render
// loop's choice; a null default texture binds nothing.
void SetupForwardBaseLights(const ForwardLightsBlock& block, ShaderPassContext& context, const TextureBindingInfo* defaultSpotTexture,
                            const TextureBindingInfo* defaultPointTexture);
void SetupForwardAddLight(const SharedLightData& light, ShaderPassContext& context, const TextureBindingInfo* cookie,
                          const TextureBindingInfo* defaultSpotTexture, const TextureBindingInfo* defaultPointTexture,
                          float colorFactor);
void SetupVertexLitLights(int count, const ActiveLight* const* lights, ShaderPassContext& context);
// The loops' default "_LightTexture0": the render settings' spot cookie for spot lights and the built-in
// attenuation texture for point lights, filled into the two bindings; spot and point point at them,
// or stay null (bind nothing) when there is no such texture.
void FindDefaultLightTextures(TextureBindingInfo& spotCookie, TextureBindingInfo& attenuation, const TextureBindingInfo*& spot,
                              const TextureBindingInfo*& point);
// The light's world-to-light matrix; false (out untouched) for a directional light without a cookie
// and for other types.
bool CalculateWorldToLightMatrix(const SharedLightData& light, Matrix4x4f& out);

// x = squared distance / squared range.
float LightAttenuationCurve(float x);
// Per lane 1 / (25 / q x d + 1): q squared ranges, d squared distances.
Vector4f LightAttenuation4(const Vector4f& q, const Vector4f& d);
// One lane of LightAttenuation4.
inline float LightAttenuationFactor(float squaredRange, float squaredDistance)
{
    return 1.0f / (25.0f / squaredRange * squaredDistance + 1.0f);
}
// 0 automatic, +1000 important, -1000 not important.
float RenderModeImportanceBias(int32_t renderMode);

// Bit 0 of the scissor flags: the rectangle is already relative to the viewport's origin.
constexpr uint32_t kScissorRectNoViewportOffset = 1;
// rects: the light's two eye rectangles in viewport units.
void SetLightScissorRect(const Rectf rects[2], bool useEye, const Rectf& viewport, uint32_t flags, GfxDevice& device);
void SetScissorEnabled(bool enable, const RectInt& rect, GfxDevice& device);
