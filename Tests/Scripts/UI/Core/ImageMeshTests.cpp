/*
 * Checks the vertices an image builds when tiled, bordered and tiled, or partly filled, including
 * the vertex limit and nearly empty fills. Tests make a sprite of known pixel size, set the
 * image's mode, and call Build(), which populates the shared vertex helper directly and copies the
 * vertices out, so no frame is needed. Default sprites map one pixel to one canvas unit, which
 * lets the expected numbers be worked out from pixel sizes. Quads are addressed by their place in
 * the build order, so a change to that order breaks these tests even if the picture is the same.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/UI/Core/ImageTestSupport.h"

using namespace DrawingTests;
using TavixEngine::Vector2;

namespace
{
// Plain integers because set_wrapMode is given an int32_t here.
constexpr int32_t kRepeat = 0;
constexpr int32_t kClamp = 1;

// Compares the lower-left vertex (0) and the upper-right one (2) of a quad; vertices 1 and 3 are
// not looked at, so folded quads need checks of their own. The quad index counts groups of four
// vertices. A mesh that is too short ends this helper only, and the calling test carries on.
void ExpectQuad(const std::vector<BuiltVertex>& mesh, size_t quad, float x0, float y0, float x1, float y1, float u0, float v0,
                float u1, float v1)
{
    ASSERT_LE((quad + 1) * 4, mesh.size());
    const BuiltVertex& low = mesh[quad * 4];
    const BuiltVertex& high = mesh[quad * 4 + 2];
    EXPECT_NEAR(low.x, x0, 1e-3f);
    EXPECT_NEAR(low.y, y0, 1e-3f);
    EXPECT_NEAR(high.x, x1, 1e-3f);
    EXPECT_NEAR(high.y, y1, 1e-3f);
    EXPECT_NEAR(low.u, u0, 1e-5f);
    EXPECT_NEAR(low.v, v0, 1e-5f);
    EXPECT_NEAR(high.u, u1, 1e-5f);
    EXPECT_NEAR(high.v, v1, 1e-5f);
}

// The sprite covers its whole texture, so its UVs run from 0 to 1 and a border of b pixels ends at
// b / pixels. Pass whole numbers: the texture size drops any fraction while the rect keeps it.
SpriteShape Square(float pixels, bool packed = false)
{
    SpriteShape shape;
    shape.textureWidth = static_cast<int>(pixels);
    shape.textureHeight = static_cast<int>(pixels);
    shape.rect = Rectf(0.0f, 0.0f, pixels, pixels);
    shape.packed = packed;
    return shape;
}
} // namespace

TEST_F(ImageSuite, TilingRepeatsByUvScaleOnRepeatingTexturesAndByCutQuadsOtherwise)
{
    struct Case
    {
        const char* what;
        bool packed;
        int32_t wrap;
    };
    const Case cases[] = {
        {"unpacked, repeat wrap: one quad", false, kRepeat},
        {"packed into an atlas", true, kRepeat},
        {"clamped", false, kClamp},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        TavixEngine::Sprite* sprite = NewSprite(Square(30.0f, entry.packed));
        TextureOf(sprite)->set_wrapMode(entry.wrap);
        Image* image = NewImage("tiled", Vector2(100.0f, 100.0f), sprite);
        image->SetDrawMode(ImageDrawMode::DrawTiled);
        const std::vector<BuiltVertex> mesh = Build(image);
        // A single quad with UVs up to 100 / 30 = 3.33 leaves the repeating to the texture's wrap
        // mode. In an atlas such UVs would run into neighbouring sprites, and on a clamped texture
        // they would stretch the edge pixels, so those cases need a quad per tile.
        if (!entry.packed && entry.wrap == kRepeat)
        {
            ASSERT_EQ(mesh.size(), 4u);
            ExpectQuad(mesh, 0, -50.0f, -50.0f, 50.0f, 50.0f, 0.0f, 0.0f, 100.0f / 30.0f, 100.0f / 30.0f);
        }
        else
        {
            // 4 x 4 tiles of 30 from -50: the last column and row end at 50, their UVs cut to a third.
            ASSERT_EQ(mesh.size(), 16u * 4);
            ExpectQuad(mesh, 0, -50.0f, -50.0f, -20.0f, -20.0f, 0.0f, 0.0f, 1.0f, 1.0f);
            // Tiles are built row by row from the bottom, left to right, so quad 3 ends the first
            // row. Its tile starts at -50 + 3 * 30 = 40 and has 10 of its 30 units left.
            ExpectQuad(mesh, 3, 40.0f, -50.0f, 50.0f, -20.0f, 0.0f, 0.0f, 10.0f / 30.0f, 1.0f);
            ExpectQuad(mesh, 4, -50.0f, -20.0f, -20.0f, 10.0f, 0.0f, 0.0f, 1.0f, 1.0f); // the cut is reset every row
            ExpectQuad(mesh, 15, 40.0f, 40.0f, 50.0f, 50.0f, 0.0f, 0.0f, 10.0f / 30.0f, 10.0f / 30.0f);
        }
        image->SetDrawCenter(false);
        EXPECT_TRUE(Build(image).empty()) << "no centre and no border: nothing";
        // Leaves no image of this case behind when the next one starts.
        TavixEngine::Object::DestroyImmediate(image->get_gameObject(), false);
    }
}

TEST_F(ImageSuite, ABorderedTileSurroundsTheRepeatedCentreWithEdgesAndCorners)
{
    // 32 pixels with a 4-pixel border: a 24-pixel inner tile over a 56 x 40 inner region (3 x 2 tiles).
    SpriteShape shape = Square(32.0f);
    shape.border = Vector4f(4, 4, 4, 4);
    Image* image = NewImage("framed", Vector2(64.0f, 48.0f), NewSprite(shape));
    image->SetDrawMode(ImageDrawMode::DrawTiled);
    // The UVs where the border ends: 0.125 on the low side and 0.875 on the high side. Centre
    // tiles repeat the part between them.
    const float in = 4.0f / 32.0f;
    const float out = 28.0f / 32.0f;
    // A cut tile takes the same share of the inner UV range as of its size: 0.125 + 0.75 * 8 / 24
    // = 0.375 across, and 0.125 + 0.75 * 16 / 24 = 0.625 up.
    const float cutU = in + (out - in) * 8.0f / 24.0f;  // the third column: 8 of 24
    const float cutV = in + (out - in) * 16.0f / 24.0f; // the second row: 16 of 24

    std::vector<BuiltVertex> mesh = Build(image);
    // Six centre tiles, a left and a right edge for 2 rows, a bottom and a top edge for 3 columns,
    // then 4 corners: 20 quads in that order. The quad indices below follow from it, for example
    // the first edge is quad 6.
    ASSERT_EQ(mesh.size(), (6u + 4u + 6u + 4u) * 4);
    ExpectQuad(mesh, 0, -28.0f, -20.0f, -4.0f, 4.0f, in, in, out, out);
    // Third column, second row. It starts two tiles in, at -28 + 48 = 20 across and -20 + 24 = 4
    // up, and is cut in both directions.
    ExpectQuad(mesh, 5, 20.0f, 4.0f, 28.0f, 20.0f, in, in, cutU, cutV);
    // Left and right edges of the second row, then bottom and top edges of the third column.
    ExpectQuad(mesh, 8, -32.0f, 4.0f, -28.0f, 20.0f, 0.0f, in, in, cutV);
    ExpectQuad(mesh, 9, 28.0f, 4.0f, 32.0f, 20.0f, out, in, 1.0f, cutV);
    ExpectQuad(mesh, 14, 20.0f, -24.0f, 28.0f, -20.0f, in, 0.0f, cutU, in);
    ExpectQuad(mesh, 15, 20.0f, 20.0f, 28.0f, 24.0f, in, out, cutU, 1.0f);
    // The corners last: bottom left, bottom right, top left, top right.
    ExpectQuad(mesh, 16, -32.0f, -24.0f, -28.0f, -20.0f, 0.0f, 0.0f, in, in);
    ExpectQuad(mesh, 19, 28.0f, 20.0f, 32.0f, 24.0f, out, out, 1.0f, 1.0f);

    image->SetDrawCenter(false);
    mesh = Build(image);
    EXPECT_EQ(mesh.size(), (4u + 6u + 4u) * 4) << "edges and corners only";
}

TEST_F(ImageSuite, TooManyTilesGrowSoTheMeshKeepsWithinTheVertexLimitAtAboutTheTilesAspect)
{
    struct Case
    {
        const char* what;
        Vector2 size;
        bool border;
        bool drawCenter;
        int32_t columns;
        int32_t rows;
        size_t pieces; // quads beyond the centre tiles
    };
    // 65000 vertices make room for 16250 quads. 127 x 127 = 16129 fits and 128 x 127 = 16256 does
    // not; 257 x 63 = 16191 fits and 258 x 63 = 16254 does not. With borders, 125 x 125 tiles plus
    // 504 pieces make 16129 quads, and the edges-only case makes 16248, or 64992 vertices.
    const Case cases[] = {
        {"1000 x 1000 one-unit tiles: 127 a side", Vector2(1000.0f, 1000.0f), false, true, 127, 127, 0},
        {"2000 x 500: four times as many across", Vector2(2000.0f, 500.0f), false, true, 257, 63, 0},
        {"bordered, with the border row and column counted", Vector2(1004.0f, 1004.0f), true, true, 125, 125, 2 * 125 + 2 * 125 + 4},
        {"bordered edges only, shared out by length", Vector2(12004.0f, 4004.0f), true, false, 6092, 2030, 2 * 6092 + 2 * 2030 + 4},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        // Either way the repeated tile is one unit wide: 1 pixel, or 5 less a border of 2 on both
        // sides. Packed is set so that tiling goes by separate quads; by UV scale a single quad
        // would do and the limit would never be met.
        SpriteShape shape = Square(entry.border ? 5.0f : 1.0f, true);
        if (entry.border)
            shape.border = Vector4f(2, 2, 2, 2);
        Image* image = NewImage("crowded", entry.size, NewSprite(shape));
        image->SetDrawMode(ImageDrawMode::DrawTiled);
        image->SetDrawCenter(entry.drawCenter);
        LogCapture log;
        const std::vector<BuiltVertex> mesh = Build(image);
        // The warning names the image and comes once per build, not once per tile.
        EXPECT_EQ(log.CountContaining("\"crowded\" would need more than 65000 vertices"), 1u);
        const size_t centre = entry.drawCenter ? static_cast<size_t>(entry.columns) * static_cast<size_t>(entry.rows) : 0;
        // Fatal on purpose, because the vertices are indexed below. A failure here also ends the
        // test, so the cases after it do not run.
        ASSERT_EQ(mesh.size(), (centre + entry.pieces) * 4);
        EXPECT_LE(mesh.size(), static_cast<size_t>(Image::kMaxTiledVertices));
        // Tiles fill the region inside the border, which is 2 units on both sides, so 1004 leaves
        // 1000.
        const float innerWidth = entry.size.x - (entry.border ? 4.0f : 0.0f);
        const float innerHeight = entry.size.y - (entry.border ? 4.0f : 0.0f);
        if (entry.drawCenter)
        {
            // The first tile's size shows the grown tiles, and the last one ends on the region's edge.
            const BuiltVertex& first = mesh[0];
            const BuiltVertex& firstHigh = mesh[2];
            // Fewer tiles still cover the whole region, so they grow: 1000 / 127 is about 7.87
            // units instead of 1.
            EXPECT_NEAR(firstHigh.x - first.x, innerWidth / static_cast<float>(entry.columns), 1e-2f);
            EXPECT_NEAR(firstHigh.y - first.y, innerHeight / static_cast<float>(entry.rows), 1e-2f);
            // Upper-right vertex of the last centre tile. Ending at half the inner width shows
            // that the grown tiles leave no gap at the far side.
            EXPECT_NEAR(mesh[(centre - 1) * 4 + 2].x, innerWidth / 2.0f, 1e-2f);
        }
        TavixEngine::Object::DestroyImmediate(image->get_gameObject(), false);
    }
}

TEST_F(ImageSuite, AxisFillsCutTheBoundsAndUvsFromTheChosenEdge)
{
    struct Case
    {
        FillKind kind;
        // For the two axis fills, 0 starts from the left or bottom edge and 1 from the right or
        // top one.
        int32_t start;
        float fraction;
        float x0, y0, x1, y1;
        float u0, v0, u1, v1;
    };
    const Case cases[] = {
        {FillKind::FillAlongX, 0, 0.25f, -50, -50, -25, 50, 0.0f, 0.0f, 0.25f, 1.0f},
        {FillKind::FillAlongX, 1, 0.25f, 25, -50, 50, 50, 0.75f, 0.0f, 1.0f, 1.0f},
        {FillKind::FillAlongY, 0, 0.5f, -50, -50, 50, 0, 0.0f, 0.0f, 1.0f, 0.5f},
        {FillKind::FillAlongY, 1, 0.5f, -50, 0, 50, 50, 0.0f, 0.5f, 1.0f, 1.0f},
    };
    Image* image = NewImage("bar", Vector2(100.0f, 100.0f), NewSprite(Square(64.0f)));
    image->SetDrawMode(ImageDrawMode::DrawFilled);
    for (const Case& entry : cases)
    {
        // The kind goes first because changing it resets the start to 0; set the other way round,
        // the start of the case would be lost.
        image->SetFillKind(entry.kind);
        image->SetFillStart(entry.start);
        image->SetFillFraction(entry.fraction);
        const std::vector<BuiltVertex> mesh = Build(image);
        ASSERT_EQ(mesh.size(), 4u);
        ExpectQuad(mesh, 0, entry.x0, entry.y0, entry.x1, entry.y1, entry.u0, entry.v0, entry.u1, entry.v1);
    }
}

TEST_F(ImageSuite, SweepFillsKeepWholeQuartersAndCutTheOneTheSweepEndsIn)
{
    Image* image = NewImage("sweep", Vector2(100.0f, 100.0f), NewSprite(Square(64.0f)));
    image->SetDrawMode(ImageDrawMode::DrawFilled);

    // A full turn from the bottom, clockwise, 0.3 of the way: the bottom-left quarter whole, the
    // top-left one cut 18 degrees above the left edge, the rest dropped.
    image->SetFillKind(FillKind::FillSweep360);
    // 0.3 of 360 degrees is 108: one whole quarter of 90 and 18 degrees into the next.
    image->SetFillFraction(0.3f);
    std::vector<BuiltVertex> mesh = Build(image);
    ASSERT_EQ(mesh.size(), 8u);
    ExpectQuad(mesh, 0, -50.0f, -50.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f);
    const float rise = 50.0f * std::tan(18.0f * 3.14159265f / 180.0f);
    // The cut quarter keeps four vertices. Its two upper corners both land where the sweep line
    // crosses the left edge, at 50 * tan(18) or about 16.25, which leaves a triangle. ExpectQuad
    // cannot describe that, so the corners are listed one by one.
    const float expected[4][2] = {{-50.0f, 0.0f}, {-50.0f, rise}, {-50.0f, rise}, {0.0f, 0.0f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(mesh[4 + i].x, expected[i][0], 1e-3f) << i;
        EXPECT_NEAR(mesh[4 + i].y, expected[i][1], 1e-2f) << i;
        EXPECT_NEAR(mesh[4 + i].v, 0.5f + (mesh[4 + i].y / 100.0f), 1e-4f) << "the UVs follow the cut";
    }

    // Counter-clockwise from the bottom the same fraction keeps the bottom-right quarter.
    image->SetSweepClockwise(false);
    mesh = Build(image);
    ASSERT_EQ(mesh.size(), 8u);
    // The whole quarter is quad 1 this time, where it was quad 0 clockwise. Quarters are not
    // emitted in the order the sweep passes them.
    ExpectQuad(mesh, 1, 0.0f, -50.0f, 50.0f, 0.0f, 0.5f, 0.0f, 1.0f, 0.5f);

    // A half turn about the bottom edge's midpoint, half way: one whole half.
    image->SetFillKind(FillKind::FillSweep180);
    // Half of 180 degrees is 90, which ends exactly on the vertical through the midpoint. One half
    // is whole, the other is dropped, and no cut quad appears.
    image->SetFillFraction(0.5f);
    image->SetSweepClockwise(true);
    mesh = Build(image);
    ASSERT_EQ(mesh.size(), 4u);
    ExpectQuad(mesh, 0, -50.0f, -50.0f, 0.0f, 50.0f, 0.0f, 0.0f, 0.5f, 1.0f);
    image->SetSweepClockwise(false);
    mesh = Build(image);
    ASSERT_EQ(mesh.size(), 4u);
    ExpectQuad(mesh, 0, 0.0f, -50.0f, 50.0f, 50.0f, 0.5f, 0.0f, 1.0f, 1.0f);

    // A quarter turn about the bottom-left corner, clockwise from the left edge, half way: the
    // bottom-right corner folds onto the top-right one, leaving the triangle above the diagonal.
    image->SetFillKind(FillKind::FillSweep90);
    // The fraction is still 0.5 from the half turn, so the sweep covers 45 degrees. In a square
    // that line runs through the opposite corner, which is why vertex 3 ends exactly at (50, 50)
    // with v = 1.
    image->SetSweepClockwise(true);
    mesh = Build(image);
    ASSERT_EQ(mesh.size(), 4u);
    EXPECT_NEAR(mesh[0].x, -50.0f, 1e-3f);
    EXPECT_NEAR(mesh[0].y, -50.0f, 1e-3f);
    EXPECT_NEAR(mesh[3].x, 50.0f, 1e-3f);
    EXPECT_NEAR(mesh[3].y, 50.0f, 1e-3f);
    EXPECT_NEAR(mesh[3].v, 1.0f, 1e-5f);
    // Whole at 1 without a cut; a start outside 0-3 is taken round the corners, never past them.
    image->SetFillFraction(1.0f);
    mesh = Build(image);
    ASSERT_EQ(mesh.size(), 4u);
    ExpectQuad(mesh, 0, -50.0f, -50.0f, 50.0f, 50.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    // Below 1, so that the cut is really made with the odd start; a full fill would need none and
    // prove nothing about it.
    image->SetFillFraction(0.4f);
    image->SetFillStart(-1);
    mesh = Build(image);
    ASSERT_EQ(mesh.size(), 4u);
    for (const BuiltVertex& vertex : mesh)
        EXPECT_TRUE(std::fabs(vertex.x) <= 50.0f && std::fabs(vertex.y) <= 50.0f);
}

TEST_F(ImageSuite, AFillBelowATenthOfAPercentIsEmptyForEveryKind)
{
    Image* image = NewImage("empty", Vector2(100.0f, 100.0f), NewSprite(Square(64.0f)));
    image->SetDrawMode(ImageDrawMode::DrawFilled);
    for (FillKind kind : {FillKind::FillAlongX, FillKind::FillAlongY, FillKind::FillSweep90, FillKind::FillSweep180, FillKind::FillSweep360})
    {
        image->SetFillKind(kind);
        // The limit lies between the two values tried: 0.0005 is 0.05 percent and draws nothing,
        // while 0.002 is 0.2 percent and still draws, even though a bar of 100 units is then only
        // 0.2 units long.
        image->SetFillFraction(0.0005f);
        EXPECT_TRUE(Build(image).empty()) << static_cast<int>(kind);
        image->SetFillFraction(0.002f);
        EXPECT_FALSE(Build(image).empty()) << static_cast<int>(kind);
    }
}
