/*
 * Lays out and paints GUI styles on a display's GUI state, and runs the button and label controls
 * on top of that. A control's repaint picks one of the style's eight looks, snaps the rectangle to
 * whole pixels, then paints the background followed by image and text. Layout is a pure
 * calculation that yields image and text rectangles, which the content step then clips and draws.
 * The helpers share one GUI clip matrix: a step that narrows it to its own area puts the visible
 * rectangle back before it finishes, because later steps draw with whatever matrix is set. Tints
 * and the enabled flag are read from the state at the moment of drawing.
 */
#include "Runtime/ImmediateGui/GUIStyleDrawing.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/GUITextureDrawing.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ImmediateGui/GUIDrawingResources.h"
#include "Runtime/ImmediateGui/GUIState.h"
#include "Runtime/ImmediateGui/GUIStyleText.h"
#include "Runtime/ImmediateGui/IMGUIModule.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/InputEvents/InputEvent.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/ImmediateDrawing.h"
#include "Runtime/Textures/Texture2D.h"

using TextRendering::TextMeshGenerator;

namespace
{
// Offsets into the table in StateAt, where 0 is the normal look. The "on" looks repeat the same
// order four places later, so on plus focused is 4 + 3 = 7.
constexpr int kStateOnOffset = 4;
constexpr int kStateHover = 1;
constexpr int kStateActive = 2;
constexpr int kStateFocused = 3;
constexpr float kDisabledAlpha = 0.5f;
constexpr float kUnderlineThickness = 0.03f;
constexpr float kUnderlinePosition = 0.95f;
constexpr float kLineEpsilon = 0.01f;
constexpr uint16_t kCharacterSpace = 32;
// Both tables are indexed by alignment and give the share of the spare room placed before the
// content. Alignment 5 reads 1.0 and 0.5: flush right and vertically centred.
constexpr float kAnchorHorizontal[9] = {0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 1.0f};
constexpr float kAnchorVertical[9] = {0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f};

// Halves go up, towards positive infinity: 2.5 becomes 3 and -2.5 becomes -2. std::round would
// give -3 for the latter, so it is not a drop-in replacement left of or above the origin.
float Round(float value)
{
    return std::floor(value + 0.5f);
}

ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// The order of the table must match the kState offsets, and the index must lie in 0-7, as it is
// not checked here.
const GUIStyleState& StateAt(const GUIStyle& style, int index)
{
    const GUIStyleState* states[8] = {&style.m_Normal,   &style.m_Hover,   &style.m_Active,   &style.m_Focused,
                                      &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused};
    return *states[index];
}

// Null has two uses: ChooseState takes it to mean that the look is not available, and
// DrawBackground that there is nothing to paint.
Texture2D* Background(const GUIStyleState& state)
{
    return state.m_Background != 0 ? static_cast<Texture2D*>(PPtr<Texture2D>(state.m_Background)) : nullptr;
}

// The left and top edges belong to the rectangle, the right and bottom ones do not. With x 10 and
// width 20, a mouse at 10 is inside and one at 30 is outside, so two abutting controls never both
// claim the same point.
bool Inside(const Rectf& r, const Vector2f& p)
{
    return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

Rectf Moved(const Rectf& r, const Vector2f& offset)
{
    return Rectf(r.x + offset.x, r.y + offset.y, r.width, r.height);
}

// The visible rectangle cut by another (sizes never negative).
Rectf Intersect(const Rectf& r, const Rectf& bounds)
{
    Rectf result = r;
    result.Clamp(bounds);
    return result;
}

// Draws the generator's mesh with the GUI text material. The material is shared between labels, so
// colour and font texture must be right before SetPass. The device's view and world matrices are
// the same on return as on entry.
void DrawText(const GUIStyle& style, const Rectf& textRect, const TextMeshGenerator& generator, const ColorRGBAf& color)
{
    Mesh* mesh = generator.GetMesh();
    Material* material = GetGUIClipTextMaterial();
    if (mesh == nullptr || material == nullptr || !IsGfxDevicePresent() || g_SharedPassContext == nullptr)
        return;
    static const FastPropertyName colorName = ShaderPropertyID("_Color");
    static const FastPropertyName mainTexName = ShaderPropertyID("_MainTex");
    material->BuildProperties();
    // Most labels share colour and font: a set that changes nothing would still copy and notify.
    if (material->GetColor(colorName) != color)
        material->SetColor(colorName, color);
    if (const TextRendering::Font* font = GetGUIStyleFont(style))
    {
        Texture* fontTexture = PPtr<Texture>(font->GetTexture());
        if (material->GetTexture(mainTexName) != fontTexture)
            material->SetTexture(mainTexName, fontTexture);
    }

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f world = device.GetWorldMatrix();
    const Vector2f origin = TextRendering::TextOrigin(generator, textRect);
    Matrix4x4f translation;
    translation.SetTranslate(Vector3f(origin.x, origin.y, 0.0f));
    // The mesh is placed by a view matrix that is nothing but the move to the text origin. Setting
    // it also resets the world matrix, which is why both matrices were read beforehand.
    device.SetViewMatrix(translation);
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
    {
        // The returned channels tell which vertex data the pass reads; a pass that returns null is
        // skipped and the remaining ones still run.
        const int32_t* channels = material->SetPass(pass, *g_SharedPassContext);
        if (channels == nullptr)
            continue;
        ChannelAssigns assigns;
        assigns.channelMask = uint32_t(*channels);
        DrawTextMesh(assigns, *mesh);
    }
    // The view first: setting it resets the world matrix.
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}

void DrawBackground(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIStyleState& chosen)
{
    // This has to come before the test for a missing background. For a style that does not clip,
    // the selection and underline steps set no matrix of their own and rely on this one.
    SetGUIClipTextureMatrix(state.clipStack.GetVisibleRect());
    Texture2D* background = Background(chosen);
    if (background == nullptr)
        return;
    ColorRGBAf color = Multiply(state.color, state.backgroundColor);
    if (state.enabled == 0)
        color.a *= kDisabledAlpha;
    DrawGUITexture(style.GetBackgroundRect(rect), background, Rectf(0.0f, 0.0f, 1.0f, 1.0f), style.m_Border.m_Left, style.m_Border.m_Right,
                   style.m_Border.m_Top, style.m_Border.m_Bottom, ColorRGBA32::FromFloatColor(color), 1.0f, GetGUIBlendMaterial(), -1);
}

void DrawContent(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContentNative& content, const GUIStyleState& chosen)
{
    ColorRGBAf imageColor = Multiply(state.color, state.contentColor);
    // Derived before the image colour is dimmed. If it were derived afterwards, a disabled
    // control's text would be halved twice, to a quarter of its alpha instead of half.
    ColorRGBAf textColor = Multiply(chosen.m_TextColor, imageColor);
    if (state.enabled == 0)
    {
        imageColor.a *= kDisabledAlpha;
        textColor.a *= kDisabledAlpha;
    }
    const Rectf contentRect = style.GetContentRect(rect);
    Texture* image = style.m_ImagePosition != kTextOnly ? GetGUIContentImage(content) : nullptr;
    const Vector2f imageSize = GetGUIContentImageSize(style, content);
    // Stays null for image-only styles, so the text size and the drawing below both have to allow
    // for a missing generator.
    TextMeshGenerator* generator =
        style.m_ImagePosition != kImageOnly ? GetGUIStyleTextGenerator(style, contentRect, content, textColor, imageSize) : nullptr;
    const GUIContentLayout layout =
        LayoutGUIContent(contentRect, imageSize, GetGUITextSize(generator), style.m_ImagePosition, style.m_Alignment, style.m_ContentOffset);

    const Rectf& visible = state.clipStack.GetVisibleRect();
    // The narrower clip is used only if the content really overflows. With a content rectangle 100
    // wide, a total width of 120 clips while one of 90 keeps the visible rectangle.
    const bool clip = style.m_TextClipping != 0 && (contentRect.width < layout.total.x || contentRect.height < layout.total.y);
    if (clip)
    {
        // The clip area follows the content and clip offsets and is then cut to the visible area.
        // An empty result returns before the matrix is changed, so nothing needs restoring on that
        // path.
        const Rectf clipRect = Intersect(Moved(contentRect, style.m_ContentOffset + style.m_ClipOffset), visible);
        if (clipRect.width <= 0.0f || clipRect.height <= 0.0f)
            return;
        SetGUIClipTextureMatrix(clipRect);
    }
    else
        SetGUIClipTextureMatrix(visible);
    if (generator != nullptr && layout.textRect.width != 0.0f)
        DrawText(style, layout.textRect, *generator, textColor);
    if (image != nullptr && layout.imageRect.width != 0.0f)
        DrawGUITexture(layout.imageRect, image, ColorRGBA32::FromFloatColor(imageColor), GetGUIBlendMaterial(), -1);
    if (clip)
        SetGUIClipTextureMatrix(visible);
}

// The content rectangle DrawSelection and the composition underline work in, with the clip matrix
// set to it when the style clips; true when the clip matrix must be restored afterwards.
bool PrepareSelectionBounds(const GUIStyle& style, GUIState& state, const Rectf& rect, Rectf& bounds)
{
    // The bounds are filled in on both paths, since callers use them for line ends even when the
    // style does not clip and the result is false.
    bounds = style.GetContentRect(rect);
    if (style.m_TextClipping == 0)
        return false;
    bounds = Moved(Intersect(bounds, state.clipStack.GetVisibleRect()), style.m_ContentOffset + style.m_ClipOffset);
    SetGUIClipTextureMatrix(bounds);
    return true;
}

// Tints the built-in white texture, so the result is the plain colour. The clip matrix must
// already be set by the caller.
void DrawSolidRect(const Rectf& rect, const ColorRGBAf& color)
{
    DrawGUITexture(rect, GetBuiltinWhiteTexture(), ColorRGBA32::FromFloatColor(color), GetGUIBlendMaterial(), -1);
}

// Draws a one-pixel caret when both positions are equal, otherwise a filled selection. The
// positions may come in either order, as a selection can be dragged backwards. A disabled control
// shows neither.
void DrawSelection(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContentNative& content, int first, int last,
                   const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor)
{
    if (state.enabled == 0)
        return;
    const float lineHeight = GetGUIStyleLineHeight(style);
    Rectf bounds;
    const bool clipped = PrepareSelectionBounds(style, state, rect, bounds);
    const auto position = [&](int index) { return style.GetCursorPixelPosition(rect, content, index) - style.m_ClipOffset; };
    if (first == last)
    {
        const Vector2f p = position(first);
        // A caret after the last character can land on the right edge, which is already outside.
        // With x 10 and width 100 it moves from 110 to 109 and stays visible.
        float x = p.x;
        if (first == content.textLength && x >= rect.x + rect.width)
            x -= 1.0f;
        DrawSolidRect(Rectf(x, p.y, 1.0f, lineHeight), Multiply(cursorColor, state.color));
    }
    else
    {
        const ColorRGBAf color = Multiply(selectionColor, state.color);
        const Vector2f a = position(std::min(first, last));
        const Vector2f e = position(std::max(first, last));
        if (a.y == e.y)
            DrawSolidRect(Rectf(a.x, a.y, e.x - a.x + 1.0f, lineHeight), color);
        else
        {
            // A selection over several lines takes up to three strips. From (30, 10) to (50, 55),
            // with line height 15 and bounds from 10 to 110, they are 80 wide at y 10, 100 wide
            // and 30 high at y 25, and 41 wide at y 55. On two adjacent lines the middle strip has
            // height 0, and the last strip is left out when the selection ends at the start of a
            // line.
            DrawSolidRect(Rectf(a.x, a.y, bounds.x + bounds.width - a.x, lineHeight), color);
            DrawSolidRect(Rectf(bounds.x, a.y + lineHeight, bounds.width, e.y - a.y - lineHeight), color);
            if (e.x != bounds.x)
                DrawSolidRect(Rectf(bounds.x, e.y, e.x - bounds.x + 1.0f, lineHeight), color);
        }
    }
    if (clipped)
        SetGUIClipTextureMatrix(state.clipStack.GetVisibleRect());
}

void DrawCompositionUnderline(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContentNative& content,
                              const GUIStyleState& chosen, int first, int last)
{
    if (state.enabled == 0)
        return;
    Rectf bounds;
    const bool clipped = PrepareSelectionBounds(style, state, rect, bounds);
    const ColorRGBAf color = Multiply(Multiply(chosen.m_TextColor, state.color), state.contentColor);
    const float lineHeight = GetGUIStyleLineHeight(style);
    // At least one pixel, so that small fonts keep a visible line: height 20 gives 0.6, raised to
    // 1, and height 40 gives 1.2.
    const float thickness = std::max(lineHeight * kUnderlineThickness, 1.0f);
    const Vector2f a = style.GetCursorPixelPosition(rect, content, std::min(first, last)) - style.m_ClipOffset;
    const Vector2f e = style.GetCursorPixelPosition(rect, content, std::max(first, last)) - style.m_ClipOffset;
    float x = a.x;
    float y = a.y;
    // Lines are stepped in whole pixels, so a height of 15.2 moves down by 16. The epsilon in the
    // loop keeps a tiny float difference from adding another full-width line when y has in effect
    // reached the last one.
    const float lineStep = std::ceil(lineHeight);
    // Bounded by the lines between the two positions (a zero line height draws the last segment only).
    while (lineStep > 0.0f && y < e.y - kLineEpsilon)
    {
        DrawSolidRect(Rectf(x, y + lineHeight * kUnderlinePosition - thickness, bounds.x + bounds.width - x + 1.0f, thickness), color);
        y += lineStep;
        x = bounds.x;
    }
    DrawSolidRect(Rectf(x, y + lineHeight * kUnderlinePosition - thickness, e.x - x + 1.0f, thickness), color);
    if (clipped)
        SetGUIClipTextureMatrix(state.clipStack.GetVisibleRect());
}

// Each axis is decided on its own, and 0 means not fixed: a fixed width of 80 turns 100 by 20 into
// 80 by 20.
Rectf FixedSize(const GUIStyle& style, const Rectf& rect)
{
    return Rectf(rect.x, rect.y, style.m_FixedWidth != 0.0f ? style.m_FixedWidth : rect.width,
                 style.m_FixedHeight != 0.0f ? style.m_FixedHeight : rect.height);
}
} // namespace

// --- Layout ---

Rectf GUIStyle::GetContentRect(const Rectf& r) const
{
    // The size can become negative when the padding exceeds the rectangle: width 10 with 8 on both
    // sides gives -6. Callers must cope with that.
    return Rectf(r.x + float(m_Padding.m_Left), r.y + float(m_Padding.m_Top), r.width - float(m_Padding.m_Left + m_Padding.m_Right),
                 r.height - float(m_Padding.m_Top + m_Padding.m_Bottom));
}

Rectf GUIStyle::GetBackgroundRect(const Rectf& r) const
{
    return Rectf(r.x - float(m_Overflow.m_Left), r.y - float(m_Overflow.m_Top), r.width + float(m_Overflow.m_Left + m_Overflow.m_Right),
                 r.height + float(m_Overflow.m_Top + m_Overflow.m_Bottom));
}

// Works in two steps: shrink the image to the room the text leaves, then anchor the combined block
// in R. For R of 100 by 20, a 40 by 40 image left of 30 by 16 text scales by 0.5 to 20 by 20, a
// total of 50 by 20. Centred, the image starts at (25, 0) and the text at (46, 2).
GUIContentLayout LayoutGUIContent(const Rectf& R, Vector2f image, Vector2f text, int imagePosition, int alignment, const Vector2f& offset)
{
    GUIContentLayout out;
    float iw = image.x, ih = image.y;
    const float tw = text.x, th = text.y;
    // Changes iw and ih in place, so the totals and rectangles below use the shrunken size.
    // Rounding can bring a very small image to 0, which is why iw is tested again before placing
    // it.
    const auto scaled = [&](float scale) {
        iw = Round(iw * scale);
        ih = Round(ih * scale);
    };
    switch (imagePosition)
    {
    case kImageLeft:
        // The upper bound of 1 means an image is never enlarged. The lower bound of 0 matters when
        // the text alone is wider than R, where the remaining room is negative.
        if (iw > 0.0f)
            scaled(std::clamp(std::min(R.height / ih, (R.width - tw) / iw), 0.0f, 1.0f));
        out.total = Vector2f(iw + tw, std::max(ih, th));
        break;
    case kImageAbove:
        if (iw > 0.0f)
            scaled(std::clamp(std::min(R.width / iw, (R.height - th) / ih), 0.0f, 1.0f));
        out.total = Vector2f(std::max(iw, tw), ih + th);
        break;
    case kImageOnly:
        if (iw > 0.0f)
            scaled(std::min(std::min(R.height / ih, R.width / iw), 1.0f));
        out.total = Vector2f(iw, ih);
        break;
    case kTextOnly:
        out.total = Vector2f(tw, th);
        break;
    default:
        return out;
    }
    // An alignment outside the tables falls back to the top left corner instead of reading past
    // their end.
    const bool known = alignment >= 0 && alignment < 9;
    const float horizontal = known ? kAnchorHorizontal[alignment] : 0.0f;
    const float vertical = known ? kAnchorVertical[alignment] : 0.0f;
    const float W = out.total.x, H = out.total.y;
    // The spare room may be negative: content 120 wide centred in 100 starts 10 pixels to the left
    // and overhangs both sides equally.
    const float x0 = Round(offset.x + R.x + horizontal * (R.width - W));
    const float y0 = Round(offset.y + R.y + vertical * (R.height - H));
    switch (imagePosition)
    {
    case kImageLeft:
        if (iw > 0.0f)
            out.imageRect = Rectf(x0, y0 + (H - ih) * 0.5f, iw, ih);
        // The one-pixel gap after the image is not counted in the total, so the text can end one
        // pixel beyond it. Without an image there is no gap.
        if (tw > 0.0f)
            out.textRect = Rectf(iw > 0.0f ? x0 + iw + 1.0f : x0, y0 + (H - th) * 0.5f, tw, th);
        break;
    case kImageAbove:
        if (iw > 0.0f)
            out.imageRect = Rectf(Round(x0 + (W - iw) * 0.5f), y0, iw, ih);
        if (tw > 0.0f)
            out.textRect = Rectf(Round(x0 + (W - tw) * 0.5f), y0 + ih, tw, th);
        break;
    case kImageOnly:
        if (iw > 0.0f)
            out.imageRect = Rectf(Round(x0 + (W - iw) * 0.5f), y0, iw, ih);
        break;
    default:
        if (tw > 0.0f)
            out.textRect = Rectf(x0, y0, tw, th);
        break;
    }
    return out;
}

// --- Drawing ---

const GUIStyleState& GUIStyle::ChooseState(const GUIState& state, bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const
{
    const int base = on ? kStateOnOffset : 0;
    // A look counts only if it has a background texture. One that sets nothing but a text colour
    // is passed over.
    const auto usable = [this, base](int offset) { return Background(StateAt(*this, base + offset)) != nullptr; };
    int candidate = -1;
    if (isHover && usable(kStateHover))
        candidate = kStateHover;
    // Later tests override earlier ones, so focus beats hover and a press beats both. A focused
    // control without a focused look borrows the hover look, even when the mouse is elsewhere.
    if (hasKeyboardFocus)
    {
        if (usable(kStateFocused))
            candidate = kStateFocused;
        else if (usable(kStateHover))
            candidate = kStateHover;
    }
    if (isHover && isActive && usable(kStateActive))
        candidate = kStateActive;
    if (state.enabled == 0)
        candidate = -1;
    if (candidate >= 0)
        return StateAt(*this, base + candidate);
    // The "on" looks never fall back to the "off" hover, active or focused ones, only to the plain
    // normal look.
    if (on && Background(m_OnNormal) != nullptr)
        return m_OnNormal;
    return m_Normal;
}

void GUIStyle::Draw(GUIState& state, const Rectf& r, const GUIContentNative& content, bool isHover, bool isActive, bool on,
                    bool hasKeyboardFocus) const
{
    const Rectf sized = FixedSize(*this, r);
    // The edges are rounded, not the size, so neighbours that share an edge still meet. From x
    // 10.4 with width 20.3 the edges become 10 and 31, a width of 21.
    const float x = Round(r.x), y = Round(r.y);
    const Rectf snapped(x, y, Round(r.x + sized.width) - x, Round(r.y + sized.height) - y);
    // Rows wholly above or below the visible area are skipped; horizontal overflow is drawn (and clipped).
    const Rectf& visible = state.clipStack.GetVisibleRect();
    if (snapped.y + snapped.height < visible.y || snapped.y > visible.y + visible.height)
        return;
    const GUIStyleState& chosen = ChooseState(state, isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(*this, state, snapped, chosen);
    DrawContent(*this, state, snapped, content, chosen);
}

void GUIStyle::DrawForControl(GUIState& state, const Rectf& r, const GUIContentNative& content, int controlID, bool on) const
{
    const Vector2f mouse = state.event->mousePosition;
    const int hot = state.shared->hotControl;
    const bool mouseInRect = Inside(r, mouse);
    bool isHover = false;
    if (mouseInRect && state.clipStack.IsMouseInsideClip())
    {
        // Recorded even while another control is hot. The hover look is stricter: it needs this
        // control to be hot, or none at all, so dragging from one button does not light up the
        // others.
        state.mouseUsed = 1;
        isHover = controlID == hot || hot == 0;
    }
    const bool isActive = controlID == hot && mouseInRect && state.enabled != 0;
    const bool hasKeyboardFocus = controlID == state.keyboardControl && state.enabled != 0;
    Draw(state, r, content, isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::DrawWithTextSelection(GUIState& state, const Rectf& r, const GUIContentNative& content, bool isHover, bool isActive, bool on,
                                     bool hasKeyboardFocus, bool drawSelectionAsComposition, int firstPos, int lastPos,
                                     const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    const Rectf sized = FixedSize(*this, r);
    // Here position and size are rounded separately: x 10.4 with width 20.3 gives 10 and 20, where
    // Draw would give a width of 21.
    const Rectf snapped(Round(sized.x), Round(sized.y), Round(sized.width), Round(sized.height));
    const GUIStyleState& chosen = ChooseState(state, isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(*this, state, snapped, chosen);
    if (hasKeyboardFocus)
    {
        if (drawSelectionAsComposition)
        {
            // A composition gets an underline over its whole range. Passing lastPos twice then
            // makes DrawSelection take its caret branch, so no selection is filled.
            DrawCompositionUnderline(*this, state, snapped, content, chosen, firstPos, lastPos);
            DrawSelection(*this, state, snapped, content, lastPos, lastPos, cursorColor, selectionColor);
        }
        else
            DrawSelection(*this, state, snapped, content, firstPos, lastPos, cursorColor, selectionColor);
    }
    // The text lies on top of the selection.
    DrawContent(*this, state, snapped, content, chosen);
}

void GUIStyle::DrawCursor(GUIState& state, const Rectf& r, const GUIContentNative& content, int position, const ColorRGBAf& cursorColor) const
{
    if (state.enabled == 0)
        return;
    // Uses the rectangle as given, without fixed size or snapping, and draws under the clip matrix
    // that was set last.
    const Vector2f p = GetCursorPixelPosition(r, content, position) - m_ClipOffset;
    DrawSolidRect(Rectf(p.x, p.y, 1.0f, GetGUIStyleLineHeight(*this)), Multiply(cursorColor, state.color));
}

// --- Controls ---

bool DoButton(GUIState& state, const Rectf& r, const GUIContentNative& content, const GUIStyle& style)
{
    // The ID is requested for every event type, before the switch, so the sequence of requests
    // does not depend on the event. Focus type 0 is not keyboard-focusable, so Tab does not stop
    // here.
    const int id = state.GetControlID(kButtonHint, 0, &r);
    InputEvent& event = *state.event;
    const int type = state.GetEventTypeForControl(event, id);
    const bool inside = Inside(r, event.mousePosition);
    SharedGUIState& shared = *state.shared;
    switch (type)
    {
    case kEventMouseDown:
        if (inside)
        {
            // Becoming hot ties the coming drag and release to this button. The click is reported
            // only on release.
            shared.hotControl = id;
            event.type = kEventUsed;
        }
        return false;
    case kEventMouseUp:
        if (shared.hotControl != id)
            return false;
        // Released before the position is tested, so letting go outside cancels the click but
        // still frees the mouse for other controls.
        shared.hotControl = 0;
        event.type = kEventUsed;
        if (!inside)
            return false;
        state.changed = 1;
        return true;
    case kEventMouseDrag:
        if (shared.hotControl == id)
            event.type = kEventUsed;
        return false;
    case kEventKeyDown:
        // A space press clicks at once, without a hot phase, and only while this ID holds the
        // keyboard focus.
        if (event.character == kCharacterSpace && id == state.keyboardControl)
        {
            event.type = kEventUsed;
            state.changed = 1;
            return true;
        }
        return false;
    case kEventRepaint:
        style.DrawForControl(state, r, content, id, false);
        return false;
    default:
        return false;
    }
}

void DoLabel(GUIState& state, const Rectf& r, const GUIContentNative& content, const GUIStyle& style)
{
    // The event type is tested here because Draw does not look at it. A label takes no control ID,
    // so the raw type is enough.
    if (state.event->type == kEventRepaint)
        style.Draw(state, r, content, false, false, false, false);
}

float GetCursorFlashOffset()
{
    const GUIManager* manager = GetGUIManager();
    const int display = GetCurrentDisplayIndex();
    // The range test guards the per-display array; without a manager or a valid display the offset
    // is 0.
    return manager != nullptr && display >= 0 && display < kGUIDisplayCount ? manager->lastInputTime[display] : 0.0f;
}
