/*
 * The tests check how rect masks limit drawables, from the plain rectangle arithmetic up to clip
 * rects, culling and hit tests on a canvas. Scene tests build masks and graphics in a hierarchy,
 * run DrawFrame() twice and then read the clip rect and cull flag from the native renderer. The
 * second run lets the scripts work once more after the canvases have settled. Positions are
 * relative to the parent, so expected rects come from adding up the centres down the hierarchy.
 */
#include <gtest/gtest.h>

#include "Runtime/UI/CanvasRegistry.h"
#include "Scripts/UI/Core/RectClipping.h"
#include "Tests/Scripts/UI/Core/DrawingTestSupport.h"

using namespace DrawingTests;
using TavixEngine::Rect;

namespace
{
struct IntersectCase
{
    const char* what;
    Rect a;
    Rect b;
    Rect expected;
};

::UI::CanvasRenderer* RendererOf(Graphic* graphic)
{
    return NativeOf<::UI::CanvasRenderer>(graphic->GetCanvasRenderer());
}

// Clipping must be on before the rect means anything. The ASSERT leaves only this helper, so the
// calling test still goes on to its next check.
void ExpectClip(Graphic* graphic, Rect expected)
{
    ::UI::CanvasRenderer* renderer = RendererOf(graphic);
    ASSERT_TRUE(renderer->GetClipping());
    const Rectf& clip = renderer->GetClipRect();
    EXPECT_FLOAT_EQ(clip.x, expected.GetX());
    EXPECT_FLOAT_EQ(clip.y, expected.GetY());
    EXPECT_FLOAT_EQ(clip.width, expected.GetWidth());
    EXPECT_FLOAT_EQ(clip.height, expected.GetHeight());
}

// Rect masks clip the drawables below them on the suite's overlay canvas.
class RectClippingSuite : public GraphicSuite
{
protected:
    RectMask2D* NewMask(const char* name, Vector2 position, Vector2 size, Node* parent = nullptr)
    {
        return NewRectObject(name, position, size, parent)->AddComponentOfType<RectMask2D>();
    }
    // The scripts' frame, then the canvases number and settle their elements, as in the player.
    void DrawFrame()
    {
        // The order is fixed: layout and clipping scripts run before the canvases process the
        // elements those scripts have changed.
        Frame();
        ::UI::CanvasRegistry::WillRenderCanvases();
    }
};
} // namespace

TEST(ClipRectMath, IntersectionsKeepTheCommonAreaAndApartRectsGiveZero)
{
    // In the first row x runs from max(0, 5) = 5 to min(10, 15) = 10 and y from 0 to 5. Rects that
    // share just an edge keep the position and height of that edge with a width of 0, whereas
    // rects that are apart collapse to all zeros.
    const IntersectCase cases[] = {
        {"overlap", Rect(0, 0, 10, 10), Rect(5, -5, 10, 10), Rect(5, 0, 5, 5)},
        {"inside", Rect(0, 0, 10, 10), Rect(2, 3, 4, 5), Rect(2, 3, 4, 5)},
        {"touching", Rect(0, 0, 10, 10), Rect(10, 0, 5, 10), Rect(10, 0, 0, 10)},
        {"apart", Rect(0, 0, 10, 10), Rect(20, 20, 5, 5), Rect(0, 0, 0, 0)},
    };
    for (const IntersectCase& c : cases)
    {
        const Rect r = ClipRectMath::IntersectRects(c.a, c.b);
        EXPECT_EQ(r.GetX(), c.expected.GetX()) << c.what;
        EXPECT_EQ(r.GetY(), c.expected.GetY()) << c.what;
        EXPECT_EQ(r.GetWidth(), c.expected.GetWidth()) << c.what;
        EXPECT_EQ(r.GetHeight(), c.expected.GetHeight()) << c.what;
    }
    // Starting from true proves that an empty mask list makes the call write false.
    bool valid = true;
    const Rect none = ClipRectMath::FindClipRect(RectMaskList::New(), valid);
    EXPECT_FALSE(valid);
    EXPECT_EQ(none.GetWidth(), 0.0f);
}

TEST_F(RectClippingSuite, NestedMasksClipToTheirCommonRectAndCullWhatLiesOutside)
{
    RectMask2D* outer = NewMask("outer", Vector2(0, 0), Vector2(100, 100));
    RectMask2D* inner = NewMask("inner", Vector2(30, 0), Vector2(100, 100), outer->get_gameObject());
    auto* inside = NewDrawable<ClippedGraphic>("inside", Vector2(0, 0), Vector2(20, 20), inner->get_gameObject());
    // Its centre is 30 - 60 = -30, so it spans x -35 to -25. That is left of the common rect,
    // which starts at -20, but still within the outer mask.
    auto* outside = NewDrawable<ClippedGraphic>("outside", Vector2(-60, 0), Vector2(10, 10), inner->get_gameObject());
    auto* plain = NewGraphic("plain", Vector2(0, 0), Vector2(20, 20), inner->get_gameObject());
    DrawFrame();
    DrawFrame();

    // outer spans x -50..50, inner -20..80 in the canvas; both y -50..50.
    ExpectClip(inside, Rect(-20, -50, 70, 100));
    EXPECT_FALSE(RendererOf(inside)->GetCull());
    ExpectClip(outside, Rect(-20, -50, 70, 100));
    EXPECT_TRUE(RendererOf(outside)->GetCull()) << "wholly outside the clip rect";
    EXPECT_FALSE(RendererOf(plain)->GetClipping()) << "a graphic that ignores masks";

    inner->set_enabled(false);
    // No frame is drawn between disabling the mask and this check, so the clip must be dropped by
    // the disabling itself. The next frames then apply the outer mask alone.
    EXPECT_FALSE(RendererOf(inside)->GetClipping()) << "un-clipped at once";
    DrawFrame();
    DrawFrame();
    ExpectClip(inside, Rect(-50, -50, 100, 100));
    EXPECT_FALSE(RendererOf(outside)->GetCull()) << "inside the outer mask alone";

    outer->set_enabled(false);
    EXPECT_FALSE(RendererOf(inside)->GetClipping()) << "un-clipped when the last mask goes";
    EXPECT_FALSE(RendererOf(inside)->GetCull());
}

TEST_F(RectClippingSuite, AMaskSkipsItsOwnObjectAndStopsAtASortingCanvas)
{
    RectMask2D* mask = NewMask("mask", Vector2(0, 0), Vector2(40, 40));
    auto* own = mask->get_gameObject()->AddComponentOfType<CanvasRenderer>();
    (void)own;
    auto* onMask = mask->get_gameObject()->AddComponentOfType<ClippedGraphic>();
    Node* sorted = NewRectObject("sorted", Vector2(0, 0), Vector2(40, 40), mask->get_gameObject());
    // A canvas with its own sorting ends the search for masks above it, so "below" stays unclipped
    // although it is a descendant of the mask.
    sorted->AddComponentOfType<TavixEngine::Canvas>()->set_overrideSorting(true);
    auto* below = NewDrawable<ClippedGraphic>("below", Vector2(0, 0), Vector2(10, 10), sorted);
    auto* beside = NewDrawable<ClippedGraphic>("beside", Vector2(0, 0), Vector2(10, 10), mask->get_gameObject());
    // Re-parenting the sorting canvas's graphic after the canvas exists tells it the canvas changed.
    below->OnCanvasHierarchyChanged();
    DrawFrame();
    DrawFrame();

    EXPECT_FALSE(RendererOf(onMask)->GetClipping()) << "a mask does not clip its own object";
    EXPECT_FALSE(RendererOf(below)->GetClipping()) << "the sorting canvas cuts the mask off";
    ExpectClip(beside, Rect(-20, -20, 40, 40));
}

TEST_F(RectClippingSuite, MasksThatOnlyTouchSwitchClippingOffAndCull)
{
    RectMask2D* left = NewMask("left", Vector2(-10, 0), Vector2(20, 20));
    // The left mask spans x -20 to 0. This one is centred at -10 + 20 = 10 and spans 0 to 20, so
    // the two share only the line x = 0.
    RectMask2D* right = NewMask("right", Vector2(20, 0), Vector2(20, 20), left->get_gameObject());
    auto* graphic = NewDrawable<ClippedGraphic>("graphic", Vector2(0, 0), Vector2(4, 4), right->get_gameObject());
    DrawFrame();
    DrawFrame();
    // A common rect without width is not passed on as a clip rect. Clipping is off, and the cull
    // flag alone keeps the graphic from being drawn.
    EXPECT_FALSE(RendererOf(graphic)->GetClipping());
    EXPECT_TRUE(RendererOf(graphic)->GetCull());
}

TEST_F(RectClippingSuite, APointOutsideAMaskNeverHitsTheGraphicsInside)
{
    RectMask2D* mask = NewMask("mask", Vector2(0, 0), Vector2(20, 20));
    // The graphic spans x 5 to 25 and the mask -10 to 10. The point at 5 lies in both, the point
    // at 22 only in the graphic, so it hits once the mask is disabled.
    auto* graphic = NewDrawable<ClippedGraphic>("graphic", Vector2(15, 0), Vector2(20, 20), mask->get_gameObject());
    DrawFrame();
    DrawFrame();
    EXPECT_TRUE(graphic->HitTest(Vector2(5, 0), nullptr));
    EXPECT_FALSE(graphic->HitTest(Vector2(22, 0), nullptr)) << "in the graphic, outside the mask";
    mask->set_enabled(false);
    EXPECT_TRUE(graphic->HitTest(Vector2(22, 0), nullptr));
}
