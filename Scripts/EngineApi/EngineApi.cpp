/*
 * Registers four attribute classes with the script runtime under their managed names, so that
 * script metadata and reflection can refer to them. DefaultExecutionOrder and
 * FormerlySerializedAsAttribute also publish the private field holding their value and the public
 * method that reads it; the other two carry no data and act as plain markers.
 */
#include "Scripts/EngineApi/EngineApi.h"

using namespace TavixEngine;

VORTAN_CLASS_BEGIN(TavixEngine::SerializeField, kImage, "TavixEngine", "SerializeField", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::SerializePrivateVariables, kImage, "TavixEngine", "SerializePrivateVariables",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::DefaultExecutionOrder, kImage, "TavixEngine", "DefaultExecutionOrder",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(order, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_order, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Serialization::FormerlySerializedAsAttribute, kImage, "TavixEngine.Serialization",
                   "FormerlySerializedAsAttribute", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_oldName, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetOldName, kVortanMethodAttrPublic);
VORTAN_CLASS_END()
