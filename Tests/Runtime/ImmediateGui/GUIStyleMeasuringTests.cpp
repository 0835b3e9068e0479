#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/ImmediateGui/GUIDrawingResources.h"
#include "Runtime/ImmediateGui/GUIStyleDrawing.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

namespace
{
std::vector<uint16_t> Text16(const char* text)
{
    return std::vector<uint16_t>(text, text + std::strlen(text));
}

GUIContentNative Content(const std::vector<uint16_t>& units)
{
    GUIContentNative content;
    content.text = units.data();
    content.textLength = int32_t(units.size());
    return content;
}
} // namespace

// Measuring on the round-metric font: letters advance 6, line spacing 12, font size 10.
class GUIStyleMeasuring : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Font = MakeMetricFont();
        m_Style.m_Font = m_Font->GetInstanceID();
    }
    void TearDown() override
    {
        SetGUIDefaultFont(nullptr);
        TextRendering::FlushTextMeshGenerators();
        DestroyAndFreeObject(m_Font);
    }

    TextRendering::Font* m_Font = nullptr;
    GUIStyle m_Style;
};

// Sizes grow by the text's advances and the padding; fixed sizes win; content without text or image
// is one line high.
TEST_F(GUIStyleMeasuring, CalcSizeAndHeight)
{
    const std::vector<uint16_t> three = Text16("abc"), six = Text16("abcdef");
    const Vector2f small = m_Style.CalcSize(Content(three));
    const Vector2f large = m_Style.CalcSize(Content(six));
    EXPECT_FLOAT_EQ(large.x - small.x, 18.0f);
    EXPECT_FLOAT_EQ(small.y, large.y);
    EXPECT_GT(small.y, 0.0f);

    m_Style.m_Padding = RectOffset{3, 4, 5, 6};
    const Vector2f padded = m_Style.CalcSize(Content(three));
    EXPECT_FLOAT_EQ(padded.x, small.x + 7.0f);
    EXPECT_FLOAT_EQ(padded.y, small.y + 11.0f);
    EXPECT_FLOAT_EQ(m_Style.CalcHeight(Content(three), 100.0f), padded.y);
    EXPECT_FLOAT_EQ(m_Style.CalcSize(GUIContentNative{}).y, 12.0f + 11.0f);

    m_Style.m_FixedWidth = 50.0f;
    EXPECT_FLOAT_EQ(m_Style.CalcSize(Content(three)).x, 50.0f);
    m_Style.m_FixedHeight = 9.0f;
    EXPECT_EQ(m_Style.CalcSize(Content(six)), Vector2f(50.0f, 9.0f));
    EXPECT_FLOAT_EQ(m_Style.CalcHeight(Content(six), 10.0f), 9.0f);
}

// Word-wrapped text may shrink to 32 units; unwrapped text is as wide as it is long; both get the padding.
TEST_F(GUIStyleMeasuring, MinMaxWidth)
{
    const std::vector<uint16_t> text = Text16("abcdefghij");
    float minWidth = 0.0f, maxWidth = 0.0f;
    m_Style.CalcMinMaxWidth(Content(text), minWidth, maxWidth);
    EXPECT_FLOAT_EQ(minWidth, maxWidth);
    EXPECT_GT(maxWidth, 32.0f);
    m_Style.m_WordWrap = true;
    m_Style.m_Padding = RectOffset{1, 2, 0, 0};
    const float unwrapped = maxWidth;
    m_Style.CalcMinMaxWidth(Content(text), minWidth, maxWidth);
    EXPECT_FLOAT_EQ(minWidth, 32.0f + 3.0f);
    EXPECT_FLOAT_EQ(maxWidth, unwrapped + 3.0f);
}

// The cursor position of an index leads back to that index; characters that fit count the padding.
TEST_F(GUIStyleMeasuring, CursorPositionsAndFit)
{
    const std::vector<uint16_t> text = Text16("abcdef");
    const Rectf rect(10.0f, 20.0f, 200.0f, 40.0f);
    m_Style.m_ContentOffset = Vector2f(2.0f, 0.0f);
    const Vector2f second = m_Style.GetCursorPixelPosition(rect, Content(text), 2);
    const Vector2f third = m_Style.GetCursorPixelPosition(rect, Content(text), 3);
    EXPECT_FLOAT_EQ(third.x - second.x, 6.0f);
    EXPECT_FLOAT_EQ(second.x, 10.0f + 2.0f + 12.0f);
    EXPECT_EQ(m_Style.GetCursorStringIndex(rect, Content(text), Vector2f(second.x + 1.0f, second.y + 2.0f)), 2);
    EXPECT_EQ(m_Style.GetCursorPixelPosition(rect, GUIContentNative{}, 2), Vector2f(0.0f, 0.0f));

    const int fit = m_Style.GetNumCharactersThatFitWithinWidth(text.data(), int(text.size()), 19.0f);
    m_Style.m_Padding = RectOffset{6, 0, 0, 0};
    EXPECT_EQ(m_Style.GetNumCharactersThatFitWithinWidth(text.data(), int(text.size()), 25.0f), fit);
    EXPECT_EQ(m_Style.GetNumCharactersThatFitWithinWidth(text.data(), 0, 25.0f), 0);
}

// The font chain: the style's font, then the default font, then the built-in one (absent here, with
// its message); line heights scale with the style's size, capped at 500.
TEST_F(GUIStyleMeasuring, FontChainAndLineHeight)
{
    EXPECT_EQ(GetGUIStyleFont(m_Style), m_Font);
    EXPECT_FLOAT_EQ(GetGUIStyleLineHeight(m_Style), 12.0f);
    m_Style.m_FontSize = 20;
    EXPECT_FLOAT_EQ(GetGUIStyleLineHeight(m_Style), 24.0f);
    m_Style.m_FontSize = 800;
    EXPECT_FLOAT_EQ(GetGUIStyleLineHeight(m_Style), 500.0f * 12.0f / 10.0f);

    GUIStyle plain;
    SetGUIDefaultFont(m_Font);
    EXPECT_EQ(GetGUIStyleFont(plain), m_Font);
    SetGUIDefaultFont(nullptr);
    ConsoleCapture console;
    EXPECT_EQ(GetGUIStyleFont(plain), nullptr);
    EXPECT_TRUE(console.Contains("Couldn't load default font or font material!"));
    EXPECT_EQ(GetGUIStyleLineHeight(plain), 0.0f);
    EXPECT_EQ(GetDefaultGUISkin(), nullptr);
}

// Content layout: an image left of the text is scaled into the rectangle and the text starts one unit
// right of it; anchors place the whole block.
TEST(GUIContentLayout, ImageAndTextPlacement)
{
    const GUIContentLayout left =
        LayoutGUIContent(Rectf(0.0f, 0.0f, 100.0f, 10.0f), Vector2f(20.0f, 20.0f), Vector2f(30.0f, 8.0f), kImageLeft, 0, Vector2f(0.0f, 0.0f));
    EXPECT_EQ(left.imageRect, Rectf(0.0f, 0.0f, 10.0f, 10.0f));
    EXPECT_EQ(left.textRect, Rectf(11.0f, 1.0f, 30.0f, 8.0f));
    EXPECT_EQ(left.total, Vector2f(40.0f, 10.0f));

    const GUIContentLayout centred =
        LayoutGUIContent(Rectf(0.0f, 0.0f, 100.0f, 50.0f), Vector2f(0.0f, 0.0f), Vector2f(30.0f, 10.0f), kTextOnly, 4, Vector2f(1.0f, 2.0f));
    EXPECT_EQ(centred.textRect, Rectf(36.0f, 22.0f, 30.0f, 10.0f));

    const GUIContentLayout above =
        LayoutGUIContent(Rectf(0.0f, 0.0f, 100.0f, 50.0f), Vector2f(20.0f, 10.0f), Vector2f(40.0f, 10.0f), kImageAbove, 0, Vector2f(0.0f, 0.0f));
    EXPECT_EQ(above.imageRect, Rectf(10.0f, 0.0f, 20.0f, 10.0f));
    EXPECT_EQ(above.textRect, Rectf(0.0f, 10.0f, 40.0f, 10.0f));

    const GUIContentLayout unknown =
        LayoutGUIContent(Rectf(0.0f, 0.0f, 100.0f, 50.0f), Vector2f(20.0f, 10.0f), Vector2f(40.0f, 10.0f), 7, 0, Vector2f(0.0f, 0.0f));
    EXPECT_EQ(unknown.textRect.width, 0.0f);
    EXPECT_EQ(unknown.imageRect.width, 0.0f);
}
