#include "Scripts/EngineApi/Bounds.h"

#include "Scripts/EngineApi/EngineApi.h"

VORTAN_CLASS_BEGIN(TavixEngine::Bounds, TavixEngine::kImage, "TavixEngine", "Bounds",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Center, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Extents, kVortanFieldAttrPrivate);
VORTAN_CLASS_END()
