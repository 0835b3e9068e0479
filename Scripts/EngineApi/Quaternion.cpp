/*
 * Registers Quaternion with the script runtime and defines the operations that need an internal
 * call, plus the text form. Each call follows one path: script values become engine values, the
 * engine fills a result passed as the last argument, and that result is converted back.
 */
#include "Scripts/EngineApi/Quaternion.h"

#include "Runtime/Vortan/InternalCalls/MathBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Vector4.h"

using TavixEngine::Quaternion;
using TavixEngine::Vector3;

VORTAN_CLASS_BEGIN(TavixEngine::Quaternion, TavixEngine::kImage, "TavixEngine", "Quaternion",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(x, kVortanFieldAttrPublic);
    VORTAN_FIELD(y, kVortanFieldAttrPublic);
    VORTAN_FIELD(z, kVortanFieldAttrPublic);
    VORTAN_FIELD(w, kVortanFieldAttrPublic);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_METHOD(GetHashCode, kVortanMethodSlot);
    // The C++ name differs from the script name, so the entry gives "Equals" explicitly; it fills
    // a method slot like ToString and GetHashCode.
    VORTAN_METHOD_NAMED(EqualsObject, "Equals", kVortanMethodSlot);
    VORTAN_METHOD(AngleAxis, kVortanMethodAttrPublic);
    VORTAN_METHOD(FromToRotation, kVortanMethodAttrPublic);
    VORTAN_METHOD(Inverse, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetEulerDegrees, kVortanMethodAttrPublic);
    VORTAN_METHOD(FromEulerVector, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to)
{
    Vector3f a = from.ToEngine();
    Vector3f b = to.ToEngine();
    Quaternionf result;
    VortanCallInternal<Quaternion_INTERNAL_CALL_FromToRotation>(a, b, result);
    return FromEngine(result);
}

Quaternion Quaternion::Inverse(Quaternion rotation)
{
    Quaternionf q = rotation.ToEngine();
    Quaternionf result;
    VortanCallInternal<Quaternion_INTERNAL_CALL_Inverse>(q, result);
    return FromEngine(result);
}

Vector3 Quaternion::Internal_ToEulerRad(Quaternion rotation)
{
    Quaternionf q = rotation.ToEngine();
    Vector3f result;
    VortanCallInternal<Quaternion_INTERNAL_CALL_Internal_ToEulerRad>(q, result);
    return Vector3::FromEngine(result);
}

// Expects radians. FromEulerDegrees and FromEulerVector scale first, so 180 degrees arrives as
// about 3.1415926.
Quaternion Quaternion::Internal_FromEulerRad(Vector3 euler)
{
    Vector3f angles = euler.ToEngine();
    Quaternionf result;
    VortanCallInternal<Quaternion_INTERNAL_CALL_Internal_FromEulerRad>(angles, result);
    return FromEngine(result);
}

System::String* Quaternion::ToString() const
{
    // Shares the format of Vector4, so both four-component types print alike.
    return FormatFloatsText(Vector4::kTextFormat, {x, y, z, w});
}
