/*
 * Registers Vector2 with the script runtime and supplies its text form.
 */
#include "Scripts/EngineApi/Vector2.h"

#include "Scripts/EngineApi/EngineApi.h"

VORTAN_CLASS_BEGIN(TavixEngine::Vector2, TavixEngine::kImage, "TavixEngine", "Vector2",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(x, kVortanFieldAttrPublic);
    VORTAN_FIELD(y, kVortanFieldAttrPublic);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_METHOD(GetHashCode, kVortanMethodSlot);
    // EqualsObject goes in under the name "Equals", the name the runtime's slot has.
    VORTAN_METHOD_NAMED(EqualsObject, "Equals", kVortanMethodSlot);
VORTAN_CLASS_END()

System::String* TavixEngine::Vector2::ToString() const
{
    // List order matters: x fills {0} and y fills {1}.
    return FormatFloatsText("({0:F2}, {1:F2})", {x, y});
}
