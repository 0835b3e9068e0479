#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Scripts/EngineApi/ApiAttributes.h"
#include "Scripts/EngineApi/GUISkin.h"

// The GUI pass as the engine runs it (BeginGUI, the behaviour's "OnGUI", EndGUI or EndGUIFromException),
// and the engine's GUI state: control ids, hot and keyboard controls, pixels per point, the copy buffer.
namespace TavixEngine
{
class GUIContent;

// Leaves a GUI pass early; the end of the pass takes it as a normal end.
class GUIExitException : public System::Exception
{
    VORTAN_CLASS(GUIExitException, System::Exception)
};

// On a behaviour's GUI method: bit i set draws it on display i.
class GUITargetAttribute : public System::Object
{
    VORTAN_CLASS(GUITargetAttribute, System::Object)

public:
    // The mask of the attribute on klass's instance method of that name; -1 without one.
    static int32_t GetGUITargetAttrValue(System::Type* klass, System::String* methodName);

    int32_t targetDisplayMask;
};

class GUIUtility : public System::Object
{
    VORTAN_CLASS(GUIUtility, System::Object)

public:
    static constexpr int32_t kLayoutNone = 0;
    static constexpr int32_t kLayoutClamped = 1;
    static constexpr int32_t kLayoutUnclamped = 2;

    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout);
    static void EndGUI(int32_t layoutType);
    static bool EndGUIFromException(System::Exception* exception);
    static bool IsExitGUIException(System::Exception* exception);
    static void EnsureInGUIPass();
    static int32_t Internal_GetGUIDepth();
    static GUISkin* GetDefaultSkin();
    static GUISkin* Internal_GetDefaultSkin(int32_t skinMode);
    static int32_t GetControlID(int32_t hint, int32_t focus);
    static int32_t get_hotControl();
    static int32_t Internal_GetHotControl();
    static int32_t get_keyboardControl();
    static float get_pixelsPerPoint();
    static float Internal_GetPixelsPerPoint();
    static System::String* get_systemCopyBuffer();
    static void set_systemCopyBuffer(System::String* value);
    static void SetExitingGUI(bool value) { s_ExitingGUI = value; }
    static void Internal_ExitGUI();

    static int32_t s_SkinMode;
    static int32_t s_InstanceID;
    static bool s_ExitingGUI;
    static Vector2 s_ScreenOffset;
    static bool s_FocusFlag;
};

// A field's GUI state record; nothing reads it after construction.
class GuiFieldState : public System::Object
{
    VORTAN_CLASS(GuiFieldState, System::Object)

public:
    GuiFieldState();

    System::Object* m_Target;
    int32_t m_ControlID;
    GUIStyle* m_Style;
    int16_t m_Flags;
    uint8_t m_Kind;
    Vector2 m_ScrollOffset;
    GUIContent* m_Content;
    int64_t m_Value;
    int16_t m_Selection;
    int32_t m_Cursor;
    int16_t m_Extra;
    int32_t m_LastIndex;
};
} // namespace TavixEngine
