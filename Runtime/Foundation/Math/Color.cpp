/*
 * Converts float colours to byte colours, channel by channel.
 */
#include "Runtime/Foundation/Math/Color.h"

static uint8_t UnitFloatToByte(float value)
{
    // !(value > 0) also catches NaN.
    if (!(value > 0.0f))
        return 0;
    // 0.5 gives 127.5 + 0.5, so 128; 2.0 is capped at 255.
    return uint8_t(Min(value, 1.0f) * 255.0f + 0.5f);
}

ColorRGBA32 ColorRGBA32::FromFloatColor(const ColorRGBAf& color)
{
    return ColorRGBA32(UnitFloatToByte(color.r), UnitFloatToByte(color.g), UnitFloatToByte(color.b), UnitFloatToByte(color.a));
}
