#include "Scripts/UI/Layout/LayoutElement.h"

#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine::UI;

VORTAN_CLASS_BEGIN(LayoutElement, kImage, "TavixEngine.UI", "LayoutElement", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Layout/Layout Element");
    VORTAN_IMPLEMENTS(LayoutSizeSource);
    VORTAN_IMPLEMENTS(LayoutOptOut);
    VORTAN_FIELD(excludeFromLayout, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(minimumWidth, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(minimumHeight, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(desiredWidth, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(desiredHeight, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(growWidth, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(growHeight, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_METHOD(get_excludeFromLayout, kVortanMethodAttrPublic | kVortanMethodAttrVirtual | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_excludeFromLayout, kVortanMethodAttrPublic | kVortanMethodAttrVirtual | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_minimumWidth, kVortanMethodAttrPublic | kVortanMethodAttrVirtual | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_minimumWidth, kVortanMethodAttrPublic | kVortanMethodAttrVirtual | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_minimumHeight, kVortanMethodAttrPublic | kVortanMethodAttrVirtual | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_minimumHeight, kVortanMethodAttrPublic | kVortanMethodAttrVirtual | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_desiredWidth, kVortanMethodAttrPublic | kVortanMethodAttrVirtual | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_desiredWidth, kVortanMethodAttrPublic | kVortanMethodAttrVirtual | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_desiredHeight, kVortanMethodAttrPublic | kVortanMethodAttrVirtual | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_desiredHeight, kVortanMethodAttrPublic | kVortanMethodAttrVirtual | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_growWidth, kVortanMethodAttrPublic | kVortanMethodAttrVirtual | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_growWidth, kVortanMethodAttrPublic | kVortanMethodAttrVirtual | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_growHeight, kVortanMethodAttrPublic | kVortanMethodAttrVirtual | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_growHeight, kVortanMethodAttrPublic | kVortanMethodAttrVirtual | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_sizePriority, kVortanMethodAttrPublic | kVortanMethodAttrVirtual | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(ComputeWidthInputs, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(ComputeHeightInputs, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(OnEnable, kVortanMethodAttrFamily | kVortanMethodAttrVirtual);
    VORTAN_METHOD(OnTransformParentChanged, kVortanMethodAttrFamily | kVortanMethodAttrVirtual);
    VORTAN_METHOD(OnDisable, kVortanMethodAttrFamily | kVortanMethodAttrVirtual);
    VORTAN_METHOD(OnDidApplyAnimationProperties, kVortanMethodAttrFamily | kVortanMethodAttrVirtual);
    VORTAN_METHOD(OnBeforeTransformParentChanged, kVortanMethodAttrFamily | kVortanMethodAttrVirtual);
    VORTAN_METHOD(MarkLayoutChanged, kVortanMethodAttrFamily);
VORTAN_CLASS_END()

template <class T>
void LayoutElement::Assign(T& field, T value)
{
    if (EventSystems::ValueAssign::AssignValueIfChanged(field, value))
        MarkLayoutChanged();
}

void LayoutElement::set_excludeFromLayout(bool value) { Assign(excludeFromLayout, value); }
void LayoutElement::set_minimumWidth(float value) { Assign(minimumWidth, value); }
void LayoutElement::set_minimumHeight(float value) { Assign(minimumHeight, value); }
void LayoutElement::set_desiredWidth(float value) { Assign(desiredWidth, value); }
void LayoutElement::set_desiredHeight(float value) { Assign(desiredHeight, value); }
void LayoutElement::set_growWidth(float value) { Assign(growWidth, value); }
void LayoutElement::set_growHeight(float value) { Assign(growHeight, value); }

void LayoutElement::MarkLayoutChanged()
{
    if (EventSystems::UiBehaviourBase::IsLiveOf(this))
        LayoutRebuildJob::MarkForRebuild(VortanAs<TavixEngine::RectTransform>(get_transform()));
}
