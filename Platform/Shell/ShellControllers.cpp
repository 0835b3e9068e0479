/*
 * Polls SDL game controllers and joysticks and passes their state to the engine through the
 * callbacks in ShellJoystickInput. Control enters at ShellUpdateJoysticks, which starts SDL on the
 * first call, lets SDL update its devices, syncs the controller list when the event watch has
 * raised devicesChanged, then reads each controller and sends the any-joystick keys last. s_State
 * is the shared data: the event watch writes the change flag and the pause flags, and the poll
 * consumes both. ShellShutdownControllers resets that state, so a later poll starts afresh. The
 * virtual gamepads at the end keep their own list and handles, and their input reaches the poll
 * through SDL like a real device's.
 */
#include "Platform/Shell/ShellControllers.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <vector>

namespace
{
// Key names exist for joysticks 1..11; later joystick numbers convert to code 0.
constexpr int kNamedJoystickCount = 11;
// Stick axes take numbers 0 to 3, and a button's axis has the button's own number. The buttons
// sent through ReportControllerButton start at 4, so they stay clear of the sticks.
constexpr int kExtendedAxisLeftX = 0, kExtendedAxisLeftY = 1, kExtendedAxisRightX = 2, kExtendedAxisRightY = 3;
constexpr int kButtonPause = 0;
constexpr int kButtonDpadUp = 4, kButtonDpadRight = 5, kButtonDpadDown = 6, kButtonDpadLeft = 7;
constexpr int kButtonLeftShoulder = 8, kButtonRightShoulder = 9, kButtonLeftTrigger = 10, kButtonRightTrigger = 11;
constexpr int kButtonY = 12, kButtonB = 13, kButtonA = 14, kButtonX = 15;
constexpr int kJoystickAxisCount = 28;
// Each is the first number of a run: three values, or four for the attitude. The last axis is
// therefore 24 + 3 = 27, and kJoystickAxisCount must stay above it, or ReleaseVanishedJoysticks
// leaves axes at their old values.
constexpr int kAxisGravity = 15, kAxisUserAcceleration = 18, kAxisRotationRate = 21, kAxisAttitude = 24;
// Basic gamepads (no mapping): SDL joystick buttons in this order are A, B, X, Y, left and right shoulder.
constexpr int kBasicButtonOrder[] = {kButtonA, kButtonB, kButtonX, kButtonY, kButtonLeftShoulder, kButtonRightShoulder};
// A trigger counts as pressed from half travel on.
constexpr float kTriggerPressedThreshold = 0.5f;
// SDL axes run from -32768 to 32767, so the lowest raw value scales to slightly below -1. Stick
// readings are clamped after scaling for that reason.
constexpr float kStickAxisScale = 1.0f / 32767.0f;
// Gravity is split from a controller's raw acceleration by a low-pass filter with this weight.
constexpr float kGravityFilter = 0.1f;

struct Controller
{
    // With a mapped gamepad this joystick belongs to the gamepad handle and is closed through it;
    // for a basic gamepad it is a handle of its own.
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* gamepad = nullptr; // null for a basic gamepad
    SDL_JoystickID instanceId = -1;
    // Set at the controller's first poll. START and GUIDE presses that arrive earlier are ignored.
    bool pauseHandler = false;
    bool hasSensors = false;
    // False until the first sensor reading, which becomes the starting gravity instead of being
    // blended with zero.
    bool gravityPrimed = false;
    float gravity[3] = {};
};

struct AggregatedButton
{
    int keyCode = 0;
    bool pressed = false;
};

struct ControllerState
{
    // Set even when SDL fails to start, so a failed start is not repeated on each poll.
    // ShellShutdownControllers clears it.
    bool initialized = false;
    bool sdlStarted = false;
    bool devicesChanged = true;
    std::vector<Controller> controllers;
    // Slot i belongs to controllers[i], so a removal from the list has to shift both.
    uint8_t controllerPauseFlags[kControllerPauseSlots] = {};
    AggregatedButton aggregatedJoystickButtons[kControllerButtonCount];
    // Key codes of "joystick J button N", J 1..11, looked up once.
    int keyCodes[kNamedJoystickCount][kControllerButtonCount] = {};
    // Joystick numbers whose keys were last reported: a removed controller's keys are released.
    int reportedJoysticks = 0;
    ShellControllerMotionSource motionSource = nullptr;
    void* motionUserData = nullptr;
};
ControllerState s_State;

float Clamp1(float v)
{
    return std::clamp(v, -1.0f, 1.0f);
}

// Matches by instance id, which stays with a device while it is connected; SDL's device indexes
// shift as others come and go. -1 means the device is not in the list.
int IndexOfInstance(SDL_JoystickID id)
{
    for (size_t i = 0; i < s_State.controllers.size(); ++i)
        if (s_State.controllers[i].instanceId == id)
            return static_cast<int>(i);
    return -1;
}

// A START or GUIDE press toggles the pressing controller's pause flag, once its handler is in.
void OnControllerPaused(SDL_JoystickID id)
{
    const int index = IndexOfInstance(id);
    if (index < 0 || !s_State.controllers[static_cast<size_t>(index)].pauseHandler || index >= kControllerPauseSlots)
        return;
    // Two presses between polls cancel out: the flag goes from 0 to 1 and back to 0, and the poll
    // reports no pause.
    s_State.controllerPauseFlags[index] ^= 1;
}

// SDL calls this as an event is added to its queue, before the poll flushes the queue. It records
// that the device list is stale and leaves opening and closing handles to SyncDevices.
int SDLCALL WatchControllerEvents(void*, SDL_Event* event)
{
    switch (event->type)
    {
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED: s_State.devicesChanged = true; break;
    case SDL_CONTROLLERBUTTONDOWN:
        if (event->cbutton.button == SDL_CONTROLLER_BUTTON_START || event->cbutton.button == SDL_CONTROLLER_BUTTON_GUIDE)
            OnControllerPaused(event->cbutton.which);
        break;
    default: break;
    }
    // SDL ignores the result of an event watch, so this neither keeps nor drops the event.
    return 1;
}

// Closes one handle, not both: SDL_GameControllerClose also closes the joystick beneath it. The
// reset leaves null handles, so a second call does nothing.
void CloseController(Controller& controller)
{
    if (controller.gamepad != nullptr)
        SDL_GameControllerClose(controller.gamepad);
    else if (controller.joystick != nullptr)
        SDL_JoystickClose(controller.joystick);
    controller = Controller{};
}

// Appends the device to the list, or prints the reason and leaves the list unchanged. A device
// that failed has no entry, so the next SyncDevices finds it unknown and tries it again.
void OpenController(int deviceIndex)
{
    Controller controller;
    if (SDL_IsGameController(deviceIndex))
    {
        controller.gamepad = SDL_GameControllerOpen(deviceIndex);
        controller.joystick = controller.gamepad != nullptr ? SDL_GameControllerGetJoystick(controller.gamepad) : nullptr;
    }
    else
        controller.joystick = SDL_JoystickOpen(deviceIndex);
    if (controller.joystick == nullptr)
    {
        std::printf("Game controller %d could not be opened: %s\n", deviceIndex, SDL_GetError());
        if (controller.gamepad != nullptr)
            SDL_GameControllerClose(controller.gamepad);
        return;
    }
    controller.instanceId = SDL_JoystickInstanceID(controller.joystick);
    if (controller.gamepad != nullptr && SDL_GameControllerHasSensor(controller.gamepad, SDL_SENSOR_ACCEL) &&
        SDL_GameControllerHasSensor(controller.gamepad, SDL_SENSOR_GYRO))
    {
        // Both sensors have to turn on, because ReadMotion reads them as a pair.
        controller.hasSensors = SDL_GameControllerSetSensorEnabled(controller.gamepad, SDL_SENSOR_ACCEL, SDL_TRUE) == 0 &&
                                SDL_GameControllerSetSensorEnabled(controller.gamepad, SDL_SENSOR_GYRO, SDL_TRUE) == 0;
    }
    s_State.controllers.push_back(controller);
}

// Takes in devices that came and drops those that went: each removal closes the handle and moves the
// later controllers' pause flags down with them, so no flag lands on another controller.
void SyncDevices()
{
    // Cleared before the work, so a change signalled during the sync is kept for the next poll.
    s_State.devicesChanged = false;
    // Runs from the back, so an erase moves only entries already visited.
    for (size_t i = s_State.controllers.size(); i-- > 0;)
    {
        Controller& controller = s_State.controllers[i];
        if (SDL_JoystickGetAttached(controller.joystick))
            continue;
        CloseController(controller);
        s_State.controllers.erase(s_State.controllers.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < static_cast<size_t>(kControllerPauseSlots))
        {
            // With flags 0, 1, 1, 0 and controller 1 removed, slots 2 and 3 move down and the
            // result is 0, 1, 0, 0. The last slot is cleared because the controller moving into it
            // had no flag before.
            std::copy(s_State.controllerPauseFlags + i + 1, s_State.controllerPauseFlags + kControllerPauseSlots, s_State.controllerPauseFlags + i);
            s_State.controllerPauseFlags[kControllerPauseSlots - 1] = 0;
        }
    }
    const int count = SDL_NumJoysticks();
    for (int device = 0; device < count; ++device)
        if (IndexOfInstance(SDL_JoystickGetDeviceInstanceID(device)) < 0)
            OpenController(device);
}

bool StartControllerSupport(const ShellJoystickInput& input)
{
    // Without this hint SDL drops joystick input while the application has no focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0)
    {
        std::printf("Game controllers are not supported: %s\n", SDL_GetError());
        return false;
    }
    SDL_AddEventWatch(&WatchControllerEvents, nullptr);
    // Devices that were connected before the start are picked up by the first sync.
    s_State.devicesChanged = true;
    char name[64];
    for (int joystick = 1; joystick <= kNamedJoystickCount; ++joystick)
        for (int button = 0; button < kControllerButtonCount; ++button)
        {
            std::snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
            // Rows start at joystick 1: the code of "joystick 2 button 5" is kept at
            // keyCodes[1][5].
            s_State.keyCodes[joystick - 1][button] = input.keyCodeForName != nullptr ? input.keyCodeForName(name) : 0;
        }
    return true;
}

// The any-joystick key codes are looked up whether or not SDL started, because
// ShellUpdateJoysticks sends those keys in both cases.
void ShellInitJoysticks(const ShellJoystickInput& input)
{
    s_State.initialized = true;
    s_State.sdlStarted = StartControllerSupport(input);
    char name[32];
    for (int button = 0; button < kControllerButtonCount; ++button)
    {
        std::snprintf(name, sizeof(name), "joystick button %d", button);
        s_State.aggregatedJoystickButtons[button] = {input.keyCodeForName != nullptr ? input.keyCodeForName(name) : 0, false};
    }
}

// Checks the joystick number but not the button, which callers must keep within 0 to
// kControllerButtonCount - 1. Joystick 12, for example, gives code 0.
int KeyCodeFor(int joystick, int button)
{
    return joystick >= 1 && joystick <= kNamedJoystickCount ? s_State.keyCodes[joystick - 1][button] : 0;
}

void SetPosition(const ShellJoystickInput& input, int joystick, int axis, float value)
{
    if (input.setJoystickPosition != nullptr)
        input.setJoystickPosition(joystick, axis, value);
}

// ReportControllerButton: the key and the any-joystick key, and the button's axis 1 or 0.
void ReportControllerButton(const ShellJoystickInput& input, int index, int button, float analog, bool pressed)
{
    ReportAggregatedJoystickButton(input, index + 1, button, pressed);
    // The axis becomes 1 for any nonzero analog value, while the key follows pressed: a trigger at
    // 0.2 gives axis 1 with its key up.
    SetPosition(input, index + 1, button, analog != 0.0f ? 1.0f : 0.0f);
}

void ReportDigital(const ShellJoystickInput& input, int index, int button, bool pressed)
{
    ReportControllerButton(input, index, button, pressed ? 1.0f : 0.0f, pressed);
}

void PollExtended(const ShellJoystickInput& input, int index, SDL_GameController* pad)
{
    const int j = index + 1;
    // The platform's sticks have y up; SDL's have y down, which is the engine's negated y already.
    SetPosition(input, j, kExtendedAxisLeftX, Clamp1(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX) * kStickAxisScale));
    SetPosition(input, j, kExtendedAxisLeftY, Clamp1(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY) * kStickAxisScale));
    SetPosition(input, j, kExtendedAxisRightX, Clamp1(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX) * kStickAxisScale));
    SetPosition(input, j, kExtendedAxisRightY, Clamp1(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY) * kStickAxisScale));
    const auto button = [pad](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad, b) != 0; };
    ReportDigital(input, index, kButtonDpadUp, button(SDL_CONTROLLER_BUTTON_DPAD_UP));
    ReportDigital(input, index, kButtonDpadRight, button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
    ReportDigital(input, index, kButtonDpadDown, button(SDL_CONTROLLER_BUTTON_DPAD_DOWN));
    ReportDigital(input, index, kButtonDpadLeft, button(SDL_CONTROLLER_BUTTON_DPAD_LEFT));
    ReportDigital(input, index, kButtonA, button(SDL_CONTROLLER_BUTTON_A));
    ReportDigital(input, index, kButtonB, button(SDL_CONTROLLER_BUTTON_B));
    ReportDigital(input, index, kButtonY, button(SDL_CONTROLLER_BUTTON_Y));
    ReportDigital(input, index, kButtonX, button(SDL_CONTROLLER_BUTTON_X));
    ReportDigital(input, index, kButtonLeftShoulder, button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER));
    ReportDigital(input, index, kButtonRightShoulder, button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER));
    // Triggers rest at 0 and have no negative half, hence the lower bound. Raw 16384 scales to
    // about 0.50002 and counts as pressed; 16383 gives about 0.49998 and does not.
    const float left = std::clamp(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) * kStickAxisScale, 0.0f, 1.0f);
    const float right = std::clamp(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) * kStickAxisScale, 0.0f, 1.0f);
    ReportControllerButton(input, index, kButtonLeftTrigger, left, left >= kTriggerPressedThreshold);
    ReportControllerButton(input, index, kButtonRightTrigger, right, right >= kTriggerPressedThreshold);
}

// Direction comes from the first hat when there is one, else from the first two axes. With
// neither, x and y stay 0 and the d-pad is reported at rest. The sign alone decides which d-pad
// buttons are down.
void PollBasic(const ShellJoystickInput& input, int index, SDL_Joystick* joystick)
{
    const int j = index + 1;
    float x = 0.0f;
    float y = 0.0f; // up positive, as the platform's d-pad
    if (SDL_JoystickNumHats(joystick) > 0)
    {
        const Uint8 hat = SDL_JoystickGetHat(joystick, 0);
        // Hat bits combine on diagonals, so right and up together give x = 1 and y = 1.
        x = (hat & SDL_HAT_RIGHT) != 0 ? 1.0f : (hat & SDL_HAT_LEFT) != 0 ? -1.0f : 0.0f;
        y = (hat & SDL_HAT_UP) != 0 ? 1.0f : (hat & SDL_HAT_DOWN) != 0 ? -1.0f : 0.0f;
    }
    else if (SDL_JoystickNumAxes(joystick) >= 2)
    {
        x = Clamp1(SDL_JoystickGetAxis(joystick, 0) * kStickAxisScale);
        // A stick pushed fully up reads -32768, which clamps to -1 and is negated to y = 1. The up
        // button is then pressed, and axis 1 receives -1 through the second negation below.
        y = -Clamp1(SDL_JoystickGetAxis(joystick, 1) * kStickAxisScale);
    }
    SetPosition(input, j, 0, x);
    SetPosition(input, j, 1, -y);
    ReportDigital(input, index, kButtonDpadUp, y > 0.0f);
    ReportDigital(input, index, kButtonDpadRight, x > 0.0f);
    ReportDigital(input, index, kButtonDpadDown, y < 0.0f);
    ReportDigital(input, index, kButtonDpadLeft, x < 0.0f);
    const int buttons = SDL_JoystickNumButtons(joystick);
    // Buttons the joystick does not have are reported as released, which also avoids asking SDL
    // for a button out of range.
    for (int b = 0; b < static_cast<int>(std::size(kBasicButtonOrder)); ++b)
        ReportDigital(input, index, kBasicButtonOrder[b], b < buttons && SDL_JoystickGetButton(joystick, b) != 0);
}

// The motion source is asked first and wins over the sensors. On false the caller reports no
// motion axes for this poll. The sensor path does not write the attitude, so a freshly made motion
// keeps its default of 0, 0, 0, 1.
bool ReadMotion(int index, Controller& controller, ShellControllerMotion& motion)
{
    if (s_State.motionSource != nullptr && s_State.motionSource(index, motion, s_State.motionUserData))
        return true;
    if (!controller.hasSensors)
        return false;
    float accel[3] = {};
    float gyro[3] = {};
    if (SDL_GameControllerGetSensorData(controller.gamepad, SDL_SENSOR_ACCEL, accel, 3) != 0 ||
        SDL_GameControllerGetSensorData(controller.gamepad, SDL_SENSOR_GYRO, gyro, 3) != 0)
        return false;
    // SDL gives the whole acceleration in metres per second squared; gravity is its slow part.
    for (int k = 0; k < 3; ++k)
    {
        const float g = accel[k] / SDL_STANDARD_GRAVITY;
        // With gravity at 1.0 and a new g of 2.0, the estimate moves to 1.0 + 0.1 * 1.0 = 1.1 and
        // leaves 0.9 as user acceleration. The first reading is taken whole, so its user
        // acceleration is 0. The filter takes one step per poll, so how fast it settles depends on
        // the poll rate.
        controller.gravity[k] = controller.gravityPrimed ? controller.gravity[k] + kGravityFilter * (g - controller.gravity[k]) : g;
        motion.gravity[k] = controller.gravity[k];
        motion.userAcceleration[k] = g - controller.gravity[k];
        motion.rotationRate[k] = gyro[k];
    }
    // Set after the loop, so that all three components of the first reading take the unblended
    // path.
    controller.gravityPrimed = true;
    return true;
}

void ReportMotion(const ShellJoystickInput& input, int j, const ShellControllerMotion& motion)
{
    for (int k = 0; k < 3; ++k)
    {
        SetPosition(input, j, kAxisGravity + k, motion.gravity[k]);
        SetPosition(input, j, kAxisUserAcceleration + k, motion.userAcceleration[k]);
        SetPosition(input, j, kAxisRotationRate + k, motion.rotationRate[k]);
    }
    for (int k = 0; k < 4; ++k)
        SetPosition(input, j, kAxisAttitude + k, motion.attitude[k]);
}

// The keys and axes of joystick numbers that no controller holds any more.
void ReleaseVanishedJoysticks(const ShellJoystickInput& input, int count)
{
    // A removal moves later controllers down, so the vacated numbers are the highest ones. Going
    // from three controllers to one releases joysticks 2 and 3; an equal or larger count skips the
    // loop.
    for (int j = count + 1; j <= s_State.reportedJoysticks; ++j)
    {
        for (int button = 0; button < kControllerButtonCount; ++button)
            if (input.setKeyState != nullptr)
                input.setKeyState(KeyCodeFor(j, button), false);
        for (int axis = 0; axis < kJoystickAxisCount; ++axis)
            SetPosition(input, j, axis, 0.0f);
    }
    s_State.reportedJoysticks = count;
}
} // namespace

void ShellSetControllerMotionSource(ShellControllerMotionSource source, void* userData)
{
    s_State.motionSource = source;
    s_State.motionUserData = userData;
}

void ReportAggregatedJoystickButton(const ShellJoystickInput& input, int joystick, int button, bool pressed)
{
    assert(button < kControllerButtonCount && "buttonNum < BTN_COUNT");
    if (button < 0 || button >= kControllerButtonCount)
        return;
    // A joystick above 11 has no key of its own and passes code 0, yet its press still counts for
    // the any-joystick button below.
    if (input.setKeyState != nullptr)
        input.setKeyState(KeyCodeFor(joystick, button), pressed);
    // ORed, so a controller with the button up cannot undo another's press in the same poll. The
    // combined key is sent at the end of ShellUpdateJoysticks.
    s_State.aggregatedJoystickButtons[button].pressed |= pressed;
}

void ShellUpdateJoysticks(const ShellJoystickInput& input)
{
    if (!s_State.initialized)
        ShellInitJoysticks(input);
    if (s_State.sdlStarted)
    {
        // Has to run before the list and the pause flags are read, since the event watch can
        // change both during this call. The flush below loses none of that, because the watch has
        // already seen the queued events.
        SDL_GameControllerUpdate();
        if (s_State.devicesChanged)
            SyncDevices();
        // Nothing reads the joystick events themselves: the state is polled.
        SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
    }
    for (AggregatedButton& button : s_State.aggregatedJoystickButtons)
        button.pressed = false;
    const int count = static_cast<int>(s_State.controllers.size());
    ReleaseVanishedJoysticks(input, count);
    for (int i = 0; i < count; ++i)
    {
        Controller& controller = s_State.controllers[static_cast<size_t>(i)];
        // Set after SDL's update above, so presses from before this controller's first poll do not
        // toggle its flag.
        controller.pauseHandler = true;
        if (controller.gamepad != nullptr)
            PollExtended(input, i, controller.gamepad);
        else
            PollBasic(input, i, controller.joystick);
        ShellControllerMotion motion;
        if (ReadMotion(i, controller, motion))
            ReportMotion(input, i + 1, motion);
        const bool paused = i < kControllerPauseSlots && s_State.controllerPauseFlags[i] != 0;
        // Sent when false too, so a pause key pressed in one poll is released in the next. It
        // bypasses ReportControllerButton, whose axis write would overwrite the left stick's x on
        // axis 0.
        ReportAggregatedJoystickButton(input, i + 1, kButtonPause, paused);
        if (i < kControllerPauseSlots)
            s_State.controllerPauseFlags[i] = 0;
    }
    if (input.setKeyState != nullptr)
        for (const AggregatedButton& button : s_State.aggregatedJoystickButtons)
            input.setKeyState(button.keyCode, button.pressed);
}

int ShellControllerCount()
{
    return static_cast<int>(s_State.controllers.size());
}

int32_t ShellControllerInstanceId(int index)
{
    return index >= 0 && index < ShellControllerCount() ? s_State.controllers[static_cast<size_t>(index)].instanceId : -1;
}

bool ShellControllerIsExtended(int index)
{
    return index >= 0 && index < ShellControllerCount() && s_State.controllers[static_cast<size_t>(index)].gamepad != nullptr;
}

bool ShellControllerPauseFlag(int index)
{
    return index >= 0 && index < kControllerPauseSlots && s_State.controllerPauseFlags[index] != 0;
}

// Handles are closed while the subsystem still runs, and the event watch is removed before the
// state it writes to is reset.
void ShellShutdownControllers()
{
    for (Controller& controller : s_State.controllers)
        CloseController(controller);
    s_State.controllers.clear();
    if (s_State.sdlStarted)
    {
        SDL_DelEventWatch(&WatchControllerEvents, nullptr);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
    }
    // The motion source comes from the caller and start-up does not set it again, so it is carried
    // over the reset.
    const ShellControllerMotionSource source = s_State.motionSource;
    void* userData = s_State.motionUserData;
    s_State = ControllerState{};
    s_State.motionSource = source;
    s_State.motionUserData = userData;
}

// --- virtual gamepads ---

namespace
{
struct VirtualGamepad
{
    int handle = -1;
    SDL_Joystick* joystick = nullptr; // our own handle to drive it
};
std::vector<VirtualGamepad> s_VirtualGamepads;
// Counts up and is not wound back on detach, so an old handle finds no pad instead of a newer one:
// attach gives 0, and after detaching it the next attach gives 1.
int s_NextVirtualHandle = 0;

// The result points into the vector and holds until the next attach or detach changes it.
VirtualGamepad* FindVirtual(int handle)
{
    for (VirtualGamepad& pad : s_VirtualGamepads)
        if (pad.handle == handle)
            return &pad;
    return nullptr;
}
} // namespace

bool ShellIsGamepadButtonName(const char* name)
{
    return name != nullptr && SDL_GameControllerGetButtonFromString(name) != SDL_CONTROLLER_BUTTON_INVALID;
}

bool ShellIsGamepadAxisName(const char* name)
{
    return name != nullptr && SDL_GameControllerGetAxisFromString(name) != SDL_CONTROLLER_AXIS_INVALID;
}

// An attached pad holds its own reference on SDL's joystick subsystem, given back by
// ShellDetachVirtualGamepad, so ShellShutdownControllers does not take the subsystem from under
// it. On failure the device and the reference are released and no handle number is used up.
int ShellAttachVirtualGamepad()
{
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
    {
        std::printf("Virtual gamepad: %s\n", SDL_GetError());
        return -1;
    }
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // Sized by SDL's controller enums, because the setters below pass enum values straight through
    // as the virtual device's axis and button numbers.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Virtual gamepad";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    SDL_Joystick* joystick = device >= 0 ? SDL_JoystickOpen(device) : nullptr;
    if (joystick == nullptr)
    {
        std::printf("Virtual gamepad: %s\n", SDL_GetError());
        if (device >= 0)
            SDL_JoystickDetachVirtual(device);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        return -1;
    }
    s_VirtualGamepads.push_back({s_NextVirtualHandle, joystick});
    return s_NextVirtualHandle++;
}

bool ShellDetachVirtualGamepad(int handle)
{
    VirtualGamepad* pad = FindVirtual(handle);
    if (pad == nullptr)
        return false;
    // Read before the close, after which the joystick pointer must not be used. The id then finds
    // the current device index, which may have shifted since the attach.
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad->joystick);
    SDL_JoystickClose(pad->joystick);
    for (int device = 0; device < SDL_NumJoysticks(); ++device)
        if (SDL_JoystickGetDeviceInstanceID(device) == id)
        {
            SDL_JoystickDetachVirtual(device);
            break;
        }
    // The vector has not changed since FindVirtual, so subtracting its start gives the pad's
    // position.
    s_VirtualGamepads.erase(s_VirtualGamepads.begin() + (pad - s_VirtualGamepads.data()));
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return true;
}

bool ShellSetVirtualGamepadButton(int handle, const char* name, bool pressed)
{
    VirtualGamepad* pad = FindVirtual(handle);
    if (pad == nullptr || !ShellIsGamepadButtonName(name))
        return false;
    // SDL applies the value at its next joystick update, so ShellUpdateJoysticks sees it in its
    // next poll.
    return SDL_JoystickSetVirtualButton(pad->joystick, SDL_GameControllerGetButtonFromString(name), pressed ? 1 : 0) == 0;
}

bool ShellSetVirtualGamepadAxis(int handle, const char* name, float value)
{
    VirtualGamepad* pad = FindVirtual(handle);
    // The self-comparison fails for NaN, which would pass through the clamp and has no defined
    // conversion to an integer.
    if (pad == nullptr || !ShellIsGamepadAxisName(name) || !(value == value))
        return false;
    // The cast drops the fraction: 1 becomes 32767, -1 becomes -32767 and -0.25 becomes -8191.
    const auto raw = static_cast<Sint16>(std::clamp(value, -1.0f, 1.0f) * 32767.0f);
    return SDL_JoystickSetVirtualAxis(pad->joystick, SDL_GameControllerGetAxisFromString(name), raw) == 0;
}
