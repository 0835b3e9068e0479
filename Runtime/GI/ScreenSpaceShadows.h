#pragma once

// The screen-space shadow mask of a directional light: the graphics settings' built-in screen-space
// shadows shader resolves the light's cascaded map over the camera's view into a texture the lighting
// passes sample by screen position (SHADOWS_SCREEN). Main thread.
class Camera;
class RenderTexture;
class SharedLightData;
struct ShaderPassContext;

// The "ShadowmapFilter" tag values of the collector's sub-shaders.
constexpr const char* kShadowFilterSoftInverseProjection = "PCF_5x5_FORCE_INV_PROJECTION_IN_PS";
constexpr const char* kShadowFilterSoft = "PCF_5x5";
constexpr const char* kShadowFilterHardInverseProjection = "HardShadow_FORCE_INV_PROJECTION_IN_PS";

// The mask from the pool, or null (then a warning is logged once) when the graphics settings have no
// usable screen-space shadows shader. The shadow map goes back to the pool unless the camera renders
// in stereo.
RenderTexture* CollectScreenSpaceShadows(Camera& camera, const SharedLightData& light, RenderTexture* shadowMap,
                                         int lightShadowType, int shadowProjection, ShaderPassContext& passContext);
// The collector's sub-shader name for the light and camera ("" for sub-shader 0).
const char* ChooseShadowCollectorFilter(bool soft, bool customProjection);
// Forgets the collector material (engine clean-up, or a test that swaps the settings).
void ClearScreenSpaceShadowMaterial();
