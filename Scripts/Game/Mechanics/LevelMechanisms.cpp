/*
 * Separate trigger components answer contacts by starting tweens, showing objects or holding the
 * taps off, and share little beyond the tag tests at the top. The sink is a coroutine because it
 * must give the taps back after a wait; the swap is finished by a message from its own slides; the
 * switch answers entry and exit with opposite settings of the same pieces. Their objects come from
 * the level data or from a tag lookup in Start. The pickup changes the tag that the tests read, so
 * it affects what they accept afterwards.
 */
#include "Scripts/Game/Mechanics/LevelMechanisms.h"

#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/Color32.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameSequences.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Game;
using namespace TavixEngine;
using Texts::Managed;

namespace
{
constexpr uint8_t kFull = 255;

bool HasTag(Component* component, const char* tag)
{
    return Checked(component)->CompareTag(Managed(tag));
}

Renderer* RendererOf(GameObject* object)
{
    return ComponentOf<Renderer>(object);
}

// Made once (static data: the collector sees them): every enter and exit asks for them per part and piece.
System::String* ClipName()
{
    static System::String* const s_Name = Managed(Texts::kSharedClipName);
    return s_Name;
}

System::String* ColorProperty()
{
    static System::String* const s_Name = Managed(Texts::kMainColourProperty);
    return s_Name;
}

} // namespace

// RevealPickup::Collect gives the character the second tag, so a test for the first alone would
// stop matching from then on.
bool Game::IsEitherCharacter(Collider* other)
{
    return HasTag(other, Texts::kCharacterTag) || HasTag(other, Texts::kSecondPlayerTag);
}

// A parentless object of neither character tag is the null-reference error the level data would raise.
bool Game::IsSinkContact(Collider* other)
{
    // Tested before the parent is fetched, so a character without a parent is accepted and does
    // not reach the null check below.
    if (IsEitherCharacter(other))
        return true;
    Transform* parent = Checked(other->get_transform()->GetParent());
    return HasTag(parent, Texts::kMarkerTag);
}

// --- SinkOnContact ---

VORTAN_CLASS_BEGIN(Game::SinkOnContact, kImage, kNamespace, "SinkOnContact", kVortanTypeAttrPublic)
    VORTAN_FIELD(character, kVortanFieldAttrPrivate);
    VORTAN_FIELD(contactsLeft, kVortanFieldAttrPublic);
    VORTAN_FIELD(sinkRoot, kVortanFieldAttrPublic);
    VORTAN_FIELD(guard, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(FindCharacter, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(OnContact, Texts::kTriggerEnterMessage, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SinkSequence, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void SinkOnContact::FindCharacter()
{
    character = GameObject::FindWithTag(Managed(Texts::kCharacterTag));
}

// The engine starts the enumerator a message method returns.
System::Collections::IEnumerator* SinkOnContact::OnContact(Collider* other)
{
    return AsEnumerator(SinkSequence(other));
}

// The engine starts one of these per entry, and they all count down the same contactsLeft. The tap
// flag is touched only by a run that gets past both early returns.
VortanCoroutine SinkOnContact::SinkSequence(Collider* other)
{
    if (!IsSinkContact(other))
        co_return;
    // Only accepted contacts count. With 2 to go and a living guard, the first contact leaves 1
    // and stops, the second reaches 0 and sinks the group, and a third leaves -1 and stops again.
    // Without a living guard the first contact sinks it, whatever the number.
    contactsLeft -= 1;
    // A guard never set, or destroyed, counts as gone.
    if (contactsLeft != 0 && Object::IsAlive(guard))
        co_return;
    Transform* root = Checked(sinkRoot);
    // Taken off the raycast layers before the tween's delay begins, so the pieces stop being tap
    // targets while still in place. Only direct children change; the root and deeper descendants
    // keep their layers.
    for (int32_t i = 0; i < root->get_childCount(); ++i)
        root->GetChild(i)->get_gameObject()->set_layer(kIgnoreRaycastLayer);
    // The height is an absolute target, not a distance, so the group ends at the same level
    // wherever it started.
    Tween::MoveTo(root->get_gameObject()).Y(kSunkHeight).Seconds(kSinkSeconds).Ease(Tween::kSinkEase).Delay(kSinkDelay).Start();
    ComponentOf<AudioSource>(this)->PlayNoDelay();
    TapRaycastController::On(character)->ready = false;
    // Counted from the contact, as the tween's delay is: the taps return after 1.5 seconds, while
    // the sinking ends at 0.5 + 1.5 = 2.
    co_yield VortanNew<WaitForSeconds>(kHoldSeconds);
    TapRaycastController::On(character)->ready = true;
}

// --- SlideSwapTrigger ---

VORTAN_CLASS_BEGIN(Game::SlideSwapTrigger, kImage, kNamespace, "SlideSwapTrigger", kVortanTypeAttrPublic)
    VORTAN_FIELD(outgoing, kVortanFieldAttrPublic);
    VORTAN_FIELD(outgoingOffsets, kVortanFieldAttrPublic);
    VORTAN_FIELD(incoming, kVortanFieldAttrPublic);
    VORTAN_FIELD(incomingOffsets, kVortanFieldAttrPublic);
    VORTAN_FIELD(armed, kVortanFieldAttrPrivate);
    VORTAN_METHOD_NAMED(Swap, Texts::kTriggerEnterMessage, kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(FinishSwap, Texts::kOutgoingFinishedMessage, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

void SlideSwapTrigger::Swap(Collider* other)
{
    if (!IsEitherCharacter(other) || !armed)
        return;
    // Each outgoing object reports its end to this trigger, and that message runs FinishSwap. An
    // empty outgoing list sends none, so no slide then removes the trigger.
    Slide(outgoing, outgoingOffsets, Texts::kOutgoingFinishedMessage, false);
    Slide(incoming, incomingOffsets, Texts::kIncomingFinishedMessage, true);
    // Lowered once both groups are moving, so further contacts during the slide cannot add the
    // offsets a second time.
    armed = false;
}

// A missing offset is the array's index error: the objects before it already slide.
void SlideSwapTrigger::Slide(ObjectArray* objects, OffsetArray* offsets, const char* finished, bool reveal)
{
    ObjectArray& list = *Checked(objects);
    for (int32_t i = 0; i < list.Length(); ++i)
    {
        GameObject* object = Checked(list[i]);
        const Vector3 p = object->get_transform()->get_position();
        const Vector3 offset = (*Checked(offsets))[i];
        // Incoming objects may be kept invisible in the level; they are shown before the slide
        // starts, so that the movement itself is seen.
        if (reveal)
            RendererOf(object)->set_enabled(true);
        // Offsets are relative to where the object stands at the contact: from (1, 0, 2), an
        // offset of (0, 5, 0) leads to (1, 5, 2).
        const Vector3 target = p + offset;
        Tween::MoveTo(object, target).Seconds(kSlideSeconds).OnFinish(finished).OnFinishTo(get_gameObject()).Start();
    }
}

void SlideSwapTrigger::FinishSwap()
{
    ObjectArray& list = *Checked(outgoing);
    for (int32_t i = 0; i < list.Length(); ++i)
    {
        GameObject* object = list[i];
        RendererOf(object)->set_enabled(true);
        Object::DestroyZeroDelay(object);
    }
    // The trigger goes last, after the loop has handled the whole outgoing list, because this
    // component is destroyed with it.
    Object::DestroyZeroDelay(get_gameObject());
}

// --- PressureSwitch ---

VORTAN_CLASS_BEGIN(Game::PressureSwitch, kImage, kNamespace, "PressureSwitch", kVortanTypeAttrPublic)
    VORTAN_FIELD(requiredScene, kVortanFieldAttrPublic);
    VORTAN_FIELD(animatedParts, kVortanFieldAttrPublic);
    VORTAN_FIELD(linkedObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(loweredPosition, kVortanFieldAttrPrivate);
    VORTAN_FIELD(restPosition, kVortanFieldAttrPrivate);
    VORTAN_METHOD_NAMED(Prepare, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(Press, Texts::kTriggerEnterMessage, kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(Release, Texts::kTriggerExitMessage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void PressureSwitch::Prepare()
{
    // Uses the same colour as Release, so a switch in a scene already reached starts out looking
    // released. An absent key reads as 0, which still passes when requiredScene is 0 or less.
    if (PlayerPrefs::GetIntOrZero(Managed(Texts::kReachedSceneKey)) >= requiredScene)
        TintPieces(0, kFull, kFull);
    restPosition = Checked(linkedObject)->get_transform()->get_position();
    // Both end positions are fixed once here. Press and Release aim at them instead of adding to
    // the current position, so a move interrupted halfway cannot make the linked object drift. A
    // rest height of 4 gives a lowered height of -6.
    loweredPosition = Vector3::Subtract(restPosition, Vector3(0.0f, kLowerDepth, 0.0f));
    Transform* parts = Checked(animatedParts)->get_transform();
    for (int32_t i = 0; i < parts->get_childCount(); ++i)
    {
        Transform* part = parts->GetChild(i);
        Vector3 p = part->get_position();
        p.y += kPartLift;
        part->set_position(p);
    }
}

void PressureSwitch::Press(Collider* other)
{
    if (!HasTag(other, Texts::kCharacterTag))
        return;
    MoveLinked(loweredPosition);
    PlayParts(kPressedSpeed);
    // Layer 0 lets raycasts hit the switch while it is pressed; Release puts it on the layer they
    // ignore. Until the first press or release the layer set in the level applies.
    get_gameObject()->set_layer(kPressedLayer);
    TintPieces(kFull, 0, 0);
}

void PressureSwitch::Release(Collider* other)
{
    if (!HasTag(other, Texts::kCharacterTag))
        return;
    get_gameObject()->set_layer(kReleasedLayer);
    MoveLinked(restPosition);
    TintPieces(0, kFull, kFull);
    // The sign carries the direction: pressing plays the clip forwards at 2, releasing plays it
    // backwards at -4, twice as fast.
    PlayParts(kReleasedSpeed);
}

// The time is fixed, not the speed, so a return from halfway also takes the full 4.3 seconds.
void PressureSwitch::MoveLinked(Vector3 target)
{
    Tween::MoveTo(linkedObject, target).Seconds(kMoveSeconds).Start();
}

// Colours the switch's own direct children, each of which must have a renderer with a material;
// deeper descendants are left as they are.
void PressureSwitch::TintPieces(uint8_t r, uint8_t g, uint8_t b)
{
    Transform* own = get_transform();
    const Color colour = Color32::ToColor(Color32(r, g, b, kFull));
    for (int32_t i = 0; i < own->get_childCount(); ++i)
    {
        Renderer* renderer = RendererOf(own->GetChild(i)->get_gameObject());
        Checked(renderer->get_material())->SetColorByName(ColorProperty(), colour);
    }
}

void PressureSwitch::PlayParts(float speed)
{
    Transform* parts = Checked(animatedParts)->get_transform();
    for (int32_t i = 0; i < parts->get_childCount(); ++i)
    {
        Animation* animation = Checked(parts->GetChild(i)->get_gameObject()->GetComponentOfType<Animation>());
        // Set before the clip is played, so that it does not start with the speed and direction of
        // the previous press or release.
        Checked(animation->StateByName(ClipName()))->set_speed(speed);
        animation->PlayDefault();
    }
}

// --- RevealPickup ---

VORTAN_CLASS_BEGIN(Game::RevealPickup, kImage, kNamespace, "RevealPickup", kVortanTypeAttrPublic)
    VORTAN_FIELD(revealTarget, kVortanFieldAttrPrivate);
    VORTAN_FIELD(pickupSound, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(FindBeacon, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(Collect, Texts::kTriggerEnterMessage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void RevealPickup::FindBeacon()
{
    revealTarget = GameObject::FindWithTag(Managed(Texts::kBeaconTag));
}

void RevealPickup::Collect(Collider* other)
{
    // The source is a reference from the level data; one sitting on this object would be destroyed
    // together with it at the end of the method.
    Checked(pickupSound)->PlayNoDelay();
    if (HasTag(other, Texts::kCharacterTag))
    {
        RendererOf(revealTarget)->set_enabled(true);
        // A later lookup by the first tag no longer finds this object, while components that found
        // it in Start keep their reference and go on working.
        other->get_gameObject()->set_tag(Managed(Texts::kSecondPlayerTag));
    }
    Object::DestroyZeroDelay(get_gameObject());
}
