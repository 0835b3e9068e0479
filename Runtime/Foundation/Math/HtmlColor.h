#pragma once

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"

// Parses a rich-text colour: "#" followed by 3, 4, 6 or 8 hexadecimal digits (RGB, RGBA, RRGGBB,
// RRGGBBAA; alpha 255 when absent), or one of the 22 colour names ("red", "cyan", … "magenta"),
// compared ignoring ASCII case. out is set to opaque white first and stays white when the result is
// false. Never logs.
bool ParseHtmlColor(const core::string& text, ColorRGBA32& out);
