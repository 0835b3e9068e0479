#include "Runtime/UI/RectTransformUtility.h"
#include "Tests/Runtime/UI/UITestSupport.h"

using namespace UI;

// The crossing rule with the edge distance: a point on an edge is inside, one just beyond is not.
TEST(QuadContainsPoint, EdgesCountAsInside)
{
    const Vector2f quad[4] = {Vector2f(0, 0), Vector2f(0, 10), Vector2f(10, 10), Vector2f(10, 0)};
    struct Case
    {
        Vector2f point;
        bool inside;
    };
    const Case cases[] = {{Vector2f(5, 5), true},   {Vector2f(0, 5), true},      {Vector2f(10, 10), true},
                          {Vector2f(5, 10), true},  {Vector2f(10.01f, 5), false}, {Vector2f(5, -0.01f), false},
                          {Vector2f(-3, 5), false}};
    for (const Case& c : cases)
        EXPECT_EQ(QuadContainsPointOrDistance(quad, c.point) == 0.0f, c.inside) << c.point.x << ", " << c.point.y;
    EXPECT_FLOAT_EQ(QuadContainsPointOrDistance(quad, Vector2f(13, 14)), 5.0f);
    EXPECT_FLOAT_EQ(DistancePointToSegment(Vector3f(1, 1, 0), Vector3f(2, 2, 0), Vector3f(2, 2, 0)), std::sqrt(2.0f));
}

class RectTransformUtilityTest : public UIFixture
{
protected:
    // An 800 x 600 overlay canvas at scale factor 2, pixel-perfect.
    Canvas* PixelPerfectCanvas()
    {
        Canvas* canvas = MakeCanvas("Canvas");
        canvas->SetStoredRenderMode(ScreenSpaceOverlay);
        canvas->SetOwnPixelPerfect(true);
        canvas->OnAfterLoad(16);
        canvas->SetScaleFactor(2.0f);
        canvas->UpdateCanvasRectTransform(false);
        return canvas;
    }
};

// Screen space at scale 2: canvas units snap to halves, measured from the canvas rectangle's corner.
TEST_F(RectTransformUtilityTest, PixelPerfectPointsSnapToDevicePixels)
{
    Canvas* canvas = PixelPerfectCanvas();
    const Rectf r = canvas->GetRectTransform()->GetRect();
    Transform* transform = canvas->GetTransform();
    EXPECT_FLOAT_EQ(RectTransformUtility::PixelAdjustPoint(Vector2f(r.x + 10.3f, r.y), transform, canvas).x, r.x + 10.5f);
    EXPECT_FLOAT_EQ(RectTransformUtility::PixelAdjustPoint(Vector2f(r.x + 10.2f, r.y), transform, canvas).x, r.x + 10.0f);
    EXPECT_FLOAT_EQ(RectTransformUtility::PixelAdjustPoint(Vector2f(r.x, r.y + 3.76f), transform, canvas).y, r.y + 4.0f);

    canvas->SetOwnPixelPerfect(false);
    canvas->OnAfterLoad(16);
    EXPECT_EQ(RectTransformUtility::PixelAdjustPoint(Vector2f(r.x + 10.3f, 0), transform, canvas).x, r.x + 10.3f);
}

TEST_F(RectTransformUtilityTest, PixelAdjustRectSnapsEdgesOnlyInScreenSpace)
{
    Canvas* canvas = PixelPerfectCanvas();
    RectTransform* child = ObjectOf(MakeRenderer("Child", ObjectOf(canvas)))->GetComponent<RectTransform>();
    child->SetSizeDelta(Vector2f(10.3f, 7.2f));
    const Rectf before = child->GetRect();
    const Rectf snapped = RectTransformUtility::PixelAdjustRect(child, canvas);
    // Centred: edges at +-5.15 and +-3.6 snap to the nearest half unit.
    EXPECT_FLOAT_EQ(snapped.x, -5.0f);
    EXPECT_FLOAT_EQ(snapped.width, 10.0f);
    EXPECT_FLOAT_EQ(snapped.y, -3.5f);
    EXPECT_FLOAT_EQ(snapped.height, 7.0f);
    canvas->SetStoredRenderMode(WorldSpace);
    const Rectf unchanged = RectTransformUtility::PixelAdjustRect(child, canvas);
    EXPECT_EQ(unchanged.width, before.width);
    EXPECT_EQ(unchanged.x, before.x);
    EXPECT_EQ(RectTransformUtility::PixelAdjustRect(nullptr, canvas).width, 0.0f);
}

// Without a camera the rectangle is tested in screen space after its transform.
TEST_F(RectTransformUtilityTest, OverlayRectangleContainsPointsOnItsEdges)
{
    Canvas* canvas = MakeCanvas("Canvas");
    canvas->SetStoredRenderMode(ScreenSpaceOverlay);
    canvas->UpdateCanvasRectTransform(false);
    RectTransform* rect = canvas->GetRectTransform(); // 800 x 600, centred
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rect, Vector2f(0, 0), nullptr));
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rect, Vector2f(800, 300), nullptr));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rect, Vector2f(800.5f, 300), nullptr));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(nullptr, Vector2f(1, 1), nullptr));
}
