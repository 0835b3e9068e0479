#pragma once

// The input manager: key, mouse and joystick state and the virtual axes.
//   InputManager.h/.cpp          state, per-frame steps, axis queries, default axes
//   InputManagerTransfer.cpp     stored form ("m_Axes")
//   InputAxis.h/.cpp             one axis and its per-frame update
//   KeyNames.h/.cpp              key codes and their names

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/Input/InputAxis.h"
#include "Runtime/Player/Input/KeyNames.h"

// One bit per key code, in 32-bit words (bit k in word k / 32). Codes outside 0..569 are never
// written and read as clear.
class KeyCodeBits
{
public:
    static constexpr int kWordCount = (kKeyCodeCount + 31) / 32;

    bool Test(int code) const
    {
        return InRange(code) && (m_Words[static_cast<unsigned>(code) / 32] & Bit(code)) != 0;
    }
    void Set(int code)
    {
        if (InRange(code))
            m_Words[static_cast<unsigned>(code) / 32] |= Bit(code);
    }
    void Reset(int code)
    {
        if (InRange(code))
            m_Words[static_cast<unsigned>(code) / 32] &= ~Bit(code);
    }
    void Clear() { m_Words = {}; }

private:
    static bool InRange(int code) { return static_cast<unsigned>(code) < static_cast<unsigned>(kKeyCodeCount); }
    static uint32_t Bit(int code) { return uint32_t(1) << (static_cast<unsigned>(code) % 32); }

    std::array<uint32_t, kWordCount> m_Words{};
};

// All input state of the engine, in manager slot 1. Main thread only.
class InputManager : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(InputManager, GlobalGameManager)
    TAVIX_DECLARE_TRANSFER(InputManager)

public:
    static constexpr int kClassVersion = 2;
    // List 0 is the strongest value of every joystick; lists 1..11 are the joysticks.
    static constexpr int kJoystickListCount = 12;
    static constexpr int kJoystickAxisCount = 28;

    using AxisList = std::vector<InputAxis, LabelAllocator<InputAxis>>;

    InputManager(MemoryLabel label, ObjectCreationMode mode);

    // Keys and buttons by code; codes outside 0..569 are ignored.
    void SetKeyState(int code, bool pressed);
    bool GetKey(int code) const { return m_KeyHeld.Test(code); }
    bool GetKeyDown(int code) const { return m_KeyDownThisFrame.Test(code); }
    bool GetKeyUp(int code) const { return m_KeyUpThisFrame.Test(code); }
    // Held, or went down this frame (a press and release within one frame still counts).
    bool GetKeyOrDownThisFrame(int code) const { return GetKey(code) || GetKeyDown(code); }
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;

    // Joystick 0..11 and axis 0..27, compared unsigned: anything else reads 0 and is ignored on write.
    float GetJoystickPosition(int joystick, int axis) const;
    void SetJoystickPosition(int joystick, int axis, float value);

    // Pixels, origin bottom-left.
    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    const Vector2f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector2f& delta) { m_MouseDelta = delta; }
    const Vector2f& GetScrollDelta() const { return m_ScrollDelta; }
    void SetScrollDelta(const Vector2f& delta) { m_ScrollDelta = delta; }

    // Virtual axes by name (byte-exact): the strongest value among the axes of that name, 0 when
    // none. Lookups go through an index of the names, rebuilt after the axis list changes.
    float GetAxis(std::string_view name) const;
    // As GetAxis, over the raw values of button axes (mouse and joystick axes answer their value).
    float GetAxisRaw(std::string_view name) const;
    // Whether a button axis of that name has one of its keys down this frame.
    bool GetButtonDown(std::string_view name) const;
    const AxisList& GetAxes() const { return m_Axes; }
    // An axis to edit (its name is fixed), or null out of range.
    InputAxis* GetAxisAt(size_t index) { return index < m_Axes.size() ? &m_Axes[index] : nullptr; }
    // Appends an axis with the default settings.
    InputAxis& AddAxis(std::string_view name);
    void RemoveAllAxes();
    void AddDefaultAxes();
    void AddDefaultUIAxes();

    // Every axis value, key bit, joystick axis and mouse delta to 0 (the mouse position stays).
    void ResetInputState();
    // Player-loop slot 23: aggregates the joysticks, then updates every axis with the frame's delta
    // time in seconds.
    void ProcessInput(float deltaTime);
    // Player-loop slot 88: the per-frame key bits and the deltas end.
    void InputEndFrame();

    void Reset() override;
    void CheckConsistency() override { ResetInputState(); }

    // Text composition: stored and answered as set (nothing on this platform fills it).
    const core::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(std::string_view text) { m_CompositionString.assign(text.data(), text.size()); }
    const Vector2f& GetCompositionCursorPosition() const { return m_CompositionCursorPosition; }
    void SetCompositionCursorPosition(const Vector2f& position) { m_CompositionCursorPosition = position; }
    int GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int mode) { m_IMECompositionMode = mode; }

    bool GetResetRequested() const { return m_ResetRequested; }
    void SetResetRequested(bool requested) { m_ResetRequested = requested; }
    // The player quits or unloads after the current frame; the player's clean-up raises both.
    bool GetQuitRequested() const { return m_QuitRequested; }
    void SetQuitRequested(bool requested) { m_QuitRequested = requested; }
    bool GetUnloadRequested() const { return m_UnloadRequested; }
    void SetUnloadRequested(bool requested) { m_UnloadRequested = requested; }
    bool GetTouchesDriveMouse() const { return m_TouchesDriveMouse; }

private:
    template <class TransferFunction>
    void TransferAxes(TransferFunction& transfer);
    void AddDefaultAxis(const char* name, int type, const char* positive, const char* negative, const char* altPositive,
                        const char* altNegative, float gravity, float dead, float sensitivity, bool snap, int axis,
                        bool invert);
    // The first axis of that name, or -1; the others follow through m_NextAxisOfName.
    int FindFirstAxis(std::string_view name) const;
    void RebuildAxisIndex() const;
    float StrongestAxisValue(std::string_view name, bool raw) const;

    // Name index: an open-addressed table of the distinct names (size a power of two, at most half
    // full), each slot the first axis of its name; later axes of a name are chained in list order.
    struct AxisNameSlot
    {
        size_t hash;
        int32_t firstAxis; // -1: empty
        int32_t lastAxis;
    };

    AxisList m_Axes;
    mutable std::vector<AxisNameSlot, LabelAllocator<AxisNameSlot>> m_AxisNameTable;
    mutable std::vector<int32_t, LabelAllocator<int32_t>> m_NextAxisOfName;
    mutable bool m_AxisIndexStale = true;
    KeyCodeBits m_KeyHeld;
    KeyCodeBits m_KeyDownThisFrame;
    KeyCodeBits m_KeyUpThisFrame;
    Vector2f m_MouseDelta{0.0f, 0.0f};
    Vector2f m_ScrollDelta{0.0f, 0.0f};
    Vector2f m_MousePosition{0.0f, 0.0f};
    std::array<std::array<float, kJoystickAxisCount>, kJoystickListCount> m_JoystickAxes{};
    core::string m_CompositionString;
    Vector2f m_CompositionCursorPosition{0.0f, 0.0f};
    bool m_ResetRequested = false;
    int32_t m_IMECompositionMode = 0;
    bool m_UnloadRequested = false;
    bool m_QuitRequested = false;
    bool m_TouchesDriveMouse = true;
};

// The manager of slot 1, or null while the slot is empty. Main thread.
InputManager* GetInputManager();

// Player-loop slot 44: remembers the reset request of the frame's start.
void InputRecordResetRequested();
// Player-loop slot 91: resets the input state when a reset was requested during this frame.
void InputResetIfRequested();
