#include "Scripts/EngineApi/Vector2.h"

#include "Scripts/EngineApi/EngineApi.h"

VORTAN_CLASS_BEGIN(TavixEngine::Vector2, TavixEngine::kImage, "TavixEngine", "Vector2",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(x, kVortanFieldAttrPublic);
    VORTAN_FIELD(y, kVortanFieldAttrPublic);
VORTAN_CLASS_END()
