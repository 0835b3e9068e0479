/*
 * Passes the shell's input on to the engine: touches go to ProcessTouches, keys and axes to the
 * input manager, and motion, location and heading values into shared state objects. The setters
 * overwrite the last value, while acceleration samples are queued. The tables at the end hand
 * these entries to the shell as callbacks, each table being built on its first request and
 * returned by reference after that.
 */
#include "Runtime/Platform/iOS/PlayerInputInterface.h"

#include <span>

#include "Runtime/Platform/iOS/MotionState.h"
#include "Runtime/Platform/iOS/TouchPool.h"
#include "Runtime/Platform/iOS/TouchScreenKeyboard.h"
#include "Runtime/Player/Input/InputManager.h"

namespace
{
void SendTouches(ShellTouch* const* touches, size_t count, const ShellTouchEvent& event)
{
    // A null array becomes an empty span whatever its count says: a null pointer with count 3
    // gives 0 touches. The changed touches and the event's full set are checked separately, so one
    // can be empty while the other is not.
    ProcessTouches(std::span<ShellTouch* const>(touches, touches != nullptr ? count : 0),
                   std::span<ShellTouch* const>(event.allTouches, event.allTouches != nullptr ? event.allTouchCount : 0));
}
} // namespace

// All four touch entries take the same path, and which one was called is not passed on. The phase
// must therefore already be set in the touches.
void PlayerSendTouchesBegin(ShellTouch* const* touches, size_t count, const ShellTouchEvent& event)
{
    SendTouches(touches, count, event);
}

void PlayerSendTouchesMoved(ShellTouch* const* touches, size_t count, const ShellTouchEvent& event)
{
    SendTouches(touches, count, event);
}

void PlayerSendTouchesEnded(ShellTouch* const* touches, size_t count, const ShellTouchEvent& event)
{
    SendTouches(touches, count, event);
}

void PlayerSendTouchesCancelled(ShellTouch* const* touches, size_t count, const ShellTouchEvent& event)
{
    SendTouches(touches, count, event);
}

void PlayerSetViewTouchMode(ShellView* view, int mode)
{
    SetTouchRoutingForView(view, mode);
}

void PlayerSetKeyState(int keyCode, bool pressed)
{
    // Without an input manager the state is dropped, not kept for later, so a key pressed before
    // the manager exists has to be sent again.
    if (InputManager* input = GetInputManager())
        input->SetKeyState(keyCode, pressed);
}

void PlayerSetJoystickPosition(int joystick, int axis, float value)
{
    if (InputManager* input = GetInputManager())
        input->SetJoystickPosition(joystick, axis, value);
}

int PlayerKeyCodeForName(const char* name)
{
    return name != nullptr ? StringToKeyCode(name) : kNoKeyCode;
}

void PlayerDidAccelerate(float x, float y, float z, double timestamp)
{
    QueueAccelerationSample(x, y, z, timestamp);
}

namespace
{
// The array reference fixes the length at compile time: the four-element attitude cannot be passed
// here by mistake, which is why PlayerSetAttitude writes its elements itself.
void Store3(float (&to)[3], float x, float y, float z)
{
    to[0] = x;
    to[1] = y;
    to[2] = z;
}
} // namespace

void PlayerSetGyroRotationRate(float x, float y, float z)
{
    Store3(GetMotionState().rotationRate, x, y, z);
}

void PlayerSetGyroRotationRateUnbiased(float x, float y, float z)
{
    Store3(GetMotionState().rotationRateUnbiased, x, y, z);
}

void PlayerSetGravity(float x, float y, float z)
{
    Store3(GetMotionState().gravity, x, y, z);
}

void PlayerSetUserAcceleration(float x, float y, float z)
{
    Store3(GetMotionState().userAcceleration, x, y, z);
}

void PlayerSetAttitude(float x, float y, float z, float w)
{
    float(&attitude)[4] = GetMotionState().attitude;
    attitude[0] = x;
    attitude[1] = y;
    attitude[2] = z;
    attitude[3] = w;
}

bool PlayerGyroAvailable()
{
    return ShellIsGyroAvailable();
}

void PlayerShowPendingKeyboard()
{
    ShowPendingKeyboard();
}

const ShellMotionInput& GetPlayerMotionInput()
{
    // C++ runs this initializer once, even when several threads make the first call, and the
    // returned reference stays valid while the program runs.
    static const ShellMotionInput s_Input = [] {
        ShellMotionInput input;
        input.didAccelerate = &PlayerDidAccelerate;
        input.setGyroRotationRate = &PlayerSetGyroRotationRate;
        input.setGyroRotationRateUnbiased = &PlayerSetGyroRotationRateUnbiased;
        input.setUserAcceleration = &PlayerSetUserAcceleration;
        input.setGravity = &PlayerSetGravity;
        input.setAttitude = &PlayerSetAttitude;
        return input;
    }();
    return s_Input;
}

const ShellJoystickInput& GetPlayerJoystickInput()
{
    static const ShellJoystickInput s_Input = [] {
        ShellJoystickInput input;
        input.setJoystickPosition = &PlayerSetJoystickPosition;
        input.setKeyState = &PlayerSetKeyState;
        input.keyCodeForName = &PlayerKeyCodeForName;
        return input;
    }();
    return s_Input;
}

const ShellLocationInput& GetPlayerLocationInput()
{
    static const ShellLocationInput s_Input = [] {
        ShellLocationInput input;
        // The braces fill LocationState by position, so the argument order must follow its
        // members. The timestamp comes first here but last in the heading callback.
        input.setLocation = [](double timestamp, float latitude, float longitude, float altitude, float horizontal, float vertical) {
            GetLocationState() = LocationState{timestamp, latitude, longitude, altitude, horizontal, vertical};
        };
        input.setHeading = [](float magnetic, float trueHeading, float x, float y, float z, double timestamp) {
            HeadingState& heading = GetHeadingState();
            heading.magneticHeading = magnetic;
            heading.trueHeading = trueHeading;
            Store3(heading.raw, x, y, z);
            heading.timestamp = timestamp;
        };
        return input;
    }();
    return s_Input;
}
