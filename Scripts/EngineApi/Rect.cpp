/*
 * Registers Rect and its four stored floats with the script runtime and defines its text form.
 */
#include "Scripts/EngineApi/Rect.h"

#include "Scripts/EngineApi/EngineApi.h"

VORTAN_CLASS_BEGIN(TavixEngine::Rect, TavixEngine::kImage, "TavixEngine", "Rect",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_XMin, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_YMin, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Width, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Height, kVortanFieldAttrPublic);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_METHOD(GetHashCode, kVortanMethodSlot);
    // Registered under the script name "Equals", since the C++ method is called EqualsObject.
    VORTAN_METHOD_NAMED(EqualsObject, "Equals", kVortanMethodSlot);
    VORTAN_METHOD(Overlaps, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

System::String* TavixEngine::Rect::ToString() const
{
    // Prints the stored size, not the maximum corner: Rect(1, 2, 3, 4) shows width 3.00 and height
    // 4.00, although its xMax is 4.
    return FormatFloatsText("Rect(x {0:F2}, y {1:F2}, width {2:F2}, height {3:F2})", {m_XMin, m_YMin, m_Width, m_Height});
}
