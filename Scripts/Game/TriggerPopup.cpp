/*
 * Opens and closes pop-ups as tagged objects enter and leave a trigger. At start the pop-ups are
 * hidden and the trigger's depth is recorded; a contact then starts OpenSequence, which presses
 * the trigger in, plays its sound and unfolds the pop-ups along y. Leaving calls ClosePopup, whose
 * fold tween calls PopupClosed by name to hide each pop-up. The openAllowed flag links the two
 * halves: opening clears it and closing sets it.
 */
#include "Scripts/Game/TriggerPopup.h"

#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/ScriptImage.h"
#include "Scripts/Game/GameSequences.h"
#include "Scripts/Game/GameTexts.h"
#include "Scripts/Game/GameTweens.h"
#include "Scripts/Game/TapRaycastController.h"

using Game::TriggerPopup;
using namespace TavixEngine;
namespace Texts = Game::Texts;

namespace
{
System::String* Text(const char* text)
{
    return System::String::New(text);
}

void SetLocalScaleY(GameObject* object, float y)
{
    Transform* transform = VortanNotNull(object)->get_transform();
    Vector3 scale = transform->get_localScale();
    scale.y = y;
    transform->set_localScale(scale);
}

void SetLocalScaleZ(Transform* transform, float z)
{
    Vector3 scale = transform->get_localScale();
    scale.z = z;
    transform->set_localScale(scale);
}

// The x scale stands for all three axes, since PulseBadge gives them the same value.
float BadgeSize(GameObject* badge)
{
    return badge->get_transform()->get_localScale().x;
}

// The badge grows or shrinks uniformly to k.
void PulseBadge(GameObject* badge, float k)
{
    using namespace Support;
    Tweener::TweenScaleTo(badge, Game::TweenTable({TweenText(KeyX), VortanBoxValue(k), TweenText(KeyY), VortanBoxValue(k), TweenText(KeyZ),
                                                   VortanBoxValue(k), TweenText(KeyDuration), VortanBoxValue(TriggerPopup::kBadgeSeconds),
                                                   TweenText(KeyEaseCurve), Text(Texts::kEaseTypeValue1)}));
}

void Unfold(GameObject* popup)
{
    using namespace Support;
    Tweener::TweenScaleTo(popup, Game::TweenTable({TweenText(KeyY), VortanBoxValue(TriggerPopup::kUnfoldTo), TweenText(KeyDuration),
                                                   VortanBoxValue(TriggerPopup::kUnfoldSeconds)}));
}

// The collapse tells the trigger's own object which pop-up it has folded.
void Fold(GameObject* popup, GameObject* receiver)
{
    using namespace Support;
    // The finish key names the method, its host key the object that receives the call and its
    // argument key the folded pop-up, so one receiver can serve a whole list. The name must match
    // the one registered for PopupClosed.
    Tweener::TweenScaleTo(popup, Game::TweenTable({TweenText(KeyY), VortanBoxValue(TriggerPopup::kFoldedTo), TweenText(KeyDuration),
                                                   VortanBoxValue(TriggerPopup::kFoldSeconds), TweenText(KeyOnFinish),
                                                   Text(Texts::kPopupClosedCallback), CallbackHostKey(TweenText(KeyOnFinish)), receiver,
                                                   CallbackArgumentKey(TweenText(KeyOnFinish)), popup}));
}

bool HasTag(Collider* other, const char* tag)
{
    return other->CompareTag(Text(tag));
}
} // namespace

// The engine's start and trigger messages reach the operations by their message names.
VORTAN_CLASS_BEGIN(Game::TriggerPopup, Game::kImage, Game::kNamespace, "TriggerPopup", kVortanTypeAttrPublic)
    VORTAN_FIELD(restDepth, kVortanFieldAttrPublic);
    VORTAN_FIELD(badgeObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(popupObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(popupObjects, kVortanFieldAttrPublic);
    VORTAN_FIELD(openAllowed, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(HidePopups, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(OpenOnContact, "OnTriggerEnter", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(CloseOnContactEnd, "OnTriggerExit", kVortanMethodAttrPrivate);
    VORTAN_METHOD(OpenSequence, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ClosePopup, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(PopupClosed, Texts::kPopupClosedCallback, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

void TriggerPopup::HidePopups()
{
    // A single popupObject takes precedence; popupObjects is read only without it and must then
    // exist, though it may be empty.
    if (Object::IsAlive(popupObject))
    {
        popupObject->SetActive(false);
        SetLocalScaleY(popupObject, 0.0f);
    }
    else
    {
        for (GameObject* entry : *VortanNotNull(popupObjects))
        {
            VortanNotNull(entry)->SetActive(false);
            SetLocalScaleY(entry, 0.0f);
        }
    }
    // Replaces any value set on the field beforehand. Opening and closing both work from this
    // depth and not from the current scale, so repeated presses do not add up.
    restDepth = get_transform()->get_localScale().z;
}

void TriggerPopup::OpenOnContact(Collider* other)
{
    VortanNotNull(other);
    // A player tag alone is not enough: without a TapRaycastController the contact falls through
    // to the pop-up tag, which needs no controller.
    if ((HasTag(other, Texts::kPlayerTag) || HasTag(other, Texts::kSecondPlayerTag)) &&
        Object::IsAlive(other->get_gameObject()->GetComponentOfType<TapRaycastController>()))
    {
        StartCoroutine_Auto(Game::AsEnumerator(OpenSequence()));
        return;
    }
    if (HasTag(other, Texts::kPopupTag))
        StartCoroutine_Auto(Game::AsEnumerator(OpenSequence()));
}

void TriggerPopup::CloseOnContactEnd(Collider* other)
{
    VortanNotNull(other);
    if (HasTag(other, Texts::kPlayerTag))
    {
        // A player turned together with the trigger still shares its parent's place: that is no departure.
        const Vector3 theirs = VortanNotNull(other->get_transform()->GetParent())->get_position();
        // Both parents must exist. With both at (1, 0, 0) the distance is 0 and the pop-up stays
        // open; a player's parent at (2, 0, 0) gives 1 and closes it. There is no tolerance, so
        // the smallest measurable difference counts as leaving.
        const Vector3 ours = VortanNotNull(get_transform()->GetParent())->get_position();
        if (Vector3::Distance(theirs, ours) > 0.0f)
        {
            ClosePopup();
            return;
        }
    }
    if (HasTag(other, Texts::kSecondPlayerTag) || HasTag(other, Texts::kPopupTag))
        ClosePopup();
}

VortanCoroutine TriggerPopup::OpenSequence()
{
    using namespace Support;
    if (!openAllowed)
        co_return;
    SetLocalScaleZ(get_transform(), restDepth - kPressDepth);
    co_yield VortanNew<WaitForSeconds>(kPressSeconds);
    AudioSource* sound = VortanNotNull(GetComponentOfType<AudioSource>());
    if (!sound->get_isPlaying())
        sound->PlayNoDelay();
    if (Object::IsAlive(popupObject))
    {
        popupObject->SetActive(true);
        // Stopped before the height is written, or a fold still running would go on changing it.
        Tweener::StopAllOn(popupObject);
        SetLocalScaleY(popupObject, kUnfoldFrom);
        Unfold(popupObject);
        co_yield VortanNew<WaitForSeconds>(kUnfoldSeconds);
        // The wait and the tween run separately, so the full height is set outright rather than
        // left to the tween's last step.
        SetLocalScaleY(popupObject, static_cast<float>(kUnfoldTo));
        // A badge of scale s goes to s / kBadgePulse here and is multiplied by kBadgePulse in
        // ClosePopup, so a completed pair of pulses brings s back.
        if (Object::IsAlive(badgeObject))
            PulseBadge(badgeObject, BadgeSize(badgeObject) / kBadgePulse);
    }
    else
    {
        // The list opens all at once, without a wait between entries, and leaves the badge alone.
        for (GameObject* entry : *VortanNotNull(popupObjects))
        {
            VortanNotNull(entry)->SetActive(true);
            SetLocalScaleY(entry, 0.0f);
            Unfold(entry);
        }
    }
    // Until ClosePopup sets the flag again, a newly started sequence returns at its first check.
    openAllowed = false;
}

void TriggerPopup::ClosePopup()
{
    openAllowed = true;
    // Played even while the sound is still running, unlike on opening; both paths require the
    // AudioSource.
    VortanNotNull(GetComponentOfType<AudioSource>())->PlayNoDelay();
    SetLocalScaleZ(get_transform(), restDepth);
    if (Object::IsAlive(popupObject))
    {
        Fold(popupObject, get_gameObject());
        if (Object::IsAlive(badgeObject))
            PulseBadge(badgeObject, BadgeSize(badgeObject) * kBadgePulse);
    }
    else
    {
        for (GameObject* entry : *VortanNotNull(popupObjects))
            Fold(VortanNotNull(entry), get_gameObject());
    }
}

// Hidden only once folded: an inactive pop-up's tween would stand still and never finish. An opening
// meanwhile stops or replaces the fold, so no completion comes to hide it again.
void TriggerPopup::PopupClosed(GameObject* popup)
{
    if (Object::IsAlive(popup))
        popup->SetActive(false);
}
