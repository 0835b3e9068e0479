// GUIStyle's measuring: cursor positions and indices, characters that fit, sizes, heights and widths.
#include <algorithm>

#include "Runtime/ImmediateGui/GUIDrawingResources.h"
#include "Runtime/ImmediateGui/GUIStyleDrawing.h"
#include "Runtime/ImmediateGui/GUIStyleText.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/TextMeshGenerator.h"

using TextRendering::TextMeshGenerator;

namespace
{
// Gives CalcHeight a rectangle to work in before the height is known. Being tall, it normally
// leaves the width to decide how far a left image shrinks when the wrap width is computed.
constexpr float kMeasureHeight = 1000.0f;
constexpr float kMinWordWrapWidth = 32.0f;
} // namespace

// The generator's position knows nothing of the style's content and clip offsets, so both are
// added afterwards. GetCursorStringIndex takes the same two off its point, so the two methods must
// change together. Content without text gives (0, 0), not the corner of the rectangle.
Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& r, const GUIContentNative& content, int index) const
{
    const Rectf contentRect = GetContentRect(r);
    const TextMeshGenerator* generator = GetGUIStyleTextGenerator(*this, contentRect, content, GetGUIStyleMeasuringColor(*this), GetGUIContentImageSize(*this, content));
    if (generator == nullptr)
        return Vector2f(0.0f, 0.0f);
    return generator->GetCursorPosition(contentRect, index) + m_ContentOffset + m_ClipOffset;
}

int GUIStyle::GetCursorStringIndex(const Rectf& r, const GUIContentNative& content, const Vector2f& point) const
{
    const Rectf contentRect = GetContentRect(r);
    const TextMeshGenerator* generator = GetGUIStyleTextGenerator(*this, contentRect, content, GetGUIStyleMeasuringColor(*this), GetGUIContentImageSize(*this, content));
    if (generator == nullptr)
        return 0;
    return generator->GetCursorIndex(contentRect, point - (m_ContentOffset + m_ClipOffset));
}

int GUIStyle::GetNumCharactersThatFitWithinWidth(const uint16_t* text, int length, float width) const
{
    TextRendering::Font* font = GetGUIStyleFont(*this);
    if (font == nullptr || text == nullptr || length <= 0)
        return 0;
    // The caller's width includes the padding, so both sides come off first: 100 with padding 4
    // and 6 leaves 90 for the text.
    return font->FitCharactersInWidth(text, length, m_FontSize, uint32_t(m_FontStyle), width - float(m_Padding.m_Left + m_Padding.m_Right));
}

float GUIStyle::CalcHeight(const GUIContentNative& content, float width) const
{
    // A fixed height is final: no padding is added to it and no text is laid out.
    if (m_FixedHeight != 0.0f)
        return m_FixedHeight;
    const Vector2f image = GetGUIContentImageSize(*this, content);
    const Rectf rect = GetContentRect(Rectf(0.0f, 0.0f, width, kMeasureHeight));
    const float th = GetGUITextSize(GetGUIStyleTextGenerator(*this, rect, content, GetGUIStyleMeasuringColor(*this), image)).y;
    const float ih = image.y;
    float height = 0.0f;
    // An image 16 high with text 30 high gives 30 side by side and 46 stacked. A position outside
    // the four known values leaves only the padding.
    switch (m_ImagePosition)
    {
    case kImageLeft: height = std::max(ih, th); break;
    case kImageAbove: height = ih + th; break;
    case kImageOnly: height = ih; break;
    case kTextOnly: height = th; break;
    default: break;
    }
    return height + float(m_Padding.m_Top + m_Padding.m_Bottom);
}

void GUIStyle::CalcMinMaxWidth(const GUIContentNative& content, float& minWidth, float& maxWidth) const
{
    if (m_FixedWidth != 0.0f)
    {
        minWidth = maxWidth = m_FixedWidth;
        return;
    }
    float g = 0.0f;
    if (content.HasText())
    {
        // Unwrapped and white: only the width matters.
        const TextMeshGenerator* generator = TextRendering::GetTextMeshGenerator(
            content.text, content.textLength, GetGUIStyleFont(*this), m_Alignment, TextRendering::kTextAlignFromAnchor, m_RichText, true,
            ColorRGBA32::white, m_FontSize, 0.0f, kGUITextTabSize, kGUITextLineSpacing, GetGUIPixelsPerPoint(), m_FontStyle);
        g = GetGUITextSize(generator).x;
    }
    maxWidth = g;
    // Wrapped text can be squeezed to 32, but a narrower text keeps its own width: 200 gives a
    // range of 32 to 200, while 20 gives 20 for both.
    minWidth = m_WordWrap ? std::min(g, kMinWordWrapWidth) : g;
    const Vector2f image = GetGUIContentImageSize(*this, content);
    // A text-only style has a zero image size and never gets in here. A left image widens both
    // bounds: 16 beside wrapped text 200 wide gives 48 and 216 before padding.
    if (image.x > 0.0f)
    {
        if (m_ImagePosition == kImageOnly)
            minWidth = maxWidth = image.x;
        else if (m_ImagePosition == kImageAbove)
        {
            minWidth = std::max(minWidth, image.x);
            maxWidth = std::max(maxWidth, image.x);
        }
        else if (m_ImagePosition == kImageLeft)
        {
            minWidth += image.x;
            maxWidth += image.x;
        }
    }
    const float padding = float(m_Padding.m_Left + m_Padding.m_Right);
    minWidth += padding;
    maxWidth += padding;
}

// Zero constraints mean no limit, because each one is tested for being above zero before it is
// applied.
Vector2f GUIStyle::CalcSize(const GUIContentNative& content) const
{
    return CalcSizeWithConstraints(content, Vector2f(0.0f, 0.0f));
}

// Text keeps its natural size and only the image shrinks, in proportion, to meet the constraints.
// They are compared with the content before padding is added, so the returned size can exceed
// them.
Vector2f GUIStyle::CalcSizeWithConstraints(const GUIContentNative& content, const Vector2f& constraints) const
{
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    const float cw = constraints.x, ch = constraints.y;
    // The empty rectangle makes the wrap width 0, so even a word-wrapping style is measured here
    // as unwrapped text.
    const Vector2f text = m_ImagePosition != kImageOnly
                              ? GetGUITextSize(GetGUIStyleTextGenerator(*this, Rectf(0.0f, 0.0f, 0.0f, 0.0f), content, GetGUIStyleMeasuringColor(*this),
                                                            GetGUIContentImageSize(*this, content)))
                              : Vector2f(0.0f, 0.0f);
    const float tw = text.x, th = text.y;
    const Vector2f image = GetGUIContentImageSize(*this, content);
    float iw = image.x, ih = image.y;
    float W = 0.0f, H = 0.0f;
    switch (m_ImagePosition)
    {
    case kImageLeft:
    {
        // The height is scaled first because the ratio needs the old width. With cw 100, tw 60 and
        // an 80x40 image, the image becomes 40x20.
        const auto fitWidth = [&] {
            ih = ih * (cw - tw) / iw;
            iw = cw - tw;
        };
        // Without an image there is nothing to shrink, and the test keeps the ratios from dividing
        // by zero.
        if (iw > 0.0f)
        {
            if (ch > 0.0f && ih > ch)
            {
                if (cw > 0.0f && tw + iw > cw && ch / ih >= cw / iw)
                    fitWidth();
                else
                {
                    iw = iw * ch / ih;
                    ih = ch;
                }
            }
            else if (cw > 0.0f && tw + iw > cw)
                fitWidth();
        }
        W = tw + iw;
        H = std::max(th, ih);
        break;
    }
    case kImageAbove:
    {
        // Stacked text takes no width from the image, so the whole of cw is available: 200x50 with
        // cw 100 becomes 100x25.
        const auto fitWidth = [&] {
            ih = ih * cw / iw;
            iw = cw;
        };
        if (ih > 0.0f)
        {
            if (ch > 0.0f && th + ih > ch)
            {
                if (cw > 0.0f && iw > cw && ch / ih >= cw / iw)
                    fitWidth();
                else
                {
                    // The text's height is reserved first. With ch 50 and th 10, an 80x80 image
                    // becomes 40x40 and the total is 50.
                    iw = iw * (ch - th) / ih;
                    ih = ch - th;
                }
            }
            else if (cw > 0.0f && iw > cw)
                fitWidth();
        }
        W = std::max(tw, iw);
        H = th + ih;
        break;
    }
    case kImageOnly:
        W = iw;
        H = ih;
        break;
    case kTextOnly:
        W = tw;
        H = th;
        break;
    default:
        break;
    }
    // Empty content still takes one line of height, so an empty text field does not collapse to
    // its padding. An image that is set but hidden by a text-only style does not count as empty.
    if (m_ImagePosition != kImageOnly && !content.HasText() && GetGUIContentImage(content) == nullptr)
        H = GetGUIStyleLineHeight(*this);
    Vector2f size(W + float(m_Padding.m_Left + m_Padding.m_Right), H + float(m_Padding.m_Top + m_Padding.m_Bottom));
    // Fixed sizes replace the sum after padding, one axis at a time, so the other axis keeps its
    // measured value.
    if (m_FixedWidth != 0.0f)
        size.x = m_FixedWidth;
    if (m_FixedHeight != 0.0f)
        size.y = m_FixedHeight;
    return size;
}
