#pragma once

// The input entries of the player interface: the shell calls them on the main thread (except
// PlayerDidAccelerate, which the motion queue calls).

#include <cstddef>

#include "Platform/Shell/ShellControllers.h"
#include "Platform/Shell/ShellLocation.h"
#include "Platform/Shell/ShellMotion.h"
#include "Platform/Shell/ShellTouch.h"

// A batch of changed touches with their event; each touch carries its own phase.
void PlayerSendTouchesBegin(ShellTouch* const* touches, size_t count, const ShellTouchEvent& event);
void PlayerSendTouchesMoved(ShellTouch* const* touches, size_t count, const ShellTouchEvent& event);
void PlayerSendTouchesEnded(ShellTouch* const* touches, size_t count, const ShellTouchEvent& event);
void PlayerSendTouchesCancelled(ShellTouch* const* touches, size_t count, const ShellTouchEvent& event);
// Mode 1 locates the view's touches in the main view, mode 0 ignores them.
void PlayerSetViewTouchMode(ShellView* view, int mode);

// Key or button state; codes outside the key table are ignored.
void PlayerSetKeyState(int keyCode, bool pressed);
// A joystick axis value; joystick 0..11 and axis 0..27, anything else ignored.
void PlayerSetJoystickPosition(int joystick, int axis, float value);
// The key code of a key name; 0 for null, the empty name or a name the table does not hold.
int PlayerKeyCodeForName(const char* name);

void PlayerDidAccelerate(float x, float y, float z, double timestamp);

// Each stores its values into the engine's MotionState unchanged.
void PlayerSetGyroRotationRate(float x, float y, float z);
void PlayerSetGyroRotationRateUnbiased(float x, float y, float z);
void PlayerSetGravity(float x, float y, float z);
void PlayerSetUserAcceleration(float x, float y, float z);
void PlayerSetAttitude(float x, float y, float z, float w);
// The shell's gyroscope availability (false before motion updates start).
bool PlayerGyroAvailable();

// The repaint's step: shows the keyboard a script opened since the last one.
void PlayerShowPendingKeyboard();

// The entries above as the shell's motion and controller polls take them.
const ShellMotionInput& GetPlayerMotionInput();
const ShellJoystickInput& GetPlayerJoystickInput();
// Where a location delegate stores into the engine's LocationState and HeadingState.
const ShellLocationInput& GetPlayerLocationInput();
