#include "Runtime/Platform/iOS/PlayerInputInterface.h"

#include <span>

#include "Runtime/Platform/iOS/TouchPool.h"
#include "Runtime/Player/Input/InputManager.h"

namespace
{
void SendTouches(ShellTouch* const* touches, size_t count, const ShellTouchEvent& event)
{
    ProcessTouches(std::span<ShellTouch* const>(touches, touches != nullptr ? count : 0),
                   std::span<ShellTouch* const>(event.allTouches, event.allTouches != nullptr ? event.allTouchCount : 0));
}
} // namespace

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
