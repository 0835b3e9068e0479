#pragma once

#include <cstdint>

#include "Runtime/Cameras/GUIElement.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Objects/PPtr.h"

class ShaderPropertySheet;
class Texture;

// A legacy screen-space image: a tinted, nine-sliced texture over the element's normalised
// rectangle plus a pixel inset. Its property sheet ("_MainTex" with the non-power-of-two scale) is
// rebuilt when the texture, its size or the global mip limit changes. Main thread.
class GUITexture : public GUIElement
{
    TAVIX_DECLARE_OBJECT(GUITexture, GUIElement)
    TAVIX_DECLARE_TRANSFER(GUITexture)

public:
    GUITexture(MemoryLabel label, ObjectCreationMode mode) : GUIElement(label, mode) {}
    ~GUITexture() override;

    // Drops the shared GUI texture material.
    static void CleanupClass();

    void Reset() override;
    void OnAfterLoad(unsigned modeFlags) override;

    void RenderGUIElement(const Rectf& cameraPixelRect, ShaderPassContext& context) override;
    Rectf GetScreenRect(const Rectf& cameraPixelRect) override;

    // The tint, multiplied into the image by the GUI texture shader.
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    Texture* GetTexture() const;
    int32_t GetTextureID() const { return m_Texture.GetInstanceID(); }
    // Null clears the image.
    void SetTexture(Texture* texture);
    void SetTextureID(int32_t texture);

    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    void SetBorders(int left, int right, int top, int bottom);
    int GetLeftBorder() const { return m_LeftBorder; }
    int GetRightBorder() const { return m_RightBorder; }
    int GetTopBorder() const { return m_TopBorder; }
    int GetBottomBorder() const { return m_BottomBorder; }

    // The sheet the image draws with; null without a texture.
    const ShaderPropertySheet* GetPropertySheet() const { return m_Sheet; }
    // Rebuilds the sheet from the texture (nothing more without one).
    void UpdateProperties();

private:
    // The texture's size and mip shift (the global mip limit for textures with mip maps, else 0).
    void CacheTextureSize(const Texture& texture);

    int32_t m_LeftBorder = 0;
    int32_t m_RightBorder = 0;
    int32_t m_TopBorder = 0;
    int32_t m_BottomBorder = 0;
    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color{0.5f, 0.5f, 0.5f, 0.5f};
    Rectf m_PixelInset{0.0f, 0.0f, 0.0f, 0.0f};
    ShaderPropertySheet* m_Sheet = nullptr; // one reference held
    int32_t m_CachedWidth = 0;
    int32_t m_CachedHeight = 0;
    int32_t m_CachedMipShift = 0;
};
