/*
 * Checks an image's setters, its stretched and nine-slice meshes, its native and layout sizes, its
 * material and textures, and its alpha hit test. Geometry is mostly read through Build() without a
 * frame, while anything that passes through rebuild marks or the renderer needs Frame() first.
 * Sprites are native objects that the fixture frees after each test, so a test that destroys one
 * itself must take it off the fixture's list. The hit tests paint a texture with known opaque
 * columns and compare the answer with the pixel that each draw mode should map the point to.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/UI/CanvasRenderer.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/UI/Core/ImageTestSupport.h"

using namespace DrawingTests;
using TavixEngine::Color;
using TavixEngine::Vector2;
using TavixEngine::Vector3;

namespace
{
// Position and UV of one vertex in the image's own space. Checking single vertices lets a test
// cover all four corners, which matters where padding moves the sides by different amounts.
void ExpectCorner(const BuiltVertex& vertex, float x, float y, float u, float v)
{
    EXPECT_NEAR(vertex.x, x, 1e-4f);
    EXPECT_NEAR(vertex.y, y, 1e-4f);
    EXPECT_NEAR(vertex.u, u, 1e-5f);
    EXPECT_NEAR(vertex.v, v, 1e-5f);
}
} // namespace

TEST_F(ImageSuite, SettersClampMarkOnlyRealChangesAndTheFillKindResetsItsStart)
{
    TavixEngine::Sprite* sprite = NewSprite({});
    Image* image = NewImage("image", Vector2(10.0f, 10.0f), sprite);
    // Uses up the build that follows creation, so that the counts below contain only what the
    // setters cause.
    Frame();
    // Runs one frame and returns how many builds it caused. Every call therefore also clears the
    // pending marks, and the next check starts fresh.
    const auto rebuilds = [&] {
        const int32_t before = ProbeOf(image)->m_Calls;
        Frame();
        return ProbeOf(image)->m_Calls - before;
    };
    EXPECT_FALSE(image->useLegacyMeshFill);

    image->SetFillFraction(2.0f); // clamps to the 1 it has
    EXPECT_EQ(image->GetFillFraction(), 1.0f);
    EXPECT_EQ(rebuilds(), 0);
    // Clamps to 0, which differs from the 1 it had, so this call does cost a rebuild.
    image->SetFillFraction(-1.0f);
    EXPECT_EQ(image->GetFillFraction(), 0.0f);
    EXPECT_EQ(rebuilds(), 1);
    image->SetFillFraction(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(image->GetFillFraction(), 0.0f) << "NaN would reach the sweep as NaN corners";
    // The fraction was 0 before the NaN and is 0 after it, so nothing is marked.
    EXPECT_EQ(rebuilds(), 0);

    // 3 is a start that the default kind accepts. Setting the same kind again must leave it, since
    // the reset belongs to a change of kind.
    image->SetFillStart(3);
    image->SetFillKind(FillKind::FillSweep360); // its own kind: no reset
    EXPECT_EQ(image->GetFillStart(), 3);
    image->SetFillKind(FillKind::FillSweep90);
    EXPECT_EQ(image->GetFillStart(), 0);
    // The start and the kind both changed since the last count, yet the frame builds once.
    EXPECT_EQ(rebuilds(), 1);
    // The mode and the sprite it already has: neither call may mark the image.
    image->SetDrawMode(ImageDrawMode::DrawStretched);
    image->SetBaseSprite(sprite);
    EXPECT_EQ(rebuilds(), 0);

    // The two thresholds are one value seen from opposite ends: 1 - 0.25 = 0.75. They matter to
    // hit tests and not to the mesh, hence no rebuild.
    image->set_eventAlphaThreshold(0.25f);
    EXPECT_FLOAT_EQ(image->get_alphaHitTestMinimumThreshold(), 0.75f);
    EXPECT_FLOAT_EQ(image->get_eventAlphaThreshold(), 0.25f);
    EXPECT_EQ(rebuilds(), 0);

    // The swapped sprite shows while it lives; the getter answers the shown one.
    EXPECT_EQ(image->GetSwappedSprite(), sprite);
    TavixEngine::Sprite* swapped = NewSprite({});
    image->SetSwappedSprite(swapped);
    EXPECT_EQ(image->ShownSprite(), swapped);
    EXPECT_EQ(rebuilds(), 1);
    DestroyAndFreeObject(NativeSprite(swapped));
    // The destroyed sprite was the last one created, so it is the last entry. Left in the list, it
    // would be freed a second time in TearDown.
    m_Sprites.pop_back();
    // The image still refers to the destroyed sprite, but what it shows falls back to the base
    // sprite without another setter call.
    EXPECT_EQ(image->ShownSprite(), sprite);
}

TEST_F(ImageSuite, StoredFillStartsOutsideTheirKindsRangeComeBackAsZero)
{
    struct Case
    {
        FillKind kind;
        int32_t stored;
        // What the start becomes after loading. The axis kinds take 0 and 1, the sweep kinds 0 to
        // 3. A value outside goes to 0 and not to the nearest valid one: 2 on an axis fill becomes
        // 0, not 1.
        int32_t loaded;
    };
    const Case cases[] = {
        {FillKind::FillAlongX, 1, 1},   {FillKind::FillAlongX, 2, 0},   {FillKind::FillAlongY, -1, 0},
        {FillKind::FillSweep90, 3, 3},  {FillKind::FillSweep180, 4, 0}, {FillKind::FillSweep360, 2, 2},
    };
    Image* image = NewImage("loaded", Vector2(10.0f, 10.0f), nullptr);
    for (const Case& entry : cases)
    {
        // Written straight to the fields, as stored data would be, so the setters cannot correct
        // the values first. OnAfterDeserialize has to do it, and it also brings the fraction of
        // 1.5 back to 1.
        image->fillKind = entry.kind;
        image->fillStart = entry.stored;
        image->fillFraction = 1.5f;
        image->OnAfterDeserialize();
        EXPECT_EQ(image->fillStart, entry.loaded) << static_cast<int>(entry.kind) << " " << entry.stored;
        EXPECT_EQ(image->fillFraction, 1.0f);
    }
}

TEST_F(ImageSuite, TheStretchedMeshTakesOffThePaddingAndKeepsTheSpritesAspectAboutThePivot)
{
    // 20 x 20 pixels packed as 16 x 16 at (8, 4) of a 64 x 32 texture: padding 1, 2, 3, 2.
    SpriteShape packed;
    packed.textureWidth = 64;
    packed.textureHeight = 32;
    packed.rect = Rectf(0.0f, 0.0f, 20.0f, 20.0f);
    packed.packed = true;
    packed.packedRect = Rectf(8.0f, 4.0f, 16.0f, 16.0f);
    // The kept pixels start 1 from the left and 2 from the bottom of the full sprite. The other
    // two paddings follow: 20 - 16 - 1 = 3 on the right and 20 - 16 - 2 = 2 at the top.
    packed.packedOffset = Vector2f(1.0f, 2.0f);
    Image* padded = NewImage("padded", Vector2(40.0f, 40.0f), NewSprite(packed));
    std::vector<BuiltVertex> mesh = Build(padded);
    ASSERT_EQ(mesh.size(), 4u);
    // The 20 pixels are drawn over 40 units, so padding counts double: the left side is at -20 + 2
    // = -18, the bottom at -20 + 4 = -16, the right at 20 - 6 = 14 and the top at 20 - 4 = 16. UVs
    // come from the packed rect over the texture size.
    ExpectCorner(mesh[0], -18.0f, -16.0f, 8.0f / 64.0f, 4.0f / 32.0f);
    ExpectCorner(mesh[1], -18.0f, 16.0f, 8.0f / 64.0f, 20.0f / 32.0f);
    ExpectCorner(mesh[2], 14.0f, 16.0f, 24.0f / 64.0f, 20.0f / 32.0f);
    ExpectCorner(mesh[3], 14.0f, -16.0f, 24.0f / 64.0f, 4.0f / 32.0f);
    EXPECT_EQ(BuiltIndexCount(), 6);

    // A 200 x 100 sprite kept in aspect in a 100 x 100 rectangle: 50 high, centred by the pivot.
    SpriteShape wide;
    wide.textureWidth = 200;
    wide.textureHeight = 100;
    wide.rect = Rectf(0.0f, 0.0f, 200.0f, 100.0f);
    Image* kept = NewImage("kept", Vector2(100.0f, 100.0f), NewSprite(wide));
    kept->SetKeepAspect(true);
    mesh = Build(kept);
    ASSERT_EQ(mesh.size(), 4u);
    ExpectCorner(mesh[0], -50.0f, -25.0f, 0.0f, 0.0f);
    ExpectCorner(mesh[2], 50.0f, 25.0f, 1.0f, 1.0f);
    // Moving the pivot changes the rectangle's own space: it now runs from 0 to 100 in height
    // instead of -50 to 50. The kept shape takes the lower 50 of it.
    VortanAs<TavixEngine::RectTransform>(kept->get_transform())->set_pivot(Vector2(0.5f, 0.0f));
    mesh = Build(kept);
    EXPECT_NEAR(mesh[0].y, 0.0f, 1e-4f) << "a pivot at the bottom keeps the bottom edge";
    EXPECT_NEAR(mesh[2].y, 50.0f, 1e-4f);

    // Without a sprite: the graphic's white quad over the rectangle.
    kept->SetBaseSprite(nullptr);
    mesh = Build(kept);
    ASSERT_EQ(mesh.size(), 4u);
    // The top is at 100 because the pivot is still at the bottom, and the full height is used
    // because there is no sprite whose aspect could be kept.
    ExpectCorner(mesh[2], 50.0f, 100.0f, 1.0f, 1.0f);
}

TEST_F(ImageSuite, NineSliceKeepsTheCornersAtTheirPixelSizeAndShrinksBordersThatDoNotFit)
{
    struct Case
    {
        const char* what;
        Vector4f border;
        float pixelsPerUnit;
        Vector2 size;
        bool drawCenter;
        // The four positions where columns begin and end. At 200 pixels a unit scale, a border of
        // 8 pixels is 4 units, so the second stop is -28. Where borders do not fit, 10 + 30 = 40
        // over 20 halves them to 5 and 15, and both inner stops meet at -5.
        std::vector<float> xStops; // left to right, in the rectangle's space
        std::vector<float> yStops;
        // Columns and rows of no width still count: the case whose borders meet has nine quads
        // like the others. Only the switched-off centre removes one.
        size_t quads;
    };
    const Case cases[] = {
        {"fixed corners", Vector4f(8, 4, 8, 4), 100.0f, Vector2(64.0f, 32.0f), true, {-32, -24, 24, 32}, {-16, -12, 12, 16}, 9},
        {"two sprite pixels a unit", Vector4f(8, 4, 8, 4), 200.0f, Vector2(64.0f, 32.0f), true, {-32, -28, 28, 32}, {-16, -14, 14, 16}, 9},
        {"borders 40 over a width of 20: scaled by 0.5", Vector4f(10, 0, 30, 0), 100.0f, Vector2(20.0f, 10.0f), true,
         {-10, -5, -5, 10}, {-5, -5, 5, 5}, 9},
        {"no centre", Vector4f(8, 4, 8, 4), 100.0f, Vector2(64.0f, 32.0f), false, {-32, -24, 24, 32}, {-16, -12, 12, 16}, 8},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        SpriteShape shape;
        shape.textureWidth = 32;
        shape.textureHeight = 16;
        shape.rect = Rectf(0.0f, 0.0f, 32.0f, 16.0f);
        shape.border = entry.border;
        shape.pixelsPerUnit = entry.pixelsPerUnit;
        Image* image = NewImage("sliced", entry.size, NewSprite(shape));
        image->SetDrawMode(ImageDrawMode::DrawNineSlice);
        image->SetDrawCenter(entry.drawCenter);
        const std::vector<BuiltVertex> mesh = Build(image);
        ASSERT_EQ(mesh.size(), entry.quads * 4);
        EXPECT_EQ(BuiltIndexCount(), static_cast<int32_t>(entry.quads * 6));
        // The UV stops use the full border even when the drawn border was scaled down, so a
        // shrunken corner still shows its whole part of the sprite. The border is held as left,
        // bottom, right, top.
        const float uStops[] = {0.0f, entry.border.x / 32.0f, 1.0f - entry.border.z / 32.0f, 1.0f};
        const float vStops[] = {0.0f, entry.border.y / 16.0f, 1.0f - entry.border.w / 16.0f, 1.0f};
        // Column by column from the lower left; each quad starts at its lower-left corner.
        size_t quad = 0;
        for (int x = 0; x < 3; ++x)
        {
            for (int y = 0; y < 3; ++y)
            {
                // The missing centre is not in the mesh, so the running index must not advance for
                // it; the quads after it move up by one.
                if (!entry.drawCenter && x == 1 && y == 1)
                    continue;
                ExpectCorner(mesh[quad * 4], entry.xStops[x], entry.yStops[y], uStops[x], vStops[y]);
                ExpectCorner(mesh[quad * 4 + 2], entry.xStops[x + 1], entry.yStops[y + 1], uStops[x + 1], vStops[y + 1]);
                ++quad;
            }
        }
        TavixEngine::Object::DestroyImmediate(image->get_gameObject(), false);
    }

    // Without a border: the stretched quad, and the aspect is never kept here.
    SpriteShape plain;
    // The sprite takes the lower half of the default 64 x 64 texture, which is why v ends at 0.5
    // below. At 2:1 it would be drawn 20 high if the aspect were kept, so corners at 20 and -20
    // show that it is not.
    plain.rect = Rectf(0.0f, 0.0f, 64.0f, 32.0f);
    Image* image = NewImage("unbordered", Vector2(40.0f, 40.0f), NewSprite(plain));
    image->SetDrawMode(ImageDrawMode::DrawNineSlice);
    image->SetKeepAspect(true);
    const std::vector<BuiltVertex> mesh = Build(image);
    ASSERT_EQ(mesh.size(), 4u);
    ExpectCorner(mesh[0], -20.0f, -20.0f, 0.0f, 0.0f);
    ExpectCorner(mesh[2], 20.0f, 20.0f, 1.0f, 0.5f);
}

TEST_F(ImageSuite, AnUnusableSpriteScaleDrawsNothingInsteadOfInfiniteOrNaNVertices)
{
    struct Case
    {
        const char* what;
        float spritePixels;
    };
    const Case cases[] = {
        {"sprite pixels per unit 0", 0.0f},
        {"sprite pixels per unit infinite", std::numeric_limits<float>::infinity()},
        {"sprite pixels per unit NaN", std::numeric_limits<float>::quiet_NaN()},
    };
    const ImageDrawMode modes[] = {ImageDrawMode::DrawStretched, ImageDrawMode::DrawNineSlice, ImageDrawMode::DrawTiled,
                                   ImageDrawMode::DrawFilled};
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        SpriteShape shape;
        // The border gives the nine-slice and tiled modes something to scale, so the unusable
        // scale reaches their border sizes too.
        shape.border = Vector4f(4, 4, 4, 4);
        shape.pixelsPerUnit = entry.spritePixels;
        Image* image = NewImage("unscaled", Vector2(40.0f, 40.0f), NewSprite(shape));
        auto* rect = VortanAs<TavixEngine::RectTransform>(image->get_transform());
        for (ImageDrawMode mode : modes)
        {
            image->SetDrawMode(mode);
            // Goes through a whole frame and not just Build(), so the check covers what reaches
            // the canvas.
            Frame();
            EXPECT_TRUE(WorkVertices().empty()) << static_cast<int>(mode);
            EXPECT_EQ(image->get_desiredWidth(), 0.0f);
        }
        image->MatchNativeSize();
        // The rectangle keeps its 40 units: without a usable scale there is no native size to
        // take, and an infinite or NaN size must not get into the layout.
        EXPECT_EQ(rect->get_sizeDelta().x, 40.0f);
        // The threshold has to be above 0, since at 0 the hit test accepts the point without
        // looking at the sprite.
        image->set_alphaHitTestMinimumThreshold(0.5f);
        EXPECT_FALSE(image->IsHitLocationValid(Vector2(0.0f, 0.0f), nullptr));
        TavixEngine::Object::DestroyImmediate(image->get_gameObject(), false);
        Frame();
    }
}

TEST_F(ImageSuite, NativeSizeAndDesiredSizesComeFromTheSpriteAtItsScale)
{
    // 40 x 20 pixels at two pixels a canvas unit; its border gives a minimum of 12 x 6 pixels.
    SpriteShape shape;
    shape.rect = Rectf(0.0f, 0.0f, 40.0f, 20.0f);
    shape.border = Vector4f(4, 2, 8, 4);
    shape.pixelsPerUnit = 200.0f;
    Image* image = NewImage("native", Vector2(7.0f, 9.0f), NewSprite(shape));
    auto* rect = VortanAs<TavixEngine::RectTransform>(image->get_transform());
    // The anchors are spread apart first, so that pulling them together can be seen.
    rect->set_anchorMin(Vector2(0.25f, 0.5f));
    rect->set_anchorMax(Vector2(0.75f, 1.0f));
    image->MatchNativeSize();
    // The upper anchor moves onto the lower one. sizeDelta is added to the distance between the
    // anchors, so it equals the real size only when they coincide.
    EXPECT_EQ(rect->get_anchorMax().x, 0.25f);
    EXPECT_EQ(rect->get_anchorMax().y, 0.5f);
    // 40 x 20 pixels at two pixels a unit give 20 x 10.
    EXPECT_FLOAT_EQ(rect->get_sizeDelta().x, 20.0f);
    EXPECT_FLOAT_EQ(rect->get_sizeDelta().y, 10.0f);

    EXPECT_FLOAT_EQ(image->get_desiredWidth(), 20.0f);
    EXPECT_FLOAT_EQ(image->get_desiredHeight(), 10.0f);
    for (ImageDrawMode mode : {ImageDrawMode::DrawNineSlice, ImageDrawMode::DrawTiled})
    {
        image->SetDrawMode(mode);
        // Sliced and tiled images ask only for the room their borders take: (4 + 8) / 2 = 6 wide
        // and (2 + 4) / 2 = 3 high. The middle can stretch or repeat to any size.
        EXPECT_FLOAT_EQ(image->get_desiredWidth(), 6.0f);
        EXPECT_FLOAT_EQ(image->get_desiredHeight(), 3.0f);
    }
    EXPECT_EQ(image->get_minimumWidth(), 0.0f);
    EXPECT_EQ(image->get_growHeight(), -1.0f);
    EXPECT_EQ(image->get_sizePriority(), 0);
    // The image is still tiled from the loop above, so the same 6 must come back when the layout
    // code asks.
    EXPECT_EQ(TavixEngine::UI::LayoutSizeSource::DesiredWidthOf(image), 6.0f) << "reached as a layout source";

    image->SetBaseSprite(nullptr);
    EXPECT_EQ(image->get_desiredWidth(), 0.0f);
    image->MatchNativeSize();
    EXPECT_FLOAT_EQ(rect->get_sizeDelta().x, 20.0f) << "nothing changes without a sprite";
}

TEST_F(ImageSuite, MaterialAndTexturesFollowTheShownSpriteAndItsAlphaSplitTexture)
{
    TavixEngine::Sprite* sprite = NewSprite({});
    Image* image = NewImage("material", Vector2(10.0f, 10.0f), nullptr);
    TavixEngine::Material* defaultUi = TavixEngine::Canvas::GetDefaultCanvasMaterial();
    EXPECT_EQ(image->GetMaterial(), defaultUi);
    EXPECT_EQ(image->GetMainTexture(), TavixEngine::Texture2D::get_whiteTexture());

    image->SetBaseSprite(sprite);
    EXPECT_EQ(image->GetMainTexture(), sprite->get_texture());
    EXPECT_EQ(image->GetMaterial(), defaultUi);

    // An alpha-split sprite draws with the split material and hands its alpha texture to the renderer.
    ::Texture2D* alpha = NewObject<::Texture2D>();
    ASSERT_TRUE(alpha->InitTexture(64, 64, kTexFormatAlpha8, 0));
    // Handed to the fixture, which frees it after the test.
    m_Textures.push_back(alpha);
    // Changes the sprite's data behind the image's back. GetMaterial works out its answer when
    // called and sees it at once, but the renderer is updated in a frame, so the image must be
    // marked by hand below.
    NativeSprite(sprite)->GetRenderData().alphaTexture = PPtr<::Texture2D>(alpha->GetInstanceID());
    EXPECT_EQ(image->GetMaterial(), TavixEngine::Canvas::GetETC1SupportedCanvasMaterial());
    EXPECT_EQ(Image::EtcDefaultMaterial(), TavixEngine::Canvas::GetETC1SupportedCanvasMaterial());
    image->MarkMaterialDirty();
    Frame();
    auto* renderer = NativeOf<::UI::CanvasRenderer>(image->GetCanvasRenderer());
    EXPECT_EQ(renderer->GetAlphaTexture(), static_cast<int32_t>(alpha->GetTextureID()));

    // A sprite without one leaves the renderer's alpha texture; no sprite clears it.
    image->SetBaseSprite(NewSprite({}));
    Frame();
    // The old texture id is expected to stay on the renderer here, so do not take this value as a
    // sign that the shown sprite has an alpha texture.
    EXPECT_EQ(renderer->GetAlphaTexture(), static_cast<int32_t>(alpha->GetTextureID()));
    image->SetBaseSprite(nullptr);
    Frame();
    EXPECT_EQ(renderer->GetAlphaTexture(), 0);

    // An assigned material wins over both.
    auto* own = VortanNew<TavixEngine::Material>(defaultUi);
    // The alpha-split sprite is put back first, so the assigned material is tested against the
    // split material as well as the default one.
    image->SetBaseSprite(sprite);
    image->SetMaterial(own);
    EXPECT_EQ(image->GetMaterial(), own);
}

namespace
{
// A 32 x 16 sprite, transparent but for its right border column of 4 pixels.
SpriteShape EdgeOpaqueShape()
{
    SpriteShape shape;
    shape.textureWidth = 32;
    shape.textureHeight = 16;
    shape.rect = Rectf(0.0f, 0.0f, 32.0f, 16.0f);
    // The right border covers columns 28 to 31, the ones the first hit test paints opaque.
    shape.border = Vector4f(4, 4, 4, 4);
    return shape;
}

// Makes the columns from the given one onwards opaque in every row and the others transparent.
// Passing 32 or more leaves the whole texture transparent. The loops assume the 32 x 16 size of
// the shape above, and Apply keeps the pixels readable for the hit test.
void PaintRightColumns(TavixEngine::Texture2D* texture, int from)
{
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            texture->SetPixel(x, y, Color(1.0f, 1.0f, 1.0f, x >= from ? 1.0f : 0.0f));
    texture->Apply(false, false);
}

// The screen point of a position measured from the image's lower-left corner (overlay canvas).
Vector2 ScreenPointAt(Image* image, float x, float y)
{
    // The rectangle's origin depends on the pivot, so the offset is added to its lower-left corner
    // before the transform. On an overlay canvas world x and y are screen pixels, which is why z
    // can be dropped.
    const TavixEngine::Rect r = image->GetPixelSnappedRect();
    const Vector3 world = image->get_transform()->TransformPoint(Vector3(r.GetX() + x, r.GetY() + y, 0.0f));
    return Vector2(world.x, world.y);
}
} // namespace

TEST_F(ImageSuite, TheAlphaHitTestReadsTheSpritePixelUnderThePointAsEachModeMapsIt)
{
    TavixEngine::Sprite* sprite = NewSprite(EdgeOpaqueShape());
    PaintRightColumns(TextureOf(sprite), 28);
    // Twice as wide as the sprite, so the modes disagree about which pixel lies under the same
    // point.
    Image* image = NewImage("hit", Vector2(64.0f, 16.0f), sprite);
    image->set_alphaHitTestMinimumThreshold(0.5f);
    struct Case
    {
        ImageDrawMode mode;
        float x;
        bool hit;
    };
    // Stretched halves x: 58 gives 29. Nine-slice keeps 4 units at both ends and maps the 56
    // between onto 24 pixels: 4 + 54 * 24 / 56 = 27.1, just short of the opaque columns. Tiled
    // repeats those 24 pixels: 54 modulo 24 is 6, plus the border of 4 makes 10. At 62 both
    // bordered modes are 2 from the right end, pixel 30.
    const Case cases[] = {
        {ImageDrawMode::DrawStretched, 58.0f, true},  // pixel 29
        {ImageDrawMode::DrawStretched, 40.0f, false}, // pixel 20
        {ImageDrawMode::DrawFilled, 58.0f, true},
        {ImageDrawMode::DrawNineSlice, 62.0f, true},  // the far border: pixel 30
        {ImageDrawMode::DrawNineSlice, 58.0f, false}, // the stretched middle: pixel 27.1
        {ImageDrawMode::DrawTiled, 62.0f, true},
        {ImageDrawMode::DrawTiled, 58.0f, false}, // repeats inside the border: pixel 10
    };
    for (const Case& entry : cases)
    {
        image->SetDrawMode(entry.mode);
        EXPECT_EQ(image->IsHitLocationValid(ScreenPointAt(image, entry.x, 8.0f), nullptr), entry.hit)
            << static_cast<int>(entry.mode) << " at " << entry.x;
    }

    image->SetDrawMode(ImageDrawMode::DrawStretched);
    const Vector2 clear = ScreenPointAt(image, 10.0f, 8.0f);
    // No alpha can reach 1.5, so even the opaque pixel 31 under x = 62 misses.
    image->set_alphaHitTestMinimumThreshold(1.5f);
    EXPECT_FALSE(image->IsHitLocationValid(ScreenPointAt(image, 62.0f, 8.0f), nullptr));
    // At 0 the transparent pixel 5 under x = 10 counts as a hit, so the image then answers for its
    // whole rectangle.
    image->set_alphaHitTestMinimumThreshold(0.0f);
    EXPECT_TRUE(image->IsHitLocationValid(clear, nullptr));
    // Raised again, so that the hit below is owed to the missing sprite and not to a threshold of
    // 0.
    image->set_alphaHitTestMinimumThreshold(0.5f);
    image->SetBaseSprite(nullptr);
    EXPECT_TRUE(image->IsHitLocationValid(clear, nullptr));
}

TEST_F(ImageSuite, AnUnreadableTextureIsLoggedWithTheImageAndCountsAsAHit)
{
    TavixEngine::Sprite* sprite = NewSprite(EdgeOpaqueShape());
    PaintRightColumns(TextureOf(sprite), 40); // all transparent
    // The second argument gives up the readable copy of the pixels. It has to come after the
    // painting, which still needs that copy.
    TextureOf(sprite)->Apply(false, true);
    Image* image = NewImage("unreadable", Vector2(32.0f, 16.0f), sprite);
    const Vector2 point = ScreenPointAt(image, 10.0f, 8.0f);
    {
        // Kept in a block of its own so that this capture ends before the next one begins and the
        // two counts stay apart.
        LogCapture log;
        image->set_alphaHitTestMinimumThreshold(0.0f);
        EXPECT_TRUE(image->IsHitLocationValid(point, nullptr));
        EXPECT_EQ(log.Count(), 0u) << "threshold 0 never reads the texture";
    }
    LogCapture log;
    image->set_alphaHitTestMinimumThreshold(0.5f);
    // The pixel is transparent, so a successful read would have answered false. The hit can only
    // come from the failed read, which lets an image with an unreadable texture still receive
    // input.
    EXPECT_TRUE(image->IsHitLocationValid(point, nullptr));
    EXPECT_EQ(log.CountContaining("could not read its sprite's texture"), 1u);
    EXPECT_EQ(log.CountContaining("is not readable"), 1u) << "the engine's own message is in it";
}
