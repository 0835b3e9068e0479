/*
 * Answers trigger entries with coroutines that either reload the active scene after a delay or
 * dock a carrier at the character's parent piece. Each OnContact wraps its ContactSequence, which
 * filters the entering object before it causes any effect. The dock trigger relies on FindTapOwner
 * having run at Start, since its filter compares the entering object with tapOwner. On the reload
 * paths the sound, log and reaction come at once and only the scene load waits.
 */
#include "Scripts/Game/Mechanics/ReloadTriggers.h"

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Mechanics/ContactTags.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameRounding.h"
#include "Scripts/Game/Core/GameSequences.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"
#include "Scripts/Game/TapToMove/TapToMoveMarkers.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Game;
using namespace TavixEngine;
using Texts::Managed;

namespace
{
constexpr float kTriggerPitch = 2.0f;

void ReloadActiveScene()
{
    // The index is read at the call, so after a delay it is the scene active at that moment that
    // loads.
    Application::LoadSceneIndex(Application::GetActiveSceneIndex());
}
} // namespace

VORTAN_CLASS_BEGIN(Game::DockOrReloadTrigger, kImage, kNamespace, "DockOrReloadTrigger", kVortanTypeAttrPublic)
    VORTAN_FIELD(tapOwner, kVortanFieldAttrPrivate);
    VORTAN_FIELD(reloadMode, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(FindTapOwner, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(OnContact, Texts::kTriggerEnterMessage, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ContactSequence, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Restart, kVortanMethodAttrPublic);
    VORTAN_METHOD(Note, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::HazardTrigger, kImage, kNamespace, "HazardTrigger", kVortanTypeAttrPublic)
    VORTAN_METHOD_NAMED(OnContact, Texts::kTriggerEnterMessage, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ContactSequence, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void Game::PlayTriggerSound(Component* trigger)
{
    AudioSource* sound = Checked(trigger->GetComponentOfType<AudioSource>());
    // A second contact while the sound plays neither restarts it nor touches its pitch.
    if (sound->get_isPlaying())
        return;
    sound->set_pitch(kTriggerPitch);
    sound->PlayNoDelay();
}

void DockOrReloadTrigger::FindTapOwner()
{
    // One lookup, kept from then on; a character that appears after Start is not picked up.
    tapOwner = GameObject::FindWithTag(Managed(Texts::kCharacterTag));
}

void DockOrReloadTrigger::Restart()
{
    Debug::Log(Managed(Texts::kDockNoteText));
    ReloadActiveScene();
}

void DockOrReloadTrigger::Note()
{
    Debug::Log(Managed(Texts::kDockNoteText));
}

System::Collections::IEnumerator* DockOrReloadTrigger::OnContact(Collider* other)
{
    return AsEnumerator(ContactSequence(other));
}

VortanCoroutine DockOrReloadTrigger::ContactSequence(Collider* other)
{
    GameObject* entering = Checked(other)->get_gameObject();
    // The tag alone is not enough: the entering object must also be the one found at Start, so
    // another object with the same tag is ignored.
    if (!HasTag(entering, Texts::kCharacterTag) || !Object::Equal(entering, tapOwner))
        co_return;
    if (!reloadMode)
    {
        Dock();
        co_return;
    }
    PlayTriggerSound(this);
    Debug::Log(Managed(Texts::kReloadText));
    PlayerReaction::ReactOn(tapOwner);
    co_yield VortanNew<WaitForSeconds>(kReloadDelay);
    ReloadActiveScene();
}

void DockOrReloadTrigger::Dock()
{
    if (!Object::IsAlive(tapOwner))
        return;
    Transform* owner = tapOwner->get_transform();
    // The axes are rounded per component before the comparison, so small drift left by turns does
    // not prevent docking: (0.02, 0.98, 0) and (0, 1, 0) both give (0, 1, 0).
    if (!Vector3::ApproxEqual(NearestPerComponent(owner->GetUpAxis()), NearestPerComponent(get_transform()->GetUpAxis())))
        return;
    if (!TapRaycastController::On(tapOwner)->inputEnabled)
        return;
    GameObject* carrier = Checked(get_transform()->GetParent())->get_gameObject();
    Transform* piece = Checked(owner->GetParent());
    const Vector3 target = piece->get_position();
    // The goal is the piece's position as read above, before the carrier changes parent.
    // OnFinishTo names this trigger's object for the completion message; no such target is set for
    // the start message.
    Tween::MoveTo(carrier, target)
        .Seconds(kDockSeconds)
        .OnBegin(Texts::kMoveStartMessage)
        .OnFinish(Texts::kMoveCompleteMessage)
        .OnFinishTo(get_gameObject())
        .Start();
    PlayTriggerSound(this);
    PlayerReaction::ReactOn(tapOwner);
    Debug::Log(Managed(Texts::kDockText));
    // From here the carrier is a child of the piece the character hangs under, while the tween
    // started above still has its 0.9 seconds to run.
    carrier->get_transform()->AssignParent(piece);
}

System::Collections::IEnumerator* HazardTrigger::OnContact(Collider* other)
{
    return AsEnumerator(ContactSequence(other));
}

VortanCoroutine HazardTrigger::ContactSequence(Collider* other)
{
    if (!HasTag(Checked(other)->get_gameObject(), Texts::kPieceTag))
        co_return;
    // The parent and its reaction are fetched before the trigger is detached below; afterwards
    // GetParent would no longer lead to them.
    GameObject* parentObject = Checked(get_transform()->GetParent())->get_gameObject();
    if (TapRaycastController::On(parentObject)->inputEnabled)
        co_return;
    PlayerReaction* reaction = parentObject->GetComponentOfType<PlayerReaction>();
    Debug::Log(Managed(Texts::kHazardText));
    PlayTriggerSound(this);
    // Detached before React is called, so the trigger is no longer a child of the reacting object
    // while its own half-second wait runs.
    get_transform()->AssignParent(nullptr);
    VortanCallVirtual<&PlayerReaction::React>(Checked(reaction));
    co_yield VortanNew<WaitForSeconds>(kReloadDelay);
    ReloadActiveScene();
}
