#include "Scripts/EngineApi/Matrix4x4.h"

#include "Scripts/EngineApi/EngineApi.h"

VORTAN_CLASS_BEGIN(TavixEngine::Matrix4x4, TavixEngine::kImage, "TavixEngine", "Matrix4x4",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m00, kVortanFieldAttrPublic);
    VORTAN_FIELD(m10, kVortanFieldAttrPublic);
    VORTAN_FIELD(m20, kVortanFieldAttrPublic);
    VORTAN_FIELD(m30, kVortanFieldAttrPublic);
    VORTAN_FIELD(m01, kVortanFieldAttrPublic);
    VORTAN_FIELD(m11, kVortanFieldAttrPublic);
    VORTAN_FIELD(m21, kVortanFieldAttrPublic);
    VORTAN_FIELD(m31, kVortanFieldAttrPublic);
    VORTAN_FIELD(m02, kVortanFieldAttrPublic);
    VORTAN_FIELD(m12, kVortanFieldAttrPublic);
    VORTAN_FIELD(m22, kVortanFieldAttrPublic);
    VORTAN_FIELD(m32, kVortanFieldAttrPublic);
    VORTAN_FIELD(m03, kVortanFieldAttrPublic);
    VORTAN_FIELD(m13, kVortanFieldAttrPublic);
    VORTAN_FIELD(m23, kVortanFieldAttrPublic);
    VORTAN_FIELD(m33, kVortanFieldAttrPublic);
VORTAN_CLASS_END()
