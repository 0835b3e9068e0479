#pragma once

// What GUIStyle drawing and measuring share: the content's image, the text generator of a style's
// content rectangle and the colour measuring lays text out with. Main thread.
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"

class Texture;
struct GUIStyle;
struct GUIContentNative;

namespace TextRendering
{
class TextMeshGenerator;
}

constexpr float kGUITextTabSize = 16.0f;
constexpr float kGUITextLineSpacing = 1.0f;

Texture* GetGUIContentImage(const GUIContentNative& content);
// The image's size unless the style shows text only; (0, 0) without an image.
Vector2f GetGUIContentImageSize(const GUIStyle& style, const GUIContentNative& content);
// The pixels per point of the current GUI state (1 outside the GUI).
float GetGUIPixelsPerPoint();
// The normal state's text colour under the current GUI tint, alpha halved when the GUI is disabled.
ColorRGBAf GetGUIStyleMeasuringColor(const GUIStyle& style);
// The cached generator of the style's text in the content rectangle; null without text, or for
// word-wrapped text of a style that shows the image only.
TextRendering::TextMeshGenerator* GetGUIStyleTextGenerator(const GUIStyle& style, const Rectf& contentRect, const GUIContentNative& content,
                                                           const ColorRGBAf& color, const Vector2f& imageSize);
Vector2f GetGUITextSize(const TextRendering::TextMeshGenerator* generator);
