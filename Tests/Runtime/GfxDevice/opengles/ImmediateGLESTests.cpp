/*
 * Draws quads, strips, triangles and lines through the device's immediate-mode calls, then reads
 * pixels back to see where they landed. Each test clears the target, binds the vertex colour
 * program once and hands the resulting channel assignment to every ImmediateBegin that follows. A
 * colour set between Begin and End applies to the vertices sent after it. Matrices are identity
 * and the viewport is 64x64, so the centre of pixel p lies at (p + 0.5) / 32 - 1 in clip space.
 */
#include "Tests/Runtime/GfxDevice/opengles/ProgramFixtureGLES.h"

class ImmediateGLES : public ProgramGLESTest
{
protected:
    ChannelAssigns BindVertexColors()
    {
        TestProgramGLES& p = MakeProgram(kVertexColorProgram);
        EXPECT_TRUE(p.program != nullptr && p.program->IsSupported());
        // An empty sheet is enough: the program reads no material property, only the built-in
        // matrix.
        Bind(p, ShaderPropertySheet(MemoryLabel::Shader));
        ChannelAssigns channels;
        channels.channelMask = p.channels();
        return channels;
    }
};

TEST_F(ImmediateGLES, QuadsAndLongStripsAreDrawnThroughTheTransientStorage)
{
    ClearTo(0, 0, 1);
    const ChannelAssigns channels = BindVertexColors();
    // 0x5 is 1 + 4, so bits 0 and 2 stand for the two inputs the vertex stage declares.
    EXPECT_EQ(channels.channelMask, 0x5u) << "position and colour";

    // A red quad over the left half (clockwise: the device culls back faces).
    Device().ImmediateBegin(kPrimitiveQuads, &channels);
    Device().ImmediateColor(1, 0, 0, 1);
    for (auto [x, y] : {std::pair{-1.0f, -1.0f}, std::pair{-1.0f, 1.0f}, std::pair{0.0f, 1.0f}, std::pair{0.0f, -1.0f}})
        Device().ImmediateVertex(x, y, 0);
    Device().ImmediateEnd();
    EXPECT_TRUE(NoGLError());
    // Column 10 is at x = -0.67, inside the quad; column 50 is at 0.58, past its right edge at 0,
    // and keeps the clear colour.
    EXPECT_TRUE(Near(ReadOne(10, 30), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(Near(ReadOne(50, 30), Pixel{0, 0, 255, 255}));

    // A green triangle strip of 1000 vertices zig-zagging over the whole target: two blocks, no gap.
    ClearTo(0, 0, 1);
    Device().ImmediateBegin(kPrimitiveTriangleStrip, &channels);
    Device().ImmediateColor(0, 1, 0, 1);
    // i / 2 is an integer division, so vertices 2n and 2n + 1 share one x, bottom then top; n runs
    // from 0 to 499 and x from -1 to 1.
    for (int i = 0; i < 1000; ++i)
        Device().ImmediateVertex(-1.0f + 2.0f * static_cast<float>(i / 2) / 499.0f, (i % 2) != 0 ? 1.0f : -1.0f, 0);
    Device().ImmediateEnd();
    const std::vector<Pixel> pixels = Read(0, 0, 64, 64);
    size_t uncovered = 0;
    for (const Pixel& pixel : pixels)
        uncovered += Near(pixel, Pixel{0, 255, 0, 255}) ? 0 : 1;
    EXPECT_EQ(uncovered, 0u);

    // A line strip whose only long segment joins vertex 767 to vertex 768: it must span the two blocks.
    ClearTo(0, 0, 0);
    Device().ImmediateBegin(kPrimitiveLineStrip, &channels);
    Device().ImmediateColor(1, 1, 1, 1);
    const float row = 48.5f / 32.0f - 1.0f;
    // Vertices 0 to 767 coincide, and so do 768 to 999, so the other segments have no length and
    // only the joining one can colour column 32.
    for (int i = 0; i < 1000; ++i)
        Device().ImmediateVertex(i < 768 ? -0.9f : 0.9f, row, 0);
    Device().ImmediateEnd();
    EXPECT_TRUE(Near(ReadOne(32, 48), Pixel{255, 255, 255, 255}));
    EXPECT_TRUE(NoGLError());
}

TEST_F(ImmediateGLES, TrianglesAndLinesAreDrawnWhereTheirVerticesSay)
{
    ClearTo(0, 0, 0);
    const ChannelAssigns channels = BindVertexColors();

    // Two clockwise triangles over the right half: red, then yellow per vertex of the second.
    Device().ImmediateBegin(kPrimitiveTriangles, &channels);
    Device().ImmediateColor(1, 0, 0, 1);
    for (auto [x, y] : {std::pair{0.0f, -1.0f}, std::pair{0.0f, 1.0f}, std::pair{1.0f, 1.0f}})
        Device().ImmediateVertex(x, y, 0);
    Device().ImmediateColor(1, 1, 0, 1);
    for (auto [x, y] : {std::pair{0.0f, -1.0f}, std::pair{1.0f, 1.0f}, std::pair{1.0f, -1.0f}})
        Device().ImmediateVertex(x, y, 0);
    Device().ImmediateEnd();
    // The shared diagonal is y = 2x - 1. Pixel (36, 60) is at (0.14, 0.89), above it and so red;
    // pixel (60, 4) is at (0.89, -0.86), below it and so yellow.
    EXPECT_TRUE(Near(ReadOne(36, 60), Pixel{255, 0, 0, 255})) << "upper-left part of the right half";
    EXPECT_TRUE(Near(ReadOne(60, 4), Pixel{255, 255, 0, 255})) << "lower-right part";
    EXPECT_TRUE(Near(ReadOne(10, 30), Pixel{0, 0, 0, 255})) << "the left half stays clear";

    // Separate lines: two rows; the pixel between their ends is not joined.
    ClearTo(0, 0, 0);
    Device().ImmediateBegin(kPrimitiveLines, &channels);
    Device().ImmediateColor(0, 1, 0, 1);
    // Pixel centres, so that the lines do not fall on a border between two rows: 10.5 / 32 - 1 =
    // -0.671875.
    const float row10 = 10.5f / 32.0f - 1.0f, row40 = 40.5f / 32.0f - 1.0f;
    for (auto [x, y] : {std::pair{-1.0f, row10}, std::pair{1.0f, row10}, std::pair{-1.0f, row40}, std::pair{0.0f, row40}})
        Device().ImmediateVertex(x, y, 0);
    Device().ImmediateEnd();
    EXPECT_TRUE(Near(ReadOne(50, 10), Pixel{0, 255, 0, 255}));
    EXPECT_TRUE(Near(ReadOne(10, 40), Pixel{0, 255, 0, 255}));
    EXPECT_TRUE(Near(ReadOne(50, 40), Pixel{0, 0, 0, 255})) << "the second line ends at the centre";
    EXPECT_TRUE(Near(ReadOne(1, 25), Pixel{0, 0, 0, 255})) << "no line from the first end to the second start";
    EXPECT_TRUE(NoGLError());
}
