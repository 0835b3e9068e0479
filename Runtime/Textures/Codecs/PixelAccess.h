#pragma once

#include <cstdint>

#include "Runtime/Textures/Codecs/PixelCodecs.h"

// Rectangles of pixels of an image in memory (row 0 is the bottom row); the caller passes memory
// that matches width, height and format. Nothing is written when a check fails; every failure logs
// an error.
bool GetImagePixels(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                    ColorRGBAf* out);
bool GetImagePixels32(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                      PackedColorRGBA* out);
bool SetImagePixels(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                    int colorCount, const ColorRGBAf* colors);
