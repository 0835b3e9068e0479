#include "Runtime/Textures/TextureDecodeParams.h"

namespace
{
// Double-LDR: 2 in gamma space, 2 raised to 2.2 in linear space.
constexpr float kDoubleLDRGamma = 2.0f;
constexpr float kDoubleLDRLinear = 4.5948f;
// RGBM: range 5, and 5 raised to 2.2 with the 2.2 exponent in linear space.
constexpr float kRGBMRangeGamma = 5.0f;
constexpr float kRGBMRangeLinear = 34.4932f;
constexpr float kRGBMExponentLinear = 2.2f;
} // namespace

Vector4f GetEncodedTextureDecodeParams(int encoding, bool linear)
{
    switch (encoding)
    {
        case 1:
        case 7:
            return Vector4f(linear ? kDoubleLDRLinear : kDoubleLDRGamma, 1.0f, 0.0f, 0.0f);
        case 2:
        case 5:
            return Vector4f(linear ? kRGBMRangeLinear : kRGBMRangeGamma, linear ? kRGBMExponentLinear : 1.0f, 0.0f, 1.0f);
        case 4:
            return Vector4f(2.0f, 1.0f, -1.0f, 0.0f);
        default:
            return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    }
}
