/*
 * Opens and closes a GUI pass and gives scripts access to the engine's GUI state. BeginGUI stores
 * the skin mode and instance ID in statics, which GetDefaultSkin and EndGUI read later, so the two
 * calls must come in that order around the controls. A pass ends through EndGUI, or through
 * EndGUIFromException when an exit exception stopped it. Most other GUIUtility methods forward to
 * engine bindings. The rest looks up the GUI target attribute of a method and sets the starting
 * values of a field's state.
 */
#include "Scripts/EngineApi/GUIUtility.h"

#include "Platform/ScriptRuntime/VortanMetadata.h"
#include "Platform/ScriptRuntime/VortanReflection.h"
#include "Runtime/Vortan/InternalCalls/ImmediateGuiBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Event.h"
#include "Scripts/EngineApi/GUI.h"
#include "Scripts/EngineApi/GUILayoutUtility.h"

// Sealed, which lets IsExitGUIException compare the exact class without missing a derived one.
VORTAN_CLASS_BEGIN(TavixEngine::GUIExitException, TavixEngine::kImage, "TavixEngine", "GUIExitException",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::GUITargetAttribute, TavixEngine::kImage, "TavixEngine", "GUITargetAttribute",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(targetDisplayMask, kVortanFieldAttrPublic);
    VORTAN_METHOD(GetGUITargetAttrValue, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::GUIUtility, TavixEngine::kImage, "TavixEngine", "GUIUtility", kVortanTypeAttrPublic)
    VORTAN_STATIC_FIELD(s_SkinMode, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_InstanceID, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_ExitingGUI, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_ScreenOffset, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_FocusFlag, kVortanFieldAttrPrivate);
    VORTAN_METHOD(BeginGUI, kVortanMethodAttrPrivate);
    VORTAN_METHOD(EndGUI, kVortanMethodAttrPrivate);
    VORTAN_METHOD(EndGUIFromException, kVortanMethodAttrPrivate);
    VORTAN_METHOD(IsExitGUIException, kVortanMethodAttrPrivate);
    VORTAN_METHOD(EnsureInGUIPass, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Internal_GetGUIDepth, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetDefaultSkin, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Internal_GetDefaultSkin, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetControlID, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_hotControl, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(Internal_GetHotControl, kVortanMethodAttrPrivate);
    VORTAN_METHOD(get_keyboardControl, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_pixelsPerPoint, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(Internal_GetPixelsPerPoint, kVortanMethodAttrPrivate);
    VORTAN_METHOD(get_systemCopyBuffer, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_systemCopyBuffer, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(SetExitingGUI, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Internal_ExitGUI, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::GuiFieldState, TavixEngine::kImage, "TavixEngine", "GuiFieldState", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Target, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_ControlID, kVortanFieldAttrPrivate);
    // Starts as the shared none style and not as null.
    VORTAN_FIELD(m_Style, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Flags, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Kind, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_ScrollOffset, kVortanFieldAttrPrivate);
    // Each state gets a GUIContent of its own, so editing one field's content leaves the others
    // alone.
    VORTAN_FIELD(m_Content, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Value, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Selection, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Cursor, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Extra, kVortanFieldAttrPrivate);
    // Starts at -1 while the other integers start at 0, so an untouched state can be told from one
    // at index 0.
    VORTAN_FIELD(m_LastIndex, kVortanFieldAttrPrivate);
VORTAN_CLASS_END()

namespace
{
// Instance methods, public and non-public.
constexpr int32_t kInstanceMethodFlags =
    System::Reflection::kBindingInstance | System::Reflection::kBindingPublic | System::Reflection::kBindingNonPublic;
// Kept apart from 0, which is the result for an attribute that is present but has no integer as
// its first argument.
constexpr int32_t kNoTargetAttribute = -1;
} // namespace

namespace TavixEngine
{
int32_t GUIUtility::s_SkinMode = 0;
// Links the two ends of a pass: BeginGUI sets it and EndGUI uses it to find the layout record
// again.
int32_t GUIUtility::s_InstanceID = 0;
bool GUIUtility::s_ExitingGUI = false;
Vector2 GUIUtility::s_ScreenOffset{0.0f, 0.0f};
bool GUIUtility::s_FocusFlag = false;

// --- The GUI pass -----------------------------------------------------------------------------------
void GUIUtility::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
{
    // Stored before anything else because GetDefaultSkin reads it; a default skin requested
    // further down must match this pass.
    s_SkinMode = skinMode;
    s_InstanceID = instanceID;
    GUI::set_skin(nullptr);
    SetExitingGUI(false);
    // An integer used as a flag: any non-zero value turns layout on. The record is selected before
    // BeginLayout so that layout starts on this instance's record.
    if (useGUILayout != 0)
    {
        GUILayoutUtility::SelectRecord(instanceID, false);
        GUILayoutUtility::BeginLayout(instanceID);
    }
    // Cleared last, so the controls start from false whatever the calls above did to the flag.
    GUI::set_changed(false);
}

void GUIUtility::EndGUI(int32_t layoutType)
{
    // Internal_ExitGUI runs once on either route, in the handler or after the block. The normal
    // call stays outside the try, since an exception from it would otherwise trigger a second
    // exit.
    try
    {
        Event* current = Event::get_current();
        if (current == nullptr)
            VortanThrow<System::NullReferenceException>("Object reference not set to an instance of an object");
        // Layout is computed only during the layout event. With kLayoutClamped and a repaint
        // event, for example, neither function runs. A type that is none of the three named
        // constants also runs nothing.
        if (layoutType != kLayoutNone && current->get_type() == Event::kLayout)
        {
            if (layoutType == kLayoutClamped)
                GUILayoutUtility::RunLayout();
            else if (layoutType == kLayoutUnclamped)
                GUILayoutUtility::RunLayoutUnclamped();
        }
        // Selected again even without layout, because code run during the pass may have switched
        // to another record.
        GUILayoutUtility::SelectRecord(s_InstanceID, false);
        GUIContent::ClearStaticCache();
    }
    catch (...)
    {
        Internal_ExitGUI();
        // A bare throw passes on the original exception with its type intact, so the caller can
        // still test it.
        throw;
    }
    Internal_ExitGUI();
}

// True means the exception was an exit request and the pass is now closed. False means nothing was
// closed, and the caller still has to deal with the exception.
bool GUIUtility::EndGUIFromException(System::Exception* exception)
{
    if (!IsExitGUIException(exception))
        return false;
    Internal_ExitGUI();
    return true;
}

// Peels off reflection wrappers until another exception appears. An exit exception inside two
// TargetInvocationExceptions gives true after two rounds. A wrapper with no inner exception is
// compared itself and gives false, as does null.
bool GUIUtility::IsExitGUIException(System::Exception* exception)
{
    while (exception != nullptr)
    {
        if (exception->GetVortanClass() == System::Reflection::TargetInvocationException::StaticClass() &&
            exception->get_InnerException() != nullptr)
        {
            exception = exception->get_InnerException();
            continue;
        }
        return exception->GetVortanClass() == GUIExitException::StaticClass();
    }
    return false;
}

void GUIUtility::EnsureInGUIPass()
{
    // Depth 1 is the first that passes; zero or less means no pass is open.
    if (Internal_GetGUIDepth() <= 0)
        VortanThrow<System::ArgumentException>("You can only call GUI functions from inside OnGUI.");
}

int32_t GUIUtility::Internal_GetGUIDepth()
{
    return VortanCallInternal<GUIUtility_Internal_GetGUIDepth>();
}

void GUIUtility::Internal_ExitGUI()
{
    VortanCallInternal<GUIUtility_Internal_ExitGUI>();
}

// --- Engine state -----------------------------------------------------------------------------------
GUISkin* GUIUtility::GetDefaultSkin()
{
    return Internal_GetDefaultSkin(s_SkinMode);
}

GUISkin* GUIUtility::Internal_GetDefaultSkin(int32_t skinMode)
{
    // The cast is unchecked, so the binding must return a GUISkin or null.
    return static_cast<GUISkin*>(VortanCallInternal<GUIUtility_Internal_GetDefaultSkin>(skinMode));
}

int32_t GUIUtility::GetControlID(int32_t hint, int32_t focus)
{
    return VortanCallInternal<GUIUtility_GetControlID>(hint, focus);
}

int32_t GUIUtility::get_hotControl()
{
    return Internal_GetHotControl();
}

int32_t GUIUtility::Internal_GetHotControl()
{
    return VortanCallInternal<GUIUtility_Internal_GetHotControl>();
}

int32_t GUIUtility::get_keyboardControl()
{
    return VortanCallInternal<GUIUtility_get_keyboardControl>();
}

float GUIUtility::get_pixelsPerPoint()
{
    return Internal_GetPixelsPerPoint();
}

float GUIUtility::Internal_GetPixelsPerPoint()
{
    return VortanCallInternal<GUIUtility_Internal_GetPixelsPerPoint>();
}

System::String* GUIUtility::get_systemCopyBuffer()
{
    return VortanCallInternal<GUIUtility_get_systemCopyBuffer>();
}

void GUIUtility::set_systemCopyBuffer(System::String* value)
{
    VortanCallInternal<GUIUtility_set_systemCopyBuffer>(value);
}

// --- GUI target -------------------------------------------------------------------------------------
int32_t GUITargetAttribute::GetGUITargetAttrValue(System::Type* klass, System::String* methodName)
{
    // Tested first because both pointers are dereferenced below.
    if (klass == nullptr || methodName == nullptr)
        return kNoTargetAttribute;
    const std::string name = methodName->ToUtf8();
    // The flags include non-public methods, so a private GUI handler is found as well.
    const VortanMethod* method = VortanFindMethodExact(klass->m_Class, name.c_str(), kInstanceMethodFlags, {});
    if (method == nullptr || method->attributes.classes.empty())
        return kNoTargetAttribute;
    // The two lists run in parallel: arguments[i] belongs to classes[i], so they must stay equal
    // in length and order.
    for (size_t i = 0; i < method->attributes.classes.size(); ++i)
    {
        if (method->attributes.classes[i] != StaticClass())
            continue;
        const std::vector<VortanAttributeArgument>& arguments = method->attributes.arguments[i];
        // The first match decides. An integer argument 3 returns 3, while no argument, or a first
        // argument of another kind, returns 0.
        return !arguments.empty() && arguments[0].kind == VortanAttributeArgument::kInteger ? int32_t(arguments[0].integer) : 0;
    }
    return kNoTargetAttribute;
}

// --- GuiFieldState ----------------------------------------------------------------------------------
GuiFieldState::GuiFieldState()
    : m_Target(nullptr), m_ControlID(0), m_Style(GUIStyle::get_none()), m_Flags(0), m_Kind(0), m_ScrollOffset(0.0f, 0.0f),
      m_Content(VortanNew<GUIContent>()), m_Value(0), m_Selection(0), m_Cursor(0), m_Extra(0), m_LastIndex(-1)
{
}
} // namespace TavixEngine
