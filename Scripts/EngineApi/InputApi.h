/*
 * Declares the types through which scripts read touches, mouse, axes, clocks and screen size, and
 * open an on-screen keyboard. Input, Time and Screen carry no per-object data and are used through
 * static functions, while a TouchScreenKeyboard is an instance tied to an engine keyboard by its
 * pointer. Touch and the keyboard's options record are plain data shared with the engine, so the
 * order and width of their fields matter as much as their names.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/Vector2.h"
#include "Scripts/EngineApi/Vector3.h"

// The frame's input, clocks and screen as scripts see them: almost every member is one engine call.
namespace TavixEngine
{
// The numbers are what the engine stores in Touch::m_Phase, and the fixed 32-bit base keeps that
// field at four bytes. Renumbering would make scripts misread touches without any compile error.
enum class TouchPhase : int32_t
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Canceled = 4,
};

enum class TouchType : int32_t
{
    Direct = 0,
    Indirect = 1,
    Stylus = 2,
};

enum class IMECompositionMode : int32_t
{
    Auto = 0,
    On = 1,
    Off = 2,
};

enum class TouchScreenKeyboardType : int32_t
{
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
};
} // namespace TavixEngine
// The namespace is closed around these four lines so that the macro expands at global scope, with
// each enum already complete.
VORTAN_DECLARE_ENUM(TavixEngine::TouchPhase)
VORTAN_DECLARE_ENUM(TavixEngine::TouchType)
VORTAN_DECLARE_ENUM(TavixEngine::IMECompositionMode)
VORTAN_DECLARE_ENUM(TavixEngine::TouchScreenKeyboardType)

namespace TavixEngine
{
// One touch as the engine fills it, byte for byte (the engine's Touch record).
struct Touch
{
    VORTAN_STRUCT(Touch)

    int32_t GetFingerId() const { return m_FingerId; }
    Vector2 GetPosition() const { return m_Position; }
    Vector2 GetPositionDelta() const { return m_PositionDelta; }
    float GetDeltaTime() const { return m_TimeDelta; }
    TouchPhase GetPhase() const { return m_Phase; }
    TouchType GetTouchType() const { return m_Type; }

    int32_t m_FingerId;
    Vector2 m_Position;
    // No assert names this field, yet its place is pinned: it fills bytes 12 to 19, between
    // m_Position and m_PositionDelta.
    Vector2 m_RawPosition;
    Vector2 m_PositionDelta;
    float m_TimeDelta;
    int32_t m_TapCount;
    TouchPhase m_Phase;
    TouchType m_Type;
    // The six floats from here on fill bytes 44 to 67. The size assert notices one added or
    // removed, but their order is held by this declaration alone.
    float m_Pressure;
    float m_MaximumPossiblePressure;
    float m_Radius;
    float m_RadiusVariance;
    float m_AltitudeAngle;
    float m_AzimuthAngle;
};
// Three Vector2 fields of 8 bytes and eleven 4-byte fields: 24 + 44 = 68, with no padding.
static_assert(sizeof(Touch) == 68, "the engine copies 68 bytes into a Touch");
// Size alone would not reveal two swapped fields, so the offsets that the getters read are checked
// too; m_FingerId is at 0 as the first member.
static_assert(offsetof(Touch, m_Position) == 4 && offsetof(Touch, m_PositionDelta) == 20 &&
                  offsetof(Touch, m_TimeDelta) == 28 && offsetof(Touch, m_Phase) == 36 && offsetof(Touch, m_Type) == 40,
              "Touch has the engine's byte layout");

class Input : public System::Object
{
    VORTAN_CLASS(Input, System::Object)

public:
    static bool GetKeyDownByCode(int32_t key);
    static float GetAxis(System::String* name);
    static float GetAxisRaw(System::String* name);
    static bool GetButtonDown(System::String* name);
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButtonUp(int32_t button);
    static Vector3 get_mousePosition();
    static Vector2 get_mouseScrollDelta();
    static bool get_mousePresent();
    static int32_t get_touchCount();
    // The touch is returned by value, so the caller holds its own copy, which does not follow
    // later changes.
    static Touch GetTouch(int32_t index);
    static System::ArrayOf<Touch>* get_touches();
    static bool get_touchSupported();
    static IMECompositionMode get_imeCompositionMode();
    static void set_imeCompositionMode(IMECompositionMode mode);
    static System::String* get_compositionString();
    static Vector2 get_compositionCursorPos();
    static void set_compositionCursorPos(Vector2 position);

    static System::Object* s_Unused; // null; the class keeps it for stored data that names it
};

// The clocks are floats with 24 significant bits, so fine steps vanish as a value grows: from
// 131072 up, neighbouring values are 1/64 apart. For short intervals the delta values are more
// exact than the difference of two late readings.
class Time : public System::Object
{
    VORTAN_CLASS(Time, System::Object)

public:
    static float get_time();
    static float get_timeSinceLevelLoad();
    static float get_deltaTime();
    static float get_unscaledTime();
    static float get_unscaledDeltaTime();
    static int32_t get_frameCount();
    static float get_realtimeSinceStartup();
};

class Screen : public System::Object
{
    VORTAN_CLASS(Screen, System::Object)

public:
    static int32_t get_width();
    static int32_t get_height();
    static float get_dpi();
};

// The on-screen keyboard's options as the engine takes them: each flag 0 or 1.
struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    VORTAN_STRUCT(TouchScreenKeyboard_InternalConstructorHelperArguments)

    uint32_t keyboardType;
    // Each flag takes a whole 32-bit word instead of a bool, which makes the record five equal
    // words, 20 bytes.
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};

class TouchScreenKeyboard : public System::Object
{
    VORTAN_CLASS(TouchScreenKeyboard, System::Object)

public:
    TouchScreenKeyboard() = default;
    TouchScreenKeyboard(System::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline,
                        bool secure, bool alert, System::String* textPlaceholder);

    // The options record the constructor hands to the engine.
    static TouchScreenKeyboard_InternalConstructorHelperArguments PackArguments(TouchScreenKeyboardType keyboardType,
                                                                               bool autocorrection, bool multiline,
                                                                               bool secure, bool alert);
    void Destroy();
    void Finalize();
    static bool IsSupported();
    static TouchScreenKeyboard* Open(System::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                     bool multiline, bool secure, bool alert, System::String* textPlaceholder);
    // Has no alert or textPlaceholder parameter, and OpenShort drops secure as well; a caller that
    // needs to choose those uses Open.
    static TouchScreenKeyboard* OpenDefault(System::String* text, TouchScreenKeyboardType keyboardType,
                                            bool autocorrection, bool multiline, bool secure);
    static TouchScreenKeyboard* OpenShort(System::String* text, TouchScreenKeyboardType keyboardType,
                                          bool autocorrection, bool multiline);
    System::String* get_text();
    void set_text(System::String* text);
    // Static, unlike set_text or set_active: the setting belongs to no single keyboard object.
    static void set_hideInput(bool hidden);
    bool get_active();
    void set_active(bool active);
    bool get_done();
    bool get_wasCanceled();

    void* m_Ptr; // the engine's keyboard; written by the engine
};
} // namespace TavixEngine
