#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/ScriptingTypes.h"

// The immediate-mode GUI's script calls: events, styles and style states, the settings' flash speed,
// the GUI utility's pass state, the GUI's label, button, colour and materials, the layout utility's
// windows. Event, GUIStyle and GUIStyleState own a native record through their first field (made by
// Init, freed by Cleanup); every other call raises NullReferenceException "GetRef" for a null receiver
// or an empty field. Calls taking an IntPtr style trust it.

// The managed GUIContent as the engine reads it: text, image (a Texture wrapper) and tooltip after the
// object header.
struct ManagedGUIContentLayout
{
    unsigned char header[16];
    ScriptingString* text;
    ScriptingObject* image;
    ScriptingString* tooltip;
};

// The argument records the style's drawing calls take by reference.
struct GUIDrawArguments
{
    void* target;
    Rectf position;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
};
static_assert(sizeof(GUIDrawArguments) == 40, "the draw arguments record");

struct GUIDrawWithTextSelectionArguments
{
    void* target;
    Rectf position;
    int32_t firstPos;
    int32_t lastPos;
    ColorRGBAf cursorColor;
    ColorRGBAf selectionColor;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
    int32_t drawSelectionAsComposition;
};
static_assert(sizeof(GUIDrawWithTextSelectionArguments) == 88, "the selection draw arguments record");

// The flash period of the text cursor when the skin sets none, in seconds.
constexpr float kGUIDefaultCursorFlashSpeed = 2.0f;

// --- Event ---
VORTAN_DECLARE_INTERNAL_CALL(Event_Init, "TavixEngine.Event::Init(System.Int32)", void(ScriptingObject* self, int32_t displayIndex))
VORTAN_DECLARE_INTERNAL_CALL(Event_Cleanup, "TavixEngine.Event::Cleanup()", void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Event_get_rawType, "TavixEngine.Event::get_rawType()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Event_get_type, "TavixEngine.Event::get_type()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Event_Internal_GetMousePosition, "TavixEngine.Event::Internal_GetMousePosition(TavixEngine.Vector2&)",
                             void(ScriptingObject* self, Vector2f& position))
VORTAN_DECLARE_INTERNAL_CALL(Event_get_modifiers, "TavixEngine.Event::get_modifiers()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Event_get_character, "TavixEngine.Event::get_character()", char16_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Event_get_commandName, "TavixEngine.Event::get_commandName()", ScriptingString*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Event_get_keyCode, "TavixEngine.Event::get_keyCode()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Event_Internal_SetNativeEvent, "TavixEngine.Event::Internal_SetNativeEvent(System.IntPtr)", void(void* event))
VORTAN_DECLARE_INTERNAL_CALL(Event_set_displayIndex, "TavixEngine.Event::set_displayIndex(System.Int32)",
                             void(ScriptingObject* self, int32_t displayIndex))
VORTAN_DECLARE_INTERNAL_CALL(Event_PopEvent, "TavixEngine.Event::PopEvent(TavixEngine.Event)", bool(ScriptingObject* outEvent))

// --- GUIStyleState ---
VORTAN_DECLARE_INTERNAL_CALL(GUIStyleState_Init, "TavixEngine.GUIStyleState::Init()", void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyleState_Cleanup, "TavixEngine.GUIStyleState::Cleanup()", void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyleState_GetBackgroundInternalFromDeserialization,
                             "TavixEngine.GUIStyleState::GetBackgroundInternalFromDeserialization()", ScriptingObject*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyleState_GetBackgroundInternal, "TavixEngine.GUIStyleState::GetBackgroundInternal()",
                             ScriptingObject*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyleState_INTERNAL_set_textColor, "TavixEngine.GUIStyleState::INTERNAL_set_textColor(TavixEngine.Color&)",
                             void(ScriptingObject* self, ColorRGBAf& value))

// --- GUIStyle ---
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_Init, "TavixEngine.GUIStyle::Init()", void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_InitCopy, "TavixEngine.GUIStyle::InitCopy(TavixEngine.GUIStyle)",
                             void(ScriptingObject* self, ScriptingObject* other))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_Cleanup, "TavixEngine.GUIStyle::Cleanup()", void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_get_name, "TavixEngine.GUIStyle::get_name()", ScriptingString*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_set_name, "TavixEngine.GUIStyle::set_name(System.String)",
                             void(ScriptingObject* self, ScriptingString* value))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_INTERNAL_CALL_GetStyleStatePtr,
                             "TavixEngine.GUIStyle::INTERNAL_CALL_GetStyleStatePtr(TavixEngine.GUIStyle,System.Int32,System.IntPtr&)",
                             void(ScriptingObject* self, int32_t index, void*& state))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_AssignStyleState, "TavixEngine.GUIStyle::AssignStyleState(System.Int32,System.IntPtr)",
                             void(ScriptingObject* self, int32_t index, void* source))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_INTERNAL_CALL_GetRectOffsetPtr,
                             "TavixEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr(TavixEngine.GUIStyle,System.Int32,System.IntPtr&)",
                             void(ScriptingObject* self, int32_t index, void*& offset))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_AssignRectOffset, "TavixEngine.GUIStyle::AssignRectOffset(System.Int32,System.IntPtr)",
                             void(ScriptingObject* self, int32_t index, void* source))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_get_imagePosition, "TavixEngine.GUIStyle::get_imagePosition()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_set_imagePosition, "TavixEngine.GUIStyle::set_imagePosition(TavixEngine.ImagePosition)",
                             void(ScriptingObject* self, int32_t value))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_get_alignment, "TavixEngine.GUIStyle::get_alignment()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_set_alignment, "TavixEngine.GUIStyle::set_alignment(TavixEngine.TextAnchor)",
                             void(ScriptingObject* self, int32_t value))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_get_wordWrap, "TavixEngine.GUIStyle::get_wordWrap()", bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_set_wordWrap, "TavixEngine.GUIStyle::set_wordWrap(System.Boolean)",
                             void(ScriptingObject* self, bool value))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_get_clipping, "TavixEngine.GUIStyle::get_clipping()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_set_clipping, "TavixEngine.GUIStyle::set_clipping(TavixEngine.TextClipping)",
                             void(ScriptingObject* self, int32_t value))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_INTERNAL_get_contentOffset, "TavixEngine.GUIStyle::INTERNAL_get_contentOffset(TavixEngine.Vector2&)",
                             void(ScriptingObject* self, Vector2f& value))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_INTERNAL_set_contentOffset, "TavixEngine.GUIStyle::INTERNAL_set_contentOffset(TavixEngine.Vector2&)",
                             void(ScriptingObject* self, Vector2f& value))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_INTERNAL_get_Internal_clipOffset,
                             "TavixEngine.GUIStyle::INTERNAL_get_Internal_clipOffset(TavixEngine.Vector2&)",
                             void(ScriptingObject* self, Vector2f& value))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_INTERNAL_set_Internal_clipOffset,
                             "TavixEngine.GUIStyle::INTERNAL_set_Internal_clipOffset(TavixEngine.Vector2&)",
                             void(ScriptingObject* self, Vector2f& value))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_get_fixedWidth, "TavixEngine.GUIStyle::get_fixedWidth()", float(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_set_fixedWidth, "TavixEngine.GUIStyle::set_fixedWidth(System.Single)",
                             void(ScriptingObject* self, float value))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_get_fixedHeight, "TavixEngine.GUIStyle::get_fixedHeight()", float(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_set_fixedHeight, "TavixEngine.GUIStyle::set_fixedHeight(System.Single)",
                             void(ScriptingObject* self, float value))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_get_stretchWidth, "TavixEngine.GUIStyle::get_stretchWidth()", bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_set_stretchWidth, "TavixEngine.GUIStyle::set_stretchWidth(System.Boolean)",
                             void(ScriptingObject* self, bool value))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_get_stretchHeight, "TavixEngine.GUIStyle::get_stretchHeight()", bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_set_stretchHeight, "TavixEngine.GUIStyle::set_stretchHeight(System.Boolean)",
                             void(ScriptingObject* self, bool value))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_Internal_GetLineHeight, "TavixEngine.GUIStyle::Internal_GetLineHeight(System.IntPtr)",
                             float(void* style))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_SetFontInternal, "TavixEngine.GUIStyle::SetFontInternal(TavixEngine.Font)",
                             void(ScriptingObject* self, ScriptingObject* font))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_GetFontInternalDuringLoadingThread, "TavixEngine.GUIStyle::GetFontInternalDuringLoadingThread()",
                             ScriptingObject*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_GetFontInternal, "TavixEngine.GUIStyle::GetFontInternal()", ScriptingObject*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_get_fontSize, "TavixEngine.GUIStyle::get_fontSize()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_set_fontSize, "TavixEngine.GUIStyle::set_fontSize(System.Int32)",
                             void(ScriptingObject* self, int32_t value))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_get_fontStyle, "TavixEngine.GUIStyle::get_fontStyle()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_set_fontStyle, "TavixEngine.GUIStyle::set_fontStyle(TavixEngine.FontStyle)",
                             void(ScriptingObject* self, int32_t value))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_get_richText, "TavixEngine.GUIStyle::get_richText()", bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_set_richText, "TavixEngine.GUIStyle::set_richText(System.Boolean)",
                             void(ScriptingObject* self, bool value))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_Internal_Draw,
                             "TavixEngine.GUIStyle::Internal_Draw(TavixEngine.GUIContent,TavixEngine.Internal_DrawArguments&)",
                             void(ScriptingObject* content, GUIDrawArguments& arguments))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_INTERNAL_CALL_Internal_Draw2,
                             "TavixEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2(System.IntPtr,TavixEngine.Rect&,TavixEngine.GUIContent,"
                             "System.Int32,System.Boolean)",
                             void(void* style, Rectf& position, ScriptingObject* content, int32_t controlID, bool on))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_INTERNAL_CALL_SetMouseTooltip,
                             "TavixEngine.GUIStyle::INTERNAL_CALL_SetMouseTooltip(TavixEngine.GUIStyle,System.String,TavixEngine.Rect&)",
                             void(ScriptingObject* self, ScriptingString* tooltip, Rectf& screenRect))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_INTERNAL_CALL_Internal_DrawPrefixLabel,
                             "TavixEngine.GUIStyle::INTERNAL_CALL_Internal_DrawPrefixLabel(System.IntPtr,TavixEngine.Rect&,"
                             "TavixEngine.GUIContent,System.Int32,System.Boolean)",
                             void(void* style, Rectf& position, ScriptingObject* content, int32_t controlID, bool on))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_Internal_GetCursorFlashOffset, "TavixEngine.GUIStyle::Internal_GetCursorFlashOffset()", float())
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_INTERNAL_CALL_Internal_DrawCursor,
                             "TavixEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor(System.IntPtr,TavixEngine.Rect&,TavixEngine.GUIContent,"
                             "System.Int32,TavixEngine.Color&)",
                             void(void* style, Rectf& position, ScriptingObject* content, int32_t cursorIndex, ColorRGBAf& cursorColor))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_Internal_DrawWithTextSelection,
                             "TavixEngine.GUIStyle::Internal_DrawWithTextSelection(TavixEngine.GUIContent,"
                             "TavixEngine.Internal_DrawWithTextSelectionArguments&)",
                             void(ScriptingObject* content, GUIDrawWithTextSelectionArguments& arguments))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_SetDefaultFont, "TavixEngine.GUIStyle::SetDefaultFont(TavixEngine.Font)", void(ScriptingObject* font))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition,
                             "TavixEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition(System.IntPtr,TavixEngine.Rect&,"
                             "TavixEngine.GUIContent,System.Int32,TavixEngine.Vector2&)",
                             void(void* style, Rectf& position, ScriptingObject* content, int32_t cursorIndex, Vector2f& result))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex,
                             "TavixEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex(System.IntPtr,TavixEngine.Rect&,"
                             "TavixEngine.GUIContent,TavixEngine.Vector2&)",
                             int32_t(void* style, Rectf& position, ScriptingObject* content, Vector2f& cursorPixelPosition))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_Internal_GetNumCharactersThatFitWithinWidth,
                             "TavixEngine.GUIStyle::Internal_GetNumCharactersThatFitWithinWidth(System.IntPtr,System.String,System.Single)",
                             int32_t(void* style, ScriptingString* text, float width))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_Internal_CalcSize,
                             "TavixEngine.GUIStyle::Internal_CalcSize(System.IntPtr,TavixEngine.GUIContent,TavixEngine.Vector2&)",
                             void(void* style, ScriptingObject* content, Vector2f& size))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_INTERNAL_CALL_Internal_CalcSizeWithConstraints,
                             "TavixEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints(System.IntPtr,TavixEngine.GUIContent,"
                             "TavixEngine.Vector2&,TavixEngine.Vector2&)",
                             void(void* style, ScriptingObject* content, Vector2f& constraints, Vector2f& size))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_Internal_CalcHeight,
                             "TavixEngine.GUIStyle::Internal_CalcHeight(System.IntPtr,TavixEngine.GUIContent,System.Single)",
                             float(void* style, ScriptingObject* content, float width))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_Internal_CalcMinMaxWidth,
                             "TavixEngine.GUIStyle::Internal_CalcMinMaxWidth(System.IntPtr,TavixEngine.GUIContent,System.Single&,System.Single&)",
                             void(void* style, ScriptingObject* content, float& minWidth, float& maxWidth))

// --- GUISettings ---
VORTAN_DECLARE_INTERNAL_CALL(GUISettings_Internal_GetCursorFlashSpeed, "TavixEngine.GUISettings::Internal_GetCursorFlashSpeed()", float())

// --- GUIUtility ---
VORTAN_DECLARE_INTERNAL_CALL(GUIUtility_Internal_GetPixelsPerPoint, "TavixEngine.GUIUtility::Internal_GetPixelsPerPoint()", float())
VORTAN_DECLARE_INTERNAL_CALL(GUIUtility_GetControlID, "TavixEngine.GUIUtility::GetControlID(System.Int32,TavixEngine.FocusType)",
                             int32_t(int32_t hint, int32_t focus))
VORTAN_DECLARE_INTERNAL_CALL(GUIUtility_Internal_GetHotControl, "TavixEngine.GUIUtility::Internal_GetHotControl()", int32_t())
VORTAN_DECLARE_INTERNAL_CALL(GUIUtility_get_keyboardControl, "TavixEngine.GUIUtility::get_keyboardControl()", int32_t())
VORTAN_DECLARE_INTERNAL_CALL(GUIUtility_get_systemCopyBuffer, "TavixEngine.GUIUtility::get_systemCopyBuffer()", ScriptingString*())
VORTAN_DECLARE_INTERNAL_CALL(GUIUtility_set_systemCopyBuffer, "TavixEngine.GUIUtility::set_systemCopyBuffer(System.String)",
                             void(ScriptingString* value))
VORTAN_DECLARE_INTERNAL_CALL(GUIUtility_Internal_GetDefaultSkin, "TavixEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)",
                             ScriptingObject*(int32_t skinMode))
VORTAN_DECLARE_INTERNAL_CALL(GUIUtility_Internal_ExitGUI, "TavixEngine.GUIUtility::Internal_ExitGUI()", void())
VORTAN_DECLARE_INTERNAL_CALL(GUIUtility_Internal_GetGUIDepth, "TavixEngine.GUIUtility::Internal_GetGUIDepth()", int32_t())

// --- GUI ---
VORTAN_DECLARE_INTERNAL_CALL(GUI_INTERNAL_get_color, "TavixEngine.GUI::INTERNAL_get_color(TavixEngine.Color&)", void(ColorRGBAf& value))
VORTAN_DECLARE_INTERNAL_CALL(GUI_INTERNAL_set_color, "TavixEngine.GUI::INTERNAL_set_color(TavixEngine.Color&)", void(ColorRGBAf& value))
VORTAN_DECLARE_INTERNAL_CALL(GUI_set_changed, "TavixEngine.GUI::set_changed(System.Boolean)", void(bool value))
VORTAN_DECLARE_INTERNAL_CALL(GUI_INTERNAL_CALL_DoLabel,
                             "TavixEngine.GUI::INTERNAL_CALL_DoLabel(TavixEngine.Rect&,TavixEngine.GUIContent,System.IntPtr)",
                             void(Rectf& position, ScriptingObject* content, void* style))
VORTAN_DECLARE_INTERNAL_CALL(GUI_INTERNAL_CALL_DoButton,
                             "TavixEngine.GUI::INTERNAL_CALL_DoButton(TavixEngine.Rect&,TavixEngine.GUIContent,System.IntPtr)",
                             bool(Rectf& position, ScriptingObject* content, void* style))
VORTAN_DECLARE_INTERNAL_CALL(GUI_get_blendMaterial, "TavixEngine.GUI::get_blendMaterial()", ScriptingObject*())
VORTAN_DECLARE_INTERNAL_CALL(GUI_get_blitMaterial, "TavixEngine.GUI::get_blitMaterial()", ScriptingObject*())

// --- GUILayoutUtility (GUI windows never exist here: no rectangle to find, none to move) ---
VORTAN_DECLARE_INTERNAL_CALL(GUILayoutUtility_INTERNAL_CALL_Internal_GetWindowRect,
                             "TavixEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect(System.Int32,TavixEngine.Rect&)",
                             void(int32_t windowID, Rectf& rect))
VORTAN_DECLARE_INTERNAL_CALL(GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow,
                             "TavixEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(System.Int32,TavixEngine.Rect&)",
                             void(int32_t windowID, Rectf& rect))

// --- GUITexture (receiver: the component; a destroyed one raises) ---
VORTAN_DECLARE_INTERNAL_CALL(GUITexture_INTERNAL_get_color, "TavixEngine.GUITexture::INTERNAL_get_color(TavixEngine.Color&)",
                             void(ScriptingObject* self, ColorRGBAf& value))
VORTAN_DECLARE_INTERNAL_CALL(GUITexture_INTERNAL_set_color, "TavixEngine.GUITexture::INTERNAL_set_color(TavixEngine.Color&)",
                             void(ScriptingObject* self, ColorRGBAf& value))
VORTAN_DECLARE_INTERNAL_CALL(GUITexture_set_texture, "TavixEngine.GUITexture::set_texture(TavixEngine.Texture)",
                             void(ScriptingObject* self, ScriptingObject* texture))
// The element under the screen point, as its script object (null for none).
VORTAN_DECLARE_INTERNAL_CALL(GUILayer_INTERNAL_CALL_HitTest,
                             "TavixEngine.GUILayer::INTERNAL_CALL_HitTest(TavixEngine.GUILayer,TavixEngine.Vector3&)",
                             ScriptingObject*(ScriptingObject* self, Vector3f& screenPosition))
