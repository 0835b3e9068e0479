#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"

class GUIState;
struct GUIContentNative;

// The native records of an immediate-mode GUI style, as the serialization code reads and writes
// them. Object references (background texture, font) are held as instance ids.

// Distances from the four edges of a rectangle, in pixels.
struct RectOffset
{
    int m_Left = 0;
    int m_Right = 0;
    int m_Top = 0;
    int m_Bottom = 0;
};

constexpr bool operator==(const RectOffset& a, const RectOffset& b)
{
    return a.m_Left == b.m_Left && a.m_Right == b.m_Right && a.m_Top == b.m_Top && a.m_Bottom == b.m_Bottom;
}

// How a control looks in one of its states.
struct GUIStyleState
{
    int32_t m_Background = 0; // instance id of a Texture2D; 0 for none
    ColorRGBAf m_TextColor{0.0f, 0.0f, 0.0f, 1.0f};
};

struct GUIStyle
{
    core::string m_Name;
    GUIStyleState m_Normal;
    GUIStyleState m_Hover;
    GUIStyleState m_Active;
    GUIStyleState m_Focused;
    GUIStyleState m_OnNormal;
    GUIStyleState m_OnHover;
    GUIStyleState m_OnActive;
    GUIStyleState m_OnFocused;
    RectOffset m_Border;
    RectOffset m_Margin;
    RectOffset m_Padding;
    RectOffset m_Overflow;
    int32_t m_Font = 0; // instance id of a Font; 0 for none
    int m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int m_TextClipping = 0;
    int m_ImagePosition = 0;
    Vector2f m_ContentOffset{0.0f, 0.0f};
    Vector2f m_ClipOffset{0.0f, 0.0f}; // set while drawing; never stored
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;

    // Drawing and measuring (GUIStyleDrawing.cpp). Drawing happens in the top clip of the state and
    // only does something on repaint, when the device is there.
    void Draw(GUIState& state, const Rectf& rect, const GUIContentNative& content, bool isHover, bool isActive, bool on,
              bool hasKeyboardFocus) const;
    void DrawForControl(GUIState& state, const Rectf& rect, const GUIContentNative& content, int controlID, bool on) const;
    void DrawWithTextSelection(GUIState& state, const Rectf& rect, const GUIContentNative& content, bool isHover, bool isActive, bool on,
                               bool hasKeyboardFocus, bool drawSelectionAsComposition, int firstPos, int lastPos,
                               const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    void DrawCursor(GUIState& state, const Rectf& rect, const GUIContentNative& content, int position, const ColorRGBAf& cursorColor) const;
    const GUIStyleState& ChooseState(const GUIState& state, bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const;

    Vector2f GetCursorPixelPosition(const Rectf& rect, const GUIContentNative& content, int index) const;
    int GetCursorStringIndex(const Rectf& rect, const GUIContentNative& content, const Vector2f& point) const;
    int GetNumCharactersThatFitWithinWidth(const uint16_t* text, int length, float width) const;
    Vector2f CalcSize(const GUIContentNative& content) const;
    Vector2f CalcSizeWithConstraints(const GUIContentNative& content, const Vector2f& constraints) const;
    float CalcHeight(const GUIContentNative& content, float width) const;
    void CalcMinMaxWidth(const GUIContentNative& content, float& minWidth, float& maxWidth) const;

    // The rectangle shrunk by the padding, and grown by the overflow.
    Rectf GetContentRect(const Rectf& rect) const;
    Rectf GetBackgroundRect(const Rectf& rect) const;
};
