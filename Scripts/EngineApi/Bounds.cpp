/*
 * Registers Bounds with the script runtime and supplies the two members that need boxed values:
 * comparison with an object and the text form.
 */
#include "Scripts/EngineApi/Bounds.h"

#include "Scripts/EngineApi/EngineApi.h"

VORTAN_CLASS_BEGIN(TavixEngine::Bounds, TavixEngine::kImage, "TavixEngine", "Bounds",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Center, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Extents, kVortanFieldAttrPrivate);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_METHOD(GetHashCode, kVortanMethodSlot);
    VORTAN_METHOD_NAMED(EqualsObject, "Equals", kVortanMethodSlot);
    VORTAN_METHOD(Encapsulate, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

bool TavixEngine::Bounds::EqualsObject(System::Object* other) const
{
    Bounds b;
    // The unboxing must come first: b holds a box only once it succeeds, and && skips the rest
    // otherwise. The parts are compared by Vector3's EqualsObject, not by the == that Equal uses.
    return UnboxExact(other, b) && m_Center.EqualsObject(VortanBoxValue(b.m_Center)) &&
           m_Extents.EqualsObject(VortanBoxValue(b.m_Extents));
}

System::String* TavixEngine::Bounds::ToString() const
{
    return FormatValueText("Bounds(center {0}, extents {1})", {VortanBoxValue(m_Center), VortanBoxValue(m_Extents)});
}
