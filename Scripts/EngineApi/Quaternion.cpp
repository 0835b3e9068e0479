#include "Scripts/EngineApi/Quaternion.h"

#include "Scripts/EngineApi/EngineApi.h"

VORTAN_CLASS_BEGIN(TavixEngine::Quaternion, TavixEngine::kImage, "TavixEngine", "Quaternion",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(x, kVortanFieldAttrPublic);
    VORTAN_FIELD(y, kVortanFieldAttrPublic);
    VORTAN_FIELD(z, kVortanFieldAttrPublic);
    VORTAN_FIELD(w, kVortanFieldAttrPublic);
VORTAN_CLASS_END()
