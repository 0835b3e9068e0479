/*
 * Drives the touch-to-mouse emulation with simulated fingers and checks both of its outputs: the
 * input manager's mouse state and the queued input events. A test places or moves touches, runs
 * InputStep to publish them and collect the events, then calls EndFrame before the next step. The
 * input manager slot, the emulation's own state and the event queue are shared outside the tests,
 * so the fixture resets them around each one.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/InputEvents/InputEventQueue.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Input/TouchMouseEmulation.h"
#include "Tests/Runtime/Platform/iOS/TouchTestSupport.h"

namespace
{
// The coordinate that the closing mouse-up event carries on both axes.
constexpr float kFarAway = std::numeric_limits<float>::max();

class TouchMouseEmulationTest : public TouchTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last, so its touch setup is there for as
        // long as the input manager is.
        TouchTest::SetUp();
        m_Input = NewObject<InputManager>();
        SetManagerBySlot(kInputManagerSlot, m_Input);
        // A finger left down by an earlier test would otherwise still count as a pressed button
        // here.
        ResetTouchMouseEmulation();
        GetInputEventQueue()->Clear();
    }
    void TearDown() override
    {
        GetInputEventQueue()->Clear();
        DestroyAndFreeObject(m_Input);
        TouchTest::TearDown();
    }

    // The input step of a frame: touches published, the mouse emulated; answers the queued events.
    std::vector<InputEvent> InputStep()
    {
        UpdateTouchesForFrame();
        // The events are copied out, so a test can still read them after EndFrame has cleared the
        // queue.
        std::vector<InputEvent> events;
        InputEventQueue& queue = *GetInputEventQueue();
        for (int i = 0; i < queue.Count(); ++i)
            events.push_back(*queue.At(i));
        return events;
    }
    // The end of the frame: key bits and deltas end (slot 88), the queue empties (slot 89).
    void EndFrame()
    {
        m_Input->InputEndFrame();
        GetInputEventQueue()->Clear();
    }

    // Created in SetUp and destroyed in TearDown; the manager slot refers to the same object.
    InputManager* m_Input = nullptr;
};
} // namespace

TEST_F(TouchMouseEmulationTest, OneFingerPressesMovesAndReleasesMouseButtonZero)
{
    ShellTouch* finger = Down(100.0, 200.0, 1.0);
    finger->tapCount = 2;
    // The finger is sent again once its tap count is 2; that count comes back as the press event's
    // clickCount.
    Send({finger});
    std::vector<InputEvent> events = InputStep();
    EXPECT_TRUE(m_Input->GetKeyDown(323));
    // Touch points are doubled into pixels, and the manager's y runs from the bottom of a 1334
    // pixel high screen: x = 100 * 2 = 200, y = 1334 - 200 * 2 = 934. The events keep y from the
    // top, hence 400 below.
    EXPECT_VECTOR_NEAR(m_Input->GetMousePosition(), Vector2f(200.0f, 934.0f));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, InputEvent::kMouseMove);
    EXPECT_VECTOR_NEAR(events[0].mousePosition, Vector2f(200.0f, 400.0f));
    EXPECT_EQ(events[1].type, InputEvent::kMouseDown);
    EXPECT_EQ(events[1].button, 0);
    EXPECT_EQ(events[1].clickCount, 2);
    EXPECT_EQ(events[1].pressure, 1.0f);
    EXPECT_VECTOR_NEAR(events[1].mousePosition, Vector2f(200.0f, 400.0f));
    EndFrame();

    Move(finger, 110.0, 200.0, 1.1);
    events = InputStep();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, InputEvent::kMouseDrag);
    EXPECT_EQ(events[0].button, 0);
    // The finger moved 10 points to the right, which is 20 pixels.
    EXPECT_VECTOR_NEAR(events[0].delta, Vector2f(20.0f, 0.0f));
    EXPECT_TRUE(m_Input->GetKey(323));
    EndFrame();

    Up(finger, 1.2);
    events = InputStep();
    EXPECT_TRUE(m_Input->GetKeyUp(323));
    EXPECT_FALSE(m_Input->GetKey(323));
    // A release queues two mouse-up events: one at the finger's last position, then one far
    // outside the screen with no clicks.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, InputEvent::kMouseUp);
    EXPECT_VECTOR_NEAR(events[0].mousePosition, Vector2f(220.0f, 400.0f));
    EXPECT_EQ(events[1].type, InputEvent::kMouseUp);
    EXPECT_EQ(events[1].mousePosition, Vector2f(kFarAway, kFarAway));
    EXPECT_EQ(events[1].clickCount, 0);
    EndFrame();

    // Nothing left: no events, the mouse stays where the finger was.
    EXPECT_TRUE(InputStep().empty());
    EXPECT_VECTOR_NEAR(m_Input->GetMousePosition(), Vector2f(220.0f, 934.0f));
}

TEST_F(TouchMouseEmulationTest, TwoFingersPressButtonOneAtTheirMeanPosition)
{
    // The first finger gets a frame of its own, so the press of button 0 is already over when the
    // second finger lands.
    Down(100.0, 100.0, 1.0);
    InputStep();
    EndFrame();
    Down(200.0, 300.0, 1.1);
    const std::vector<InputEvent> events = InputStep();
    // The mean of (100, 100) and (200, 300) is (150, 200) points, so (300, 400) pixels before y is
    // flipped.
    EXPECT_VECTOR_NEAR(m_Input->GetMousePosition(), Vector2f(300.0f, 1334.0f - 400.0f));
    EXPECT_TRUE(m_Input->GetKeyDown(324));
    EXPECT_FALSE(m_Input->GetKeyDown(325));
    ASSERT_EQ(events.size(), 2u);
    // Button 0 stays down: the movement is a drag; then button 1's own down event.
    EXPECT_EQ(events[0].type, InputEvent::kMouseDrag);
    EXPECT_EQ(events[0].button, 0);
    EXPECT_EQ(events[1].type, InputEvent::kMouseDown);
    EXPECT_EQ(events[1].button, 1);
}

TEST_F(TouchMouseEmulationTest, ThirdFingerPressesButtonTwoWithoutEvents)
{
    Down(10.0, 10.0, 1.0);
    Down(10.0, 10.0, 1.0);
    Down(10.0, 10.0, 1.0);
    const std::vector<InputEvent> events = InputStep();
    // Key codes 323, 324 and 325 are mouse buttons 0, 1 and 2. The third button shows only in the
    // key state; the loop below checks that no event names it.
    EXPECT_TRUE(m_Input->GetKey(325));
    for (const InputEvent& event : events)
        EXPECT_NE(event.button, 2);
}

TEST_F(TouchMouseEmulationTest, TinyMovementQueuesNoMoveEvent)
{
    ShellTouch* finger = Down(100.0, 100.0, 1.0);
    InputStep();
    EndFrame();
    // 0.00025 points are 0.0005 pixels, too little for an event, while the later move of about one
    // point queues exactly one.
    Move(finger, 100.00025, 100.0, 1.1);
    EXPECT_TRUE(InputStep().empty());
    EndFrame();
    Move(finger, 101.0, 100.0, 1.2);
    EXPECT_EQ(InputStep().size(), 1u);
}

TEST_F(TouchMouseEmulationTest, IndirectTouchesNeitherMoveNorDiluteTheMouse)
{
    // A known starting position makes any unwanted movement visible.
    m_Input->SetMousePosition(Vector2f(5.0f, 6.0f));
    ShellTouch* pointer = ShellTouch::Create(m_View);
    // This touch is built by hand instead of with Down, so that its type is already set when it is
    // first sent.
    pointer->type = kShellTouchIndirect;
    pointer->PlaceAt(300.0, 300.0);
    m_Live.push_back(pointer);
    Send({pointer});
    EXPECT_TRUE(InputStep().empty());
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(5.0f, 6.0f));
    EXPECT_FALSE(m_Input->GetKey(323));
    EndFrame();

    Down(100.0, 100.0, 1.0);
    InputStep();
    // The indirect touch at (300, 300) is still live. Had it entered the mean, the position would
    // be (400, 934) instead of the finger's own (200, 1134).
    EXPECT_VECTOR_NEAR(m_Input->GetMousePosition(), Vector2f(200.0f, 1334.0f - 200.0f));
}
