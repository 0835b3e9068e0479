#pragma once

// The GUI's texture primitive: one texture into a screen rectangle of the current projection, as a
// single quad or a nine-slice grid, tinted by a vertex colour, with a chosen material and pass. The
// geometry goes through the device's dynamic vertex buffer. Also the default GUI texture material
// and the non-power-of-two texture-coordinate scale that GUITexture shares. Main thread.
#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"

class Material;
class ShaderPropertySheet;
class Texture;

// Position (3 floats), colour (4 bytes), first texture coordinate (2 floats).
struct GUITextureVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(GUITextureVertex) == 24, "the GUI texture vertex is 24 bytes");

// pass < 0 draws every pass of the material; material null draws with the default GUI texture
// material. Borders all 0: one quad; any non-zero border: a 4 x 4 nine-slice grid whose borders keep
// their pixel size. A caller's own sheet (its "_MainTex" already set) is applied after each pass in
// place of setting the texture on the material.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, float borderScale, Material* material, int pass,
                    const ShaderPropertySheet* properties = nullptr);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material, int pass);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder, int bottomBorder,
                    ColorRGBA32 color, Material* material, int pass);

// "_MainTex" of the material with the texture's non-power-of-two scale (1 where the device samples
// the texture as it is).
void SetGUITextureProperty(Material& material, Texture* texture);
Vector2f GetGUITextureScale(const Texture& texture);

// The material of "Hidden/Internal-GUITexture" (the error shader's until that shader is loaded).
Material* GetGUITextureMaterial();
// Drops the reference to that material (GUITexture's class clean-up); the next use makes a new one.
void ForgetGUITextureMaterial();
