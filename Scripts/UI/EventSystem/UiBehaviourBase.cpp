#include "Scripts/UI/EventSystem/UiBehaviourBase.h"

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine::EventSystems;

// The hooks in slot order; the engine finds the message names on the most derived class.
VORTAN_CLASS_BEGIN(UiBehaviourBase, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "UiBehaviourBase",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract)
    VORTAN_METHOD(Awake, kVortanMethodHook);
    VORTAN_METHOD(OnEnable, kVortanMethodHook);
    VORTAN_METHOD(Start, kVortanMethodHook);
    VORTAN_METHOD(OnDisable, kVortanMethodHook);
    VORTAN_METHOD(OnDestroy, kVortanMethodHook);
    VORTAN_METHOD(IsLive, kVortanMethodSlot);
    VORTAN_METHOD(OnRectTransformDimensionsChange, kVortanMethodHook);
    VORTAN_METHOD(OnBeforeTransformParentChanged, kVortanMethodHook);
    VORTAN_METHOD(OnTransformParentChanged, kVortanMethodHook);
    VORTAN_METHOD(OnDidApplyAnimationProperties, kVortanMethodHook);
    VORTAN_METHOD(OnCanvasGroupChanged, kVortanMethodHook);
    VORTAN_METHOD(OnCanvasHierarchyChanged, kVortanMethodHook);
    VORTAN_METHOD(HasBeenDestroyed, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ValueAssign, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "ValueAssign",
                   kVortanTypeAttrNotPublic | kVortanTypeAttrAbstract | kVortanTypeAttrSealed)
VORTAN_CLASS_END()
