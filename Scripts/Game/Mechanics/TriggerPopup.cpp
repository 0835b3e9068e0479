/*
 * Unfolds and folds pop-ups by scaling their height as colliders enter and leave a trigger. Start
 * hides them and records the trigger's own depth; an accepted contact runs OpenSequence, which
 * presses the trigger in, sounds and unfolds. A departure calls ClosePopup, which restores the
 * depth and starts the folds, and the finish message of each fold comes back to PopupClosed. The
 * flag openAllowed ties the two halves together: the opening clears it as its last step and the
 * closing sets it. A live popupObject takes precedence, and the list is used only without one.
 */
#include "Scripts/Game/Mechanics/TriggerPopup.h"

#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameSequences.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"

using Game::TriggerPopup;
using namespace TavixEngine;
using Game::Texts::Managed;
using Game::Checked;
using Game::ComponentOf;
namespace Tween = Game::Tween;
namespace Texts = Game::Texts;

namespace
{
// The scale is copied, changed in one axis and written back whole, so x and z keep their values.
void SetLocalScaleY(GameObject* object, float y)
{
    Transform* transform = Checked(object)->get_transform();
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

// One axis stands for the whole size, since PulseBadge brings all three to the same value.
float BadgeSize(GameObject* badge)
{
    return badge->get_transform()->get_localScale().x;
}

// The badge grows or shrinks uniformly to k.
void PulseBadge(GameObject* badge, float k)
{
    Tween::ScaleTo(badge).X(k).Y(k).Z(k).Seconds(TriggerPopup::kBadgeSeconds).Ease(Tween::kBadgeEase).Start();
}

void Unfold(GameObject* popup)
{
    Tween::ScaleTo(popup).Y(TriggerPopup::kUnfoldTo).Seconds(TriggerPopup::kUnfoldSeconds).Start();
}

// The collapse tells the trigger's own object which pop-up it has folded.
void Fold(GameObject* popup, GameObject* receiver)
{
    // The finish message goes to the receiver and not to the tweened object, with the pop-up as
    // its argument, so one PopupClosed serves a whole list of folds.
    Tween::ScaleTo(popup)
        .Y(TriggerPopup::kFoldedTo)
        .Seconds(TriggerPopup::kFoldSeconds)
        .OnFinish(Texts::kPopupClosedCallback)
        .OnFinishTo(receiver)
        .OnFinishArgument(popup)
        .Start();
}

bool HasTag(Collider* other, const char* tag)
{
    return other->CompareTag(Managed(tag));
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
    // Registered under the same constant that Fold gives to OnFinish. If the two differed, the
    // folded pop-up would stay active at height 0.
    VORTAN_METHOD_NAMED(PopupClosed, Texts::kPopupClosedCallback, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

void TriggerPopup::HidePopups()
{
    if (Object::IsAlive(popupObject))
    {
        popupObject->SetActive(false);
        SetLocalScaleY(popupObject, 0.0f);
    }
    else
    {
        for (GameObject* entry : *Checked(popupObjects))
        {
            Checked(entry)->SetActive(false);
            SetLocalScaleY(entry, 0.0f);
        }
    }
    // Press and release both work from this stored depth and not from the current one, so repeated
    // presses do not add up: a depth of 1 is pressed to 0.7 and released to 1 again.
    restDepth = get_transform()->get_localScale().z;
}

void TriggerPopup::OpenOnContact(Collider* other)
{
    Checked(other);
    // The two player tags count only with a live TapRaycastController on the same object; the
    // pop-up tag below needs none.
    if ((HasTag(other, Texts::kPlayerTag) || HasTag(other, Texts::kSecondPlayerTag)) &&
        Object::IsAlive(other->get_gameObject()->GetComponentOfType<TapRaycastController>()))
    {
        StartCoroutine_Auto(Game::AsEnumerator(OpenSequence()));
        return;
    }
    if (HasTag(other, Texts::kPopupTag))
        StartCoroutine_Auto(Game::AsEnumerator(OpenSequence()));
}

// Leaving asks for no controller, unlike entering. The player tag has to pass a comparison of
// places first, while the other two tags close straight away.
void TriggerPopup::CloseOnContactEnd(Collider* other)
{
    Checked(other);
    if (HasTag(other, Texts::kPlayerTag))
    {
        // A player turned together with the trigger still shares its parent's place: that is no departure.
        const Vector3 theirs = Checked(other->get_transform()->GetParent())->get_position();
        // The parents' positions are compared, not the pieces' own, so both the player and the
        // trigger need a parent here.
        const Vector3 ours = Checked(get_transform()->GetParent())->get_position();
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
    // Once an opening has run to its end, further contacts stop here until ClosePopup sets the
    // flag again.
    if (!openAllowed)
        co_return;
    SetLocalScaleZ(get_transform(), restDepth - kPressDepth);
    co_yield VortanNew<WaitForSeconds>(kPressSeconds);
    AudioSource* sound = ComponentOf<AudioSource>(this);
    // A sound still running is left to finish here, whereas ClosePopup starts it regardless.
    if (!sound->get_isPlaying())
        sound->PlayNoDelay();
    if (Object::IsAlive(popupObject))
    {
        popupObject->SetActive(true);
        // A fold still under way would pull the height back towards 0 against the unfold, so the
        // tweens are stopped before the starting height is set.
        Support::Tweener::StopAllOn(popupObject);
        SetLocalScaleY(popupObject, kUnfoldFrom);
        Unfold(popupObject);
        co_yield VortanNew<WaitForSeconds>(kUnfoldSeconds);
        // The wait is as long as the tween; setting the height afterwards makes it exactly 2,
        // whatever the tween's last step left.
        SetLocalScaleY(popupObject, static_cast<float>(kUnfoldTo));
        if (Object::IsAlive(badgeObject))
            PulseBadge(badgeObject, BadgeSize(badgeObject) / kBadgePulse);
    }
    else
    {
        for (GameObject* entry : *Checked(popupObjects))
        {
            Checked(entry)->SetActive(true);
            SetLocalScaleY(entry, 0.0f);
            Unfold(entry);
        }
    }
    openAllowed = false;
}

void TriggerPopup::ClosePopup()
{
    // Set before the fold starts, so a contact during the fold can already open the pop-up again.
    openAllowed = true;
    ComponentOf<AudioSource>(this)->PlayNoDelay();
    SetLocalScaleZ(get_transform(), restDepth);
    if (Object::IsAlive(popupObject))
    {
        Fold(popupObject, get_gameObject());
        // Undoes the division of the opening: a badge at rest at 1.2 shrinks to 1 on opening and
        // swells to 1.2 on closing.
        if (Object::IsAlive(badgeObject))
            PulseBadge(badgeObject, BadgeSize(badgeObject) * kBadgePulse);
    }
    else
    {
        for (GameObject* entry : *Checked(popupObjects))
            Fold(Checked(entry), get_gameObject());
    }
}

// Hidden only once folded: an inactive pop-up's tween would stand still and never finish. An opening
// meanwhile stops or replaces the fold, so no completion comes to hide it again.
void TriggerPopup::PopupClosed(GameObject* popup)
{
    if (Object::IsAlive(popup))
        popup->SetActive(false);
}
