#pragma once

#include <cstdint>

// Game controllers over SDL2's game-controller API, polled once a frame into the engine's joystick
// axes and joystick button keys. A device with a gamepad mapping is an extended gamepad (two sticks,
// d-pad, face buttons, shoulders, triggers); a joystick without one is a basic gamepad (d-pad from its
// first hat or first two axes, four face buttons and two shoulders). Devices come and go with SDL's
// add and remove events; the list keeps connection order, so a controller's index (joystick number
// minus one) moves down when an earlier one is unplugged. Main thread only.

// The engine's entries the poll reports through (the player interface's functions).
struct ShellJoystickInput
{
    void (*setJoystickPosition)(int joystick, int axis, float value) = nullptr;
    void (*setKeyState)(int keyCode, bool pressed) = nullptr;
    int (*keyCodeForName)(const char* name) = nullptr;
};

constexpr int kControllerButtonCount = 17; // BTN_COUNT
constexpr int kControllerPauseSlots = 4;

struct ShellControllerMotion
{
    float gravity[3] = {};
    float userAcceleration[3] = {};
    float rotationRate[3] = {};
    float attitude[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

// Motion for controllers SDL reads no sensors from (tests): answers true and fills out when the
// controller at index has motion.
using ShellControllerMotionSource = bool (*)(int index, ShellControllerMotion& out, void* userData);
void ShellSetControllerMotionSource(ShellControllerMotionSource source, void* userData);

// One poll: once per process the controller support starts (SDL's game-controller subsystem and the
// any-joystick key codes); then devices that came or went are taken in, and every controller's
// sticks, buttons and motion are reported, then the aggregated "joystick button N" keys.
void ShellUpdateJoysticks(const ShellJoystickInput& input);
// (J, N, pressed): key "joystick J button N" set, pressed ORed into the any-joystick button N.
// N must be below kControllerButtonCount.
void ReportAggregatedJoystickButton(const ShellJoystickInput& input, int joystick, int button, bool pressed);

// The controllers connected now, and one's SDL joystick instance id (-1 for a bad index).
int ShellControllerCount();
int32_t ShellControllerInstanceId(int index);
bool ShellControllerIsExtended(int index);
// The pause flag of index 0..3 (false elsewhere); a START or GUIDE press toggles it, a poll clears it.
bool ShellControllerPauseFlag(int index);
// Closes every controller and stops the subsystem (the next poll starts it again).
void ShellShutdownControllers();

// Virtual gamepads (SDL2 virtual joysticks with SDL's gamepad mapping), for replays and tests: they
// arrive through SDL's add event like a plugged-in device. Attach answers a handle (-1 on failure,
// with the reason printed); the others answer false for a bad handle or name. Names are SDL's
// ("a", "start", "dpup"; "leftx", "righttrigger"); axis values -1..1 (triggers 0..1).
int ShellAttachVirtualGamepad();
bool ShellDetachVirtualGamepad(int handle);
bool ShellSetVirtualGamepadButton(int handle, const char* name, bool pressed);
bool ShellSetVirtualGamepadAxis(int handle, const char* name, float value);
bool ShellIsGamepadButtonName(const char* name);
bool ShellIsGamepadAxisName(const char* name);
