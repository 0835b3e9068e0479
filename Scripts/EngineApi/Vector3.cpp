/*
 * Registers Vector3 with the script runtime and holds the two methods that are not inline: Slerp,
 * which the engine computes, and ToString, which goes through the shared formatter.
 */
#include "Scripts/EngineApi/Vector3.h"

#include "Runtime/Vortan/InternalCalls/MathBindings.h"
#include "Scripts/EngineApi/EngineApi.h"

using TavixEngine::Vector3;

VORTAN_CLASS_BEGIN(TavixEngine::Vector3, TavixEngine::kImage, "TavixEngine", "Vector3",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(x, kVortanFieldAttrPublic);
    VORTAN_FIELD(y, kVortanFieldAttrPublic);
    VORTAN_FIELD(z, kVortanFieldAttrPublic);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_METHOD(GetHashCode, kVortanMethodSlot);
    // The slot is looked up as "Equals", so the C++ name has to be mapped here.
    VORTAN_METHOD_NAMED(EqualsObject, "Equals", kVortanMethodSlot);
    VORTAN_METHOD(Slerp, kVortanMethodAttrPublic);
    VORTAN_METHOD(Lerp, kVortanMethodAttrPublic);
    VORTAN_METHOD(Normalize, kVortanMethodAttrPublic);
    VORTAN_METHOD(Angle, kVortanMethodAttrPublic);
    VORTAN_METHOD(Distance, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetMagnitude, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t)
{
    // The internal call works on the engine's vector type by reference, so both inputs are copied
    // bit for bit into locals it can refer to.
    Vector3f from = a.ToEngine();
    Vector3f to = b.ToEngine();
    // Filled by the call; it must not be read before that.
    Vector3f result;
    VortanCallInternal<Vector3_INTERNAL_CALL_Slerp>(from, to, t, result);
    return FromEngine(result);
}

System::String* Vector3::ToString() const
{
    return FormatFloatsText("({0:F2}, {1:F2}, {2:F2})", {x, y, z});
}
