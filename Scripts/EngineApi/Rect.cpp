#include "Scripts/EngineApi/Rect.h"

#include "Scripts/EngineApi/EngineApi.h"

VORTAN_CLASS_BEGIN(TavixEngine::Rect, TavixEngine::kImage, "TavixEngine", "Rect",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_XMin, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_YMin, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Width, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Height, kVortanFieldAttrPublic);
VORTAN_CLASS_END()
