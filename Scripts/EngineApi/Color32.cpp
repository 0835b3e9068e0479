/*
 * Exposes a four-byte colour to script code and supplies its float conversion, its text form and a
 * blend. The blend clamps its factor once and then runs LerpByte on each channel; nothing here
 * keeps state.
 */
#include "Scripts/EngineApi/Color32.h"

#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/EngineApi.h"

using TavixEngine::Color;
using TavixEngine::Color32;

VORTAN_CLASS_BEGIN(TavixEngine::Color32, TavixEngine::kImage, "TavixEngine", "Color32",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(r, kVortanFieldAttrPublic);
    VORTAN_FIELD(g, kVortanFieldAttrPublic);
    VORTAN_FIELD(b, kVortanFieldAttrPublic);
    VORTAN_FIELD(a, kVortanFieldAttrPublic);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_METHOD(Lerp, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

Color Color32::ToColor(Color32 c)
{
    return Color(static_cast<float>(c.r) / 255.0f, static_cast<float>(c.g) / 255.0f, static_cast<float>(c.b) / 255.0f,
                 static_cast<float>(c.a) / 255.0f);
}

namespace
{
uint8_t LerpByte(uint8_t from, uint8_t to, float t)
{
    // The difference is signed because to may lie below from: 200 to 100 at 0.25 gives 200 - 25 =
    // 175. The fraction is cut, so 0 to 255 at 0.5 gives 127.
    const float value = static_cast<float>(from) + static_cast<float>(static_cast<int32_t>(to) - static_cast<int32_t>(from)) * t;
    return static_cast<uint8_t>(FloatToInt32Truncated(value));
}
} // namespace

Color32 Color32::Lerp(Color32 a, Color32 b, float t)
{
    // LerpByte narrows to a byte without a range check, so t must be inside [0, 1] before it is
    // called.
    t = Mathf::ClampUnit(t);
    return Color32(LerpByte(a.r, b.r, t), LerpByte(a.g, b.g, t), LerpByte(a.b, b.b, t), LerpByte(a.a, b.a, t));
}

System::String* Color32::ToString() const
{
    return TavixEngine::FormatValueText("Color32({0}, {1}, {2}, {3})",
                                        {VortanBoxValue(r), VortanBoxValue(g), VortanBoxValue(b), VortanBoxValue(a)});
}
