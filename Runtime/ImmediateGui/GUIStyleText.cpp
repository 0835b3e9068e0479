/*
 * Turns a style and its content into what measuring needs: the image's size, the text colour and a
 * text generator whose extent can be read. The image size comes first, because wrapped text beside
 * a left image needs it to narrow its wrap width. Tint, enabled flag and pixel density come from
 * the current display's GUI state, so results depend on which display is being dispatched.
 */
#include "Runtime/ImmediateGui/GUIStyleText.h"

#include <algorithm>
#include <cmath>

#include "Runtime/ImmediateGui/GUIDrawingResources.h"
#include "Runtime/ImmediateGui/GUIState.h"
#include "Runtime/ImmediateGui/GUIStyleDrawing.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture.h"

using TextRendering::TextMeshGenerator;

namespace
{
constexpr float kDisabledAlpha = 0.5f;

ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// Halves go upwards, also below zero: 2.5 gives 3 and -2.5 gives -2.
float Round(float value)
{
    return std::floor(value + 0.5f);
}
} // namespace

Texture* GetGUIContentImage(const GUIContentNative& content)
{
    return content.image != 0 ? static_cast<Texture*>(PPtr<Texture>(content.image)) : nullptr;
}

float GetGUIPixelsPerPoint()
{
    // With no dispatch running this is still display 0's state. It is null only when the display
    // has no state, as before InitializeIMGUI.
    const GUIState* state = GetCurrentGUIState();
    return state != nullptr ? state->pixelsPerPoint : 1.0f;
}

// The colour measuring lays text out with: the normal state's text colour under the GUI tint.
ColorRGBAf GetGUIStyleMeasuringColor(const GUIStyle& style)
{
    const GUIState* state = GetCurrentGUIState();
    if (state == nullptr)
        return style.m_Normal.m_TextColor;
    ColorRGBAf color = Multiply(Multiply(state->color, state->contentColor), style.m_Normal.m_TextColor);
    if (state->enabled == 0)
        color.a *= kDisabledAlpha;
    return color;
}

Vector2f GetGUIContentImageSize(const GUIStyle& style, const GUIContentNative& content)
{
    const Texture* image = style.m_ImagePosition != kTextOnly ? GetGUIContentImage(content) : nullptr;
    return image != nullptr ? Vector2f(float(image->GetDataWidth()), float(image->GetDataHeight())) : Vector2f(0.0f, 0.0f);
}

// The cached generator of the style's text in the content rectangle; null without text or when
// word-wrapped text has no room (image only).
TextMeshGenerator* GetGUIStyleTextGenerator(const GUIStyle& style, const Rectf& contentRect, const GUIContentNative& content,
                                      const ColorRGBAf& color, const Vector2f& imageSize)
{
    if (!content.HasText())
        return nullptr;
    float wrapWidth = 0.0f;
    if (style.m_WordWrap)
    {
        // This applies to wrapping styles only; an image-only style without word wrap still gets a
        // generator for its text.
        if (style.m_ImagePosition == kImageOnly)
            return nullptr;
        wrapWidth = contentRect.width;
        if (style.m_ImagePosition == kImageLeft && imageSize.x > 0.0f && imageSize.y > 0.0f)
        {
            // The image is fitted into the rectangle without ever being enlarged, and the text
            // wraps in what is left. In a 200x20 rectangle an 80x40 image scales by 0.5 to 40
            // wide, leaving a wrap width of 160.
            const float scale = std::clamp(std::min(contentRect.height / imageSize.y, contentRect.width / imageSize.x), 0.0f, 1.0f);
            wrapWidth -= Round(imageSize.x * scale);
        }
    }
    return TextRendering::GetTextMeshGenerator(content.text, content.textLength, GetGUIStyleFont(style), style.m_Alignment,
                                               TextRendering::kTextAlignFromAnchor, style.m_RichText, true,
                                               ColorRGBA32::FromFloatColor(color), style.m_FontSize, wrapWidth, kGUITextTabSize, kGUITextLineSpacing,
                                               GetGUIPixelsPerPoint(), style.m_FontStyle);
}

// A null generator counts as empty text, so callers can pass the result of
// GetGUIStyleTextGenerator straight in.
Vector2f GetGUITextSize(const TextMeshGenerator* generator)
{
    return generator != nullptr ? Vector2f(generator->GetRect().width, generator->GetRect().height) : Vector2f(0.0f, 0.0f);
}

