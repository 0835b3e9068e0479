/*
 * Turns primary pointer clicks and submit events into one onClick event, provided the button is
 * live and interactive. A submit also shows the pressed state, and a coroutine later returns the
 * button to its current state.
 */
#include "Scripts/UI/Controls/Button.h"

#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;
using namespace TavixEngine::EventSystems;

VORTAN_CLASS_BEGIN(ClickEvent, UI::kImage, "TavixEngine.UI", "ClickEvent", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Button, UI::kImage, "TavixEngine.UI", "Button", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "UI/Button");
    VORTAN_IMPLEMENTS(ClickReceiver);
    VORTAN_IMPLEMENTS(SubmitReceiver);
    VORTAN_FIELD(onClick, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_METHOD(get_onClick, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_onClick, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(InvokeClick, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Clicked, kVortanMethodSlot);
    VORTAN_METHOD(Submitted, kVortanMethodSlot);
VORTAN_CLASS_END()

void Button::InvokeClick()
{
    if (IsLiveOf(this) && IsInteractiveOf(this))
        onClick->Invoke();
}

void Button::Clicked(PointerEventRecord* record)
{
    // Other pointer buttons are ignored.
    if (record->buttonKind == PointerButton::Primary)
        InvokeClick();
}

void Button::Submitted(UiEventRecord*)
{
    InvokeClick();
    // Checked again because a click handler may just have disabled the button, and InvokeClick
    // does not report whether it fired.
    if (!IsLiveOf(this) || !IsInteractiveOf(this))
        return;
    ApplyStateOf(this, InteractionState::StatePressed, false);
    VortanCoroutine routine = SubmitFadeBack();
    StartCoroutine_Auto(reinterpret_cast<System::Collections::IEnumerator*>(routine.Enumerator()));
}

VortanCoroutine Button::SubmitFadeBack()
{
    const float fade = colors.fadeDuration;
    float elapsed = 0.0f;
    // Unscaled time lets the fade finish while the game's time scale is zero. With a fade of 0.1
    // and frames of 0.04, it yields three times; a zero fade yields never.
    while (elapsed < fade)
    {
        elapsed += Time::get_unscaledDeltaTime();
        co_yield nullptr;
    }
    ApplyStateOf(this, GetCurrentState(), false);
}
