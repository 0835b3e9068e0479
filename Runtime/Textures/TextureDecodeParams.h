#pragma once

#include "Runtime/Foundation/Math/Vector4.h"

// The shader constants that decode a texture of an encoding (its usage mode: 1 and 7 double-LDR, 2 and
// 5 RGBM, 4 normal map); linear: the texture is sampled in linear space.
Vector4f GetEncodedTextureDecodeParams(int encoding, bool linear);
