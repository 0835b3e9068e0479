/*
 * Registers the layout element component with the script runtime and turns a changed setting into
 * a layout rebuild request. The setters share one path: Assign stores the value, and only a real
 * change goes on to MarkLayoutChanged, which marks the element's rect if the element is live. The
 * registration also matters to LayoutComponentCache, which compares the class that owns each
 * implementation with this one to decide which shortcuts a component allows.
 */
#include "Scripts/UI/Layout/LayoutElement.h"

#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine::UI;

VORTAN_CLASS_BEGIN(LayoutElement, kImage, "TavixEngine.UI", "LayoutElement", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Layout/Layout Element");
    // These two interfaces give the class kSizeSource (1) and kOptOut (8) in the cache. With its
    // own sizes, inputs and opt-out it also gets 0x40, 0x100 and 0x200, so 0x349 before the
    // behaviour bit.
    VORTAN_IMPLEMENTS(LayoutSizeSource);
    VORTAN_IMPLEMENTS(LayoutOptOut);
    VORTAN_FIELD(excludeFromLayout, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(minimumWidth, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(minimumHeight, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(desiredWidth, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(desiredHeight, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(growWidth, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(growHeight, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_METHOD(get_excludeFromLayout, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_excludeFromLayout, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_minimumWidth, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_minimumWidth, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_minimumHeight, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_minimumHeight, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_desiredWidth, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_desiredWidth, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_desiredHeight, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_desiredHeight, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_growWidth, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_growWidth, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_growHeight, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_growHeight, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    // Counts among the size getters: a subclass that overrides just this one has two owners across
    // the slots, so QuietSizesOf returns 0 and kElementSizes is lost.
    VORTAN_METHOD(get_sizePriority, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    // A subclass that overrides either input pass loses kNoInputs; HasSourceWithInputs then sees 1
    // rather than 0x101 under its mask and answers true.
    VORTAN_METHOD(ComputeWidthInputs, kVortanMethodSlot);
    VORTAN_METHOD(ComputeHeightInputs, kVortanMethodSlot);
    VORTAN_METHOD(OnEnable, kVortanMethodHook);
    VORTAN_METHOD(OnTransformParentChanged, kVortanMethodHook);
    VORTAN_METHOD(OnDisable, kVortanMethodHook);
    VORTAN_METHOD(OnDidApplyAnimationProperties, kVortanMethodHook);
    VORTAN_METHOD(OnBeforeTransformParentChanged, kVortanMethodHook);
    VORTAN_METHOD(MarkLayoutChanged, kVortanMethodAttrFamily);
VORTAN_CLASS_END()

template <class T>
void LayoutElement::Assign(T& field, T value)
{
    // Setting an equal value asks for no rebuild, so callers may assign on each frame cheaply.
    if (EventSystems::ValueAssign::AssignValueIfChanged(field, value))
        MarkLayoutChanged();
}

// Values are passed on as given, with no clamping or range check here.
void LayoutElement::set_excludeFromLayout(bool value) { Assign(excludeFromLayout, value); }
void LayoutElement::set_minimumWidth(float value) { Assign(minimumWidth, value); }
void LayoutElement::set_minimumHeight(float value) { Assign(minimumHeight, value); }
void LayoutElement::set_desiredWidth(float value) { Assign(desiredWidth, value); }
void LayoutElement::set_desiredHeight(float value) { Assign(desiredHeight, value); }
void LayoutElement::set_growWidth(float value) { Assign(growWidth, value); }
void LayoutElement::set_growHeight(float value) { Assign(growHeight, value); }

void LayoutElement::MarkLayoutChanged()
{
    // While the element is not live the new value is still stored, but no rebuild is requested for
    // it here.
    if (EventSystems::UiBehaviourBase::IsLiveOf(this))
        LayoutRebuildJob::MarkForRebuild(VortanAs<TavixEngine::RectTransform>(get_transform()));
}
