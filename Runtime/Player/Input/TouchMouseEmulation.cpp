#include "Runtime/Player/Input/TouchMouseEmulation.h"

#include <algorithm>
#include <limits>

#include "Runtime/Platform/iOS/TouchPool.h"
#include "Runtime/InputEvents/InputEventQueue.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
// Movement at or below this squared length queues no move event.
constexpr float kMinSquaredMovement = 1e-6f;
constexpr int kEmulatedButtonCount = 3;

int s_ActiveTouchCountLastFrame = 0;
Vector2f s_LastEmulatedMousePosition(0.0f, 0.0f);
bool s_ButtonDownLastFrame[2] = {false, false};

float ScreenHeight()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
}

// An event at the mouse, origin top-left, with the largest tap count of the active touches.
InputEvent MakeMouseEvent(const InputManager& input, int display, int activeTouches)
{
    InputEvent event(display);
    event.mousePosition = Vector2f(input.GetMousePosition().x, ScreenHeight() - input.GetMousePosition().y);
    event.delta = input.GetMouseDelta();
    event.pressure = 1.0f;
    event.clickCount = 1;
    Touch touch;
    for (int i = 0; i < activeTouches; ++i)
    {
        if (GetFrameTouch(static_cast<uint32_t>(i), touch))
            event.clickCount = std::max(event.clickCount, touch.tapCount);
    }
    return event;
}

void SendMouseButtonEvent(InputEventQueue& queue, const InputManager& input, int display, int button, bool down,
                          int activeTouches)
{
    InputEvent event = MakeMouseEvent(input, display, activeTouches);
    event.button = button;
    event.type = down ? InputEvent::kMouseDown : InputEvent::kMouseUp;
    queue.Push(event);
    if (!down)
    {
        // After a release the mouse is nowhere, so that nothing stays hovered.
        InputEvent away(display);
        away.type = InputEvent::kMouseUp;
        away.mousePosition = Vector2f(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
        queue.Push(away);
    }
}

void QueueMouseEvents(InputEventQueue& queue, const InputManager& input, int display, const bool down[2], int activeTouches)
{
    const Vector2f& delta = input.GetMouseDelta();
    const Vector2f& scroll = input.GetScrollDelta();
    if (delta.x * delta.x + delta.y * delta.y + scroll.x * scroll.x + scroll.y * scroll.y > kMinSquaredMovement)
    {
        InputEvent move = MakeMouseEvent(input, display, activeTouches);
        move.type = InputEvent::kMouseMove;
        move.button = 0;
        if (down[0] && s_ButtonDownLastFrame[0])
            move.type = InputEvent::kMouseDrag;
        if (down[1] && s_ButtonDownLastFrame[1])
        {
            move.type = InputEvent::kMouseDrag;
            move.button = 1;
        }
        queue.Push(move);
    }
    for (int button = 0; button < 2; ++button)
    {
        if (down[button] == s_ButtonDownLastFrame[button])
            continue;
        SendMouseButtonEvent(queue, input, display, button, down[button], activeTouches);
        s_ButtonDownLastFrame[button] = down[button];
    }
}
} // namespace

// 1. n active fingers hold mouse buttons 0..n-1 (up to three); buttons held last frame beyond n are
//    released.
// 2. The mouse moves to the mean position of the published direct and stylus touches (finished ones
//    included), its delta the step from the last emulated position; with none the mouse stays.
// 3. Move or drag, then button events for buttons 0 and 1.
void UpdateTouchMouseEmulation(int display)
{
    InputManager* input = GetInputManager();
    if (input == nullptr)
        return;
    const int activeTouches = CountActiveFrameTouches();

    bool down[kEmulatedButtonCount];
    for (int button = 0; button < kEmulatedButtonCount; ++button)
    {
        down[button] = button < activeTouches;
        if (!input->GetTouchesDriveMouse())
            continue;
        if (down[button])
            input->SetKeyState(kMouseButtonKeyCode + button, true);
        else if (button < s_ActiveTouchCountLastFrame)
            input->SetKeyState(kMouseButtonKeyCode + button, false);
    }
    s_ActiveTouchCountLastFrame = activeTouches;

    // The mean is over the touches summed: indirect touches neither move the mouse nor dilute it.
    Vector2f sum(0.0f, 0.0f);
    int summed = 0;
    Touch touch;
    for (uint32_t i = 0; i < GetFrameTouchCount(); ++i)
    {
        if (GetFrameTouch(i, touch) && touch.type != kTouchTypeIndirect)
        {
            sum += touch.position;
            ++summed;
        }
    }
    if (summed > 0)
    {
        const Vector2f mouse = sum / static_cast<float>(summed);
        input->SetMousePosition(mouse);
        input->SetMouseDelta(mouse - s_LastEmulatedMousePosition);
        input->SetScrollDelta(Vector2f(0.0f, 0.0f));
        s_LastEmulatedMousePosition = mouse;
    }

    InputEventQueue* queue = GetInputEventQueue();
    if (queue != nullptr)
        QueueMouseEvents(*queue, *input, display, down, activeTouches);
}

void ResetTouchMouseEmulation()
{
    s_ActiveTouchCountLastFrame = 0;
    s_LastEmulatedMousePosition = Vector2f(0.0f, 0.0f);
    s_ButtonDownLastFrame[0] = s_ButtonDownLastFrame[1] = false;
}
