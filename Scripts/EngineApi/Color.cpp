#include "Scripts/EngineApi/Color.h"

#include "Scripts/EngineApi/EngineApi.h"

VORTAN_CLASS_BEGIN(TavixEngine::Color, TavixEngine::kImage, "TavixEngine", "Color",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(r, kVortanFieldAttrPublic);
    VORTAN_FIELD(g, kVortanFieldAttrPublic);
    VORTAN_FIELD(b, kVortanFieldAttrPublic);
    VORTAN_FIELD(a, kVortanFieldAttrPublic);
VORTAN_CLASS_END()
