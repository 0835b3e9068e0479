/*
 * Drives the input manager the way a frame loop does: device state is set first, Frame turns it
 * into axis values, queries read the result, and EndFrame drops the down and up bits and the mouse
 * deltas. Held keys and joystick positions last across frames until they are changed or reset. The
 * axis tests mostly rely on the default axis list, whose order and numbers one test pins down, and
 * reach single entries by index. The remaining tests cover range checks, resets, name lookup and
 * the default cursor, which is state shared outside the manager.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/Player/Input/DefaultCursor.h"
#include "Tests/Runtime/Player/Input/InputTestSupport.h"

namespace
{
// These codes match the default axes: 275 and 276 are Horizontal's positive and negative buttons,
// and 323 is the alternative button of the first Fire1.
constexpr int kRight = 275;
constexpr int kLeft = 276;
constexpr int kMouse0 = 323;
} // namespace

TEST_F(InputManagerTest, KeyDownIsSetOnlyWhenTheKeyWasNotHeld)
{
    m_Input->SetKeyState(kRight, true);
    EXPECT_TRUE(m_Input->GetKeyDown(kRight));
    EndFrame();
    // The key is still held from the frame before, so this repeated press must not set the down
    // bit that EndFrame cleared.
    m_Input->SetKeyState(kRight, true);
    EXPECT_FALSE(m_Input->GetKeyDown(kRight));
    EXPECT_TRUE(m_Input->GetKey(kRight));

    m_Input->SetKeyState(kRight, false);
    EXPECT_TRUE(m_Input->GetKeyUp(kRight));
    EXPECT_FALSE(m_Input->GetKey(kRight));
    EndFrame();
    // Releasing a key that is not held sets no up bit.
    m_Input->SetKeyState(kRight, false);
    EXPECT_FALSE(m_Input->GetKeyUp(kRight));
}

TEST_F(InputManagerTest, PressAndReleaseWithinOneFrameStillReadsAsPressed)
{
    m_Input->SetKeyState(kMouse0, true);
    m_Input->SetKeyState(kMouse0, false);
    EXPECT_TRUE(m_Input->GetKeyDown(kMouse0));
    EXPECT_TRUE(m_Input->GetKeyUp(kMouse0));
    EXPECT_FALSE(m_Input->GetKey(kMouse0));
    // GetMouseButton also counts a press made this frame, while GetKey reports only the held
    // state. A click that starts and ends between two frames would otherwise be lost to code that
    // polls the button.
    EXPECT_TRUE(m_Input->GetMouseButton(0));
    EndFrame();
    EXPECT_FALSE(m_Input->GetMouseButton(0));
}

TEST_F(InputManagerTest, KeyCodesOutsideTheTableAreIgnored)
{
    // Valid codes run from 0 to 569, so -1 and 570 are the nearest ones to be refused.
    for (int code : {-1, -32, 570, 575, 576, 1 << 20, INT_MAX, INT_MIN})
    {
        m_Input->SetKeyState(code, true);
        EXPECT_FALSE(m_Input->GetKey(code)) << code;
        EXPECT_FALSE(m_Input->GetKeyDown(code)) << code;
    }
    // Nothing spilled into the codes at the ends of the table.
    for (int code : {0, 1, 568, 569})
        EXPECT_FALSE(m_Input->GetKey(code)) << code;
    // Counting from 323 for button 0, -1 would be 322 and 7 would be 330, a code the second Fire1
    // axis uses. Both must be refused as button numbers.
    EXPECT_FALSE(m_Input->GetMouseButton(-1));
    EXPECT_FALSE(m_Input->GetMouseButton(7));
}

TEST_F(InputManagerTest, JoystickZeroTakesTheStrongestJoystickPerAxis)
{
    const struct
    {
        // The aggregate keeps the sign of the value with the larger magnitude. On a tie the lower
        // joystick number wins, so 0.5 and -0.5 give 0.5, while -0.25 and 0.25 give -0.25.
        float first, second, aggregate;
    } cases[] = {{0.5f, -0.7f, -0.7f}, {0.5f, -0.5f, 0.5f}, {-0.25f, 0.25f, -0.25f}, {0.0f, 0.0f, 0.0f}};
    for (const auto& entry : cases)
    {
        m_Input->SetJoystickPosition(1, 0, entry.first);
        m_Input->SetJoystickPosition(2, 0, entry.second);
        Frame();
        EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(0, 0), entry.aggregate) << entry.first << " " << entry.second;
    }
    // A joystick that let go no longer holds the aggregate.
    m_Input->SetJoystickPosition(1, 5, 0.9f);
    Frame();
    // The aggregate has to be rebuilt from the current positions in each frame; a running maximum
    // would stay at 0.9.
    m_Input->SetJoystickPosition(1, 5, 0.0f);
    Frame();
    EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(0, 5), 0.0f);
}

TEST_F(InputManagerTest, JoystickIndexesOutOfRangeReadZeroAndAreIgnored)
{
    // 11 and 27 are the highest joystick and axis accepted, as 12 and 28 are refused below.
    m_Input->SetJoystickPosition(11, 27, 0.75f);
    EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(11, 27), 0.75f);
    for (auto [joystick, axis] : {std::pair{12, 0}, std::pair{0, 28}, std::pair{-1, 0}, std::pair{1, -1}, std::pair{INT_MIN, INT_MIN}})
    {
        m_Input->SetJoystickPosition(joystick, axis, 1.0f);
        EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(joystick, axis), 0.0f);
    }
    EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(11, 27), 0.75f);
    // In a flat table with 28 axes per joystick, the pair {1, -1} would land on {0, 27}, so this
    // would expose a check on the combined index alone. The 0.75 of joystick 11 is not here
    // either, because no Frame has run to rebuild the aggregate.
    EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(0, 27), 0.0f);
}

TEST_F(InputManagerTest, ResetInputStateClearsEverythingButTheMousePosition)
{
    m_Input->SetKeyState(kRight, true);
    m_Input->SetJoystickPosition(3, 1, 0.5f);
    m_Input->SetMousePosition(Vector2f(10.0f, 20.0f));
    m_Input->SetMouseDelta(Vector2f(1.0f, 2.0f));
    m_Input->SetScrollDelta(Vector2f(3.0f, 4.0f));
    Frame();
    // Makes sure there is an axis value to clear; without it the zero checks below would pass even
    // if the reset skipped the axes.
    ASSERT_NE(m_Input->GetAxis("Horizontal"), 0.0f);

    m_Input->ResetInputState();
    EXPECT_FALSE(m_Input->GetKey(kRight));
    EXPECT_FALSE(m_Input->GetKeyDown(kRight));
    EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(3, 1), 0.0f);
    EXPECT_EQ(m_Input->GetMouseDelta(), Vector2f(0.0f, 0.0f));
    EXPECT_EQ(m_Input->GetScrollDelta(), Vector2f(0.0f, 0.0f));
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(10.0f, 20.0f));
    for (const InputAxis& axis : m_Input->GetAxes())
    {
        EXPECT_EQ(axis.value, 0.0f);
        EXPECT_EQ(axis.rawValue, 0.0f);
    }
}

TEST_F(InputManagerTest, ResetRequestRaisedDuringTheFrameResetsAtItsEnd)
{
    m_Input->SetKeyState(kRight, true);
    // Records whether a request is already up. InputResetIfRequested then resets only for a
    // request raised after this point, so the order record, raise, reset matters.
    InputRecordResetRequested();
    m_Input->SetResetRequested(true);
    InputResetIfRequested();
    EXPECT_FALSE(m_Input->GetKey(kRight));

    // A request that was already up at the frame's start waits for the GUI to lower it.
    m_Input->SetKeyState(kRight, true);
    InputRecordResetRequested();
    // The flag is still up from the first half, so the record already contains it and the new key
    // press survives.
    InputResetIfRequested();
    EXPECT_TRUE(m_Input->GetKey(kRight));
}

TEST_F(InputManagerTest, DefaultAxesInTheirOrder)
{
    // The order is part of what is tested: other tests address Horizontal's key axis as 0 and the
    // joystick axes as 9 and 10. Names repeat on purpose, since a query combines all axes of one
    // name. Type 0 is driven by keys, 1 by mouse movement and 2 by a joystick.
    const struct
    {
        const char* name;
        int type, positive, negative, altPositive, altNegative;
        float gravity, dead, sensitivity;
        bool snap;
        int axis;
        bool invert;
    } expected[] = {
        {"Horizontal", 0, 275, 276, 100, 97, 3, 0.001f, 3, true, 0, false},
        {"Vertical", 0, 273, 274, 119, 115, 3, 0.001f, 3, true, 0, false},
        {"Fire1", 0, 306, 0, 323, 0, 1000, 0.001f, 1000, false, 0, false},
        {"Fire2", 0, 308, 0, 324, 0, 1000, 0.001f, 1000, false, 0, false},
        {"Fire3", 0, 304, 0, 325, 0, 1000, 0.001f, 1000, false, 0, false},
        {"Jump", 0, 32, 0, 0, 0, 1000, 0.001f, 1000, false, 0, false},
        {"Mouse X", 1, 0, 0, 0, 0, 0, 0, 0.1f, false, 0, false},
        {"Mouse Y", 1, 0, 0, 0, 0, 0, 0, 0.1f, false, 1, false},
        {"Mouse ScrollWheel", 1, 0, 0, 0, 0, 0, 0, 0.1f, false, 2, false},
        {"Horizontal", 2, 0, 0, 0, 0, 0, 0.19f, 1, false, 0, false},
        {"Vertical", 2, 0, 0, 0, 0, 0, 0.19f, 1, false, 1, true},
        {"Fire1", 0, 330, 0, 0, 0, 1000, 0.001f, 1000, false, 0, false},
        {"Fire2", 0, 331, 0, 0, 0, 1000, 0.001f, 1000, false, 0, false},
        {"Fire3", 0, 332, 0, 0, 0, 1000, 0.001f, 1000, false, 0, false},
        {"Jump", 0, 333, 0, 0, 0, 1000, 0.001f, 1000, false, 0, false},
        {"Submit", 0, 13, 0, 330, 0, 1000, 0.001f, 1000, false, 0, false},
        {"Submit", 0, 271, 0, 32, 0, 1000, 0.001f, 1000, false, 0, false},
        {"Cancel", 0, 27, 0, 331, 0, 1000, 0.001f, 1000, false, 0, false},
    };
    // Reset brings the defaults back after the list was changed.
    m_Input->RemoveAllAxes();
    // An unfinished composition string must be dropped by Reset along with the changed axis list.
    m_Input->SetCompositionString("partial");
    m_Input->Reset();
    EXPECT_TRUE(m_Input->GetCompositionString().empty());
    // Stops the test on a wrong count, before the loop indexes both lists.
    ASSERT_EQ(m_Input->GetAxes().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const InputAxis& axis = AxisAt(i);
        const auto& row = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(axis.GetName(), row.name);
        EXPECT_EQ(axis.type, row.type);
        EXPECT_EQ(axis.positiveButton, row.positive);
        EXPECT_EQ(axis.negativeButton, row.negative);
        EXPECT_EQ(axis.altPositiveButton, row.altPositive);
        EXPECT_EQ(axis.altNegativeButton, row.altNegative);
        EXPECT_EQ(axis.gravity, row.gravity);
        EXPECT_EQ(axis.dead, row.dead);
        EXPECT_EQ(axis.sensitivity, row.sensitivity);
        EXPECT_EQ(axis.snap, row.snap);
        EXPECT_EQ(axis.axis, row.axis);
        EXPECT_EQ(axis.invert, row.invert);
        EXPECT_EQ(axis.joyNum, 0);
    }
}

// The button axis over frames at dt = 0.02: keys pressed or released before each frame, then the
// value and raw value after it.
TEST_F(InputManagerTest, ButtonAxisOverFrames)
{
    // The key changes are applied once, before the first frame of the step; the value and raw
    // value are compared after its last frame.
    struct Step
    {
        std::vector<std::pair<int, bool>> keys;
        int frames;
        float value;
        float rawValue;
    };
    // Sensitivity 3 at 0.02 s moves the value 0.06 a frame: 16 frames give 0.96 and the 17th would
    // give 1.02, hence the clamp. Gravity 3 pulls back at the same rate: 15 frames after the
    // release the value is 0.10, the next gives 0.04, and the one after stops at 0. Steps build on
    // each other, so inserting or changing one shifts the expected values of those that follow.
    const Step steps[] = {
        {{{kRight, true}}, 1, 0.06f, 1.0f},
        {{}, 15, 0.96f, 1.0f},
        {{}, 1, 1.0f, 1.0f}, // 17 frames: clamped at 1
        {{}, 3, 1.0f, 1.0f},
        {{{kRight, false}}, 1, 0.94f, 0.0f}, // gravity 3: 0.06 a frame back
        {{}, 14, 0.10f, 0.0f},
        {{}, 2, 0.0f, 0.0f}, // reaches 0 without going negative
        {{}, 3, 0.0f, 0.0f},
        {{{kRight, true}}, 9, 0.54f, 1.0f},
        {{{kRight, false}, {kLeft, true}}, 1, 0.0f, -1.0f}, // snap: the opposite direction jumps to 0 first
        {{}, 1, -0.06f, -1.0f},
        {{{kRight, true}}, 2, -0.06f, 0.0f}, // both held: the value stays
    };
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        const Step& step = steps[i];
        for (auto [code, pressed] : step.keys)
            m_Input->SetKeyState(code, pressed);
        for (int frame = 0; frame < step.frames; ++frame)
        {
            Frame(0.02f);
            EndFrame();
        }
        const InputAxis& horizontal = AxisAt(0);
        // The value is a sum of many small float steps and needs a tolerance; the raw value is
        // exactly -1, 0 or 1.
        EXPECT_NEAR(horizontal.value, step.value, 1e-5f) << "step " << i;
        EXPECT_EQ(horizontal.rawValue, step.rawValue) << "step " << i;
        EXPECT_NEAR(m_Input->GetAxis("Horizontal"), step.value, 1e-5f) << "step " << i;
        EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), step.rawValue) << "step " << i;
    }
}

TEST_F(InputManagerTest, JoystickAxesApplyDeadZoneScaleAndInvert)
{
    // Beyond the dead zone of 0.19 the rest of the range is stretched to start at 0 and end at 1:
    // 0.6 becomes 0.41 / 0.81, about 0.506. Input past 1 is clamped. Both axes get the same device
    // value, so Vertical differs only by its inverted sign.
    const struct
    {
        float device;
        float horizontal;
        float vertical;
    } cases[] = {
        {0.1f, 0.0f, 0.0f},
        {-0.18f, 0.0f, 0.0f},
        {0.6f, (0.6f - 0.19f) / (1.0f - 0.19f), -(0.6f - 0.19f) / (1.0f - 0.19f)},
        {-0.6f, -(0.6f - 0.19f) / (1.0f - 0.19f), (0.6f - 0.19f) / (1.0f - 0.19f)},
        {1.0f, 1.0f, -1.0f},
        {2.5f, 1.0f, -1.0f},
    };
    for (const auto& entry : cases)
    {
        // The default axes have joyNum 0, so they see joystick 1 through the aggregate that Frame
        // builds.
        m_Input->SetJoystickPosition(1, 0, entry.device);
        m_Input->SetJoystickPosition(1, 1, entry.device);
        Frame();
        EXPECT_NEAR(AxisAt(9).value, entry.horizontal, 1e-6f) << entry.device;
        EXPECT_NEAR(AxisAt(10).value, entry.vertical, 1e-6f) << entry.device;
        // The raw value skips the dead zone and the clamp, so 0.1 and 2.5 come through as they
        // are, but it does follow the invert flag.
        EXPECT_FLOAT_EQ(AxisAt(9).rawValue, entry.device);
        EXPECT_FLOAT_EQ(AxisAt(10).rawValue, -entry.device);
    }
}

TEST_F(InputManagerTest, DeadZoneOfOneOrMoreGivesZeroNotNaN)
{
    // The stretch divides by 1 - dead. With dead at 1 and the stick at 1 that is 0 / 0, and with a
    // NaN dead zone every ordered comparison is false, so a simple "is it inside" test would let
    // NaN through to the game.
    for (float dead : {1.0f, 1.5f, NAN})
    {
        m_Input->RemoveAllAxes();
        InputAxis& stick = m_Input->AddAxis("Stick");
        stick.type = kAxisTypeJoystick;
        // Reads joystick 1 directly instead of the aggregate.
        stick.joyNum = 1;
        stick.dead = dead;
        stick.sensitivity = 1.0f;
        for (float device : {1.0f, -1.0f, 0.5f})
        {
            m_Input->SetJoystickPosition(1, 0, device);
            Frame();
            EXPECT_EQ(m_Input->GetAxis("Stick"), 0.0f) << dead << " " << device;
        }
    }
}

TEST_F(InputManagerTest, MouseAxesScaleTheFrameDeltas)
{
    m_Input->SetMouseDelta(Vector2f(10.0f, -20.0f));
    m_Input->SetScrollDelta(Vector2f(7.0f, 3.0f));
    Frame();
    // Mouse axes multiply the delta by the sensitivity of 0.1, without the frame time: 10 gives 1,
    // -20 gives -2. The wheel axis takes scroll y, so 3 gives 0.3 and the 7 in x plays no part.
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Mouse X"), 1.0f);
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Mouse Y"), -2.0f);
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Mouse ScrollWheel"), 0.3f);
    // Mouse axes answer their scaled value for the raw query too.
    EXPECT_FLOAT_EQ(m_Input->GetAxisRaw("Mouse X"), 1.0f);
    // Scroll x is axis 3; unknown axis numbers read scroll y.
    InputAxis& scrollX = m_Input->AddAxis("Scroll X");
    scrollX.type = kAxisTypeMouseMovement;
    scrollX.axis = 3;
    scrollX.sensitivity = 1.0f;
    // The first new axis is completely filled in before this one is added, so its reference does
    // not have to survive a growing list.
    InputAxis& other = m_Input->AddAxis("Other");
    other.type = kAxisTypeMouseMovement;
    other.axis = -4;
    other.sensitivity = 1.0f;
    Frame();
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Scroll X"), 7.0f);
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Other"), 3.0f);
    EndFrame();
    Frame();
    // EndFrame cleared the delta, so a frame without new movement reads 0 and does not repeat the
    // last one.
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Mouse X"), 0.0f);
}

TEST_F(InputManagerTest, QueriesTakeTheStrongestAxisOfTheExactName)
{
    // Key axis at 0.3, joystick axis at -0.8.
    m_Input->SetKeyState(kRight, true);
    for (int frame = 0; frame < 5; ++frame)
        Frame();
    // Undoes the dead zone formula to get a chosen result: the device value is -0.838, and (0.838
    // - 0.19) / 0.81 is 0.8.
    m_Input->SetJoystickPosition(1, 0, -(0.8f * 0.81f + 0.19f));
    Frame();
    // This was the sixth frame with the key held, 0.06 each. The joystick's 0.8 is larger in
    // magnitude, so the query returns it with its sign.
    EXPECT_NEAR(AxisAt(0).value, 0.36f, 1e-5f);
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), -0.8f, 1e-5f);
    // The raw query reads the key axis's raw value and the joystick's value.
    EXPECT_NEAR(m_Input->GetAxisRaw("Horizontal"), 1.0f, 1e-5f);

    // The match is exact: a different case or a trailing space finds no axis, which reads as 0 and
    // not as an error.
    for (const char* name : {"horizontal", "HORIZONTAL", "Horizontal ", "", "Nothing"})
    {
        EXPECT_EQ(m_Input->GetAxis(name), 0.0f) << name;
        EXPECT_FALSE(m_Input->GetButtonDown(name)) << name;
    }
}

TEST_F(InputManagerTest, ButtonDownOnlyInTheFrameTheKeyWentDown)
{
    m_Input->SetKeyState(kMouse0, true);
    Frame();
    EXPECT_TRUE(m_Input->GetButtonDown("Fire1"));
    EXPECT_FALSE(m_Input->GetButtonDown("Fire2"));
    EndFrame();
    Frame();
    EXPECT_FALSE(m_Input->GetButtonDown("Fire1"));
    EXPECT_TRUE(m_Input->GetMouseButton(0));
    // The joystick's Fire1 counts as well; axes of other types never do.
    m_Input->SetKeyState(330, true);
    // 330 is the positive button of the second Fire1 axis. No Frame has run since the press, so
    // this answer comes from the key's down bit and not from a computed axis value.
    EXPECT_TRUE(m_Input->GetButtonDown("Fire1"));
    EXPECT_FALSE(m_Input->GetButtonDown("Mouse X"));
}

TEST_F(InputManagerTest, DefaultCursorIsRecordedOnlyForATexture)
{
    EXPECT_EQ(GetDefaultCursorState(), nullptr);
    SetDefaultCursor(nullptr, Vector2f(1.0f, 2.0f));
    // The first call creates the state even without a texture, but records no change.
    ASSERT_NE(GetDefaultCursorState(), nullptr);
    EXPECT_FALSE(GetDefaultCursorState()->changed);
    EXPECT_EQ(GetDefaultCursorState()->current.textureInstanceID, 0);

    // The cursor state identifies the object by its instance ID, which is what the checks compare.
    SetDefaultCursor(m_Input, Vector2f(3.0f, 4.0f));
    EXPECT_TRUE(GetDefaultCursorState()->changed);
    EXPECT_EQ(GetDefaultCursorState()->requested.textureInstanceID, m_Input->GetInstanceID());
    EXPECT_EQ(GetDefaultCursorState()->current.textureInstanceID, m_Input->GetInstanceID());
    EXPECT_EQ(GetDefaultCursorState()->current.hotSpot, Vector2f(3.0f, 4.0f));
    // The state outlives the calls that set it, so it must be freed here for the null check at the
    // top to hold when the test is repeated in one process.
    FreeDefaultCursor();
    EXPECT_EQ(GetDefaultCursorState(), nullptr);
}

TEST_F(InputManagerTest, NameLookupsFollowTheAxisList)
{
    // Many names (the index grows and probes), each on two axes whose values tie in magnitude:
    // the earlier axis wins.
    m_Input->RemoveAllAxes();
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 0.0f);
    for (int i = 0; i < 100; ++i)
    {
        const std::string name = "axis " + std::to_string(i);
        // Values are written straight into the axes and no Frame runs, as it would recompute them
        // from the keys.
        m_Input->AddAxis(name).value = 0.5f;
        m_Input->AddAxis(name).value = -0.5f;
    }
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(m_Input->GetAxis("axis " + std::to_string(i)), 0.5f) << i;
    EXPECT_EQ(m_Input->GetAxis("axis 100"), 0.0f);
    // The lookup just before missed this name. Adding the axis must make it findable, so a
    // remembered miss or a stale index would fail here.
    m_Input->AddAxis("axis 100").value = -1.0f;
    EXPECT_EQ(m_Input->GetAxis("axis 100"), -1.0f);
    // 100 names on two axes each plus this one make 201 axes, so the last index is 200.
    EXPECT_EQ(m_Input->GetAxisAt(201), nullptr);
}
