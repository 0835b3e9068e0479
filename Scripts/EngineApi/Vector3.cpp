#include "Scripts/EngineApi/Vector3.h"

#include "Scripts/EngineApi/EngineApi.h"

VORTAN_CLASS_BEGIN(TavixEngine::Vector3, TavixEngine::kImage, "TavixEngine", "Vector3",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(x, kVortanFieldAttrPublic);
    VORTAN_FIELD(y, kVortanFieldAttrPublic);
    VORTAN_FIELD(z, kVortanFieldAttrPublic);
VORTAN_CLASS_END()
