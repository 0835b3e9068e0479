#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"

class Cubemap;
class Texture2D;

// The small textures the engine makes once the graphics device exists: plain colours, the flat
// normal map, the default texture of every texture dimension and the lookup tables (attenuation,
// halo, grey ramp, random rotations, dither masks, specular NdotH by roughness). They are hidden
// objects that live for the rest of the process; they back the built-in texture names of the device
// ("white", "bump" ...) and the default textures of texture bindings. Main thread.

// Creates every built-in texture once (later calls do nothing) and assigns the default texture ids,
// the default texture entries and the device's built-in texture parameters. Called through the
// RenderSettings class's graphics-initialisation callback.
void CreateBuiltinTextures();

// Null (or 0) before creation.
Texture2D* GetBuiltinWhiteTexture();
Texture2D* GetBuiltinBlackTexture();
Texture2D* GetBuiltinAttenuationTexture();
Texture2D* GetBuiltinHaloTexture();
Cubemap* GetBuiltinBlackCube();
uint32_t GetBuiltinBlackTextureID();
uint32_t GetBuiltinBlackCubeTextureID();
// The default texture of a dimension code 0-6 (callers keep to that range).
uint32_t GetDefaultTextureID(int dimension);
// The default texture entry of a dimension code 0-6: the fallback of texture property lookups.
const ShaderTextureEntry* GetDefaultTexEnv(int dimension);

// What the table textures hold, exposed for the tests of their rules.
namespace BuiltinTextureRules
{
// The 256 bytes of the 16 dither patterns (4 x 4 each, pattern k at byte 16 k).
void FillDitherMasks(uint8_t out[256]);
// Light attenuation at u = x / width.
float Attenuation(int x, int width);
// The sRGB-encoded specular lookup value of column x, row y.
float NHxRoughness(int x, int y, int width, int height);
} // namespace BuiltinTextureRules
