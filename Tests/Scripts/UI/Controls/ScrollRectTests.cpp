#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Scripts/UI/Controls/ScrollRect.h"
#include "Tests/Scripts/UI/Controls/ControlsTestSupport.h"

using namespace ControlsTests;
using TavixEngine::RectTransform;

namespace
{
constexpr float kView = 100.0f;
constexpr float kContentHeight = 400.0f;

// A 100 x 100 view over a column 400 high, hung from the view's top edge.
class ScrollRectSuite : public ControlsSuite
{
protected:
    void SetUp() override
    {
        ControlsSuite::SetUp();
        Node* view = NewRectObject("view", Vector2(0.0f, 0.0f), Vector2(kView, kView));
        m_Scroll = view->AddComponentOfType<ScrollRect>();
        Node* content = NewRectObject("content", Vector2(0.0f, 0.0f), Vector2(kView, kContentHeight), view);
        m_Content = VortanAs<RectTransform>(content->get_transform());
        m_Content->set_anchorMin(Vector2(0.5f, 1.0f));
        m_Content->set_anchorMax(Vector2(0.5f, 1.0f));
        m_Content->set_pivot(Vector2(0.5f, 1.0f));
        m_Content->set_anchoredPosition(Vector2(0.0f, 0.0f));
        m_Scroll->set_contentPart(m_Content);
        m_Scroll->set_scrollsX(false);
        Frame();
    }
    // One frame of the player: time, coroutines, canvases, then the scroll view's late update.
    void Tick()
    {
        Frame();
        m_Scroll->LateUpdate();
    }
    float ContentY() { return m_Content->get_anchoredPosition().y; }
    PointerEventRecord* PointerAt(float y)
    {
        const Vector3 centre = m_Scroll->get_transform()->TransformPoint(Vector3(0.0f, 0.0f, 0.0f));
        PointerEventRecord* record = NewPointer();
        record->screenPoint = Vector2(centre.x, centre.y + y);
        return record;
    }

    ScrollRect* m_Scroll = nullptr;
    RectTransform* m_Content = nullptr;
};
} // namespace

TEST_F(ScrollRectSuite, MomentumGlidesSlowerEachFrameAndStopsBelowOneUnitPerSecond)
{
    m_Scroll->SetVelocity(Vector2(0.0f, 400.0f));
    std::vector<float> steps;
    float previous = ContentY();
    for (int i = 0; i < 6; ++i)
    {
        Tick();
        steps.push_back(ContentY() - previous);
        previous = ContentY();
    }
    for (size_t i = 1; i < steps.size(); ++i)
    {
        EXPECT_GT(steps[i], 0.0f) << "still moving at frame " << i;
        EXPECT_LT(steps[i], steps[i - 1]) << "slowing at frame " << i;
    }
    // The decay is per second: after one second of frames 13.5% of the speed is left.
    m_Scroll->SetVelocity(Vector2(0.0f, 100.0f));
    m_Content->set_anchoredPosition(Vector2(0.0f, 100.0f));
    for (int i = 0; i < 20; ++i)
        Tick();
    EXPECT_NEAR(m_Scroll->GetVelocity().y, 13.5f, 0.05f);
    m_Scroll->SetVelocity(Vector2(0.0f, 0.9f));
    Tick();
    EXPECT_EQ(m_Scroll->GetVelocity().y, 0.0f);
}

TEST_F(ScrollRectSuite, ContentPastTheTopSpringsBackToTheEdgeAndBoundedContentNeverPassesIt)
{
    m_Content->set_anchoredPosition(Vector2(0.0f, -40.0f)); // pulled down: a gap above the content
    m_Scroll->StopMotion();
    std::vector<float> heights;
    for (int i = 0; i < 60; ++i)
    {
        Tick();
        heights.push_back(ContentY());
    }
    EXPECT_GT(heights[0], -40.0f);
    EXPECT_LT(heights[0], 0.0f) << "damped, not a jump";
    // The last steps, below one unit a second, still land: the content rests at the edge.
    EXPECT_NEAR(heights.back(), 0.0f, 1e-3f);
    EXPECT_EQ(m_Scroll->GetVelocity().y, 0.0f);
    for (float y : heights)
        EXPECT_LE(y, 0.001f) << "a critically damped spring does not overshoot";

    m_Scroll->set_movementKind(MovementKind::MoveBounded);
    m_Scroll->SetVelocity(Vector2(0.0f, 5000.0f));
    for (int i = 0; i < 10; ++i)
        Tick();
    EXPECT_NEAR(ContentY(), kContentHeight - kView, 0.01f) << "stopped at the bottom edge";
}

TEST_F(ScrollRectSuite, DragsFollowThePointerWithARubberBandPastTheEdge)
{
    m_Scroll->DragStarted(PointerAt(0.0f));
    m_Scroll->Dragged(PointerAt(60.0f));
    EXPECT_NEAR(ContentY(), 60.0f, 1e-3f) << "inside the range the content follows";
    m_Scroll->Dragged(PointerAt(-50.0f)); // 50 past the top edge
    const float band = ScrollRect::StretchResistance(-50.0f, kView);
    EXPECT_NEAR(ContentY(), band, 1e-3f);
    EXPECT_GT(ContentY(), -50.0f);
    EXPECT_LT(ContentY(), 0.0f);
    m_Scroll->DragEnded(PointerAt(-50.0f));

    EXPECT_FLOAT_EQ(ScrollRect::StretchResistance(30.0f, 0.0f), 0.0f) << "a view of no size gives no band";
    EXPECT_FALSE(std::isnan(ScrollRect::StretchResistance(0.0f, 0.0f)));
    EXPECT_NEAR(ScrollRect::StretchResistance(1e9f, kView), kView, 1e-2f);
}

TEST_F(ScrollRectSuite, PositionsAreNormalisedAndSetWithinATolerance)
{
    m_Scroll->SetVelocity(Vector2(0.0f, 10.0f));
    m_Scroll->SetScrollY(0.5f);
    EXPECT_NEAR(m_Content->get_localPosition().y, kView / 2.0f + 150.0f, 1e-3f) << "the local position is written";
    EXPECT_EQ(m_Scroll->GetVelocity().y, 0.0f);
    EXPECT_NEAR(m_Scroll->GetScrollY(), 0.5f, 1e-5f);
    m_Scroll->SetVelocity(Vector2(0.0f, 10.0f));
    m_Scroll->SetScrollY(0.50001f);
    EXPECT_EQ(m_Scroll->GetVelocity().y, 10.0f) << "within the tolerance nothing moves";
    m_Scroll->SetScrollY(1.0f);
    EXPECT_NEAR(m_Content->get_localPosition().y, kView / 2.0f, 1e-3f) << "1 is the top";
    m_Scroll->SetScrollY(NAN);
    EXPECT_NEAR(m_Scroll->GetScrollY(), 1.0f, 1e-5f);
    // Content no wider than the view is padded to it: the x position is 0 or 1, never between.
    const float x = m_Scroll->GetScrollX();
    EXPECT_TRUE(x == 0.0f || x == 1.0f);
}

TEST_F(ScrollRectSuite, TheWheelScrollsAVerticalViewEvenWhenTurnedSideways)
{
    PointerEventRecord* wheel = NewPointer();
    wheel->wheelDelta = Vector2(0.0f, -30.0f);
    m_Scroll->Scrolled(wheel);
    EXPECT_NEAR(ContentY(), 30.0f, 1e-3f);
    wheel->wheelDelta = Vector2(20.0f, -5.0f); // mostly sideways
    m_Scroll->Scrolled(wheel);
    EXPECT_NEAR(ContentY(), 50.0f, 1e-3f);
    EXPECT_NEAR(m_Content->get_anchoredPosition().x, 0.0f, 1e-3f);
}

TEST_F(ScrollRectSuite, TheScrollbarFollowsAndDrivesTheContent)
{
    Node* barObject = NewRectObject("bar", Vector2(60.0f, 0.0f), Vector2(10.0f, kView), m_Scroll->get_gameObject());
    Scrollbar* bar = barObject->AddComponentOfType<Scrollbar>();
    bar->set_trackDirection(TrackDirection::GrowUp);
    m_Scroll->set_barY(bar);
    Tick();
    EXPECT_NEAR(bar->get_handleSize(), 0.25f, 1e-4f);
    EXPECT_NEAR(bar->GetValue(), 1.0f, 1e-4f);
    m_Content->set_anchoredPosition(Vector2(0.0f, 150.0f));
    Tick();
    EXPECT_NEAR(bar->GetValue(), 0.5f, 1e-4f);
    bar->SetValue(0.0f);
    EXPECT_NEAR(m_Scroll->GetScrollY(), 0.0f, 1e-4f) << "the bar's value scrolls the content";

    m_Scroll->set_barY(nullptr);
    bar->SetValue(1.0f);
    EXPECT_NEAR(m_Scroll->GetScrollY(), 0.0f, 1e-4f) << "a removed bar no longer drives it";
}

TEST_F(ScrollRectSuite, BarsShowWithTheirAxisOrOnlyWhileTheContentDoesNotFit)
{
    Node* barObject = NewRectObject("bar", Vector2(60.0f, 0.0f), Vector2(10.0f, kView), m_Scroll->get_gameObject());
    Scrollbar* bar = barObject->AddComponentOfType<Scrollbar>();
    struct Case
    {
        bool needed, axisOn;
        BarVisibility visibility;
        bool shown;
    };
    const Case cases[] = {
        {false, true, BarVisibility::BarAlways, true},
        {true, false, BarVisibility::BarAlways, false},
        {true, true, BarVisibility::BarWhenNeeded, true},
        {true, false, BarVisibility::BarWhenNeeded, true},
        {false, true, BarVisibility::BarWhenNeeded, false},
        {true, true, BarVisibility::BarWhenNeededExpandView, true},
        {false, true, BarVisibility::BarWhenNeededExpandView, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.visibility) * 4 + c.needed * 2 + c.axisOn);
        barObject->SetActive(!c.shown);
        ScrollRect::ShowOrHideBar(c.needed, c.axisOn, c.visibility, bar);
        EXPECT_EQ(barObject->get_activeSelf(), c.shown);
    }
    ScrollRect::ShowOrHideBar(true, true, BarVisibility::BarAlways, nullptr); // no bar: nothing to do

    // In the view: a bar shown when needed hides once the content fits and comes back when it grows.
    barObject->SetActive(true);
    m_Scroll->set_barY(bar);
    m_Scroll->set_barYVisibility(BarVisibility::BarWhenNeeded);
    // The late update shows or hides it from the bounds it measured the frame before.
    Tick();
    EXPECT_TRUE(barObject->get_activeSelf());
    m_Content->set_sizeDelta(Vector2(kView, kView / 2.0f));
    Tick();
    Tick();
    EXPECT_FALSE(barObject->get_activeSelf());
    m_Content->set_sizeDelta(Vector2(kView, kContentHeight));
    Tick();
    Tick();
    EXPECT_TRUE(barObject->get_activeSelf());
}

TEST_F(ControlsSuite, ExpandViewMakesRoomForTheBarOnlyWhenTheViewAndTheBarAreDirectChildren)
{
    // A scroll view 100 x 100 with a view stretched over it, content 400 high in the view, and a bar
    // 10 wide along its right edge.
    constexpr float kBarWidth = 10.0f;
    constexpr float kGap = 2.0f;
    Node* root = NewRectObject("scroll", Vector2(0.0f, 0.0f), Vector2(kView, kView));
    auto* scroll = root->AddComponentOfType<ScrollRect>();
    auto* view = VortanAs<RectTransform>(NewRectObject("view", Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), root)->get_transform());
    view->set_anchorMin(Vector2(0.0f, 0.0f));
    view->set_anchorMax(Vector2(1.0f, 1.0f));
    auto* content =
        VortanAs<RectTransform>(NewRectObject("content", Vector2(0.0f, 0.0f), Vector2(0.0f, kContentHeight), view->get_gameObject())->get_transform());
    content->set_anchorMin(Vector2(0.0f, 1.0f));
    content->set_anchorMax(Vector2(1.0f, 1.0f));
    content->set_pivot(Vector2(0.5f, 1.0f));
    Node* barObject = NewRectObject("bar", Vector2(0.0f, 0.0f), Vector2(kBarWidth, 0.0f), root);
    auto* barRect = VortanAs<RectTransform>(barObject->get_transform());
    barRect->set_anchorMin(Vector2(1.0f, 0.0f));
    barRect->set_anchorMax(Vector2(1.0f, 1.0f));
    barRect->set_pivot(Vector2(1.0f, 0.5f));
    Scrollbar* bar = barObject->AddComponentOfType<Scrollbar>();
    bar->set_trackDirection(TrackDirection::GrowUp);
    scroll->set_contentPart(content);
    scroll->set_viewPart(view);
    scroll->set_scrollsX(false);
    scroll->set_barY(bar);
    scroll->set_barYGap(kGap);
    scroll->set_barYVisibility(BarVisibility::BarWhenNeededExpandView);
    // A player frame: the late update shows or hides the bar from the last bounds, then the canvases
    // rebuild the layout the scroll view asked for.
    auto playerFrames = [&] {
        for (int i = 0; i < 2; ++i)
        {
            scroll->LateUpdate();
            scroll->RequestLayout();
            Frame();
        }
    };
    playerFrames();
    EXPECT_TRUE(barObject->get_activeSelf());
    EXPECT_FLOAT_EQ(view->get_sizeDelta().x, -(kBarWidth + kGap)) << "the view gave the bar and its gap room";
    EXPECT_FLOAT_EQ(view->get_rect().GetWidth(), kView - kBarWidth - kGap);
    EXPECT_FLOAT_EQ(content->get_rect().GetWidth(), kView - kBarWidth - kGap) << "the content follows the view";

    // Content that fits: the bar hides and the view takes the whole width again.
    content->set_sizeDelta(Vector2(0.0f, kView / 2.0f));
    playerFrames();
    EXPECT_FALSE(barObject->get_activeSelf());
    EXPECT_FLOAT_EQ(view->get_sizeDelta().x, 0.0f);

    // A bar that is not a direct child is only shown and hidden: the view keeps its whole width. (The
    // bars' places are read again when a bar is set.)
    barObject->get_transform()->SetParent(view, false);
    scroll->set_barY(bar);
    content->set_sizeDelta(Vector2(0.0f, kContentHeight));
    playerFrames();
    EXPECT_TRUE(barObject->get_activeSelf());
    EXPECT_FLOAT_EQ(view->get_sizeDelta().x, 0.0f);
}
