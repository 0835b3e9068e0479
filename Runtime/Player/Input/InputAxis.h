#pragma once

#include <cstdint>
#include <string_view>

#include "Runtime/Foundation/Containers/String.h"

class InputManager;

enum InputAxisType : int32_t
{
    kAxisTypeButtons = 0,       // keys and mouse buttons, smoothed over time
    kAxisTypeMouseMovement = 1, // mouse or scroll delta, scaled
    kAxisTypeJoystick = 2,      // a joystick axis with a dead zone
};

// One named virtual axis: turns buttons, mouse movement or a joystick axis into a value in [-1, 1].
// Several axes may share a name; the input manager's queries take the strongest.
class InputAxis
{
public:
    static const char* GetTypeString() { return "InputAxis"; }
    static constexpr int kClassVersion = 3;

    InputAxis() : InputAxis("") {}
    explicit InputAxis(std::string_view name);

    const core::string& GetName() const { return m_Name; }
    uint32_t GetNameHash() const { return m_NameHash; }
    // Byte-exact, case-sensitive; the hash is compared first.
    bool Matches(uint32_t nameHash, std::string_view name) const { return m_NameHash == nameHash && m_Name == name; }

    // One frame's step (deltaTime in seconds): reads the manager's keys, mouse and joysticks.
    void Update(const InputManager& input, float deltaTime);
    // Moves value toward 0 by gravity * deltaTime without crossing it.
    void ApplyGravity(float deltaTime);
    void ResetValues() { value = rawValue = 0.0f; }

    // Stored form, version 3; buttons are stored by key name. Defined with the input manager's
    // transfer (InputManagerTransfer.cpp).
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    core::string descriptiveName;
    core::string descriptiveNegativeName;
    int32_t positiveButton = 0; // key codes (KeyNames.h)
    int32_t negativeButton = 0;
    int32_t altPositiveButton = 0;
    int32_t altNegativeButton = 0;
    int32_t joyNum = 0; // 0 all joysticks, 1..11 one of them
    int32_t type = kAxisTypeButtons;
    float value = 0.0f;    // smoothed: what GetAxis answers
    float rawValue = 0.0f; // unsmoothed
    int32_t axis = 0;      // mouse: 0 x, 1 y, 2 scroll y, 3 scroll x; joystick: its axis index
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;

private:
    core::string m_Name;
    uint32_t m_NameHash = 0;

    // Renaming is the manager's: its name index must follow.
    friend class InputManager;
    void SetName(std::string_view name);
    void RecomputeNameHash();
};
