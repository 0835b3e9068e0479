/*
 * Plugs virtual SDL joysticks into the shell's controller code and checks which key states and
 * axis values come out. A test attaches a device, sets its buttons, axes or hat, and calls Poll,
 * which runs one shell update with callbacks that write into the fixture's InputRecord; the test
 * then looks results up by key name or axis number. The shell numbers controllers from zero, while
 * key names and axis records count joysticks from one. Values set on a virtual device take effect
 * at SDL's next joystick update, so nothing is visible before a poll.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <map>
#include <string>
#include <vector>

#include "Platform/Shell/ShellControllers.h"

// Controllers are SDL2 virtual joysticks: a gamepad-typed one gets SDL's automatic mapping (the
// extended profile), a plain one with a hat and six buttons stays a basic gamepad.
namespace
{
// Holds the latest state the shell reported: names lead to codes, and codes to pressed or
// released. A later poll overwrites earlier values, so a test reads the situation after its last
// Poll.
struct InputRecord
{
    std::map<std::string, int> codes;
    std::map<int, std::string> names;
    std::map<int, bool> keys;
    std::map<std::pair<int, int>, float> axes;
    std::vector<int> keyOrder;

    // Answers false for a released key and also for a name the shell never asked about, so a false
    // result alone doesn't prove that a release was reported.
    bool Key(const std::string& name) const
    {
        const auto code = codes.find(name);
        if (code == codes.end())
            return false;
        const auto state = keys.find(code->second);
        return state != keys.end() && state->second;
    }
    // An axis that was never reported gives -99, which no test expects, so a check for 0 passes
    // just when the shell really wrote 0.
    float Axis(int joystick, int axis) const
    {
        const auto it = axes.find({joystick, axis});
        return it != axes.end() ? it->second : -99.0f;
    }
};
// The input callbacks capture nothing and reach the running test's record through this pointer. It
// is valid from SetUp to TearDown.
InputRecord* s_Record = nullptr;

ShellJoystickInput RecordingInput()
{
    ShellJoystickInput input;
    input.keyCodeForName = [](const char* name) {
        const auto it = s_Record->codes.find(name);
        if (it != s_Record->codes.end())
            return it->second;
        // Codes are handed out in order of first request, starting at 1, and a known name keeps
        // its code. With three names known, the next new one gets 4.
        const int code = static_cast<int>(s_Record->codes.size()) + 1;
        s_Record->codes[name] = code;
        s_Record->names[code] = name;
        return code;
    };
    input.setKeyState = [](int code, bool pressed) { s_Record->keys[code] = pressed; };
    input.setJoystickPosition = [](int joystick, int axis, float value) { s_Record->axes[{joystick, axis}] = value; };
    return input;
}

int AttachGamepad()
{
    SDL_VirtualJoystickDesc desc;
    // Clearing comes first, since the members not set below, the optional callbacks among them,
    // must be null.
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test gamepad";
    return SDL_JoystickAttachVirtualEx(&desc);
}

int AttachBasic()
{
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    // Six buttons have the indices 0 to 5.
    desc.nbuttons = 6;
    desc.nhats = 1;
    desc.name = "test stick";
    return SDL_JoystickAttachVirtualEx(&desc);
}

class ShellControllersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must precede the first Poll, whose callbacks write through the pointer.
        s_Record = &m_Record;
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        Poll();
        // The tests rely on fixed controller indices, so a real controller connected to the
        // machine fails them here.
        ASSERT_EQ(ShellControllerCount(), 0);
    }
    void TearDown() override
    {
        for (SDL_Joystick* joystick : m_Opened)
            SDL_JoystickClose(joystick);
        for (int device : m_Devices)
            SDL_JoystickDetachVirtual(device);
        ShellShutdownControllers();
        // The motion source is kept outside the fixture; without this, one installed by a test
        // would go on feeding the tests after it.
        ShellSetControllerMotionSource(nullptr, nullptr);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        s_Record = nullptr;
    }
    void Poll() { ShellUpdateJoysticks(RecordingInput()); }
    // Attaches and opens a handle to drive it; answers the handle.
    SDL_Joystick* Attach(bool gamepad)
    {
        const int device = gamepad ? AttachGamepad() : AttachBasic();
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_GE(device, 0) << SDL_GetError();
        m_Devices.push_back(device);
        SDL_Joystick* joystick = SDL_JoystickOpen(device);
        m_Opened.push_back(joystick);
        return joystick;
    }
    // Doesn't poll, so the test decides when the shell notices the loss.
    void Detach(size_t which)
    {
        SDL_JoystickClose(m_Opened[which]);
        SDL_JoystickDetachVirtual(m_Devices[which]);
        m_Opened.erase(m_Opened.begin() + static_cast<long>(which));
        m_Devices.erase(m_Devices.begin() + static_cast<long>(which));
    }

    InputRecord m_Record;
    std::vector<int> m_Devices;
    std::vector<SDL_Joystick*> m_Opened;
};
} // namespace

TEST_F(ShellControllersTest, GamepadButtonsAndSticksReachKeysAndAxes)
{
    SDL_Joystick* pad = Attach(true);
    Poll();
    ASSERT_EQ(ShellControllerCount(), 1);
    EXPECT_TRUE(ShellControllerIsExtended(0));
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    // Both ends of the raw range have to arrive as exactly -1 and 1, though they differ in size:
    // dividing by 32768 alone would leave 32767 just short of 1.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768); // pushed up
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    Poll();
    // One press is reported under the controller's own key, under the key shared by all joysticks,
    // and as a value on the axis with the button's number.
    EXPECT_TRUE(m_Record.Key("joystick 1 button 14"));
    EXPECT_TRUE(m_Record.Key("joystick button 14"));
    EXPECT_EQ(m_Record.Axis(1, 14), 1.0f);
    EXPECT_EQ(m_Record.Axis(1, 1), -1.0f);
    EXPECT_EQ(m_Record.Axis(1, 2), 1.0f);
    // The right trigger is an analog axis in SDL but also counts as a pressed button when pulled
    // fully.
    EXPECT_TRUE(m_Record.Key("joystick 1 button 11"));
    EXPECT_FALSE(m_Record.Key("joystick 1 button 13"));
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
    Poll();
    EXPECT_FALSE(m_Record.Key("joystick button 14"));
    EXPECT_EQ(m_Record.Axis(1, 14), 0.0f);
}

TEST_F(ShellControllersTest, AnyJoystickKeyIsHeldWhileOneControllerHoldsIt)
{
    Attach(true);
    SDL_Joystick* second = Attach(true);
    Poll();
    ASSERT_EQ(ShellControllerCount(), 2);
    // The second controller holds the button while the first has it released, so the first one's
    // state must not decide the shared key.
    SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_B, 1);
    Poll();
    EXPECT_TRUE(m_Record.Key("joystick button 13"));
    EXPECT_FALSE(m_Record.Key("joystick 1 button 13"));
    EXPECT_TRUE(m_Record.Key("joystick 2 button 13"));
}

TEST_F(ShellControllersTest, PausePressShowsButtonZeroForOnePoll)
{
    SDL_Joystick* pad = Attach(true);
    Poll(); // the pause handler goes in
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, 1);
    Poll();
    // The press arrived during this poll's update: the flag is reported at once and cleared.
    EXPECT_TRUE(m_Record.Key("joystick 1 button 0"));
    EXPECT_TRUE(m_Record.Key("joystick button 0"));
    EXPECT_FALSE(ShellControllerPauseFlag(0));
    // Start is still held down here, so button 0 stands for the press itself and not for the
    // button being down.
    Poll();
    EXPECT_FALSE(m_Record.Key("joystick 1 button 0"));
    EXPECT_FALSE(m_Record.Key("joystick button 0"));
}

TEST_F(ShellControllersTest, BasicGamepadUsesTheHatAndFaceButtons)
{
    SDL_Joystick* stick = Attach(false);
    Poll();
    ASSERT_EQ(ShellControllerCount(), 1);
    EXPECT_FALSE(ShellControllerIsExtended(0));
    // One hat value with two direction bits has to move both axes and press two direction keys.
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_UP | SDL_HAT_LEFT);
    // Raw button 1 ends up on key 13, the same key a mapped gamepad's B reaches.
    SDL_JoystickSetVirtualButton(stick, 1, 1); // B
    Poll();
    EXPECT_EQ(m_Record.Axis(1, 0), -1.0f);
    EXPECT_EQ(m_Record.Axis(1, 1), -1.0f);
    EXPECT_TRUE(m_Record.Key("joystick 1 button 4"));
    EXPECT_TRUE(m_Record.Key("joystick 1 button 7"));
    EXPECT_FALSE(m_Record.Key("joystick 1 button 6"));
    EXPECT_TRUE(m_Record.Key("joystick 1 button 13"));
}

TEST_F(ShellControllersTest, UnpluggingLeavesNoStaleHandleKeysOrPauseFlag)
{
    SDL_Joystick* first = Attach(true);
    SDL_Joystick* second = Attach(true);
    Poll();
    ASSERT_EQ(ShellControllerCount(), 2);
    // The instance id stays with a device while its index may change, so it can prove later which
    // controller was left.
    const int32_t secondId = ShellControllerInstanceId(1);
    SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_X, 1);
    Poll();
    EXPECT_TRUE(m_Record.Key("joystick 2 button 15"));
    // A pause press on the first, then it is unplugged before the next poll.
    SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_START, 1);
    // Updates SDL without a shell poll: the pause flag is raised, but nothing has consumed it when
    // the controller disappears.
    SDL_JoystickUpdate();
    EXPECT_TRUE(ShellControllerPauseFlag(0));
    Detach(0);
    Poll();
    ASSERT_EQ(ShellControllerCount(), 1);
    EXPECT_EQ(ShellControllerInstanceId(0), secondId);
    EXPECT_FALSE(m_Record.Key("joystick button 0")) << "the unplugged controller's pause went with it";
    // The remaining controller moves from index 1 to index 0, so its held X button is now reported
    // for joystick 1, and the key it had as joystick 2 must be released.
    EXPECT_TRUE(m_Record.Key("joystick 1 button 15"));
    EXPECT_FALSE(m_Record.Key("joystick 2 button 15")) << "joystick 2 is gone: its keys are released";
    // Getting 0 and not -99 shows that the axis of the vanished joystick was written back to rest.
    EXPECT_EQ(m_Record.Axis(2, 15), 0.0f);
}

TEST_F(ShellControllersTest, ControllerMotionFillsAxes15To27)
{
    Attach(true);
    ShellSetControllerMotionSource(
        [](int index, ShellControllerMotion& out, void*) {
            if (index != 0)
                return false;
            // The 13 numbers fill axes 15 to 27 in order: three groups of three from 15, 18 and
            // 21, then four from 24. So -1 lands on 16, 0.5 on 18, 2 on 23, and 0.6 and 0.8 on 26
            // and 27.
            out = ShellControllerMotion{{0, -1, 0}, {0.5f, 0, 0}, {0, 0, 2}, {0, 0, 0.6f, 0.8f}};
            return true;
        },
        nullptr);
    Poll();
    EXPECT_EQ(m_Record.Axis(1, 16), -1.0f);
    EXPECT_EQ(m_Record.Axis(1, 15), 0.0f) << "gravity x replaces button X's axis";
    EXPECT_EQ(m_Record.Axis(1, 18), 0.5f);
    EXPECT_EQ(m_Record.Axis(1, 23), 2.0f);
    EXPECT_EQ(m_Record.Axis(1, 26), 0.6f);
    EXPECT_EQ(m_Record.Axis(1, 27), 0.8f);
}

TEST_F(ShellControllersTest, NoControllersRefreshesOnlyTheAggregatedKeys)
{
    Poll();
    for (int n = 0; n < kControllerButtonCount; ++n)
        EXPECT_FALSE(m_Record.Key("joystick button " + std::to_string(n)));
    // Key answers false for unknown names too, so the count is what proves that the shared keys
    // were written and no key of a single joystick was.
    EXPECT_EQ(m_Record.keys.size(), static_cast<size_t>(kControllerButtonCount));
}
