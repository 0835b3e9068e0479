#pragma once

// The script side's GUI content in native form, the button and label controls, and content layout.
// GUIStyle's own drawing and measuring operations are declared with the style (GUIStyle.h).
#include <cstdint>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/ImmediateGui/GUIStyle.h"

class GUIState;

// Text and tooltip point at the caller's UTF-16 units (not copied); image is a Texture's instance id.
struct GUIContentNative
{
    const uint16_t* text = nullptr;
    int32_t textLength = 0;
    const uint16_t* tooltip = nullptr;
    int32_t tooltipLength = 0;
    int32_t image = 0;

    bool HasText() const { return text != nullptr && textLength > 0; }
};

enum GUIImagePosition : int
{
    kImageLeft = 0,
    kImageAbove = 1,
    kImageOnly = 2,
    kTextOnly = 3,
};

// The hint every button's control ID is asked with.
constexpr int kButtonHint = 2001146706;

// A clicked button answers true (mouse released inside after pressing it, or Space with focus).
bool DoButton(GUIState& state, const Rectf& rect, const GUIContentNative& content, const GUIStyle& style);
void DoLabel(GUIState& state, const Rectf& rect, const GUIContentNative& content, const GUIStyle& style);
// The last input time of the current display (the text cursor blinks from it).
float GetCursorFlashOffset();

struct GUIContentLayout
{
    Rectf imageRect{0.0f, 0.0f, 0.0f, 0.0f};
    Rectf textRect{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f total{0.0f, 0.0f};
};
// Places an image of imageSize and a text of textSize in the rectangle by image position and anchor.
GUIContentLayout LayoutGUIContent(const Rectf& rect, Vector2f imageSize, Vector2f textSize, int imagePosition, int alignment,
                                  const Vector2f& offset);
