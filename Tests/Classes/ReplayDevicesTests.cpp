/*
 * Drives parsed replay text through simulated controllers, keyboard and motion sensors, and checks
 * what the engine side then reads. Events go from JSON through Parse into ReplayDevices, and the
 * fixture's RunFrames adds the per-frame steps that follow delivery. The input manager and host
 * view are shared state, installed before each fixture test and removed after it. The last test
 * needs neither, since it only checks which texts the parser refuses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/InputReplay.h"
#include "Platform/Shell/ShellControllers.h"
#include "Platform/Shell/ShellKeyboard.h"
#include "Platform/Shell/ShellMotion.h"
#include "Platform/Shell/ShellTouch.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Platform/iOS/PlayerInputInterface.h"
#include "Runtime/Platform/iOS/TouchScreenKeyboard.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Tests/Common/EngineClassesEnvironment.h"

namespace
{
// Registered during static initialisation, so it is in place before the tests run. GoogleTest owns
// the pointer and deletes it.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);

bool Parse(const std::string& text, std::vector<ReplayEvent>& events, std::string& error)
{
    return ParseInputReplay(text.data(), text.size(), events, error);
}

// The replay's device events delivered frame by frame as the controller delivers them, each frame
// ending with the engine's input poll and the repaint's keyboard step.
class ReplayDevicesTest : public testing::Test
{
protected:
    // The slot and m_Input must name the same object: the engine finds its manager by slot, while
    // the tests read m_Input directly.
    void SetUp() override
    {
        m_Input = NewObject<InputManager>();
        SetManagerBySlot(kInputManagerSlot, m_Input);
        m_Host = ShellView::Create(0, 0, 320, 568);
        ShellKeyboardSetHostView(m_Host);
    }
    void TearDown() override
    {
        // Order matters here: the keyboard goes while its host view is still set, the view is
        // unset before its reference is released, and the slot is emptied before the manager it
        // pointed to is freed.
        KeyboardDelegate::Destroy();
        ShellKeyboardSetHostView(nullptr);
        m_Host->Release();
        ShellShutdownControllers();
        SetManagerBySlot(kInputManagerSlot, nullptr);
        DestroyAndFreeObject(m_Input);
    }
    // Plays one frame only, the given one. The whole list is scanned, so events of that frame keep
    // their list order, and a frame without events still gets the keyboard step and the poll.
    void RunFrames(ReplayDevices& devices, const std::vector<ReplayEvent>& events, int64_t frame)
    {
        for (const ReplayEvent& event : events)
            if (event.frame == frame)
            {
                // Only a press is typed into the keyboard, and only while one exists; the event is
                // delivered to the devices either way.
                if (event.type == ReplayEventType::Key && event.pressed && KeyboardDelegate::Exists())
                    KeyboardDelegate::Instance().PressKey(event.key.c_str());
                devices.Deliver(event);
            }
        PlayerShowPendingKeyboard();
        // Polling after delivery lets a test see a frame's button or axis as soon as RunFrames
        // returns.
        ShellUpdateJoysticks(GetPlayerJoystickInput());
    }
    bool Key(const char* name) const { return m_Input->GetKey(PlayerKeyCodeForName(name)); }

    InputManager* m_Input = nullptr;
    ShellView* m_Host = nullptr;
};
} // namespace

TEST_F(ReplayDevicesTest, AControllerButtonAndTypedTextReachTheInputManagerAndTheKeyboard)
{
    std::vector<ReplayEvent> events;
    std::string error;
    ASSERT_TRUE(Parse(R"({"events": [
        {"frame": 0, "type": "controllerConnected"},
        {"frame": 1, "type": "controllerButton", "controller": 0, "name": "a", "pressed": true},
        {"frame": 1, "type": "controllerAxis", "controller": 0, "name": "leftx", "value": 1},
        {"frame": 2, "type": "text", "text": "hi "},
        {"frame": 2, "type": "text", "text": "\ud83d\ude00"},
        {"frame": 3, "type": "controllerButton", "controller": 0, "name": "a", "pressed": false},
        {"frame": 3, "type": "key", "key": "return"},
        {"frame": 4, "type": "controllerDisconnected"}]})",
                      events, error))
        << error;
    ReplayDevices devices;
    // Constructing the keyboard only leaves a show pending; the end of frame 0 carries it out,
    // before the text of frame 2 arrives.
    TouchScreenKeyboard keyboard("", 0, true, false, false, false, "say");
    EXPECT_TRUE(IsKeyboardShowPending());
    RunFrames(devices, events, 0);
    EXPECT_FALSE(IsKeyboardShowPending());
    EXPECT_TRUE(keyboard.IsActive());
    EXPECT_EQ(ShellControllerCount(), 1);

    RunFrames(devices, events, 1);
    // The replay counts controllers from 0 and the input manager counts joysticks from 1, so
    // controller 0 answers as joystick 1. The name without a number sees the same press.
    EXPECT_TRUE(Key("joystick 1 button 14"));
    EXPECT_TRUE(Key("joystick button 14"));
    EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(1, 0), 1.0f);

    RunFrames(devices, events, 2);
    // The escaped surrogate pair is a single character beyond the 16-bit range. It adds nothing,
    // while the trailing space of the first text stays.
    EXPECT_EQ(keyboard.GetText(), "hi ") << "the face was refused";

    RunFrames(devices, events, 3);
    EXPECT_FALSE(Key("joystick button 14"));
    EXPECT_TRUE(keyboard.IsDone());
    EXPECT_FALSE(keyboard.WasCanceled());

    RunFrames(devices, events, 4);
    EXPECT_EQ(ShellControllerCount(), 0);
}

TEST_F(ReplayDevicesTest, MotionEventsSetTheReplaySourcesReadings)
{
    std::vector<ReplayEvent> events;
    std::string error;
    ASSERT_TRUE(Parse(R"({"events": [{"frame": 0, "type": "motion", "acceleration": [0, -1, 0], "gravity": [0, -1, 0],
        "attitude": [0, 0, 0, 1]}, {"frame": 1, "type": "motion", "userAcceleration": [0.25, 0, 0]}]})",
                      events, error))
        << error;
    ReplayDevices devices;
    // Delivered without RunFrames, as the readings are taken straight from the motion source and
    // need no poll.
    devices.Deliver(events[0]);
    devices.Deliver(events[1]);
    ShellAccelerometerData sample;
    ASSERT_TRUE(devices.MotionSource().ReadAccelerometer(sample));
    // Exact comparison works because -1 and 0.25 have exact binary forms.
    EXPECT_EQ(sample.acceleration.y, -1.0);
    ShellDeviceMotion motion;
    ASSERT_TRUE(devices.MotionSource().ReadDeviceMotion(motion));
    EXPECT_EQ(motion.gravity.y, -1.0) << "a later partial event keeps the earlier readings";
    EXPECT_EQ(motion.userAcceleration.x, 0.25);
}

TEST(InputReplayDevices, BadDeviceEventsAreRefusedWithWhatAndWhere)
{
    struct Case
    {
        const char* text;
        // The index in each message is the event's place in the array, not its frame: every case
        // has frame 1 and reports event 0.
        const char* error;
    } const cases[] = {
        {R"({"events": [{"frame": 1, "type": "motion"}]})", "event 0: a motion event needs a reading"},
        {R"({"events": [{"frame": 1, "type": "motion", "gravity": [1, 2]}]})", "event 0: \"gravity\" needs 3 numbers"},
        {R"({"events": [{"frame": 1, "type": "motion", "attitude": [0, 0, 1]}]})", "event 0: \"attitude\" needs 4 numbers"},
        {R"({"events": [{"frame": 1, "type": "controllerButton", "name": "jump"}]})", "event 0: unknown gamepad button \"jump\""},
        {R"({"events": [{"frame": 1, "type": "controllerAxis", "name": "a", "value": 0}]})", "event 0: unknown gamepad axis \"a\""},
        {R"({"events": [{"frame": 1, "type": "controllerAxis", "name": "leftx", "value": 3}]})", "event 0: an axis value must be -1..1"},
        {R"({"events": [{"frame": 1, "type": "controllerButton", "name": "a", "controller": -1}]})", "event 0: controller must be 0 or more"},
    };
    for (const Case& c : cases)
    {
        // Starts with one element so that the emptiness check below shows a refused parse clears
        // the list.
        std::vector<ReplayEvent> events(1);
        std::string error;
        EXPECT_FALSE(Parse(c.text, events, error)) << c.text;
        EXPECT_TRUE(events.empty());
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
    }
}
