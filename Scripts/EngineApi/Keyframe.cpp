/*
 * Registers Keyframe with the script runtime as a sealed, serializable type and defines its two
 * constructors. The four floats are public fields and also have accessors, and both routes reach
 * the same storage.
 */
#include "Scripts/EngineApi/Keyframe.h"

#include "Scripts/EngineApi/EngineApi.h"

VORTAN_CLASS_BEGIN(TavixEngine::Keyframe, TavixEngine::kImage, "TavixEngine", "Keyframe",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(time, kVortanFieldAttrPublic);
    VORTAN_FIELD(value, kVortanFieldAttrPublic);
    VORTAN_FIELD(inSlope, kVortanFieldAttrPublic);
    VORTAN_FIELD(outSlope, kVortanFieldAttrPublic);
    VORTAN_METHOD(ctor, kVortanMethodAttrPublic);
    VORTAN_METHOD(ctorFull, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetTime, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(SetTime, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(GetValue, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(SetValue, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(GetInSlope, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(SetInSlope, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(GetOutSlope, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(SetOutSlope, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    // No field stands behind this pair, so it is registered as methods only and the key stays four
    // floats.
    VORTAN_METHOD(GetTangentMode, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(SetTangentMode, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

void TavixEngine::Keyframe::ctor(float inTime, float inValue)
{
    // Both slopes start at zero: ctor(1, 5) stores 1, 5, 0, 0.
    ctorFull(inTime, inValue, 0.0f, 0.0f);
}

// Assigns every field, so nothing from the storage's earlier contents remains. Values are kept as
// given, with no range check.
void TavixEngine::Keyframe::ctorFull(float inTime, float inValue, float inInSlope, float inOutSlope)
{
    time = inTime;
    value = inValue;
    inSlope = inInSlope;
    outSlope = inOutSlope;
}
