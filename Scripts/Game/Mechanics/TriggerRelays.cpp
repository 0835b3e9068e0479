/*
 * Four small components turn a contact or a named call into effects on other objects. ContactRelay
 * answers a tagged contact or the hub's message with a sound, a signal and its parent's reaction;
 * ChainTrigger starts the effects of all marker objects one after another; ParticleBurstTrigger
 * emits particles; LoadingPanelSlider moves a panel and finishes the level. ContactRelay and
 * ParticleBurstTrigger look up what they need in Start, and their later handlers rely on those
 * stored references.
 */
#include "Scripts/Game/Mechanics/TriggerRelays.h"

#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Mechanics/ContactTags.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameSequences.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/Mechanics/LevelSignals.h"
#include "Scripts/Game/Menus/LoadingScreen.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"
#include "Scripts/Game/TapToMove/TapToMoveMarkers.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Game;
using namespace TavixEngine;
using Texts::Managed;

VORTAN_CLASS_BEGIN(Game::ContactRelay, kImage, kNamespace, "ContactRelay", kVortanTypeAttrPublic)
    VORTAN_FIELD(tapOwner, kVortanFieldAttrPrivate);
    VORTAN_FIELD(beaconObject, kVortanFieldAttrPrivate);
    VORTAN_FIELD(soundOwner, kVortanFieldAttrPublic);
    VORTAN_FIELD(contactSound, kVortanFieldAttrPrivate);
    VORTAN_FIELD(signalTarget, kVortanFieldAttrPublic);
    VORTAN_FIELD(acceptAbsorbedTag, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(StartRelay, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(OnMessageTriggered, Texts::kMessageTriggerMessage, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(OnContact, Texts::kTriggerEnterMessage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::ChainTrigger, kImage, kNamespace, "ChainTrigger", kVortanTypeAttrPublic)
    VORTAN_METHOD_NAMED(OnContact, Texts::kTriggerEnterMessage, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ChainSequence, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::ParticleBurstTrigger, kImage, kNamespace, "ParticleBurstTrigger", kVortanTypeAttrPublic)
    VORTAN_FIELD(burstSystem, kVortanFieldAttrPrivate);
    VORTAN_METHOD_NAMED(FindSystem, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(OnContact, Texts::kTriggerEnterMessage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::LoadingPanelSlider, kImage, kNamespace, "LoadingPanelSlider", kVortanTypeAttrPublic)
    VORTAN_FIELD(targetY, kVortanFieldAttrPublic);
    VORTAN_FIELD(slideDuration, kVortanFieldAttrPublic);
    VORTAN_FIELD(panel, kVortanFieldAttrPublic);
    VORTAN_METHOD(Slide, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

void ContactRelay::StartRelay()
{
    // The name must equal the one under which OnMessageTriggered is registered above, or the hub's
    // message would not arrive there.
    MessageHub::GetInstance()->AddObserver(this, Managed(Texts::kMessageTriggerMessage));
    // A scene may do without a beacon, as OnContact tests for it; soundOwner and its audio source
    // are required.
    beaconObject = GameObject::FindWithTag(Managed(Texts::kBeaconTag));
    contactSound = Checked(soundOwner)->GetComponentOfType<AudioSource>();
    tapOwner = GameObject::FindWithTag(Managed(Texts::kCharacterTag));
}

// The receiver is looked up at each call and not stored, so signalTarget may be changed while the
// level runs.
void ContactRelay::SignalTarget()
{
    ComponentOf<SignalReceiver>(signalTarget)->Signal();
}

void ContactRelay::ReactParent()
{
    PlayerReaction::ReactOn(Checked(get_transform()->GetParent())->get_gameObject());
}

void ContactRelay::OnMessageTriggered()
{
    Checked(contactSound)->PlayNoDelay();
    SignalTarget();
    ReactParent();
}

void ContactRelay::OnContact(Collider* other)
{
    GameObject* entering = Checked(other)->get_gameObject();
    // Taken before FinishMove, which can change the tag: this value tells how the piece arrived,
    // while the later HasTag asks what it carries now.
    const bool character = HasTag(entering, Texts::kCharacterTag);
    // A piece with the absorbed tag is accepted only where acceptAbsorbedTag is set; the two
    // character tags are accepted everywhere.
    const bool accepted = character || HasTag(entering, Texts::kSecondCharacterTag) || (acceptAbsorbedTag && HasTag(entering, Texts::kAbsorbedTag));
    if (accepted)
    {
        Checked(contactSound)->PlayNoDelay();
        SignalTarget();
        TapRaycastController* controller = entering->GetComponentOfType<TapRaycastController>();
        if (Object::IsAlive(controller) && character)
        {
            controller->FinishMove();
            // The settle may have handed the tag on; only a piece still carrying it counts as settled.
            if (HasTag(entering, Texts::kCharacterTag))
                controller->ready = true;
        }
        ReactParent();
        // With a beacon in the scene, an accepted piece that has a controller leaves with the
        // character tag, even if it came as the second character. Only the beacon's renderer is
        // switched off, so the object stays alive and later contacts pass this test again.
        if (Object::IsAlive(beaconObject) && Object::IsAlive(controller))
        {
            Checked(beaconObject->GetComponentOfType<Renderer>())->set_enabled(false);
            entering->set_tag(Managed(Texts::kCharacterTag));
        }
    }
    // Independent of the acceptance above: this tag sends the signal alone, without sound,
    // reaction or any change of tag.
    if (HasTag(entering, Texts::kExtraContactTag))
        SignalTarget();
}

// Returns the sequence as an enumerator, because its steps are spread over time and cannot run
// inside the message itself.
System::Collections::IEnumerator* ChainTrigger::OnContact(Collider* other)
{
    return AsEnumerator(ChainSequence(other));
}

VortanCoroutine ChainTrigger::ChainSequence(Collider* other)
{
    if (!IsCharacterContact(other))
        co_return;
    if (!Object::IsAlive(other->get_gameObject()->GetComponentOfType<TapRaycastController>()))
        co_return;
    co_yield VortanNew<WaitForSeconds>(kStepSeconds);
    // The search runs after the first wait, so it finds the markers tagged at that moment and none
    // that appear later. With 0.1 s before the search and 0.1 s before each link, the first effect
    // starts about 0.2 s after the contact, the second about 0.3 s.
    System::ArrayOf<GameObject*>* links = GameObject::FindGameObjectsWithTag(Managed(Texts::kMarkerTag));
    for (int32_t index = 0; index < links->Length(); ++index)
    {
        co_yield VortanNew<WaitForSeconds>(kStepSeconds);
        ChainedEffect* effect = ComponentOf<ChainedEffect>(links->Data()[index]);
        // Each effect runs as a coroutine of its own and is not waited for, so a long one does not
        // hold up the next link.
        StartCoroutineFromEnumerator(effect->RunChain());
    }
}

void ParticleBurstTrigger::FindSystem()
{
    // The particle system must sit on the trigger's own object; OnContact depends on this lookup
    // having found it.
    burstSystem = GetComponentOfType<ParticleSystem>();
}

void ParticleBurstTrigger::OnContact(Collider* other)
{
    if (HasTag(Checked(other)->get_gameObject(), Texts::kBurstTag))
        Checked(burstSystem)->Emit(kBurstCount);
}

void LoadingPanelSlider::Slide()
{
    // Only y is given as a target. The slide is not waited for: FinishLevel is called in the same
    // call, while the panel is still moving.
    Tween::MoveTo(Checked(panel)->get_gameObject()).Y(targetY).Seconds(slideDuration).Start();
    GameObject* screen = Checked(GameObject::Find(Managed(Texts::kLoadingScreenObjectName)));
    Checked(screen->GetComponentOfType<LoadingScreen>())->FinishLevel();
}
