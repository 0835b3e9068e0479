/*
 * Registers Ray with the script runtime and builds its text from the boxed origin and direction.
 */
#include "Scripts/EngineApi/Ray.h"

#include "Scripts/EngineApi/EngineApi.h"

VORTAN_CLASS_BEGIN(TavixEngine::Ray, TavixEngine::kImage, "TavixEngine", "Ray",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Origin, kVortanFieldAttrPrivate);
    // The two-argument constructor stores this normalised, so for a nonzero direction GetPoint(5)
    // lies 5 units from the origin.
    VORTAN_FIELD(m_Direction, kVortanFieldAttrPrivate);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_METHOD(GetPoint, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

System::String* TavixEngine::Ray::ToString() const
{
    // The vectors format themselves through their own ToString, called on their boxes.
    return FormatValueText("Ray(origin {0}, direction {1})", {VortanBoxValue(m_Origin), VortanBoxValue(m_Direction)});
}
