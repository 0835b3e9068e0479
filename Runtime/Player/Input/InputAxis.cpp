#include "Runtime/Player/Input/InputAxis.h"

#include <cmath>

#include "Runtime/Foundation/Hash/HashStringModifiedFNV.h"
#include "Runtime/Player/Input/InputManager.h"

InputAxis::InputAxis(std::string_view name) : m_Name(name.data(), name.size())
{
    RecomputeNameHash();
}

void InputAxis::SetName(std::string_view name)
{
    m_Name.assign(name.data(), name.size());
    RecomputeNameHash();
}

void InputAxis::RecomputeNameHash()
{
    m_NameHash = HashStringModifiedFNV(m_Name.data(), m_Name.size());
}

void InputAxis::ApplyGravity(float deltaTime)
{
    if (gravity == 0.0f)
        return;
    const float g = gravity * deltaTime;
    if (value > 0.0f)
    {
        value -= g;
        if (value < 0.0f)
            value = 0.0f;
    }
    else if (value < 0.0f)
    {
        value += g;
        if (value > 0.0f)
            value = 0.0f;
    }
}

namespace
{
// v outside the dead zone, rescaled so that the zone's edge maps to 0 and 1 stays 1. A dead zone of 1
// or more leaves no range to scale into, and stored nonsense (not a number, infinite) no meaning: 0.
float ScaleOutsideDeadZone(float magnitude, float dead)
{
    const float span = 1.0f - dead;
    if (!(span > 0.0f))
        return 0.0f;
    const float scaled = (magnitude - dead) / span;
    return std::isnan(scaled) ? 0.0f : scaled;
}

float MouseComponent(const InputManager& input, int axis)
{
    switch (axis)
    {
    case 0: return input.GetMouseDelta().x;
    case 1: return input.GetMouseDelta().y;
    case 3: return input.GetScrollDelta().x;
    default: return input.GetScrollDelta().y;
    }
}
} // namespace

// 1. An inverted axis keeps its value negated between frames: undo that first.
// 2. Step by type: joystick (dead zone, no smoothing), mouse (scaled delta), buttons (integrate
//    toward the pressed direction at sensitivity, fall back at gravity, snap through zero).
// 3. Negate again for inverted axes.
void InputAxis::Update(const InputManager& input, float deltaTime)
{
    if (invert)
        value = -value;

    if (type == kAxisTypeJoystick)
    {
        const float c = input.GetJoystickPosition(joyNum, axis);
        const float v = c * sensitivity;
        rawValue = c;
        if (v > 1.0f)
            value = 1.0f;
        else if (v < -1.0f)
            value = -1.0f;
        else if (-dead < v && v < dead)
            value = 0.0f;
        else if (v > 0.0f)
            value = ScaleOutsideDeadZone(v, dead);
        else
            value = -ScaleOutsideDeadZone(-v, dead);
    }
    else if (type == kAxisTypeMouseMovement)
    {
        const float c = MouseComponent(input, axis);
        rawValue = c;
        value = c * sensitivity;
    }
    else
    {
        const bool positive = input.GetKeyOrDownThisFrame(positiveButton) || input.GetKeyOrDownThisFrame(altPositiveButton);
        const bool negative = input.GetKeyOrDownThisFrame(negativeButton) || input.GetKeyOrDownThisFrame(altNegativeButton);
        rawValue = 0.0f;
        if (positive && negative)
        {
            // Both directions held: stay where we are.
        }
        else if (positive)
        {
            if (snap && value < 0.0f)
            {
                value = 0.0f;
            }
            else
            {
                value += deltaTime * sensitivity;
                if (value < 0.0f)
                    value += deltaTime * gravity;
            }
            if (value > 1.0f)
                value = 1.0f;
            rawValue = 1.0f;
        }
        else if (negative)
        {
            if (snap && value > 0.0f)
            {
                value = 0.0f;
            }
            else
            {
                value -= deltaTime * sensitivity;
                if (value > 0.0f)
                    value -= deltaTime * gravity;
            }
            if (value < -1.0f)
                value = -1.0f;
            rawValue = -1.0f;
        }
        else
        {
            ApplyGravity(deltaTime);
        }
    }

    if (invert)
    {
        value = -value;
        rawValue = -rawValue;
    }
}
