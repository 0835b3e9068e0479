/*
 * Registers the GUILayer type and its one method with the script runtime, and forwards the hit
 * test to the engine with the script vector converted to the engine's type.
 */
#include "Scripts/EngineApi/Rendering/GUILayer.h"

#include "Runtime/Vortan/InternalCalls/CameraBindings.h"
#include "Scripts/EngineApi/EngineApi.h"

using namespace TavixEngine;

VORTAN_CLASS_BEGIN(TavixEngine::GUILayer, kImage, "TavixEngine", "GUILayer", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(HitTest, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

GUIElement* GUILayer::HitTest(Vector3 screenPosition)
{
    // Held in a named local because the binding works on the engine's vector type, not the script
    // one.
    Vector3f position = screenPosition.ToEngine();
    return static_cast<GUIElement*>(VortanCallInternal<GUILayer_INTERNAL_CALL_HitTest>(this, position));
}
