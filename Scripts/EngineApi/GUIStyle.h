/*
 * Declares the style object that controls are drawn and measured with, and the two small objects
 * through which its per-state looks and edge sizes are read and changed. The state and offset
 * getters go through State() or Offset(), which pair a cached field with a fixed index into the
 * native record. The matching setters pass the same index to SetState() or SetOffset(). Plain
 * construction runs Init() before anything else can use the object.
 */
#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/EngineValueTypes.h"

// The immediate-mode GUI's style and its parts. A style owns its native style record; its eight state
// objects and four offset objects point into that record and hold the style (m_SourceStyle), so the
// record lives as long as any of them. A state or offset object made by its own constructor owns a
// record of its own.
namespace TavixEngine
{
// The pointers below need no more than these declarations. GUIStyle has to be among them because
// RectOffset and GUIStyleState hold a GUIStyle pointer and are defined before it.
class GUIStyle;
class GUIContent;
class Font;
class Texture;
class Texture2D;

// Four ints: left, right, top, bottom.
class RectOffset : public System::Object
{
    VORTAN_CLASS(RectOffset, System::Object)

public:
    RectOffset() { Init(); }
    // Over a style's offset record: owns nothing.
    static RectOffset* New(GUIStyle* sourceStyle, void* source);
    void Init();
    void Cleanup();
    void Finalize();

    int32_t get_left();
    void set_left(int32_t value);
    int32_t get_right();
    void set_right(int32_t value);
    int32_t get_top();
    void set_top(int32_t value);
    int32_t get_bottom();
    void set_bottom(int32_t value);
    int32_t get_horizontal();
    int32_t get_vertical();
    System::String* ToString();

    // Either a record this object owns or an address inside a style's record. Only the first kind
    // may be released, because the second is part of a larger block that belongs to the style.
    void* m_NativePtr;
    GUIStyle* m_SourceStyle;
};

// A background texture reference and a text colour.
class GUIStyleState : public System::Object
{
    VORTAN_CLASS(GUIStyleState, System::Object)

public:
    GUIStyleState() { Init(); }
    static GUIStyleState* New(GUIStyle* sourceStyle, void* source);
    static GUIStyleState* FromStyle(GUIStyle* style, void* source);
    static GUIStyleState* FromStyleDuringLoad(GUIStyle* style, void* source);
    void Init();
    void Cleanup();
    void Finalize();
    Texture2D* GetBackgroundInternal();
    Texture2D* GetBackgroundInternalFromDeserialization();
    void set_textColor(Color value);
    // Takes a non-const reference, so it needs a named Color and rejects a temporary. The by-value
    // setter above can pass its own parameter.
    void INTERNAL_set_textColor(Color& value);

    void* m_NativePtr;
    GUIStyle* m_SourceStyle;
    Texture2D* m_Background;
};

class GUIStyle : public System::Object
{
    VORTAN_CLASS(GUIStyle, System::Object)

public:
    static constexpr int32_t kImageOnly = 2;

    GUIStyle() { Init(); }
    static GUIStyle* NewCopy(GUIStyle* other);
    void Init();
    void InitCopy(GUIStyle* other);
    void Cleanup();
    // Finalisation is the same work as Cleanup(), so a style that was cleaned up by an explicit
    // call gets there a second time when it is finalised. Cleanup() has to tolerate that.
    void Finalize() { Cleanup(); }

    static GUIStyle* get_none();
    // Clears only the shared pointer. Objects that took the style earlier, such as a GuiFieldState
    // made with get_none(), go on holding the old one.
    static void ResetNoneStyle() { s_NoneStyle = nullptr; }
    void BuildReferencesAfterLoad();
    // A style given by name: the current skin's (the error style, with an error, without a skin).
    static GUIStyle* FromName(System::String* name);
    System::String* ToString();

    // States 0-7 and offsets 0-3 (border, margin, padding, overflow) of the native record.
    void* GetStyleStatePtr(int32_t index);
    // Static, so the style comes in as self, and the address goes out through the last parameter
    // instead of a return value.
    static void INTERNAL_CALL_GetStyleStatePtr(GUIStyle* self, int32_t index, void*& state);
    void AssignStyleState(int32_t index, void* source);
    void* GetRectOffsetPtr(int32_t index);
    static void INTERNAL_CALL_GetRectOffsetPtr(GUIStyle* self, int32_t index, void*& offset);
    void AssignRectOffset(int32_t index, void* source);

    // The index chooses the native state and the field caches its object, so the two must agree. A
    // getter and setter with different indices would read one state and write another.
    GUIStyleState* get_normal() { return State(m_Normal, 0); }
    void set_normal(GUIStyleState* value) { SetState(0, value); }
    GUIStyleState* get_hover() { return State(m_Hover, 1); }
    void set_hover(GUIStyleState* value) { SetState(1, value); }
    GUIStyleState* get_active() { return State(m_Active, 2); }
    void set_active(GUIStyleState* value) { SetState(2, value); }
    GUIStyleState* get_focused() { return State(m_Focused, 3); }
    void set_focused(GUIStyleState* value) { SetState(3, value); }
    // The "on" states repeat the first four in the same order, four places later: hover is 1, so
    // onHover is 1 + 4 = 5.
    GUIStyleState* get_onNormal() { return State(m_OnNormal, 4); }
    void set_onNormal(GUIStyleState* value) { SetState(4, value); }
    GUIStyleState* get_onHover() { return State(m_OnHover, 5); }
    void set_onHover(GUIStyleState* value) { SetState(5, value); }
    GUIStyleState* get_onActive() { return State(m_OnActive, 6); }
    void set_onActive(GUIStyleState* value) { SetState(6, value); }
    GUIStyleState* get_onFocused() { return State(m_OnFocused, 7); }
    void set_onFocused(GUIStyleState* value) { SetState(7, value); }
    RectOffset* get_border() { return Offset(m_Border, 0); }
    void set_border(RectOffset* value) { SetOffset(0, value); }
    RectOffset* get_margin() { return Offset(m_Margin, 1); }
    void set_margin(RectOffset* value) { SetOffset(1, value); }
    RectOffset* get_padding() { return Offset(m_Padding, 2); }
    void set_padding(RectOffset* value) { SetOffset(2, value); }
    RectOffset* get_overflow() { return Offset(m_Overflow, 3); }
    void set_overflow(RectOffset* value) { SetOffset(3, value); }

    System::String* get_name();
    void set_name(System::String* value);
    int32_t get_imagePosition();
    void set_imagePosition(int32_t value);
    int32_t get_alignment();
    void set_alignment(int32_t value);
    bool get_wordWrap();
    void set_wordWrap(bool value);
    int32_t get_clipping();
    void set_clipping(int32_t value);
    Vector2 get_contentOffset();
    void set_contentOffset(Vector2 value);
    // Shares one value with the Internal_ pair, so a change made under either name is seen under
    // both.
    Vector2 get_clipOffset() { return get_Internal_clipOffset(); }
    void set_clipOffset(Vector2 value) { set_Internal_clipOffset(value); }
    Vector2 get_Internal_clipOffset();
    void set_Internal_clipOffset(Vector2 value);
    float get_fixedWidth();
    void set_fixedWidth(float value);
    float get_fixedHeight();
    void set_fixedHeight(float value);
    bool get_stretchWidth();
    void set_stretchWidth(bool value);
    bool get_stretchHeight();
    void set_stretchHeight(bool value);
    int32_t get_fontSize();
    void set_fontSize(int32_t value);
    int32_t get_fontStyle();
    void set_fontStyle(int32_t value);
    bool get_richText();
    void set_richText(bool value);
    Font* get_font();
    void set_font(Font* value);
    Font* GetFontInternal();
    Font* GetFontInternalDuringLoadingThread();
    void SetFontInternal(Font* value);
    static void SetDefaultFont(Font* font);
    // The native line height rounded to the nearest integer, halves to even.
    float get_lineHeight();
    // Takes the native record, as m_NativePtr holds it. Any object pointer converts to void*, so
    // passing a GUIStyle pointer by mistake would still compile.
    static float Internal_GetLineHeight(void* style);
    bool get_heightDependsOnWidth();

    // Drawing.
    void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    // This overload and the next two differ only in the pointer type of the second argument. A
    // bare nullptr there is ambiguous, so a caller with nothing to draw has to cast it to one
    // type.
    void Draw(Rect position, System::String* text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, Texture* image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    // Draws the control as switched off; a toggle that is on needs the overload with the fourth
    // argument.
    void Draw(Rect position, GUIContent* content, int32_t controlID) { Draw(position, content, controlID, false); }
    void Draw(Rect position, GUIContent* content, int32_t controlID, bool on);
    void DrawCursor(Rect position, GUIContent* content, int32_t controlID, int32_t character);
    void DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                               int32_t lastSelectedCharacter, bool drawSelectionAsComposition);
    // For ordinary selections: passes false for drawSelectionAsComposition, so text still being
    // composed needs the longer overload.
    void DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                               int32_t lastSelectedCharacter)
    {
        DrawWithTextSelection(position, content, controlID, firstSelectedCharacter, lastSelectedCharacter, false);
    }
    void SetMouseTooltip(System::String* tooltip, Rect screenRect);
    static void Internal_DrawPrefixLabel(void* style, Rect position, GUIContent* content, int32_t controlID, bool on);
    static float Internal_GetCursorFlashOffset();
    // The cursor colour at this moment: the skin's cursor colour in the first half of each flash period.
    static Color GetCursorColor();

    // Measuring.
    Vector2 CalcSize(GUIContent* content);
    Vector2 CalcSizeWithConstraints(GUIContent* content, Vector2 constraints);
    float CalcHeight(GUIContent* content, float width);
    // Both widths come back through the references, so the caller must supply two float variables.
    void CalcMinMaxWidth(GUIContent* content, float& minWidth, float& maxWidth);
    Vector2 CalcScreenSize(Vector2 contentSize);
    Vector2 GetCursorPixelPosition(Rect position, GUIContent* content, int32_t cursorStringIndex);
    int32_t GetCursorStringIndex(Rect position, GUIContent* content, Vector2 cursorPixelPosition);
    int32_t GetNumCharactersThatFitWithinWidth(System::String* text, float width);

    // State and offset objects made from this style hold addresses inside this record. If the
    // pointer is replaced, objects already cached below still refer to the former record until
    // they are replaced too.
    void* m_NativePtr;
    GUIStyleState* m_Normal;
    GUIStyleState* m_Hover;
    GUIStyleState* m_Active;
    GUIStyleState* m_Focused;
    GUIStyleState* m_OnNormal;
    GUIStyleState* m_OnHover;
    GUIStyleState* m_OnActive;
    GUIStyleState* m_OnFocused;
    // Null until the offset is first needed, so read it through get_border(), which makes the
    // missing object. The same holds for the three fields below.
    RectOffset* m_Border;
    // Declared before the margin although padding is index 2 and margin is index 1. Field order
    // therefore can't be used to work out an index.
    RectOffset* m_Padding;
    RectOffset* m_Margin;
    RectOffset* m_Overflow;
    Font* m_Font;

    // Shared by all styles, so changing it for one control affects the others as well.
    static bool showKeyboardFocus;
    static GUIStyle* s_NoneStyle;

private:
    // Takes the field by reference, so an object made on first use can be stored there and
    // returned by later calls.
    GUIStyleState* State(GUIStyleState*& cached, int32_t index);
    void SetState(int32_t index, GUIStyleState* value);
    // The cached object inline: the layout reads margins and paddings of every control.
    RectOffset* Offset(RectOffset*& cached, int32_t index) { return cached != nullptr ? cached : MakeOffset(cached, index); }
    // Kept out of the inline path: Offset() calls it only while the field is null, so repeated
    // reads cost a single pointer test.
    RectOffset* MakeOffset(RectOffset*& cached, int32_t index);
    void SetOffset(int32_t index, RectOffset* value);
};
} // namespace TavixEngine
