#include "Runtime/Player/Input/InputManager.h"

#include <cmath>

#include "Runtime/Foundation/Hash/HashStringModifiedFNV.h"
#include "Runtime/Objects/ManagerSlots.h"

namespace
{
void InitializeInputManagerClass()
{
    InitializeKeyNameMap();
}

bool InRange(int index, int count)
{
    return static_cast<unsigned>(index) < static_cast<unsigned>(count);
}
} // namespace

TAVIX_IMPLEMENT_OBJECT(InputManager, 13, .initialize = &InitializeInputManagerClass)

InputManager::InputManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Axes(LabelAllocator<InputAxis>(MemoryLabel::Input))
{
    AddDefaultAxes();
}

InputManager* GetInputManager()
{
    return DynamicObjectCast<InputManager>(GetManagerBySlot(kInputManagerSlot));
}

void InputManager::SetKeyState(int code, bool pressed)
{
    if (pressed)
    {
        if (!m_KeyHeld.Test(code))
            m_KeyDownThisFrame.Set(code);
        m_KeyHeld.Set(code);
    }
    else
    {
        if (m_KeyHeld.Test(code))
            m_KeyUpThisFrame.Set(code);
        m_KeyHeld.Reset(code);
    }
}

bool InputManager::GetMouseButton(int button) const
{
    return InRange(button, kMouseButtonCount) && GetKeyOrDownThisFrame(kMouseButtonKeyCode + button);
}

bool InputManager::GetMouseButtonDown(int button) const
{
    return InRange(button, kMouseButtonCount) && GetKeyDown(kMouseButtonKeyCode + button);
}

bool InputManager::GetMouseButtonUp(int button) const
{
    return InRange(button, kMouseButtonCount) && GetKeyUp(kMouseButtonKeyCode + button);
}

float InputManager::GetJoystickPosition(int joystick, int axis) const
{
    if (!InRange(joystick, kJoystickListCount) || !InRange(axis, kJoystickAxisCount))
        return 0.0f;
    return m_JoystickAxes[static_cast<size_t>(joystick)][static_cast<size_t>(axis)];
}

void InputManager::SetJoystickPosition(int joystick, int axis, float value)
{
    if (!InRange(joystick, kJoystickListCount) || !InRange(axis, kJoystickAxisCount))
        return;
    m_JoystickAxes[static_cast<size_t>(joystick)][static_cast<size_t>(axis)] = value;
}

template <class Value>
Value InputManager::StrongestAxisValue(std::string_view name, Value (*pick)(const InputAxis&)) const
{
    const uint32_t hash = HashStringModifiedFNV(name.data(), name.size());
    Value result = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        if (!axis.Matches(hash, name))
            continue;
        const Value candidate = pick(axis);
        // Strictly stronger only: among equals the earlier axis stays.
        if (std::fabs(candidate) > std::fabs(result))
            result = candidate;
    }
    return result;
}

float InputManager::GetAxis(std::string_view name) const
{
    return StrongestAxisValue<float>(name, [](const InputAxis& axis) { return axis.value; });
}

float InputManager::GetAxisRaw(std::string_view name) const
{
    return StrongestAxisValue<float>(name, [](const InputAxis& axis) {
        return axis.type == kAxisTypeButtons ? axis.rawValue : axis.value;
    });
}

bool InputManager::GetButtonDown(std::string_view name) const
{
    const uint32_t hash = HashStringModifiedFNV(name.data(), name.size());
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.type != kAxisTypeButtons || !axis.Matches(hash, name))
            continue;
        if (GetKeyDown(axis.positiveButton) || GetKeyDown(axis.negativeButton) || GetKeyDown(axis.altPositiveButton) ||
            GetKeyDown(axis.altNegativeButton))
            return true;
    }
    return false;
}

void InputManager::AddAxis(const char* name, int type, const char* positive, const char* negative, const char* altPositive,
                           const char* altNegative, float gravity, float dead, float sensitivity, bool snap, int axisIndex,
                           bool invert)
{
    InputAxis& axis = m_Axes.emplace_back(name);
    axis.type = type;
    axis.positiveButton = StringToKeyCode(positive);
    axis.negativeButton = StringToKeyCode(negative);
    axis.altPositiveButton = StringToKeyCode(altPositive);
    axis.altNegativeButton = StringToKeyCode(altNegative);
    axis.gravity = gravity;
    axis.dead = dead;
    axis.sensitivity = sensitivity;
    axis.snap = snap;
    axis.axis = axisIndex;
    axis.invert = invert;
}

void InputManager::AddDefaultAxes()
{
    // name, type, positive, negative, alt positive, alt negative, gravity, dead, sensitivity, snap, axis, invert
    AddAxis("Horizontal", kAxisTypeButtons, "right", "left", "d", "a", 3.0f, 0.001f, 3.0f, true, 0, false);
    AddAxis("Vertical", kAxisTypeButtons, "up", "down", "w", "s", 3.0f, 0.001f, 3.0f, true, 0, false);
    AddAxis("Fire1", kAxisTypeButtons, "left ctrl", "", "mouse 0", "", 1000.0f, 0.001f, 1000.0f, false, 0, false);
    AddAxis("Fire2", kAxisTypeButtons, "left alt", "", "mouse 1", "", 1000.0f, 0.001f, 1000.0f, false, 0, false);
    AddAxis("Fire3", kAxisTypeButtons, "left shift", "", "mouse 2", "", 1000.0f, 0.001f, 1000.0f, false, 0, false);
    AddAxis("Jump", kAxisTypeButtons, "space", "", "", "", 1000.0f, 0.001f, 1000.0f, false, 0, false);
    AddAxis("Mouse X", kAxisTypeMouseMovement, "", "", "", "", 0.0f, 0.0f, 0.1f, false, 0, false);
    AddAxis("Mouse Y", kAxisTypeMouseMovement, "", "", "", "", 0.0f, 0.0f, 0.1f, false, 1, false);
    AddAxis("Mouse ScrollWheel", kAxisTypeMouseMovement, "", "", "", "", 0.0f, 0.0f, 0.1f, false, 2, false);
    AddAxis("Horizontal", kAxisTypeJoystick, "", "", "", "", 0.0f, 0.19f, 1.0f, false, 0, false);
    AddAxis("Vertical", kAxisTypeJoystick, "", "", "", "", 0.0f, 0.19f, 1.0f, false, 1, true);
    AddAxis("Fire1", kAxisTypeButtons, "joystick button 0", "", "", "", 1000.0f, 0.001f, 1000.0f, false, 0, false);
    AddAxis("Fire2", kAxisTypeButtons, "joystick button 1", "", "", "", 1000.0f, 0.001f, 1000.0f, false, 0, false);
    AddAxis("Fire3", kAxisTypeButtons, "joystick button 2", "", "", "", 1000.0f, 0.001f, 1000.0f, false, 0, false);
    AddAxis("Jump", kAxisTypeButtons, "joystick button 3", "", "", "", 1000.0f, 0.001f, 1000.0f, false, 0, false);
    AddDefaultUIAxes();
}

void InputManager::AddDefaultUIAxes()
{
    AddAxis("Submit", kAxisTypeButtons, "return", "", "joystick button 0", "", 1000.0f, 0.001f, 1000.0f, false, 0, false);
    AddAxis("Submit", kAxisTypeButtons, "enter", "", "space", "", 1000.0f, 0.001f, 1000.0f, false, 0, false);
    AddAxis("Cancel", kAxisTypeButtons, "escape", "", "joystick button 1", "", 1000.0f, 0.001f, 1000.0f, false, 0, false);
}

void InputManager::ResetInputState()
{
    for (InputAxis& axis : m_Axes)
        axis.ResetValues();
    m_KeyHeld.Clear();
    m_KeyDownThisFrame.Clear();
    m_KeyUpThisFrame.Clear();
    for (std::array<float, kJoystickAxisCount>& list : m_JoystickAxes)
        list.fill(0.0f);
    m_MouseDelta = Vector2f(0.0f, 0.0f);
    m_ScrollDelta = Vector2f(0.0f, 0.0f);
}

void InputManager::ProcessInput(float deltaTime)
{
    // List 0 takes, per axis, the strongest joystick; on equal magnitudes the lower number wins.
    std::array<float, kJoystickAxisCount>& all = m_JoystickAxes[0];
    all.fill(0.0f);
    for (size_t joystick = 1; joystick < m_JoystickAxes.size(); ++joystick)
    {
        for (size_t k = 0; k < all.size(); ++k)
        {
            const float candidate = m_JoystickAxes[joystick][k];
            if (std::fabs(candidate) > std::fabs(all[k]))
                all[k] = candidate;
        }
    }

    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

void InputManager::InputEndFrame()
{
    m_KeyDownThisFrame.Clear();
    m_KeyUpThisFrame.Clear();
    m_MouseDelta = Vector2f(0.0f, 0.0f);
    m_ScrollDelta = Vector2f(0.0f, 0.0f);
}

void InputManager::Reset()
{
    Super::Reset();
    m_Axes.clear();
    m_CompositionString.clear();
    AddDefaultAxes();
}

namespace
{
bool s_ResetRequestedAtFrameStart = false;
}

void InputRecordResetRequested()
{
    const InputManager* input = GetInputManager();
    s_ResetRequestedAtFrameStart = input != nullptr && input->GetResetRequested();
}

void InputResetIfRequested()
{
    InputManager* input = GetInputManager();
    if (input != nullptr && input->GetResetRequested() && !s_ResetRequestedAtFrameStart)
        input->ResetInputState();
}
