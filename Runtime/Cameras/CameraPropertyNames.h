#pragma once

#include "Runtime/GfxDevice/FastPropertyName.h"

// The shader property names of the camera unit (cameras, blits, cube-map helpers, flares), interned by
// this unit's static initialiser in a fixed order and valid once the property-name registry has
// started. kMainTex and kBlitMainTex hold the same id; each reader keeps its own holder.
namespace CameraPropertyNames
{
extern FastPropertyName kCameraDepthTexture, kCameraDepthNormalsTexture, kLastCameraDepthTexture,
    kLastCameraDepthNormalsTexture;
extern FastPropertyName kReflection;
// Cube-map copy, blur and blend.
extern FastPropertyName kMainTex, kTexel, kLevel, kScale, kRadius, kTexA, kTexB, kValue;
extern FastPropertyName kFlareTexture;
// Image-effect blits.
extern FastPropertyName kBlitMainTex;
// Registered for the shaders' sake; no engine code reads them.
extern FastPropertyName kCameraDepthTextureST, kCameraDepthNormalsTextureST, kLastCameraDepthTextureST,
    kLastCameraDepthNormalsTextureST;
} // namespace CameraPropertyNames
