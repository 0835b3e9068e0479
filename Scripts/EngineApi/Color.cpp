/*
 * Registers Color and its four channels as a serializable script type and holds its text form; the
 * arithmetic, comparison and conversions are inline in the header.
 */
#include "Scripts/EngineApi/Color.h"

#include "Scripts/EngineApi/EngineApi.h"

using TavixEngine::Color;
using TavixEngine::Color32;

VORTAN_CLASS_BEGIN(TavixEngine::Color, TavixEngine::kImage, "TavixEngine", "Color",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(r, kVortanFieldAttrPublic);
    VORTAN_FIELD(g, kVortanFieldAttrPublic);
    VORTAN_FIELD(b, kVortanFieldAttrPublic);
    VORTAN_FIELD(a, kVortanFieldAttrPublic);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_METHOD(GetHashCode, kVortanMethodSlot);
    VORTAN_METHOD_NAMED(EqualsObject, "Equals", kVortanMethodSlot);
VORTAN_CLASS_END()


System::String* Color::ToString() const
{
    // F3 prints three decimals, so Red() reads "Color(1.000, 0.000, 0.000, 1.000)".
    return FormatFloatsText("Color({0:F3}, {1:F3}, {2:F3}, {3:F3})", {r, g, b, a});
}
