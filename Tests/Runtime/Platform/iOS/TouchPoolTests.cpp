/*
 * Feeds shell touches into the touch pool, steps it with UpdateTouchesForFrame and checks what
 * that frame publishes. The order matters: events first, then the update, then the reads through
 * Published or GetFrameTouch. A touch holds its slot, which is also its finger id, until the
 * update after the one that published its end. Raw positions are in points with y down, while
 * screen positions are in pixels with y up.
 */
#include <gtest/gtest.h>

#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Platform/iOS/TouchTestSupport.h"

// Both events arrive before the first update. The end is held back so that Began gets a frame of
// its own; the second update publishes Ended and the third frees the slot.
TEST_F(TouchTest, TapBetweenFramesIsPublishedAsBeganThenEndedThenFreed)
{
    ShellTouch* finger = Down(100.0, 200.0, 1.0);
    Up(finger, 1.05);
    UpdateTouchesForFrame();
    ASSERT_EQ(GetFrameTouchCount(), 1u);
    EXPECT_EQ(Published(0).phase, kTouchPhaseBegan);
    // Points double to pixels and y flips: (100, 200) becomes 200 across and 400 down from the top
    // edge.
    EXPECT_VECTOR_NEAR(Published(0).position, Vector2f(200.0f, kScreenHeight - 400.0f));

    UpdateTouchesForFrame();
    ASSERT_EQ(GetFrameTouchCount(), 1u);
    EXPECT_EQ(Published(0).phase, kTouchPhaseEnded);
    EXPECT_EQ(Published(0).deltaPosition, Vector2f(0.0f, 0.0f));

    UpdateTouchesForFrame();
    EXPECT_EQ(GetFrameTouchCount(), 0u);
}

TEST_F(TouchTest, FingerIdsAreSlotsReusedLowestFirstAfterTheTouchIsFreed)
{
    ShellTouch* first = Down(10.0, 10.0, 1.0);
    ShellTouch* second = Down(20.0, 20.0, 1.0);
    UpdateTouchesForFrame();
    EXPECT_EQ(Published(0).fingerId, 0);
    EXPECT_EQ(Published(1).fingerId, 1);

    // A finger that goes down in the frame the first lifts does not get its slot yet.
    Up(first, 1.1);
    // Slot 0 is still held by the ended touch and slot 1 by the second finger, so this one gets 2.
    ShellTouch* third = Down(30.0, 30.0, 1.1);
    UpdateTouchesForFrame();
    ASSERT_EQ(GetFrameTouchCount(), 3u);
    EXPECT_EQ(Published(0).phase, kTouchPhaseEnded);
    EXPECT_EQ(Published(2).fingerId, 2);

    Up(third, 1.2);
    UpdateTouchesForFrame();
    ShellTouch* fourth = Down(40.0, 40.0, 1.3);
    UpdateTouchesForFrame();
    ASSERT_EQ(GetFrameTouchCount(), 2u);
    EXPECT_EQ(Published(0).fingerId, 0);
    EXPECT_EQ(Published(0).rawPosition, Vector2f(40.0f, 40.0f));
    EXPECT_EQ(Published(1).fingerId, 1);
    EXPECT_EQ(Published(1).rawPosition, Vector2f(20.0f, 20.0f));
    (void)second;
    (void)fourth;
}

TEST_F(TouchTest, MovesWithinAFrameAddUpAndARestingTouchIsStationary)
{
    ShellTouch* finger = Down(100.0, 100.0, 2.0);
    UpdateTouchesForFrame();
    Move(finger, 110.0, 100.0, 2.01);
    Move(finger, 115.0, 90.0, 2.03);
    // Both moves count from the last published place: x goes from 100 to 115, or 30 pixels, and y
    // from 100 to 90, or 20 pixels upward. Time runs from 2.0 to 2.03.
    UpdateTouchesForFrame();
    Touch touch = Published(0);
    EXPECT_EQ(touch.phase, kTouchPhaseMoved);
    // Points to pixels at 2x, y up.
    EXPECT_VECTOR_NEAR(touch.deltaPosition, Vector2f(30.0f, 20.0f));
    EXPECT_NEAR(touch.deltaTime, 0.03f, 1e-6f);

    UpdateTouchesForFrame();
    touch = Published(0);
    EXPECT_EQ(touch.phase, kTouchPhaseStationary);
    EXPECT_EQ(touch.deltaPosition, Vector2f(0.0f, 0.0f));
    // A resting touch keeps the time step of its last move, although its movement is zeroed.
    EXPECT_NEAR(touch.deltaTime, 0.03f, 1e-6f);

    // Moved and ended in one frame: published ended with the frame's movement, then gone.
    Move(finger, 120.0, 90.0, 2.1);
    Up(finger, 2.11);
    UpdateTouchesForFrame();
    touch = Published(0);
    EXPECT_EQ(touch.phase, kTouchPhaseEnded);
    EXPECT_VECTOR_NEAR(touch.deltaPosition, Vector2f(10.0f, 0.0f));
    UpdateTouchesForFrame();
    EXPECT_EQ(GetFrameTouchCount(), 0u);
}

TEST_F(TouchTest, LocationsConvertToPixelsFromTheBottomLeft)
{
    Down(0.0, 0.0, 1.0);
    Down(375.0, 667.0, 1.0);
    UpdateTouchesForFrame();
    EXPECT_EQ(Published(0).position, Vector2f(0.0f, static_cast<float>(kScreenHeight)));
    EXPECT_EQ(Published(0).rawPosition, Vector2f(0.0f, 0.0f));
    EXPECT_EQ(Published(1).position, Vector2f(static_cast<float>(kScreenWidth), 0.0f));
    // A view without extent puts its touches at its left edge rather than dividing by zero.
    EXPECT_EQ(TouchLocationToScreen(5.0f, 5.0f, nullptr), Vector2f(0.0f, static_cast<float>(kScreenHeight)));
}

TEST_F(TouchTest, TheHundredAndTwentyNinthTouchFindsNoSlot)
{
    ConsoleCapture console;
    LogCapture log;
    // The first 128 touches fill slots 0 to 127. The last Down fails at once, before any frame
    // update, and displaces none of them.
    for (int i = 0; i < kMaxTouches + 1; ++i)
        Down(i, i, 1.0);
    EXPECT_EQ(log.CountContaining("Out of free touches!", kLogTypeError), 1u);
    UpdateTouchesForFrame();
    ASSERT_EQ(GetFrameTouchCount(), static_cast<uint32_t>(kMaxTouches));
    EXPECT_EQ(Published(kMaxTouches - 1).fingerId, kMaxTouches - 1);
    EXPECT_EQ(Published(kMaxTouches - 1).rawPosition, Vector2f(127.0f, 127.0f));
    Touch none{};
    EXPECT_FALSE(GetFrameTouch(kMaxTouches, none));
}

TEST_F(TouchTest, ALiveTouchMissingFromTheEventIsCancelledAsStale)
{
    ConsoleCapture console;
    LogCapture log;
    ShellTouch* kept = Down(10.0, 10.0, 1.0);
    ShellTouch* lost = Down(20.0, 20.0, 1.0);
    UpdateTouchesForFrame();

    // The shell lost the second touch without an end.
    m_Live.erase(std::find(m_Live.begin(), m_Live.end(), lost));
    // Moving the kept finger sends an event without the lost one. The pool notices at that point,
    // logs an error, and publishes the lost touch as cancelled for one frame.
    Move(kept, 12.0, 10.0, 1.1);
    EXPECT_EQ(log.CountContaining("Stale touch detected!", kLogTypeError), 1u);
    UpdateTouchesForFrame();
    ASSERT_EQ(GetFrameTouchCount(), 2u);
    EXPECT_EQ(Published(1).phase, kTouchPhaseCancelled);
    UpdateTouchesForFrame();
    EXPECT_EQ(GetFrameTouchCount(), 1u);
    lost->Release();
}

TEST_F(TouchTest, AReusedTouchObjectStartsANewTouch)
{
    ShellTouch* finger = Down(10.0, 10.0, 1.0);
    UpdateTouchesForFrame();
    finger->phase = kShellTouchEnded;
    Send({finger});
    // The same object begins again before the frame update, so the pointer alone cannot identify a
    // touch. The ended one keeps slot 0 for its last frame and the new one takes slot 1.
    finger->phase = kShellTouchBegan;
    finger->PlaceAt(50.0, 50.0);
    Send({finger});
    UpdateTouchesForFrame();
    ASSERT_EQ(GetFrameTouchCount(), 2u);
    EXPECT_EQ(Published(0).phase, kTouchPhaseEnded);
    EXPECT_EQ(Published(1).phase, kTouchPhaseBegan);
    EXPECT_EQ(Published(1).fingerId, 1);
}

TEST_F(TouchTest, ViewRoutingIgnoresOrRelocatesTouches)
{
    ShellView* toolbar = ShellView::Create(0.0, 600.0, 375.0, 67.0);
    ShellView* overlay = ShellView::Create(100.0, 200.0, 50.0, 50.0);

    // Default handling: located in its own view.
    Down(10.0, 10.0, 1.0, overlay);
    UpdateTouchesForFrame();
    EXPECT_EQ(Published(0).rawPosition, Vector2f(10.0f, 10.0f));
    // Scaled by the 50 by 50 view, not the screen: 10 / 50 is 0.2 from the left and 0.2 from the
    // top, hence 0.8 up.
    EXPECT_VECTOR_NEAR(Published(0).position, Vector2f(kScreenWidth * 0.2f, kScreenHeight * 0.8f));

    PlayerSetViewTouchMode(toolbar, 0);
    PlayerSetViewTouchMode(overlay, 1);
    Down(5.0, 5.0, 1.1, toolbar);
    Down(10.0, 10.0, 1.1, overlay);
    UpdateTouchesForFrame();
    ASSERT_EQ(GetFrameTouchCount(), 2u);
    // Mode 1 adds the view's origin: (100, 200) + (10, 10). The toolbar touch in mode 0 took no
    // slot, so this is index 1.
    EXPECT_EQ(Published(1).rawPosition, Vector2f(110.0f, 210.0f));
    EXPECT_VECTOR_NEAR(Published(1).position, Vector2f(220.0f, kScreenHeight - 420.0f));

    // Any other mode restores default handling.
    PlayerSetViewTouchMode(toolbar, 7);
    Down(5.0, 5.0, 1.2, toolbar);
    UpdateTouchesForFrame();
    EXPECT_EQ(GetFrameTouchCount(), 3u);
    PlayerSetViewTouchMode(overlay, 7);
    toolbar->Release();
    overlay->Release();
}

TEST_F(TouchTest, PressureIsOneWithoutForceSensingExceptForStyluses)
{
    ShellTouch* finger = ShellTouch::Create(m_View);
    finger->force = 0.5;
    finger->maximumPossibleForce = 6.0;
    finger->majorRadius = 12.0;
    finger->majorRadiusTolerance = 2.0;
    m_Live.push_back(finger);
    Send({finger});
    ShellTouch* pen = ShellTouch::Create(m_View);
    pen->type = kShellTouchStylus;
    pen->force = 0.5;
    pen->maximumPossibleForce = 4.0;
    m_Live.push_back(pen);
    Send({pen});
    UpdateTouchesForFrame();
    // The finger's 0.5 of 6.0 is replaced by 1 of 1, while its radius passes through; the stylus
    // keeps 0.5 of 4.0.
    EXPECT_EQ(Published(0).pressure, 1.0f);
    EXPECT_EQ(Published(0).maximumPossiblePressure, 1.0f);
    EXPECT_EQ(Published(0).radius, 12.0f);
    EXPECT_EQ(Published(0).radiusVariance, 2.0f);
    EXPECT_EQ(Published(1).type, kTouchTypeStylus);
    EXPECT_EQ(Published(1).pressure, 0.5f);
    EXPECT_EQ(Published(1).maximumPossiblePressure, 4.0f);
    EXPECT_FALSE(IsTouchPressureSupported());
}

TEST_F(TouchTest, AccelerationKeepsTheCurrentFramesSamplesUpToALimit)
{
    // 125 readings against a limit of 120, so valid indexes run from 0 to 119.
    for (int i = 0; i < 125; ++i)
        PlayerDidAccelerate(0.1f * i, 0.0f, -1.0f, 10.0 + 0.01 * i);
    EXPECT_EQ(GetAccelerationSampleCount(), 120);
    AccelerationSample sample{};
    ASSERT_TRUE(GetAccelerationSample(1, sample));
    EXPECT_NEAR(sample.deltaTime, 0.01f, 1e-5f);
    EXPECT_FALSE(GetAccelerationSample(120, sample));

    UpdateTouchesForFrame();
    // The update ended the frame, so this reading starts again at index 0 instead of meeting a
    // full list.
    PlayerDidAccelerate(0.0f, 1.0f, 0.0f, 20.0);
    EXPECT_EQ(GetAccelerationSampleCount(), 1);
    ASSERT_TRUE(GetAccelerationSample(0, sample));
    EXPECT_EQ(sample.y, 1.0f);
}

TEST(PlayerInputInterface, KeyNamesAndStateWithoutAManager)
{
    // Names match by case; unknown, empty and null names give 0.
    EXPECT_EQ(PlayerKeyCodeForName("mouse 1"), 324);
    EXPECT_EQ(PlayerKeyCodeForName("Mouse 1"), 0);
    EXPECT_EQ(PlayerKeyCodeForName(""), 0);
    EXPECT_EQ(PlayerKeyCodeForName(nullptr), 0);
    // No input manager yet: ignored.
    PlayerSetKeyState(324, true);
    PlayerSetJoystickPosition(1, 0, 1.0f);
    // The null array comes with a count of 3, so the call has to return before reading any touch.
    PlayerSendTouchesBegin(nullptr, 3, ShellTouchEvent{});
    EXPECT_EQ(GetFrameTouchCount(), 0u);
}
