/*
 * Registers the ISerializationCallbackReceiver interface with the script runtime; both callbacks
 * are abstract entries, so the classes that implement it supply the code.
 */
#include "Scripts/EngineApi/ISerializationCallbackReceiver.h"

#include "Scripts/EngineApi/EngineApi.h"

VORTAN_CLASS_BEGIN(TavixEngine::ISerializationCallbackReceiver, TavixEngine::kImage, "TavixEngine",
                   "ISerializationCallbackReceiver",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
    VORTAN_ABSTRACT_METHOD(OnBeforeSerialize, void(), kVortanMethodAttrPublic);
    VORTAN_ABSTRACT_METHOD(OnAfterDeserialize, void(), kVortanMethodAttrPublic);
VORTAN_CLASS_END()
