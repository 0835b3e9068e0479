#include "Runtime/Player/Input/InputManager.h"

#include <cmath>
#include <cstring>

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

template <class Word>
Word LoadWord(const char* bytes)
{
    Word word;
    std::memcpy(&word, bytes, sizeof(Word));
    return word;
}

// The name index's hash: axis names are short, so the first and last eight bytes and the length
// spread them well enough; the full name is compared on every hit. Reads only bytes of the name.
size_t HashAxisName(std::string_view name)
{
    const char* bytes = name.data();
    const size_t length = name.size();
    uint64_t first = 0;
    uint64_t last = 0;
    if (length >= 8)
    {
        first = LoadWord<uint64_t>(bytes);
        last = LoadWord<uint64_t>(bytes + length - 8);
    }
    else if (length >= 4)
    {
        first = LoadWord<uint32_t>(bytes);
        last = LoadWord<uint32_t>(bytes + length - 4);
    }
    else if (length > 0)
    {
        first = static_cast<uint8_t>(bytes[0]) | static_cast<uint64_t>(static_cast<uint8_t>(bytes[length / 2])) << 8 |
                static_cast<uint64_t>(static_cast<uint8_t>(bytes[length - 1])) << 16;
    }
    uint64_t h = (first * 0x9E3779B97F4A7C15ull) ^ (last * 0xC2B2AE3D27D4EB4Full) ^ length;
    h ^= h >> 29;
    return static_cast<size_t>(h);
}
} // namespace

TAVIX_IMPLEMENT_OBJECT(InputManager, 13, .initialize = &InitializeInputManagerClass)

InputManager::InputManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_Axes(LabelAllocator<InputAxis>(MemoryLabel::Input))
    , m_AxisNameTable(LabelAllocator<AxisNameSlot>(MemoryLabel::Input))
    , m_NextAxisOfName(LabelAllocator<int32_t>(MemoryLabel::Input))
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

void InputManager::RebuildAxisIndex() const
{
    size_t tableSize = 8;
    while (tableSize < 2 * m_Axes.size())
        tableSize *= 2;
    m_AxisNameTable.assign(tableSize, AxisNameSlot{0, -1, -1});
    m_NextAxisOfName.assign(m_Axes.size(), -1);
    for (size_t i = 0; i < m_Axes.size(); ++i)
    {
        const core::string& name = m_Axes[i].GetName();
        const std::string_view key(name.data(), name.size());
        const size_t hash = HashAxisName(key);
        for (size_t probe = hash & (tableSize - 1);; probe = (probe + 1) & (tableSize - 1))
        {
            AxisNameSlot& slot = m_AxisNameTable[probe];
            if (slot.firstAxis < 0)
            {
                slot = AxisNameSlot{hash, static_cast<int32_t>(i), static_cast<int32_t>(i)};
                break;
            }
            if (slot.hash == hash && m_Axes[static_cast<size_t>(slot.firstAxis)].GetName() == key)
            {
                m_NextAxisOfName[static_cast<size_t>(slot.lastAxis)] = static_cast<int32_t>(i);
                slot.lastAxis = static_cast<int32_t>(i);
                break;
            }
        }
    }
    m_AxisIndexStale = false;
}

int InputManager::FindFirstAxis(std::string_view name) const
{
    if (m_AxisIndexStale)
        RebuildAxisIndex();
    const size_t mask = m_AxisNameTable.size() - 1;
    const size_t hash = HashAxisName(name);
    for (size_t probe = hash & mask;; probe = (probe + 1) & mask)
    {
        const AxisNameSlot& slot = m_AxisNameTable[probe];
        if (slot.firstAxis < 0)
            return -1;
        if (slot.hash == hash && m_Axes[static_cast<size_t>(slot.firstAxis)].GetName() == name)
            return slot.firstAxis;
    }
}

float InputManager::StrongestAxisValue(std::string_view name, bool raw) const
{
    float result = 0.0f;
    for (int i = FindFirstAxis(name); i >= 0; i = m_NextAxisOfName[static_cast<size_t>(i)])
    {
        const InputAxis& axis = m_Axes[static_cast<size_t>(i)];
        const float candidate = raw && axis.type == kAxisTypeButtons ? axis.rawValue : axis.value;
        // Strictly stronger only: among equals the earlier axis stays.
        if (std::fabs(candidate) > std::fabs(result))
            result = candidate;
    }
    return result;
}

float InputManager::GetAxis(std::string_view name) const
{
    return StrongestAxisValue(name, false);
}

float InputManager::GetAxisRaw(std::string_view name) const
{
    return StrongestAxisValue(name, true);
}

bool InputManager::GetButtonDown(std::string_view name) const
{
    for (int i = FindFirstAxis(name); i >= 0; i = m_NextAxisOfName[static_cast<size_t>(i)])
    {
        const InputAxis& axis = m_Axes[static_cast<size_t>(i)];
        if (axis.type != kAxisTypeButtons)
            continue;
        if (GetKeyDown(axis.positiveButton) || GetKeyDown(axis.negativeButton) || GetKeyDown(axis.altPositiveButton) ||
            GetKeyDown(axis.altNegativeButton))
            return true;
    }
    return false;
}

InputAxis& InputManager::AddAxis(std::string_view name)
{
    m_AxisIndexStale = true;
    return m_Axes.emplace_back(name);
}

void InputManager::RemoveAllAxes()
{
    m_Axes.clear();
    m_AxisIndexStale = true;
}

void InputManager::AddDefaultAxis(const char* name, int type, const char* positive, const char* negative,
                                  const char* altPositive, const char* altNegative, float gravity, float dead,
                                  float sensitivity, bool snap, int axisIndex, bool invert)
{
    InputAxis& axis = AddAxis(name);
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
    AddDefaultAxis("Horizontal", kAxisTypeButtons, "right", "left", "d", "a", 3.0f, 0.001f, 3.0f, true, 0, false);
    AddDefaultAxis("Vertical", kAxisTypeButtons, "up", "down", "w", "s", 3.0f, 0.001f, 3.0f, true, 0, false);
    AddDefaultAxis("Fire1", kAxisTypeButtons, "left ctrl", "", "mouse 0", "", 1000.0f, 0.001f, 1000.0f, false, 0, false);
    AddDefaultAxis("Fire2", kAxisTypeButtons, "left alt", "", "mouse 1", "", 1000.0f, 0.001f, 1000.0f, false, 0, false);
    AddDefaultAxis("Fire3", kAxisTypeButtons, "left shift", "", "mouse 2", "", 1000.0f, 0.001f, 1000.0f, false, 0, false);
    AddDefaultAxis("Jump", kAxisTypeButtons, "space", "", "", "", 1000.0f, 0.001f, 1000.0f, false, 0, false);
    AddDefaultAxis("Mouse X", kAxisTypeMouseMovement, "", "", "", "", 0.0f, 0.0f, 0.1f, false, 0, false);
    AddDefaultAxis("Mouse Y", kAxisTypeMouseMovement, "", "", "", "", 0.0f, 0.0f, 0.1f, false, 1, false);
    AddDefaultAxis("Mouse ScrollWheel", kAxisTypeMouseMovement, "", "", "", "", 0.0f, 0.0f, 0.1f, false, 2, false);
    AddDefaultAxis("Horizontal", kAxisTypeJoystick, "", "", "", "", 0.0f, 0.19f, 1.0f, false, 0, false);
    AddDefaultAxis("Vertical", kAxisTypeJoystick, "", "", "", "", 0.0f, 0.19f, 1.0f, false, 1, true);
    AddDefaultAxis("Fire1", kAxisTypeButtons, "joystick button 0", "", "", "", 1000.0f, 0.001f, 1000.0f, false, 0, false);
    AddDefaultAxis("Fire2", kAxisTypeButtons, "joystick button 1", "", "", "", 1000.0f, 0.001f, 1000.0f, false, 0, false);
    AddDefaultAxis("Fire3", kAxisTypeButtons, "joystick button 2", "", "", "", 1000.0f, 0.001f, 1000.0f, false, 0, false);
    AddDefaultAxis("Jump", kAxisTypeButtons, "joystick button 3", "", "", "", 1000.0f, 0.001f, 1000.0f, false, 0, false);
    AddDefaultUIAxes();
}

void InputManager::AddDefaultUIAxes()
{
    AddDefaultAxis("Submit", kAxisTypeButtons, "return", "", "joystick button 0", "", 1000.0f, 0.001f, 1000.0f, false, 0, false);
    AddDefaultAxis("Submit", kAxisTypeButtons, "enter", "", "space", "", 1000.0f, 0.001f, 1000.0f, false, 0, false);
    AddDefaultAxis("Cancel", kAxisTypeButtons, "escape", "", "joystick button 1", "", 1000.0f, 0.001f, 1000.0f, false, 0, false);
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
    RemoveAllAxes();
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
