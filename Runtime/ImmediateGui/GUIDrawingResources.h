#pragma once

// What the immediate-mode GUI draws with: three lazily made materials on the hidden GUI shaders, the
// 16 x 16 clip texture (global "_GUIClipTexture"), the font chain of a style ending in the built-in
// font, line heights and the default skin. Everything lives until process exit; fonts and the skin
// are kept as instance ids so that an unloaded one is looked up again. Main thread.
#include <cstdint>

class Material;
class Object;
class Texture2D;
struct GUIStyle;

namespace TextRendering
{
class Font;
}

constexpr int kGUIClipTextureSize = 16;

void EnsureGUIClipTexture();
Texture2D* GetGUIClipTexture();
Material* GetGUIBlitMaterial();
Material* GetGUIBlendMaterial();
Material* GetGUIClipTextMaterial();

// null restores the built-in font as the fallback.
void SetGUIDefaultFont(TextRendering::Font* font);
TextRendering::Font* GetGUIStyleFont(const GUIStyle& style);
TextRendering::Font* GetBuiltinGUIFont();
float GetGUIStyleLineHeight(const GUIStyle& style);
// Null until a skin resource exists.
Object* GetDefaultGUISkin();
