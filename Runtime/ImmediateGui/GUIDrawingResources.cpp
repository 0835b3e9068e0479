/*
 * Makes and caches the materials, clip texture, fonts and skin of the GUI. Where an object has to
 * be made or looked up, its stored instance id is resolved first and the work is done only when
 * that yields nothing. The material getters also go through EnsureGUIClipTexture, so asking for a
 * material publishes the clip texture to the shared pass properties. Line heights follow whichever
 * font the fallback chain finds.
 */
#include "Runtime/ImmediateGui/GUIDrawingResources.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialTextures.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/ImmediateGui/GUIStyle.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/BuiltinResourceLookup.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Vortan/VortanBehaviour.h"

namespace
{
constexpr int kMaxFontSize = 500;
constexpr int kClampWrapMode = 1;
constexpr int kPointFilterMode = 0;

int32_t s_BlitMaterial = 0;
int32_t s_BlendMaterial = 0;
int32_t s_ClipTextMaterial = 0;
int32_t s_ClipTexture = 0;
int32_t s_DefaultFont = 0;
int32_t s_BuiltinFont = 0;
int32_t s_DefaultSkin = 0;

FastPropertyName ClipTextureName()
{
    static const FastPropertyName name = ShaderPropertyID("_GUIClipTexture");
    return name;
}

Material* GetOrMakeMaterial(int32_t& id, const char* shaderName)
{
    Material* material = PPtr<Material>(id);
    // Runs even when the material exists, because it also writes the texture to the shared pass
    // properties. It has to precede SetTexture below, which needs the texture to be there.
    EnsureGUIClipTexture();
    if (material == nullptr)
    {
        material = Material::CreateForShaderNamed(shaderName);
        // A failed creation stores 0, so the next request tries again.
        id = material != nullptr ? material->GetInstanceID() : 0;
        // The shaders declare the clip texture as a property, whose default would hide the global one.
        if (material != nullptr && material->HasProperty(ClipTextureName()))
            material->SetTexture(ClipTextureName(), GetGUIClipTexture());
    }
    return material;
}

TextRendering::Font* ResolveFont(int32_t id)
{
    return id != 0 ? static_cast<TextRendering::Font*>(PPtr<TextRendering::Font>(id)) : nullptr;
}
} // namespace

Texture2D* GetGUIClipTexture()
{
    return PPtr<Texture2D>(s_ClipTexture);
}

void EnsureGUIClipTexture()
{
    Texture2D* texture = GetGUIClipTexture();
    if (texture == nullptr)
    {
        texture = NewObject<Texture2D>();
        texture->SetName("TavixGUIClip");
        texture->SetHideFlags(Material::kDefaultMaterialHideFlags);
        if (!texture->InitTexture(kGUIClipTextureSize, kGUIClipTextureSize, kTexFormatAlpha8, 0))
        {
            // The id is stored only after the texels are in, so after a failure the next call
            // starts over.
            DestroyAndFreeObject(texture);
            return;
        }
        // Opaque inside, clear on the one-texel border.
        ColorRGBA32 texels[kGUIClipTextureSize * kGUIClipTextureSize];
        for (int y = 0; y < kGUIClipTextureSize; ++y)
            for (int x = 0; x < kGUIClipTextureSize; ++x)
            {
                const bool border = x == 0 || y == 0 || x == kGUIClipTextureSize - 1 || y == kGUIClipTextureSize - 1;
                const uint8_t value = border ? 0 : 255;
                // The same value fills the four channels, so the Alpha8 format gets its coverage
                // from alpha: 14 x 14 opaque texels.
                texels[y * kGUIClipTextureSize + x] = ColorRGBA32(value, value, value, value);
            }
        texture->SetPixels32(0, texels, kGUIClipTextureSize * kGUIClipTextureSize);
        texture->SetFilterMode(kPointFilterMode);
        // Clamping makes coordinates beyond 0 to 1 read the clear border; with repeat they would
        // reach the opaque middle again.
        texture->SetWrapMode(kClampWrapMode);
        texture->Apply(false, false);
        s_ClipTexture = texture->GetInstanceID();
    }
    if (g_SharedPassContext != nullptr)
        SetSheetTexture(g_SharedPassContext->properties, ClipTextureName(), texture);
}

Material* GetGUIBlitMaterial()
{
    return GetOrMakeMaterial(s_BlitMaterial, "Hidden/Internal-GUITextureBlit");
}

Material* GetGUIBlendMaterial()
{
    return GetOrMakeMaterial(s_BlendMaterial, "Hidden/Internal-GUITextureClip");
}

Material* GetGUIClipTextMaterial()
{
    return GetOrMakeMaterial(s_ClipTextMaterial, "Hidden/Internal-GUITextureClipText");
}

void SetGUIDefaultFont(TextRendering::Font* font)
{
    s_DefaultFont = font != nullptr ? font->GetInstanceID() : 0;
}

TextRendering::Font* GetBuiltinGUIFont()
{
    if (TextRendering::Font* font = ResolveFont(s_BuiltinFont))
        return font;
    TextRendering::Font* font = TextRendering::GetBuiltinFont();
    // Replaced on failure too: 0 makes the next call look again, and log again.
    s_BuiltinFont = font != nullptr ? font->GetInstanceID() : 0;
    if (font == nullptr)
        LogMessage("Couldn't load default font or font material!", 0, TAVIX_LOG_FILE, __LINE__, kLogModeLog, 0, 0, 0);
    return font;
}

TextRendering::Font* GetGUIStyleFont(const GUIStyle& style)
{
    // An id that resolves to null falls through to the next choice. The result is null when the
    // built-in font is missing too.
    if (TextRendering::Font* font = ResolveFont(style.m_Font))
        return font;
    if (TextRendering::Font* font = ResolveFont(s_DefaultFont))
        return font;
    return GetBuiltinGUIFont();
}

float GetGUIStyleLineHeight(const GUIStyle& style)
{
    const TextRendering::Font* font = GetGUIStyleFont(style);
    if (font == nullptr)
        return 0.0f;
    // Spacing is scaled from the font's own size: spacing 18 at font size 16 and style size 20
    // give 22.5. A style size of 600 counts as 500. A zero on either side skips the scaling, which
    // also avoids dividing by zero.
    if (style.m_FontSize != 0 && font->GetFontSize() != 0)
        return float(std::min(style.m_FontSize, kMaxFontSize)) * font->GetLineSpacing() / float(font->GetFontSize());
    return font->GetLineSpacing();
}

Object* GetDefaultGUISkin()
{
    Object* skin = s_DefaultSkin != 0 ? InstanceIDToObject(s_DefaultSkin) : nullptr;
    if (skin == nullptr)
    {
        const BuiltinResourceLookup* resources = GetBuiltinResourceLookup();
        // A lookup that finds nothing stores 0, so the next call asks again.
        s_DefaultSkin = resources != nullptr ? resources->GetResourceInstanceID(TypeOf<VortanBehaviour>(), "GameSkin/GameSkin.guiskin") : 0;
        skin = s_DefaultSkin != 0 ? InstanceIDToObject(s_DefaultSkin) : nullptr;
    }
    return skin;
}
