/*
 * Draws laid-out text on a 64 x 64 target and compares it, pixel by pixel, with bitmaps rendered
 * directly by FreeType. Draw runs the layout, renders its quads through a small shader and returns
 * the picture with its top row first. The test then builds the expected picture from the pens in
 * the same TextLayoutState, so layout, texture coordinates and glyph rasterization must all agree.
 * Both sides share the font size, the paragraph's originX and kOriginY.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Text/TextLayout.h"
#include "Tests/Runtime/GfxDevice/opengles/ProgramFixtureGLES.h"
#include "Tests/Runtime/Text/FreeTypeReference.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

using namespace TextRendering;

namespace
{
// The target's side in pixels. The drawing, the row flip and the expected picture are all sized by
// it.
constexpr int kTarget = 64;
constexpr int kFontSize = 12;

// Texels of the font texture by their alpha; empty texels leave the target alone, so a quad's padding
// never covers a neighbour.
constexpr const char* kGlyphProgram = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_TEXCOORD0;
out vec2 uv;
uniform mat4 glstate_matrix_mvp;
void main() { uv = in_TEXCOORD0.xy; gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
precision highp float;
in vec2 uv;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() { float a = texture(_MainTex, uv).a; if (a == 0.0) discard; fragColor = vec4(a, a, a, 1.0); }
#endif
)";

// One text with its layout settings. The origin follows from the alignment: left-aligned lines
// extend to the right of x = 0, centred ones to both sides and right-aligned ones to the left,
// hence origins of 2, 32 and 62 on a target 64 wide.
struct Paragraph
{
    const char* text;
    float wrapWidth;
    int alignment;
    float originX; // where x = 0 of the layout lands on the target
};
} // namespace

class TextLayoutGLES : public ProgramGLESTest
{
protected:
    // Lays the text out and draws its quads at one texel per pixel, y down from the target's top.
    std::vector<uint8_t> Draw(Font& font, const Paragraph& paragraph, TextLayoutState& state, dynamic_array<UIVertex>& output)
    {
        const std::vector<uint16_t> units = Units(paragraph.text);
        output.resize_initialized(units.size() * 4 + 4, kDefaultUIVertex);
        TextLayoutSettings settings;
        settings.fontSize = kFontSize;
        // The height of 1000 is far more than these short texts need, so just the width shapes the
        // lines.
        settings.extents = Vector2f(paragraph.wrapWidth, 1000.0f);
        settings.alignment = paragraph.alignment;
        state.Init(units.data(), int(units.size()), font, settings, output);
        state.Prepare(nullptr);
        state.Layout();

        const Texture2D* texture = PPtr<Texture2D>(font.GetTexture());
        EXPECT_NE(texture, nullptr);
        // Texels must arrive unfiltered, because the picture is compared at one texel a pixel.
        Device().SetTextureParams(texture->GetTextureID(), 2, 0, 1, 1, false, 0, 0.0f, 0);
        TestProgramGLES& p = MakeProgram(kGlyphProgram);
        EXPECT_TRUE(p.program != nullptr && p.program->IsSupported());
        ShaderPropertySheet sheet(MemoryLabel::Shader);
        sheet.SetTextureID(ShaderPropertyID("_MainTex"), texture->GetTextureID(), 2, 0);
        Bind(p, sheet);
        Matrix4x4f projection;
        // Bottom is given as the larger y, so y grows downwards like the layout's. With originX 32
        // the view covers x from -32 to 32 and y from -2 to 62, one unit per pixel, which puts the
        // layout's origin at column 32, row 2.
        projection.SetOrtho(-paragraph.originX, float(kTarget) - paragraph.originX, float(kTarget) - kOriginY, -kOriginY, -1.0f, 1.0f);
        Device().SetProjectionMatrix(projection);
        ClearTo(0, 0, 0);
        ChannelAssigns channels;
        channels.channelMask = p.channels();
        Device().ImmediateBegin(kPrimitiveQuads, &channels);
        for (int v = 0; v < state.GetVertexCount(); ++v)
        {
            Device().ImmediateTexCoordAll(output[size_t(v)].uv0.x, output[size_t(v)].uv0.y, 0.0f);
            Device().ImmediateVertex(output[size_t(v)].position.x, output[size_t(v)].position.y, 0.0f);
        }
        Device().ImmediateEnd();
        EXPECT_TRUE(NoGLError());
        const std::vector<Pixel> pixels = Read(0, 0, kTarget, kTarget);
        std::vector<uint8_t> image(size_t(kTarget) * kTarget);
        for (int y = 0; y < kTarget; ++y)
            for (int x = 0; x < kTarget; ++x)
                image[size_t(y) * kTarget + size_t(x)] = pixels[size_t(kTarget - 1 - y) * kTarget + size_t(x)][0];
        return image;
    }

    // Rows left free above the first line. The projection and the expected glyph positions must
    // both use it.
    static constexpr float kOriginY = 2.0f;
};

// Every glyph of the paragraph is FreeType's bitmap at the pen the layout gives: its bearing from the
// pen x, its top from the line's baseline (line top plus the ascent).
TEST_F(TextLayoutGLES, QuadsReproduceFreeTypesBitmapsAtTheLayoutsPens)
{
    Font* font = MakeDynamicFont(kFontSize);
    const std::vector<uint8_t> file = ReadFontFile("DejaVuSans.ttf");
    // Rounded to a whole pixel, as the baseline has to be for bitmaps to line up: 11.4 would
    // become 11.
    const float ascent = std::floor(font->Impl().m_Ascent + 0.5f);
    const Paragraph paragraphs[] = {
        {"Tg jy", 0.0f, kTextAlignLeft, 2.0f},
        {"ab cd ef gh", 36.0f, kTextAlignLeft, 2.0f},
        {"ab cd ef gh", 36.0f, kTextAlignCenter, 32.0f},
        {"ab cd ef gh", 36.0f, kTextAlignRight, 62.0f},
    };
    for (const Paragraph& paragraph : paragraphs)
    {
        TextLayoutState state;
        dynamic_array<UIVertex> output;
        const std::vector<uint8_t> image = Draw(*font, paragraph, state, output);
        std::vector<uint8_t> expected(image.size(), 0);
        const std::string text = paragraph.text;
        for (size_t i = 0; i < text.size(); ++i)
        {
            if (text[i] == ' ')
                continue;
            // The texts are ASCII, so index i names the same character here and in the layout's
            // positions. The size must equal the one given to the layout.
            const ReferenceGlyph glyph = RenderWithFreeType(file, uint8_t(text[i]), kFontSize);
            const Vector2f pen = state.GetCharPositions()[i];
            const int x0 = int(pen.x + paragraph.originX) + glyph.left;
            // FreeType's top counts upwards from the baseline, so it is subtracted. With a pen y
            // of 0, an ascent of 11 and a top of 9, the bitmap starts at row 2 + 11 - 9 = 4.
            const int y0 = int(pen.y + kOriginY + ascent) - glyph.top;
            for (int y = 0; y < glyph.rows; ++y)
                for (int x = 0; x < glyph.width; ++x)
                {
                    const uint8_t value = glyph.texels[size_t(y) * size_t(glyph.width) + size_t(x)];
                    const int tx = x0 + x, ty = y0 + y;
                    // Checked before the write below, which would otherwise index outside the
                    // expected picture.
                    ASSERT_TRUE(tx >= 0 && tx < kTarget && ty >= 0 && ty < kTarget) << paragraph.text << " " << text[i];
                    // Empty texels are skipped just as the shader discards them, so overlapping
                    // glyph boxes do not erase a neighbour's ink.
                    if (value != 0)
                        expected[size_t(ty) * kTarget + size_t(tx)] = value;
                }
        }
        int ink = 0, mismatches = 0;
        for (size_t k = 0; k < image.size(); ++k)
        {
            ink += image[k] != 0;
            // A difference of one level is allowed, since the value passes through floating point
            // in the shader. The ink count makes sure that something was drawn, as two blank
            // pictures would also match.
            mismatches += std::abs(int(image[k]) - int(expected[k])) > 1;
        }
        EXPECT_GT(ink, 50) << paragraph.text;
        EXPECT_EQ(mismatches, 0) << paragraph.text << " alignment " << paragraph.alignment;
    }

    // The wrapped paragraph: two words a line, the lines one line spacing apart.
    TextLayoutState state;
    dynamic_array<UIVertex> output;
    // The picture is ignored here; the call is made for the lines it leaves in state.
    Draw(*font, paragraphs[1], state, output);
    ASSERT_EQ(state.GetLines().size(), 2u);
    // "ab cd " takes six characters, including the space at the break, so the second line starts
    // with the e at index 6.
    EXPECT_EQ(state.GetLines()[1].startCharIdx, 6);
    EXPECT_EQ(state.GetLines()[1].topY - state.GetLines()[0].topY, std::floor(font->GetLineSpacing() + 0.5f));
    DestroyFont(font);
}
