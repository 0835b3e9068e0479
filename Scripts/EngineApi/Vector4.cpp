/*
 * Registers Vector4 with the script runtime and formats its four components with the literal it
 * shares with Quaternion.
 */
#include "Scripts/EngineApi/Vector4.h"

#include "Scripts/EngineApi/EngineApi.h"

VORTAN_CLASS_BEGIN(TavixEngine::Vector4, TavixEngine::kImage, "TavixEngine", "Vector4",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(x, kVortanFieldAttrPublic);
    VORTAN_FIELD(y, kVortanFieldAttrPublic);
    VORTAN_FIELD(z, kVortanFieldAttrPublic);
    VORTAN_FIELD(w, kVortanFieldAttrPublic);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_METHOD(GetHashCode, kVortanMethodSlot);
    VORTAN_METHOD_NAMED(EqualsObject, "Equals", kVortanMethodSlot);
VORTAN_CLASS_END()

System::String* TavixEngine::Vector4::ToString() const
{
    // The order of the list fixes the placeholders, so w has to stay last to fill {3}.
    return FormatFloatsText(kTextFormat, {x, y, z, w});
}
