/*
 * Holds three independent behaviours, tied to engine or hub messages by the names they are
 * registered under. One destroys a touching object of a set name together with itself, one
 * switches its box collider with the turn messages, and one keeps its object across scene loads.
 * None has fields, so what state there is lives in the engine's objects.
 */
#include "Scripts/Game/Mechanics/SmallLevelComponents.h"

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/MessageHub.h"

using namespace Game;
using namespace TavixEngine;
using Texts::Managed;

VORTAN_CLASS_BEGIN(Game::NamedContactDestroyer, kImage, kNamespace, "NamedContactDestroyer", kVortanTypeAttrPublic)
    VORTAN_METHOD_NAMED(OnContact, Texts::kTriggerEnterMessage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::TurnColliderSwitch, kImage, kNamespace, "TurnColliderSwitch", kVortanTypeAttrPublic)
    VORTAN_METHOD_NAMED(RegisterTurnObserver, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(OnTurnStarted, Texts::kTurnStartedMessage, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(OnTurnFinished, Texts::kTurnFinishedMessage, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::PersistentObject, kImage, kNamespace, "PersistentObject", kVortanTypeAttrPublic)
    VORTAN_METHOD_NAMED(KeepAcrossLoads, "Start", kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void NamedContactDestroyer::OnContact(Collider* other)
{
    GameObject* touching = Checked(other)->get_gameObject();
    // The whole name must match: a copy whose name carries an added suffix is ignored, and the
    // trigger stays in place for the next contact.
    if (!System::String::op_Equality(touching->get_name(), Managed(Texts::kContactName)))
        return;
    Object::DestroyZeroDelay(touching);
    Object::DestroyZeroDelay(get_gameObject());
}

void TurnColliderSwitch::RegisterTurnObserver()
{
    MessageHub* hub = MessageHub::GetInstance();
    // Both subscriptions are needed: the started message switches the collider off, and only the
    // finished one switches it on again.
    hub->AddObserver(this, Managed(Texts::kTurnStartedMessage));
    hub->AddObserver(this, Managed(Texts::kTurnFinishedMessage));
}

Collider* TurnColliderSwitch::SwitchedCollider()
{
    // Looked up at each message and not kept in a field. Only a box collider is asked for;
    // colliders of other shapes on the object are left alone.
    return ComponentOf<BoxCollider>(this);
}

void TurnColliderSwitch::OnTurnStarted()
{
    Debug::Log(Managed(Texts::kTurnStartedMessage));
    // A plain switch, not a count: after two started messages in a row, one finished message is
    // enough to turn the collider on.
    SwitchedCollider()->set_enabled(false);
}

void TurnColliderSwitch::OnTurnFinished()
{
    Debug::Log(Managed(Texts::kColliderOnText));
    SwitchedCollider()->set_enabled(true);
}

void PersistentObject::KeepAcrossLoads()
{
    Object::DontDestroyOnLoad(get_gameObject());
}
