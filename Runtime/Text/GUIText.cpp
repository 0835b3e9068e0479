/*
 * Draws a text at a normalised screen position and reports the rectangle it covers. Drawing and
 * measuring share their first steps: GetFontAndMaterial resolves the references, GetGenerator
 * fetches the laid-out text, TextOrigin gives the anchor point, and the transform supplies
 * position and scale. Both then split into a pixel-snapped and a scaled branch, so a change to the
 * placement in RenderGUIElement needs its counterpart in GetScreenRect. Transfer reads and writes
 * the settings that feed the layout.
 */
#include "Runtime/Text/GUIText.h"

#include <cmath>

#include "Runtime/GfxDevice/DeviceMatrixState.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Text/UTF16String.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/EngineValueStoredForms.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/ImmediateDrawing.h"
#include "Runtime/Textures/ScreenManager.h"

namespace TextRenderingPrivate
{
TAVIX_IMPLEMENT_OBJECT(GUIText, 132, .classNamespace = "TextRenderingPrivate")

namespace
{
// Unscaled text: a font pixel is this share of the screen at a transform scale of 1.
constexpr float kUnscaledTextScale = 0.05f;
constexpr float kTextNear = -1.0f;
constexpr float kTextFar = 100.0f;

// The built-in font, kept once found; looked up (and its absence logged) while it is missing.
TextRendering::Font* BuiltinFontForGUIText()
{
    // An instance id is kept instead of a pointer, so a font that no longer exists resolves to
    // null and is looked up again. An id of 0 also leads to a new lookup on the next call.
    static int32_t s_Builtin = 0;
    if (TextRendering::Font* kept = PPtr<TextRendering::Font>(s_Builtin))
        return kept;
    TextRendering::Font* font = TextRendering::GetBuiltinFont();
    s_Builtin = font != nullptr ? font->GetInstanceID() : 0;
    if (font == nullptr)
        LogString("Couldn't load default font!");
    return font;
}

// True as soon as one sub-mesh has indices; a mesh without sub-meshes counts as empty.
bool HasIndices(const Mesh& mesh)
{
    for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
    {
        if (mesh.GetSubMesh(i).indexCount > 0)
            return true;
    }
    return false;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}
} // namespace

// Text, font, material, colour, font size, font style and rich text are not touched here and keep
// their values.
void GUIText::Reset()
{
    Super::Reset();
    m_Alignment = 0;
    m_Anchor = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelCorrect = true;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
}

// 1-2. Its own references, the font's material for a missing one. 3-4. The built-in font (and its
// material) for whatever is still missing.
void GUIText::GetFontAndMaterial(TextRendering::Font*& font, Material*& material)
{
    font = m_Font;
    material = m_Material;
    if (font != nullptr && material == nullptr)
        material = font->GetMaterial();
    if (font != nullptr && material != nullptr)
        return;
    TextRendering::Font* builtin = BuiltinFontForGUIText();
    Material* builtinMaterial = builtin != nullptr ? static_cast<Material*>(builtin->GetMaterial()) : nullptr;
    // The built-in pair is needed as a whole, even when only the material is missing. If it cannot
    // be had, the text's own font is given up too, so callers get either both pointers or two
    // nulls.
    if (builtin == nullptr || builtinMaterial == nullptr)
    {
        if (builtin != nullptr)
            LogString("Couldn't load default font material!");
        font = nullptr;
        material = nullptr;
        return;
    }
    // The two are filled in separately: a text with its own material but no font draws the
    // built-in font with that material.
    if (font == nullptr)
        font = builtin;
    if (material == nullptr)
        material = builtinMaterial;
}

// Gives the material after all fallbacks, which may be the font's or the built-in one;
// GetMaterialID gives the stored reference.
Material* GUIText::GetMaterial()
{
    TextRendering::Font* font = nullptr;
    Material* material = nullptr;
    GetFontAndMaterial(font, material);
    return material;
}

void GUIText::SetMaterial(Material* material)
{
    m_Material = PPtr<Material>(material);
}

TextRendering::TextMeshGenerator* GUIText::GetGenerator(TextRendering::Font& font) const
{
    // Drawing and measuring both come through here with the same settings, so they work on the
    // same layout. Pixel correctness is one of the arguments, so switching it can change the
    // layout as well as the placement.
    const UTF16String units(m_Text.c_str(), MemoryLabel::UTF16String);
    return TextRendering::GetTextMeshGenerator(units.GetText(), units.GetLength(), &font, m_Anchor, m_Alignment, m_RichText,
                                               m_PixelCorrect, m_Color, m_FontSize, 0.0f, m_TabSize, m_LineSpacing, 1.0f,
                                               m_FontStyle);
}

Vector3f GUIText::GetPosition() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// Without a game object or transform the scale is 1, so it drops out of the products built on it.
Vector3f GUIText::GetLossyScale() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
    return transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
}

// 1. Nothing to draw without text, font, material or indices. 2. The matrices come back afterwards.
// 3. The origin by anchor, shifted by the alignment. 4. Pixel-correct: whole pixels of the camera
// rectangle, y mirrored into the layout's downward lines. 5. Otherwise the unit square, scaled by the
// transform and the font's pixel scale. 6. Each pass draws the cached mesh.
void GUIText::RenderGUIElement(const Rectf& cameraPixelRect, ShaderPassContext& context)
{
    if (m_Text.empty() || !IsGfxDevicePresent())
        return;
    TextRendering::Font* font = nullptr;
    Material* material = nullptr;
    GetFontAndMaterial(font, material);
    if (font == nullptr || material == nullptr)
        return;
    TextRendering::TextMeshGenerator* generator = GetGenerator(*font);
    Mesh* mesh = generator->GetMesh();
    if (mesh == nullptr || !HasIndices(*mesh))
        return;

    GfxDevice& device = GetGfxDevice();
    // Puts the device's matrices back when the function returns, so whatever is drawn next does
    // not inherit the text's projection and view.
    DeviceMatrixStateSaver savedMatrices(device);
    const float width = generator->GetRect().width;
    const float height = generator->GetRect().height;
    Vector2f origin = TextRendering::TextOrigin(*generator, Rectf(0.0f, 0.0f, -width, 2.0f * height));
    // Alignment 1 moves the origin by half the width, 2 by all of it. With pixel-correct text the
    // half is rounded to whole pixels: a width of 25 shifts by 13, not 12.5.
    if (m_Alignment == 1)
        origin.x += m_PixelCorrect ? std::floor(width * 0.5f + 0.5f) : width * 0.5f;
    else if (m_Alignment == 2)
        origin.x += width;

    const Vector3f p = GetPosition();
    Matrix4x4f projection;
    Matrix4x4f view;
    if (m_PixelCorrect)
    {
        // One unit of this projection is one pixel of the camera rectangle, which is what makes
        // the rounding below land on whole pixels.
        projection.SetOrtho(0.0f, cameraPixelRect.width, 0.0f, cameraPixelRect.height, kTextNear, kTextFar);
        // Adding 0.5 before floor rounds to the nearest pixel: position 0.5 in a rectangle 801
        // wide, without offset, gives floor(400.5 + 0.5) = 401.
        const float tx = std::floor(p.x * cameraPixelRect.width + m_PixelOffset.x + 0.5f);
        const float ty = std::floor(p.y * cameraPixelRect.height + m_PixelOffset.y + 0.5f);
        // Applied from right to left: shift by the origin, mirror y, move to the snapped position.
        // A vertex (vx, vy) ends at (tx + origin.x + vx, ty + origin.y - vy), so growing layout y
        // runs down the screen.
        view = Translation(tx, ty, 0.0f) * Scale(1.0f, -1.0f, 1.0f) * Translation(origin.x, -origin.y, 0.0f);
    }
    else
    {
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, kTextNear, kTextFar);
        const Vector3f lossy = GetLossyScale();
        const float pixelScale = font->Impl().m_PixelScale;
        // With scale 1 and a font pixel scale of 0.1, sx is 0.005, so a text 100 units wide covers
        // half the screen. The minus in sy does the mirroring that the pixel-correct branch leaves
        // to its own scale matrix.
        const float sx = lossy.x * kUnscaledTextScale * pixelScale, sy = lossy.y * -kUnscaledTextScale * pixelScale;
        // The origin is scaled along with the text because it is in layout units, while p is
        // already a share of the screen.
        view = Translation(p.x + origin.x * sx, p.y - origin.y * sy, 0.0f) * Scale(sx, sy, 1.0f);
    }
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
    {
        // The pass must be set before its draw; a pass that returns no channels is skipped and the
        // later ones still run.
        const int32_t* channels = material->SetPass(pass, context);
        if (channels == nullptr)
            continue;
        ChannelAssigns assigns;
        assigns.channelMask = uint32_t(*channels);
        DrawTextMesh(assigns, *mesh);
    }
}

// 1. Empty without text or font. 2. The origin without the alignment shift. 3. Pixel-correct: the
// snapped position plus the origin, the text below it. 4. Otherwise scaled; a height that came out
// negative is turned upward.
Rectf GUIText::GetScreenRect(const Rectf& /*cameraPixelRect*/)
{
    if (m_Text.empty())
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    TextRendering::Font* font = nullptr;
    Material* material = nullptr;
    GetFontAndMaterial(font, material);
    // Testing the font is enough, as GetFontAndMaterial never returns a font without a material.
    if (font == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    TextRendering::TextMeshGenerator* generator = GetGenerator(*font);
    const float width = generator->GetRect().width;
    const float height = generator->GetRect().height;
    const Vector2f origin = TextRendering::TextOrigin(*generator, Rectf(0.0f, 0.0f, -width, 2.0f * height));
    ScreenManager* screen = GetScreenManagerPtr();
    // Without a screen manager the size counts as 0: a scaled text then gets an empty rectangle,
    // while a pixel-correct one keeps its size and is placed by offset and origin alone.
    const float sw = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
    const float sh = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
    const Vector3f p = GetPosition();
    if (m_PixelCorrect)
    {
        const float x = std::floor(sw * p.x + m_PixelOffset.x + 0.5f) + origin.x;
        const float y = std::floor(sh * p.y + m_PixelOffset.y + 0.5f) + origin.y;
        // y is the top edge here and the rectangle starts at its bottom. With a screen height of
        // 600, position 0.5, no offset, an origin of 0 and a text 20 high, y is 300 and the
        // rectangle runs from 280 to 300.
        return Rectf(x, y - height, width, height);
    }
    const Vector3f lossy = GetLossyScale();
    const float pixelScale = font->Impl().m_PixelScale;
    const float sx = lossy.x * kUnscaledTextScale * pixelScale, sy = lossy.y * -kUnscaledTextScale * pixelScale;
    const float x = sw * (p.x + origin.x * sx);
    const float y = sh * (p.y - origin.y * sy);
    const float w = sw * width * sx;
    const float h = sh * height * sy;
    // For an upright text sy is negative and so is h, and y is the top edge. With y = 300 and h =
    // -30 the result starts at 270 and is 30 high.
    return h < 0.0f ? Rectf(x, y + h, w, -h) : Rectf(x, y, w, h);
}

template <class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the fields in a binary stream, so moving one
    // changes the stored form.
    Super::Transfer(transfer);
    TransferClassVersion(transfer, kClassVersion);
    transfer.Transfer(m_Text, "m_Text");
    // The string can end at any byte; the padding lets the fields after it start aligned.
    TransferAlign(transfer);
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    TransferVector2Value(transfer, m_PixelOffset, "m_PixelOffset");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    // The colour goes through a stored-form wrapper, so a read has to copy it back into the
    // member; a write leaves the member alone.
    StoredColorRGBA color;
    color.color = m_Color;
    transfer.Transfer(color, "m_Color");
    if constexpr (kIsReadTransfer<TransferFunction>)
        m_Color = color.color;
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
}

TAVIX_IMPLEMENT_TRANSFER(GUIText)
TAVIX_IMPLEMENT_JSON_TRANSFER(GUIText)
} // namespace TextRenderingPrivate
