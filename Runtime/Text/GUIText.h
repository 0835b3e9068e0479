#pragma once

#include <cstdint>

#include "Runtime/Cameras/GUIElement.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"

class Material;
struct ShaderPassContext;

namespace TextRendering
{
class Font;
class TextMeshGenerator;
} // namespace TextRendering

namespace TextRenderingPrivate
{
// A legacy screen-space text: its transform's position is a normalised screen position. A camera's
// GUI layer draws the cached text mesh of its text and settings after the scene, snapped to whole
// pixels or scaled by the font's pixel scale. Main thread.
class GUIText : public GUIElement
{
    TAVIX_DECLARE_OBJECT(GUIText, GUIElement)
    TAVIX_DECLARE_TRANSFER(GUIText)

public:
    static constexpr int kClassVersion = 3;

    GUIText(MemoryLabel label, ObjectCreationMode mode) : GUIElement(label, mode) {}

    void Reset() override;

    // The font and material the text draws with: its own, the font's material, else the built-in
    // font's; both null (with a message) when the built-in font or its material is missing.
    void GetFontAndMaterial(TextRendering::Font*& font, Material*& material);
    Material* GetMaterial();
    // Stores the material's id (0 for null).
    void SetMaterial(Material* material);

    // Draws the text into the camera's pixel rectangle (the device viewport).
    void RenderGUIElement(const Rectf& cameraPixelRect, ShaderPassContext& context) override;
    // The text's rectangle in screen pixels (the camera rectangle is not used: the screen's size is).
    Rectf GetScreenRect(const Rectf& cameraPixelRect) override;

    // The material reference as an instance id (0: the font's own).
    int32_t GetMaterialID() const { return m_Material.GetInstanceID(); }
    void SetMaterialID(int32_t material) { m_Material = PPtr<Material>(material); }

    const core::string& GetText() const { return m_Text; }
    void SetText(const core::string& text) { m_Text = text; }
    PPtr<TextRendering::Font> GetFontReference() const { return m_Font; }
    void SetFont(PPtr<TextRendering::Font> font) { m_Font = font; }
    int GetAlignment() const { return m_Alignment; }
    void SetAlignment(int value) { m_Alignment = int16_t(value); }
    int GetAnchor() const { return m_Anchor; }
    void SetAnchor(int value) { m_Anchor = int16_t(value); }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float value) { m_LineSpacing = value; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float value) { m_TabSize = value; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetPixelCorrect(bool value) { m_PixelCorrect = value; }
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool value) { m_RichText = value; }
    const Vector2f& GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& value) { m_PixelOffset = value; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int value) { m_FontSize = value; }
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int value) { m_FontStyle = value; }
    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(ColorRGBA32 value) { m_Color = value; }

private:
    TextRendering::TextMeshGenerator* GetGenerator(TextRendering::Font& font) const;
    Vector3f GetPosition() const;
    Vector3f GetLossyScale() const;

    core::string m_Text;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    bool m_PixelCorrect = true;
    bool m_RichText = true;
    Vector2f m_PixelOffset{0.0f, 0.0f};
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color = ColorRGBA32::white;
    PPtr<TextRendering::Font> m_Font;
    PPtr<Material> m_Material;
};
} // namespace TextRenderingPrivate
