#pragma once

#include <string>

class Sprite;
class Texture2D;

// A Texture2D's PNG source decoded into it (four 8-bit channels) with the engine's own codec; the
// texture's stored settings (wrap, filter) stay as its fields set them. False with error for a file
// that cannot be read or does not decode as a PNG image.
bool LoadContentImage(const std::string& path, Texture2D& texture, std::string& error);

// A sprite written by hand names its rect, border, pivot and pixels per unit and its texture; the
// rectangle it takes from that texture, when the entry leaves it out, is its rect.
void CompleteContentSprite(Sprite& sprite);
