/*
 * Declares the script-callable functions for input, screen, cursor and on-screen keyboard, each as
 * a tag joined to a managed signature and a native function type. The source file registers an
 * implementation under each tag, so the three must be changed together. Two short-lived macros
 * supply the class prefix for the larger groups and are undefined after use, which keeps them out
 * of files that include this one.
 */
#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Platform/iOS/TouchPool.h"
#include "Runtime/Objects/ScriptingTypes.h"

// Keys, mouse, axes, touches and text composition ("TavixEngine.Input"), the screen's size and the
// cursor lock. Main thread: the values are the current frame's.
#define TAVIX_INPUT_CALL(Tag, Name, Signature) VORTAN_DECLARE_INTERNAL_CALL(Tag, "TavixEngine.Input::" Name, Signature)
// Adjacent literals join into the full managed name: this line yields
// "TavixEngine.Input::GetKeyDownInt(System.Int32)". Managed by-reference parameters (&) appear as
// C++ references, strings as ScriptingString pointers that may be null, and the composition mode
// enum as int32_t.
TAVIX_INPUT_CALL(Input_GetKeyDownInt, "GetKeyDownInt(System.Int32)", bool(int32_t key))
TAVIX_INPUT_CALL(Input_GetAxis, "GetAxis(System.String)", float(ScriptingString* name))
TAVIX_INPUT_CALL(Input_GetAxisRaw, "GetAxisRaw(System.String)", float(ScriptingString* name))
TAVIX_INPUT_CALL(Input_GetButtonDown, "GetButtonDown(System.String)", bool(ScriptingString* name))
TAVIX_INPUT_CALL(Input_GetMouseButton, "GetMouseButton(System.Int32)", bool(int32_t button))
TAVIX_INPUT_CALL(Input_GetMouseButtonDown, "GetMouseButtonDown(System.Int32)", bool(int32_t button))
TAVIX_INPUT_CALL(Input_GetMouseButtonUp, "GetMouseButtonUp(System.Int32)", bool(int32_t button))
TAVIX_INPUT_CALL(Input_INTERNAL_get_mousePosition, "INTERNAL_get_mousePosition(TavixEngine.Vector3&)", void(Vector3f& out))
TAVIX_INPUT_CALL(Input_INTERNAL_get_mouseScrollDelta, "INTERNAL_get_mouseScrollDelta(TavixEngine.Vector2&)", void(Vector2f& out))
TAVIX_INPUT_CALL(Input_get_mousePresent, "get_mousePresent()", bool())
TAVIX_INPUT_CALL(Input_INTERNAL_CALL_GetTouch, "INTERNAL_CALL_GetTouch(System.Int32,TavixEngine.Touch&)", void(int32_t index, Touch& out))
TAVIX_INPUT_CALL(Input_get_touchCount, "get_touchCount()", int32_t())
TAVIX_INPUT_CALL(Input_get_touchSupported, "get_touchSupported()", bool())
TAVIX_INPUT_CALL(Input_get_imeCompositionMode, "get_imeCompositionMode()", int32_t())
TAVIX_INPUT_CALL(Input_set_imeCompositionMode, "set_imeCompositionMode(TavixEngine.IMECompositionMode)", void(int32_t mode))
TAVIX_INPUT_CALL(Input_get_compositionString, "get_compositionString()", ScriptingString*())
TAVIX_INPUT_CALL(Input_INTERNAL_get_compositionCursorPos, "INTERNAL_get_compositionCursorPos(TavixEngine.Vector2&)", void(Vector2f& out))
TAVIX_INPUT_CALL(Input_INTERNAL_set_compositionCursorPos, "INTERNAL_set_compositionCursorPos(TavixEngine.Vector2&)", void(Vector2f& value))
#undef TAVIX_INPUT_CALL

VORTAN_DECLARE_INTERNAL_CALL(Screen_get_width, "TavixEngine.Screen::get_width()", int32_t())
VORTAN_DECLARE_INTERNAL_CALL(Screen_get_height, "TavixEngine.Screen::get_height()", int32_t())
VORTAN_DECLARE_INTERNAL_CALL(Screen_get_dpi, "TavixEngine.Screen::get_dpi()", float())
VORTAN_DECLARE_INTERNAL_CALL(Cursor_get_lockState, "TavixEngine.Cursor::get_lockState()", int32_t())

// The on-screen keyboard: the engine's TouchScreenKeyboard over the shell's keyboard.
struct KeyboardConstructorArguments
{
    // The script side passes its own argument structure by reference, so the order and width of
    // these fields are a shared layout. Inserting, reordering or resizing one makes the fields
    // after it read the wrong bytes.
    uint32_t keyboardType;
    uint32_t autocorrection; // each flag: nonzero is true
    uint32_t multiline;
    uint32_t secure;
    // Last of five 32-bit fields, at byte offset 16, which makes the structure 20 bytes with no
    // padding.
    uint32_t alert;
};
// Same scheme as the input macro, with the keyboard class as prefix.
#define TAVIX_KEYBOARD_CALL(Tag, Name, Signature)                                                               \
    VORTAN_DECLARE_INTERNAL_CALL(Tag, "TavixEngine.TouchScreenKeyboard::" Name, Signature)
// Instance methods carry their object as an extra first parameter, `self`, that the managed
// signature doesn't list: "Destroy()" takes none there and one here. Only set_hideInput has no
// `self`, being static. The constructor helper also takes the argument structure declared above.
TAVIX_KEYBOARD_CALL(TouchScreenKeyboard_Destroy, "Destroy()", void(ScriptingObject* self))
TAVIX_KEYBOARD_CALL(TouchScreenKeyboard_InternalConstructorHelper,
                    "TouchScreenKeyboard_InternalConstructorHelper(TavixEngine.TouchScreenKeyboard_InternalConstructorHelperArguments&,"
                    "System.String,System.String)",
                    void(ScriptingObject* self, KeyboardConstructorArguments& arguments, ScriptingString* text,
                         ScriptingString* textPlaceholder))
TAVIX_KEYBOARD_CALL(TouchScreenKeyboard_get_text, "get_text()", ScriptingString*(ScriptingObject* self))
TAVIX_KEYBOARD_CALL(TouchScreenKeyboard_set_text, "set_text(System.String)", void(ScriptingObject* self, ScriptingString* text))
TAVIX_KEYBOARD_CALL(TouchScreenKeyboard_set_hideInput, "set_hideInput(System.Boolean)", void(bool hidden))
TAVIX_KEYBOARD_CALL(TouchScreenKeyboard_get_active, "get_active()", bool(ScriptingObject* self))
TAVIX_KEYBOARD_CALL(TouchScreenKeyboard_set_active, "set_active(System.Boolean)", void(ScriptingObject* self, bool active))
TAVIX_KEYBOARD_CALL(TouchScreenKeyboard_get_done, "get_done()", bool(ScriptingObject* self))
TAVIX_KEYBOARD_CALL(TouchScreenKeyboard_get_wasCanceled, "get_wasCanceled()", bool(ScriptingObject* self))
#undef TAVIX_KEYBOARD_CALL
