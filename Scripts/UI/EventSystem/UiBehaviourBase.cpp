#include "Scripts/UI/EventSystem/UiBehaviourBase.h"

#include "Scripts/UI/UiImage.h"

using namespace TavixEngine::EventSystems;

// The hooks in slot order; the engine finds the message names on the most derived class.
VORTAN_CLASS_BEGIN(UiBehaviourBase, TavixEngine::UI::kUiImage, "TavixEngine.EventSystems", "UiBehaviourBase",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract)
    constexpr uint32_t kHook = kVortanMethodAttrFamily | kVortanMethodAttrVirtual;
    VORTAN_METHOD(Awake, kHook);
    VORTAN_METHOD(OnEnable, kHook);
    VORTAN_METHOD(Start, kHook);
    VORTAN_METHOD(OnDisable, kHook);
    VORTAN_METHOD(OnDestroy, kHook);
    VORTAN_METHOD(IsLive, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(OnRectTransformDimensionsChange, kHook);
    VORTAN_METHOD(OnBeforeTransformParentChanged, kHook);
    VORTAN_METHOD(OnTransformParentChanged, kHook);
    VORTAN_METHOD(OnDidApplyAnimationProperties, kHook);
    VORTAN_METHOD(OnCanvasGroupChanged, kHook);
    VORTAN_METHOD(OnCanvasHierarchyChanged, kHook);
    VORTAN_METHOD(HasBeenDestroyed, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ValueAssign, TavixEngine::UI::kUiImage, "TavixEngine.EventSystems", "ValueAssign",
                   kVortanTypeAttrNotPublic | kVortanTypeAttrAbstract | kVortanTypeAttrSealed)
VORTAN_CLASS_END()
