/*
 * Registers LayerMask with the script runtime, exposing its one 32-bit field and the GetValue
 * method that reads it.
 */
#include "Scripts/EngineApi/LayerMask.h"

#include "Scripts/EngineApi/EngineApi.h"

VORTAN_CLASS_BEGIN(TavixEngine::LayerMask, TavixEngine::kImage, "TavixEngine", "LayerMask",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Mask, kVortanFieldAttrPublic);
    VORTAN_METHOD(GetValue, kVortanMethodAttrPublic);
VORTAN_CLASS_END()
