/*
 * Registers the input, time, screen and on-screen keyboard script types and forwards their members
 * to engine calls. Numbers, flags and strings come straight back from the call, while vectors and
 * touches are written by the engine into a record whose layout matches the script type. Calls for
 * Input, Time and Screen pass no object. A TouchScreenKeyboard is an object with a life: Open
 * constructs it, the constructor has the engine set it up, later calls mostly pass the object, and
 * the finaliser ends it through Destroy.
 */
#include "Scripts/EngineApi/InputApi.h"

#include <bit>
#include <new>

#include "Runtime/Vortan/InternalCalls/InputBindings.h"
#include "Runtime/Vortan/InternalCalls/TimeBindings.h"
#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/EngineApi.h"

using namespace TavixEngine;

// GetTouch lets the engine write straight into the script struct, so a field added, removed or
// resized on one side alone has to stop the build. The test looks at the size and two offsets; the
// order of the remaining fields must be kept in step by hand. Both names are qualified because the
// using directive above makes a plain Touch ambiguous at this scope.
static_assert(sizeof(TavixEngine::Touch) == sizeof(::Touch) && offsetof(TavixEngine::Touch, m_Phase) == offsetof(::Touch, phase) &&
                  offsetof(TavixEngine::Touch, m_AzimuthAngle) == offsetof(::Touch, azimuthAngle),
              "the script Touch is the engine's touch record");
// The constructor reinterprets the packed record bit by bit as the engine's type. Only the size is
// tested, so the order of the five settings has to be kept equal on both sides.
static_assert(sizeof(TouchScreenKeyboard_InternalConstructorHelperArguments) == sizeof(KeyboardConstructorArguments),
              "the keyboard options record is exchanged as is");

VORTAN_ENUM_BEGIN(TavixEngine::TouchPhase, kImage, "TavixEngine", "TouchPhase", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Began);
    VORTAN_ENUM_VALUE(Moved);
    VORTAN_ENUM_VALUE(Stationary);
    VORTAN_ENUM_VALUE(Ended);
    VORTAN_ENUM_VALUE(Canceled);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(TavixEngine::TouchType, kImage, "TavixEngine", "TouchType", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Direct);
    VORTAN_ENUM_VALUE(Indirect);
    VORTAN_ENUM_VALUE(Stylus);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(TavixEngine::IMECompositionMode, kImage, "TavixEngine", "IMECompositionMode", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Auto);
    VORTAN_ENUM_VALUE(On);
    VORTAN_ENUM_VALUE(Off);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(TavixEngine::TouchScreenKeyboardType, kImage, "TavixEngine", "TouchScreenKeyboardType", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Default);
    VORTAN_ENUM_VALUE(ASCIICapable);
    VORTAN_ENUM_VALUE(NumbersAndPunctuation);
    VORTAN_ENUM_VALUE(URL);
    VORTAN_ENUM_VALUE(NumberPad);
    VORTAN_ENUM_VALUE(PhonePad);
    VORTAN_ENUM_VALUE(NamePhonePad);
    VORTAN_ENUM_VALUE(EmailAddress);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(TavixEngine::Touch, kImage, "TavixEngine", "Touch", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_FingerId, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Position, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_RawPosition, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_PositionDelta, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_TimeDelta, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_TapCount, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Phase, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Type, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Pressure, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_MaximumPossiblePressure, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Radius, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_RadiusVariance, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_AltitudeAngle, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_AzimuthAngle, kVortanFieldAttrPrivate);
    // Six getters are registered against fourteen fields; tap count and pressure, for example,
    // have none. Those fields still matter, because each one holds its place in the layout shared
    // with the engine.
    VORTAN_METHOD(GetFingerId, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetPosition, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetPositionDelta, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetDeltaTime, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetPhase, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetTouchType, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Input, kImage, "TavixEngine", "Input", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_STATIC_FIELD(s_Unused, kVortanFieldAttrPrivate);
    // Scripts find this under the C++ name, while the engine call behind it is
    // Input_GetKeyDownInt.
    VORTAN_METHOD(GetKeyDownByCode, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetAxis, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetAxisRaw, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetButtonDown, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetMouseButton, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetMouseButtonDown, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetMouseButtonUp, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_mousePosition, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_mouseScrollDelta, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_mousePresent, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_touchCount, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(GetTouch, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_touches, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_touchSupported, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_imeCompositionMode, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_imeCompositionMode, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_compositionString, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_compositionCursorPos, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_compositionCursorPos, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Time, kImage, "TavixEngine", "Time", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(get_time, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_timeSinceLevelLoad, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_deltaTime, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_unscaledTime, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_unscaledDeltaTime, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    // The one whole number in this class; the other readings are floats.
    VORTAN_METHOD(get_frameCount, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_realtimeSinceStartup, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Screen, kImage, "TavixEngine", "Screen", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(get_width, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_height, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_dpi, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::TouchScreenKeyboard_InternalConstructorHelperArguments, kImage, "TavixEngine",
                   "TouchScreenKeyboard_InternalConstructorHelperArguments", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(keyboardType, kVortanFieldAttrPublic);
    VORTAN_FIELD(autocorrection, kVortanFieldAttrPublic);
    VORTAN_FIELD(multiline, kVortanFieldAttrPublic);
    VORTAN_FIELD(secure, kVortanFieldAttrPublic);
    VORTAN_FIELD(alert, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::TouchScreenKeyboard, kImage, "TavixEngine", "TouchScreenKeyboard",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Ptr, kVortanFieldAttrPrivate);
    VORTAN_FINALIZER();
    // Registered as private: in this file its one caller is the finaliser.
    VORTAN_METHOD(Destroy, kVortanMethodAttrPrivate);
    VORTAN_METHOD(IsSupported, kVortanMethodAttrPublic);
    VORTAN_METHOD(Open, kVortanMethodAttrPublic);
    // This and OpenShort are registered under their own names, not as overloads of Open.
    VORTAN_METHOD(OpenDefault, kVortanMethodAttrPublic);
    VORTAN_METHOD(OpenShort, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_text, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_text, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_hideInput, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_active, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_active, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_done, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_wasCanceled, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

System::Object* Input::s_Unused = nullptr;

// --- Input ----------------------------------------------------------------------------------------------
bool Input::GetKeyDownByCode(int32_t key) { return VortanCallInternal<Input_GetKeyDownInt>(key); }
float Input::GetAxis(System::String* name) { return VortanCallInternal<Input_GetAxis>(name); }
// A separate engine call from GetAxis, not a variation computed here.
float Input::GetAxisRaw(System::String* name) { return VortanCallInternal<Input_GetAxisRaw>(name); }
bool Input::GetButtonDown(System::String* name) { return VortanCallInternal<Input_GetButtonDown>(name); }
// The button index is passed on as given, with no range test on this side; the same goes for the
// two methods below.
bool Input::GetMouseButton(int32_t button) { return VortanCallInternal<Input_GetMouseButton>(button); }
bool Input::GetMouseButtonDown(int32_t button) { return VortanCallInternal<Input_GetMouseButtonDown>(button); }
bool Input::GetMouseButtonUp(int32_t button) { return VortanCallInternal<Input_GetMouseButtonUp>(button); }

// The engine call returns nothing and fills a vector passed by reference, so the result goes
// through a local of the engine's type. The bit cast then changes the type without touching the
// floats: a position of (320, 240, 0) arrives as exactly that. It compiles only while both vector
// types have the same size and can be copied as plain bytes.
Vector3 Input::get_mousePosition()
{
    // Starts at zero, so the value is defined whatever the call writes.
    Vector3f value(0.0f, 0.0f, 0.0f);
    VortanCallInternal<Input_INTERNAL_get_mousePosition>(value);
    return std::bit_cast<Vector3>(value);
}

// Same pattern as get_mousePosition with two components.
Vector2 Input::get_mouseScrollDelta()
{
    Vector2f value(0.0f, 0.0f);
    VortanCallInternal<Input_INTERNAL_get_mouseScrollDelta>(value);
    return std::bit_cast<Vector2>(value);
}

bool Input::get_mousePresent() { return VortanCallInternal<Input_get_mousePresent>(); }
int32_t Input::get_touchCount() { return VortanCallInternal<Input_get_touchCount>(); }

// Both full names matter: inside this class a plain Touch means the script struct, and the leading
// colons reach the engine's.
TavixEngine::Touch Input::GetTouch(int32_t index)
{
    // The engine fills the whole record or raises, and the two records are one layout: it writes
    // straight into the returned value, which is neither zeroed first nor copied out after.
    TavixEngine::Touch touch;
    ::Touch* record = std::launder(reinterpret_cast<::Touch*>(&touch));
    // If the call raises, control leaves here and the unfilled record is never returned.
    VortanCallInternal<Input_INTERNAL_CALL_GetTouch>(index, *record);
    return touch;
}

// Builds a new array on each call, so a caller should fetch it once and keep it while looping.
// With three touches it makes four engine calls, one for the count and three for the records, plus
// one allocation. GetTouch with get_touchCount reads the same data without the array.
System::ArrayOf<TavixEngine::Touch>* Input::get_touches()
{
    // Read once, so the array length and the loop bound cannot differ. A count of zero skips the
    // loop and gives an empty array. If a GetTouch call raises midway, the exception leaves this
    // method and no partly filled array is returned.
    const int32_t count = get_touchCount();
    auto* touches = System::ArrayOf<TavixEngine::Touch>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*touches)[i] = GetTouch(i);
    return touches;
}

bool Input::get_touchSupported() { return VortanCallInternal<Input_get_touchSupported>(); }

IMECompositionMode Input::get_imeCompositionMode()
{
    // The number is cast without a check, so the script enum has to use the engine's numbering;
    // the setter relies on the same match in the other direction.
    return static_cast<IMECompositionMode>(VortanCallInternal<Input_get_imeCompositionMode>());
}

void Input::set_imeCompositionMode(IMECompositionMode mode)
{
    VortanCallInternal<Input_set_imeCompositionMode>(static_cast<int32_t>(mode));
}

System::String* Input::get_compositionString() { return VortanCallInternal<Input_get_compositionString>(); }

// Read the same way as get_mouseScrollDelta: a zeroed local, filled by the engine, then recast.
Vector2 Input::get_compositionCursorPos()
{
    Vector2f value(0.0f, 0.0f);
    VortanCallInternal<Input_INTERNAL_get_compositionCursorPos>(value);
    return std::bit_cast<Vector2>(value);
}

void Input::set_compositionCursorPos(Vector2 position)
{
    // The engine call takes its own vector type, so the script value is first converted into a
    // local. The caller's position is a by-value copy and stays untouched.
    Vector2f value = std::bit_cast<Vector2f>(position);
    VortanCallInternal<Input_INTERNAL_set_compositionCursorPos>(value);
}

// --- Time and Screen ------------------------------------------------------------------------------------
float Time::get_time() { return VortanCallInternal<Time_get_time>(); }
// Every reading in this group is a fresh engine call and nothing is cached here. Code that needs
// one consistent value across several sums should read it once into a local.
float Time::get_timeSinceLevelLoad() { return VortanCallInternal<Time_get_timeSinceLevelLoad>(); }
float Time::get_deltaTime() { return VortanCallInternal<Time_get_deltaTime>(); }
float Time::get_unscaledTime() { return VortanCallInternal<Time_get_unscaledTime>(); }
// A separate engine reading; it is not worked out here from get_deltaTime and some scale.
float Time::get_unscaledDeltaTime() { return VortanCallInternal<Time_get_unscaledDeltaTime>(); }
int32_t Time::get_frameCount() { return VortanCallInternal<Time_get_frameCount>(); }
float Time::get_realtimeSinceStartup() { return VortanCallInternal<Time_get_realtimeSinceStartup>(); }

int32_t Screen::get_width() { return VortanCallInternal<Screen_get_width>(); }
int32_t Screen::get_height() { return VortanCallInternal<Screen_get_height>(); }
float Screen::get_dpi() { return VortanCallInternal<Screen_get_dpi>(); }

// --- TouchScreenKeyboard --------------------------------------------------------------------------------
TouchScreenKeyboard_InternalConstructorHelperArguments
TouchScreenKeyboard::PackArguments(TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline,
                                   bool secure, bool alert)
{
    // The braces set every field to zero, so none is left indeterminate when the record is
    // reinterpreted as the engine's.
    TouchScreenKeyboard_InternalConstructorHelperArguments arguments{};
    arguments.keyboardType = static_cast<uint32_t>(keyboardType);
    // Each flag is stored as the number 1 or 0, which gives the engine two possible values only.
    // For OpenShort with autocorrection on and multiline off, the four flags become 1, 0, 0, 0.
    arguments.autocorrection = autocorrection ? 1u : 0u;
    arguments.multiline = multiline ? 1u : 0u;
    arguments.secure = secure ? 1u : 0u;
    arguments.alert = alert ? 1u : 0u;
    return arguments;
}

// m_Ptr is null before the engine is called, so it holds no stray address if the helper raises.
// The object passes itself to the helper, which is why the engine call belongs in the constructor
// and a keyboard has no separate start step.
TouchScreenKeyboard::TouchScreenKeyboard(System::String* text, TouchScreenKeyboardType keyboardType,
                                         bool autocorrection, bool multiline, bool secure, bool alert,
                                         System::String* textPlaceholder)
    : m_Ptr(nullptr)
{
    // Five settings travel in one record, packed by PackArguments and recast to the engine's type.
    // A new setting needs a field in both records, a line in PackArguments and a registered field
    // above.
    KeyboardConstructorArguments arguments =
        std::bit_cast<KeyboardConstructorArguments>(PackArguments(keyboardType, autocorrection, multiline, secure, alert));
    // The two strings are not part of the record and go as arguments of their own, text before
    // placeholder.
    VortanCallInternal<TouchScreenKeyboard_InternalConstructorHelper>(this, arguments, text, textPlaceholder);
}

void TouchScreenKeyboard::Destroy() { VortanCallInternal<TouchScreenKeyboard_Destroy>(this); }

// Ties the engine keyboard's life to this object: once scripts no longer reference it, the
// collector may run this and destroy the keyboard. Keep a reference for as long as the keyboard is
// needed.
void TouchScreenKeyboard::Finalize()
{
    // The base finaliser does nothing; an exception of Destroy still leaves through here.
    Destroy();
}

// Decides from the platform number alone: 8 gives true, 9 gives false. It does not ask whether a
// keyboard is open or could be opened at this moment.
bool TouchScreenKeyboard::IsSupported()
{
    switch (Application::get_platform())
    {
        case 8: case 11: case 23: case 26: case 30: case 31: return true;
        // A platform number not listed above counts as unsupported, so a new platform with such a
        // keyboard has to be added to the list.
        default: return false;
    }
}

// Makes a new object for each call, and the constructor does the engine work. IsSupported is not
// consulted here, so a caller that depends on the answer asks for it first.
TouchScreenKeyboard* TouchScreenKeyboard::Open(System::String* text, TouchScreenKeyboardType keyboardType,
                                               bool autocorrection, bool multiline, bool secure, bool alert,
                                               System::String* textPlaceholder)
{
    return VortanNew<TouchScreenKeyboard>(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
}

TouchScreenKeyboard* TouchScreenKeyboard::OpenDefault(System::String* text, TouchScreenKeyboardType keyboardType,
                                                      bool autocorrection, bool multiline, bool secure)
{
    // Fixes alert to false and passes the caller's other choices through.
    return Open(text, keyboardType, autocorrection, multiline, secure, false, System::String::Empty());
}

TouchScreenKeyboard* TouchScreenKeyboard::OpenShort(System::String* text, TouchScreenKeyboardType keyboardType,
                                                    bool autocorrection, bool multiline)
{
    // Fixes secure as well as alert to false. It calls Open directly, so a change to the defaults
    // in OpenDefault does not reach it.
    return Open(text, keyboardType, autocorrection, multiline, false, false, System::String::Empty());
}

System::String* TouchScreenKeyboard::get_text() { return VortanCallInternal<TouchScreenKeyboard_get_text>(this); }
// Replaces the text through the engine; no copy is kept in this object, so get_text always asks
// again.
void TouchScreenKeyboard::set_text(System::String* text) { VortanCallInternal<TouchScreenKeyboard_set_text>(this, text); }
// The only call in this group that does not pass the object, so the setting is not tied to the
// keyboard it is called on.
void TouchScreenKeyboard::set_hideInput(bool hidden) { VortanCallInternal<TouchScreenKeyboard_set_hideInput>(hidden); }
bool TouchScreenKeyboard::get_active() { return VortanCallInternal<TouchScreenKeyboard_get_active>(this); }
void TouchScreenKeyboard::set_active(bool active) { VortanCallInternal<TouchScreenKeyboard_set_active>(this, active); }
// A separate query from get_wasCanceled, and nothing here relates the two. Code that treats a
// cancelled entry differently has to read both.
bool TouchScreenKeyboard::get_done() { return VortanCallInternal<TouchScreenKeyboard_get_done>(this); }
bool TouchScreenKeyboard::get_wasCanceled() { return VortanCallInternal<TouchScreenKeyboard_get_wasCanceled>(this); }
