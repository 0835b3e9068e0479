/*
 * Serves script calls for input, screen, cursor and on-screen keyboard by forwarding them to the
 * engine's managers. Arguments are checked and strings converted to UTF-8 first, and results
 * return as plain values, through out references or as new script strings. Input calls that need
 * the input manager raise when it is absent, whereas screen and cursor calls answer zero without
 * their manager. Keyboard calls find the native keyboard through a pointer stored inside the
 * script object, which the constructor helper sets and Destroy clears. Nothing is reachable from
 * scripts until RegisterInputBindings has run.
 */
#include "Runtime/Vortan/InternalCalls/InputBindings.h"

#include <cstring>

#include "Runtime/Platform/iOS/TouchScreenKeyboard.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Input/KeyNames.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingExceptions.h"

namespace
{
constexpr const char* kInvalidKeyCode = "Invalid KeyCode enum.";
constexpr const char* kInvalidMouseButton = "Invalid mouse button index.";
constexpr const char* kTouchIndexOutOfBounds = "Index out of bounds.";

// Input calls run inside the player loop, where the manager exists; before it they raise.
InputManager& Manager()
{
    // Fetched again on every call and not cached, so a call made before the manager exists raises
    // and a later one can succeed.
    InputManager* input = GetInputManager();
    if (input == nullptr)
        RaiseNullException("The input manager is not loaded");
    return *input;
}

// The returned view points into `storage`, not into the script string, so the caller must keep
// `storage` alive and unchanged while the view is in use. That is why each caller declares its own
// local string first.
std::string_view NameOf(ScriptingString* name, core::string& storage)
{
    if (name == nullptr)
        RaiseArgumentNullException("axisName");
    storage = ScriptingStringToUtf8(name);
    return std::string_view(storage.c_str(), storage.size());
}

// Accepts 0 to kMouseButtonCount - 1. The callers add the button to kMouseButtonKeyCode, so an
// unchecked index would silently query the code of some other key.
void CheckMouseButton(int32_t button)
{
    if (button < 0 || button >= kMouseButtonCount)
        RaiseArgumentException("%s", kInvalidMouseButton);
}

bool Input_GetKeyDownInt_Impl(int32_t key)
{
    // Key 0 is answered before the range check and before Manager(), so it gives false even when
    // no input manager is loaded. From 1 up to kKeyCodeCount - 1 the manager is asked; negative
    // codes and kKeyCodeCount itself raise.
    if (key == 0)
        return false;
    if (key < 1 || key >= kKeyCodeCount)
        RaiseArgumentException("%s", kInvalidKeyCode);
    return Manager().GetKeyDown(key);
}

float Input_GetAxis_Impl(ScriptingString* name)
{
    core::string storage;
    // The object expression is evaluated before the argument, so a missing manager is reported
    // ahead of a null name. The view made by NameOf lasts through the call because `storage` lives
    // until the function returns.
    return Manager().GetAxis(NameOf(name, storage));
}

float Input_GetAxisRaw_Impl(ScriptingString* name)
{
    core::string storage;
    return Manager().GetAxisRaw(NameOf(name, storage));
}

bool Input_GetButtonDown_Impl(ScriptingString* name)
{
    core::string storage;
    return Manager().GetButtonDown(NameOf(name, storage));
}

bool Input_GetMouseButton_Impl(int32_t button)
{
    CheckMouseButton(button);
    // Mouse buttons share the key code space: button 2 is looked up as key kMouseButtonKeyCode +
    // 2. This query differs from the Down and Up variants below, which ask for the press or the
    // release alone.
    return Manager().GetKeyOrDownThisFrame(kMouseButtonKeyCode + button);
}

bool Input_GetMouseButtonDown_Impl(int32_t button)
{
    CheckMouseButton(button);
    return Manager().GetKeyDown(kMouseButtonKeyCode + button);
}

bool Input_GetMouseButtonUp_Impl(int32_t button)
{
    CheckMouseButton(button);
    return Manager().GetKeyUp(kMouseButtonKeyCode + button);
}

void Input_INTERNAL_get_mousePosition_Impl(Vector3f& out)
{
    const Vector2f& position = Manager().GetMousePosition();
    // Scripts receive a three-component vector, but the manager tracks only two, so z is always 0.
    out = Vector3f(position.x, position.y, 0.0f);
}

void Input_INTERNAL_get_mouseScrollDelta_Impl(Vector2f& out)
{
    out = Manager().GetScrollDelta();
}

bool Input_get_mousePresent_Impl()
{
    return IsMousePresent();
}

// Kept apart from the touch call so that the raise and its arguments stay off the path that runs
// every frame. Because it never returns, the caller needs no return statement after it.
[[noreturn, gnu::cold]] void RaiseTouchIndexOutOfBounds()
{
    RaiseArgumentException("%s", kTouchIndexOutOfBounds);
}

void Input_INTERNAL_CALL_GetTouch_Impl(int32_t index, Touch& out)
{
    // A negative index turns into one far above the count. Below the count the pool's copy cannot
    // fail, so it is the call's last step (a jump, no frame of its own): a script polls this every
    // frame.
    if (static_cast<uint32_t>(index) >= GetFrameTouchCount()) [[unlikely]]
        RaiseTouchIndexOutOfBounds();
    // Reached only with an index below the current count: with two touches, 0 and 1 get here,
    // while 2 raises, and so does -1, which reads as 4294967295. With no touches every index
    // raises, and `out` is left unwritten.
    GetFrameTouch(static_cast<uint32_t>(index), out);
}

int32_t Input_get_touchCount_Impl()
{
    // The count is unsigned in the pool and signed for scripts. It is the same count that bounds
    // the index in the touch call, so a loop from 0 up to this value stays in range within a
    // frame.
    return static_cast<int32_t>(GetFrameTouchCount());
}

bool Input_get_touchSupported_Impl()
{
    return IsTouchSupported();
}

int32_t Input_get_imeCompositionMode_Impl()
{
    return Manager().GetIMECompositionMode();
}

void Input_set_imeCompositionMode_Impl(int32_t mode)
{
    Manager().SetIMECompositionMode(mode);
}

ScriptingString* Input_get_compositionString_Impl()
{
    // A new script string is made on each read, so the script's copy doesn't change when the
    // composition goes on.
    return ScriptingStringNew(Manager().GetCompositionString().c_str());
}

void Input_INTERNAL_get_compositionCursorPos_Impl(Vector2f& out)
{
    out = Manager().GetCompositionCursorPosition();
}

void Input_INTERNAL_set_compositionCursorPos_Impl(Vector2f& value)
{
    Manager().SetCompositionCursorPosition(value);
}

int32_t Screen_get_width_Impl()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // With no screen manager the size reads as 0 instead of raising, so a script that divides by
    // width or height must allow for zero.
    return screen != nullptr ? screen->GetWidth() : 0;
}

int32_t Screen_get_height_Impl()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetHeight() : 0;
}

float Screen_get_dpi_Impl()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetDPI() : 0.0f;
}

int32_t Cursor_get_lockState_Impl()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // Without a screen manager the state reads as 0, the same number a script would see if the
    // manager itself returned 0.
    return screen != nullptr ? screen->GetCursorLockState() : 0;
}

// --- TouchScreenKeyboard: the script object's m_Ptr holds the engine's keyboard ---

size_t KeyboardPointerOffset(ScriptingObject* self)
{
    // Checked first because the class is read from the object itself. The offset is then looked up
    // by field name, so renaming m_Ptr on the script side makes every keyboard call that takes an
    // object raise.
    if (self == nullptr)
        RaiseNullExceptionObject(self);
    ScriptingField* field = ScriptingClassGetFieldByName(ScriptingObjectGetClass(self), "m_Ptr");
    if (field == nullptr)
        RaiseNullException("TouchScreenKeyboard has no native pointer field");
    return static_cast<size_t>(ScriptingFieldGetOffset(field));
}

TouchScreenKeyboard* KeyboardPointer(ScriptingObject* self, size_t offset)
{
    TouchScreenKeyboard* keyboard = nullptr;
    // The offset counts bytes from the start of the script object. Copying the bytes avoids
    // reading the field through a cast pointer, which would depend on alignment and aliasing
    // rules.
    std::memcpy(&keyboard, reinterpret_cast<char*>(self) + offset, sizeof(keyboard));
    return keyboard;
}

void SetKeyboardPointer(ScriptingObject* self, size_t offset, TouchScreenKeyboard* keyboard)
{
    std::memcpy(reinterpret_cast<char*>(self) + offset, &keyboard, sizeof(keyboard));
}

// Common entry for the calls that need a live keyboard. A null field, as left by Destroy, raises
// here, so those calls can use the reference without a check of their own.
TouchScreenKeyboard& Keyboard(ScriptingObject* self)
{
    TouchScreenKeyboard* keyboard = KeyboardPointer(self, KeyboardPointerOffset(self));
    if (keyboard == nullptr)
        RaiseNullException("The keyboard was destroyed");
    return *keyboard;
}

void TouchScreenKeyboard_InternalConstructorHelper_Impl(ScriptingObject* self, KeyboardConstructorArguments& arguments,
                                                        ScriptingString* text, ScriptingString* textPlaceholder)
{
    // Resolved before anything is shown, so a null object or a missing field raises without
    // leaving a keyboard that no script object owns.
    const size_t offset = KeyboardPointerOffset(self);
    // A null text or placeholder is allowed and becomes an empty string. Both locals must outlive
    // Show, which receives pointers into them.
    const core::string utf8Text = text != nullptr ? ScriptingStringToUtf8(text) : core::string();
    const core::string utf8Placeholder = textPlaceholder != nullptr ? ScriptingStringToUtf8(textPlaceholder) : core::string();
    // Remembered before the field is overwritten. Constructing twice on one object therefore
    // replaces the keyboard: the new one is shown and stored, and only then is the earlier one
    // destroyed.
    TouchScreenKeyboard* previous = KeyboardPointer(self, offset);
    TouchScreenKeyboard* keyboard = TouchScreenKeyboard::Show(utf8Text.c_str(), static_cast<int32_t>(arguments.keyboardType),
                                                              arguments.autocorrection != 0, arguments.multiline != 0,
                                                              arguments.secure != 0, arguments.alert != 0, utf8Placeholder.c_str());
    SetKeyboardPointer(self, offset, keyboard);
    TouchScreenKeyboard::Destroy(previous);
}

void TouchScreenKeyboard_Destroy_Impl(ScriptingObject* self)
{
    const size_t offset = KeyboardPointerOffset(self);
    TouchScreenKeyboard* keyboard = KeyboardPointer(self, offset);
    // Cleared before the keyboard is destroyed, so the field never points at a dead one. A second
    // Destroy finds null and passes that on, while the text and state calls raise from then on.
    SetKeyboardPointer(self, offset, nullptr);
    TouchScreenKeyboard::Destroy(keyboard);
}

ScriptingString* TouchScreenKeyboard_get_text_Impl(ScriptingObject* self)
{
    return ScriptingStringNew(Keyboard(self).GetText().c_str());
}

void TouchScreenKeyboard_set_text_Impl(ScriptingObject* self, ScriptingString* text)
{
    // Null from a script clears the text by setting an empty string; it is not treated as an
    // error.
    Keyboard(self).SetText(text != nullptr ? ScriptingStringToUtf8(text) : core::string());
}

void TouchScreenKeyboard_set_hideInput_Impl(bool hidden)
{
    // Takes no script object: the setting belongs to the keyboard class as a whole, so it can be
    // changed before any keyboard is constructed.
    TouchScreenKeyboard::SetInputHidden(hidden);
}

bool TouchScreenKeyboard_get_active_Impl(ScriptingObject* self)
{
    return Keyboard(self).IsActive();
}

void TouchScreenKeyboard_set_active_Impl(ScriptingObject* self, bool active)
{
    Keyboard(self).SetActive(active);
}

bool TouchScreenKeyboard_get_done_Impl(ScriptingObject* self)
{
    return Keyboard(self).IsDone();
}

bool TouchScreenKeyboard_get_wasCanceled_Impl(ScriptingObject* self)
{
    return Keyboard(self).WasCanceled();
}
} // namespace


// Called by name from the registration list, which builds it from the group name Input, so
// renaming it breaks that list. Each tag declared in the header is paired here with its
// implementation; a new call needs both the declaration and a line here.
void RegisterInputBindings()
{
    RegisterInternalCall<Input_GetKeyDownInt>(&Input_GetKeyDownInt_Impl);
    RegisterInternalCall<Input_GetAxis>(&Input_GetAxis_Impl);
    RegisterInternalCall<Input_GetAxisRaw>(&Input_GetAxisRaw_Impl);
    RegisterInternalCall<Input_GetButtonDown>(&Input_GetButtonDown_Impl);
    RegisterInternalCall<Input_GetMouseButton>(&Input_GetMouseButton_Impl);
    RegisterInternalCall<Input_GetMouseButtonDown>(&Input_GetMouseButtonDown_Impl);
    RegisterInternalCall<Input_GetMouseButtonUp>(&Input_GetMouseButtonUp_Impl);
    RegisterInternalCall<Input_INTERNAL_get_mousePosition>(&Input_INTERNAL_get_mousePosition_Impl);
    RegisterInternalCall<Input_INTERNAL_get_mouseScrollDelta>(&Input_INTERNAL_get_mouseScrollDelta_Impl);
    RegisterInternalCall<Input_get_mousePresent>(&Input_get_mousePresent_Impl);
    RegisterInternalCall<Input_INTERNAL_CALL_GetTouch>(&Input_INTERNAL_CALL_GetTouch_Impl);
    RegisterInternalCall<Input_get_touchCount>(&Input_get_touchCount_Impl);
    RegisterInternalCall<Input_get_touchSupported>(&Input_get_touchSupported_Impl);
    RegisterInternalCall<Input_get_imeCompositionMode>(&Input_get_imeCompositionMode_Impl);
    RegisterInternalCall<Input_set_imeCompositionMode>(&Input_set_imeCompositionMode_Impl);
    RegisterInternalCall<Input_get_compositionString>(&Input_get_compositionString_Impl);
    RegisterInternalCall<Input_INTERNAL_get_compositionCursorPos>(&Input_INTERNAL_get_compositionCursorPos_Impl);
    RegisterInternalCall<Input_INTERNAL_set_compositionCursorPos>(&Input_INTERNAL_set_compositionCursorPos_Impl);
    RegisterInternalCall<Screen_get_width>(&Screen_get_width_Impl);
    RegisterInternalCall<Screen_get_height>(&Screen_get_height_Impl);
    RegisterInternalCall<Cursor_get_lockState>(&Cursor_get_lockState_Impl);
    RegisterInternalCall<Screen_get_dpi>(&Screen_get_dpi_Impl);
    RegisterInternalCall<TouchScreenKeyboard_InternalConstructorHelper>(&TouchScreenKeyboard_InternalConstructorHelper_Impl);
    RegisterInternalCall<TouchScreenKeyboard_Destroy>(&TouchScreenKeyboard_Destroy_Impl);
    RegisterInternalCall<TouchScreenKeyboard_get_text>(&TouchScreenKeyboard_get_text_Impl);
    RegisterInternalCall<TouchScreenKeyboard_set_text>(&TouchScreenKeyboard_set_text_Impl);
    RegisterInternalCall<TouchScreenKeyboard_set_hideInput>(&TouchScreenKeyboard_set_hideInput_Impl);
    RegisterInternalCall<TouchScreenKeyboard_get_active>(&TouchScreenKeyboard_get_active_Impl);
    RegisterInternalCall<TouchScreenKeyboard_set_active>(&TouchScreenKeyboard_set_active_Impl);
    RegisterInternalCall<TouchScreenKeyboard_get_done>(&TouchScreenKeyboard_get_done_Impl);
    RegisterInternalCall<TouchScreenKeyboard_get_wasCanceled>(&TouchScreenKeyboard_get_wasCanceled_Impl);
}
