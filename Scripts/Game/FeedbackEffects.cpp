/*
 * Small scene behaviours that answer a contact, a hub message or the player's position by moving,
 * scaling, tinting or hiding objects, in many cases through tweens. The registration blocks give
 * methods the names they are invoked by, which can differ from their C++ names. Timed effects are
 * coroutines returned as enumerators: they start a tween or prepare state, yield for a wait, then
 * go on. Frame-driven effects read state that a start method or a coroutine has to fill first. The
 * classes share no state with each other, only the helpers that turn boxed keys and values into
 * tween arguments.
 */
#include "Scripts/Game/FeedbackEffects.h"

#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/Game/ScriptImage.h"
#include "Scripts/Game/GameSequences.h"
#include "Scripts/Game/GameTexts.h"
#include "Scripts/Game/GameTweens.h"
#include "Scripts/Game/MessageHub.h"
#include "Scripts/Game/TapRaycastController.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Game;
using namespace TavixEngine;
using Support::Tweener;

namespace
{
System::String* Text(const char* text)
{
    return System::String::New(text);
}

// Takes a float, so a number of another type is converted before it is boxed. Flags go straight to
// VortanBoxValue, which keeps them as bool.
System::Object* Box(float value)
{
    return VortanBoxValue(value);
}

bool IsTagged(Collider* other, const char* tag)
{
    return VortanNotNull(other)->CompareTag(Text(tag));
}

// Needs an AudioSource on the component's own game object.
void PlayOwnSound(Component* self)
{
    VortanNotNull(self->get_gameObject()->GetComponentOfType<AudioSource>())->PlayNoDelay();
}

// The table of a scale tween to (x, y, z) over seconds, with the further entries given.
Support::Hashtable* ScaleTable(Vector3 to, System::Object* seconds, std::initializer_list<System::Object*> more = {})
{
    using namespace Support;
    // The four fixed pairs fill 8 slots and the entries of more follow them, so one extra pair
    // makes 10 slots and two make 12. Slots alternate key and value, so more has to hold whole
    // pairs, key first.
    auto* items = System::ArrayOf<System::Object*>::New(static_cast<int32_t>(8 + more.size()));
    System::Object* head[] = {TweenText(KeyX), Box(to.x), TweenText(KeyY), Box(to.y), TweenText(KeyZ), Box(to.z), TweenText(KeyDuration), seconds};
    int32_t at = 0;
    for (System::Object* item : head)
        items->Data()[at++] = item;
    for (System::Object* item : more)
        items->Data()[at++] = item;
    return Tweener::MakeArguments(items);
}

// A position tween of the height alone, eased.
Support::Hashtable* HeightTable(float y, float seconds)
{
    using namespace Support;
    return TweenTable({TweenText(KeyY), Box(y), TweenText(KeyDuration), Box(seconds), TweenText(KeyEaseCurve), Text(Texts::kFeedbackEase)});
}

Vector3 Uniform(float s)
{
    return Vector3(s, s, s);
}

System::Object* EaseEntryKey()
{
    return Support::TweenText(Support::KeyEaseCurve);
}
} // namespace

VORTAN_CLASS_BEGIN(Game::SlideAwayOnce, kImage, kNamespace, "SlideAwayOnce", kVortanTypeAttrPublic)
    VORTAN_FIELD(target, kVortanFieldAttrPublic);
    VORTAN_FIELD(pending, kVortanFieldAttrPublic);
    VORTAN_METHOD(SlideTarget, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::ProximityBlink, kImage, kNamespace, "ProximityBlink", kVortanTypeAttrPublic)
    VORTAN_FIELD(baseColor, kVortanFieldAttrPrivate);
    VORTAN_FIELD(playerTransform, kVortanFieldAttrPrivate);
    // UpdateBlink clears this once the object is nearer than nearLimit, and neither method sets it
    // again.
    VORTAN_FIELD(active, kVortanFieldAttrPublic);
    VORTAN_FIELD(nearLimit, kVortanFieldAttrPublic);
    VORTAN_FIELD(blend, kVortanFieldAttrPublic);
    VORTAN_FIELD(blendStep, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(CacheBlinkState, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(UpdateBlink, "Update", kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::HopAnimation, kImage, kNamespace, "HopAnimation", kVortanTypeAttrPublic)
    VORTAN_FIELD(hopObject, kVortanFieldAttrPublic);
    VORTAN_METHOD(StartHop, kVortanMethodAttrPublic);
    VORTAN_METHOD(HopSequence, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::PopScale, kImage, kNamespace, "PopScale", kVortanTypeAttrPublic)
    VORTAN_FIELD(popObject, kVortanFieldAttrPublic);
    VORTAN_METHOD(StartPop, kVortanMethodAttrPublic);
    VORTAN_METHOD(PopSequence, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::InputStateVisibility, kImage, kNamespace, "InputStateVisibility", kVortanTypeAttrPublic)
    VORTAN_FIELD(playerObject, kVortanFieldAttrPrivate);
    VORTAN_METHOD_NAMED(FindPlayer, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(HideWhenInputOff, "Update", kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::ContactScaleUp, kImage, kNamespace, "ContactScaleUp", kVortanTypeAttrPublic)
    VORTAN_METHOD_NAMED(OnContactScaleUp, Texts::kTriggerEnterMessage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::ContactScaleTarget, kImage, kNamespace, "ContactScaleTarget", kVortanTypeAttrPublic)
    VORTAN_FIELD(target, kVortanFieldAttrPublic);
    VORTAN_FIELD(size, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(OnContactScaleTarget, Texts::kTriggerEnterMessage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

// The step message flips, the fail message scales by distance: the hub reaches each by its name.
VORTAN_CLASS_BEGIN(Game::DistanceRipple, kImage, kNamespace, "DistanceRipple", kVortanTypeAttrPublic)
    VORTAN_FIELD(playerObject, kVortanFieldAttrPrivate);
    VORTAN_FIELD(introScale, kVortanFieldAttrPublic);
    VORTAN_FIELD(sign, kVortanFieldAttrPrivate);
    VORTAN_METHOD_NAMED(IntroRipple, "Start", kVortanMethodAttrPrivate);
    // This name has to equal the one IntroRipple gives to AddObserver, because the hub's
    // send-message runs the method named after the message. Both places use the same constant;
    // change them together.
    VORTAN_METHOD_NAMED(FlipWithRipple, Texts::kStepMessage, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(ScaleByDistance, Texts::kFailMessage, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::DelayedGrow, kImage, kNamespace, "DelayedGrow", kVortanTypeAttrPublic)
    VORTAN_METHOD(StartGrow, kVortanMethodAttrPublic);
    VORTAN_METHOD(GrowSequence, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::ParentSink, kImage, kNamespace, "ParentSink", kVortanTypeAttrPublic)
    VORTAN_FIELD(parentRef, kVortanFieldAttrPrivate);
    VORTAN_FIELD(sinking, kVortanFieldAttrPrivate);
    VORTAN_FIELD(sinkTarget, kVortanFieldAttrPrivate);
    VORTAN_METHOD(StartSink, kVortanMethodAttrPublic);
    VORTAN_METHOD(SinkSetup, kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(UpdateSink, "Update", kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

// --- SlideAwayOnce ---

// Once slid, never again: a target destroyed by the slide is not destroyed a second time.
void SlideAwayOnce::SlideTarget()
{
    // pending is cleared only by an actual slide, so a call with a dead target leaves the slide
    // available for a later call.
    if (!pending || !Object::IsAlive(target))
        return;
    Transform* moved = target->get_transform();
    const Vector3 at = moved->get_position();
    moved->set_position(Vector3(at.x + kSlide, at.y, at.z));
    pending = false;
    // Tested after the move: a target that ends at or below kEdge stays alive at its new place.
    if (moved->get_position().x > kEdge)
        Object::DestroyZeroDelay(target);
}

// --- ProximityBlink ---

void ProximityBlink::CacheBlinkState()
{
    // Saved before UpdateBlink first tints the material, because this is the colour the blink
    // starts from and returns to.
    baseColor = VortanNotNull(VortanNotNull(GetComponentOfType<Renderer>())->get_material())->GetMainColor();
    playerTransform = VortanNotNull(GameObject::FindWithTag(Text(Texts::kPlayerTag)))->get_transform();
}

void ProximityBlink::UpdateBlink()
{
    if (!active)
        return;
    Material* material = VortanNotNull(VortanNotNull(GetComponentOfType<Renderer>())->get_material());
    // A signed distance along x, not an absolute one: an object at 10 with the player at 4 gives
    // 6, and with the player at 12 gives -2. The blink runs only while diff lies strictly between
    // nearLimit and kFarLimit.
    const float diff = get_transform()->get_position().x - VortanNotNull(playerTransform)->get_position().x;
    if (diff >= kFarLimit || diff <= nearLimit)
    {
        material->SetMainColor(baseColor);
    }
    else
    {
        material->SetMainColor(Color::Lerp(baseColor, Color::White(), blend));
        // Between the two bounds neither test holds and blendStep keeps its value, so blend goes
        // on in the same direction until it passes a bound and is turned round. The size of the
        // step is the frame time of the last frame that found blend beyond a bound.
        if (blend > kBlendHigh)
            blendStep = -Time::get_deltaTime();
        if (blend < kBlendLow)
            blendStep = Time::get_deltaTime();
        blend += blendStep;
    }
    // Strictly less, while the test above includes equality: any frame that ends the blink has
    // already written baseColor, so no tint is left behind.
    if (diff < nearLimit)
        active = false;
}

// --- HopAnimation and PopScale ---

System::Collections::IEnumerator* HopAnimation::StartHop()
{
    return AsEnumerator(HopSequence());
}

VortanCoroutine HopAnimation::HopSequence()
{
    PlayOwnSound(this);
    Tweener::TweenPositionTo(hopObject, HeightTable(kHopHeight, kHopSeconds));
    // The wait equals the duration of the rise, so the way down starts once the rise has had its
    // full time.
    co_yield VortanNew<WaitForSeconds>(kHopSeconds);
    Tweener::TweenPositionTo(hopObject, HeightTable(kLandHeight, kHopSeconds));
}

System::Collections::IEnumerator* PopScale::StartPop()
{
    return AsEnumerator(PopSequence());
}

VortanCoroutine PopScale::PopSequence()
{
    PlayOwnSound(this);
    Tweener::TweenScaleTo(popObject, ScaleTable(Uniform(kPopSize), Box(kPopSeconds), {EaseEntryKey(), Text(Texts::kFeedbackEase)}));
    co_yield VortanNew<WaitForSeconds>(kPopSeconds);
    // The way back goes to (1, 1, 1), whatever scale popObject had before the pop.
    Tweener::TweenScaleTo(popObject, ScaleTable(Vector3::One(), Box(kPopSeconds), {EaseEntryKey(), Text(Texts::kFeedbackEase)}));
}

// --- InputStateVisibility ---

void InputStateVisibility::FindPlayer()
{
    playerObject = GameObject::FindWithTag(Text(Texts::kPlayerTag));
}

void InputStateVisibility::HideWhenInputOff()
{
    // Checked every frame, so FindPlayer must have stored the player first. This class only hides
    // the object; it does not show it again when inputEnabled turns true.
    if (!TapRaycastController::On(playerObject)->inputEnabled)
        get_gameObject()->SetActive(false);
}

// --- ContactScaleUp and ContactScaleTarget ---

void ContactScaleUp::OnContactScaleUp(Collider* other)
{
    // Either tag is enough. The object scales itself here, whereas ContactScaleTarget accepts only
    // the first tag and scales another object.
    if (!IsTagged(other, Texts::kPlayerTag) && !IsTagged(other, Texts::kSecondPlayerTag))
        return;
    Tweener::TweenScaleTo(get_gameObject(), ScaleTable(Vector3(kSpread, kSpread, kFlat), Box(kSeconds),
                                                       {Support::TweenText(Support::KeyUseLocal), VortanBoxValue(true)}));
}

void ContactScaleTarget::OnContactScaleTarget(Collider* other)
{
    if (!IsTagged(other, Texts::kPlayerTag))
        return;
    // Stops the tweens already on target, so that an earlier one does not keep writing the scale
    // alongside the new one.
    Tweener::StopAllOn(target);
    Tweener::TweenScaleTo(target, ScaleTable(Uniform(size), Box(kSeconds)));
}

// --- DistanceRipple ---

float DistanceRipple::FlipScale(int32_t sign)
{
    const float s = static_cast<float>(sign);
    // The terms add up to about s: a sign of 1 gives -0.3 + 1.3 = 1, and -1 gives 0.3 - 1.3 = -1.
    // A flip therefore changes the direction of the scale and keeps its size.
    return s * -0.3f + s * 1.3f;
}

void DistanceRipple::IntroRipple()
{
    MessageHub* hub = MessageHub::GetInstance();
    // The registrations and the player lookup come before the introScale test, since an object
    // without an intro still gets both messages and DistanceToPlayer needs playerObject. No
    // RemoveObserver is needed for a destroyed object: the hub drops observers it finds dead while
    // posting.
    hub->AddObserver(this, Text(Texts::kStepMessage));
    hub->AddObserver(this, Text(Texts::kFailMessage));
    playerObject = GameObject::FindWithTag(Text(Texts::kPlayerTag));
    if (!introScale)
        return;
    // Applied at once, so the object already has the small starting state of the tween while the
    // start delay runs.
    get_transform()->set_localScale(Uniform(kIntroScale));
    using namespace Support;
    Tweener::TweenScaleTo(get_gameObject(), ScaleTable(Uniform(kFullScale), VortanBoxValue(kIntroSeconds),
                                                       {TweenText(KeyUseLocal), VortanBoxValue(true), TweenText(KeyStartDelay), Box(kIntroDelay)}));
}

float DistanceRipple::DistanceToPlayer()
{
    return Vector3::Distance(VortanNotNull(playerObject)->get_transform()->get_position(), get_transform()->get_position());
}

void DistanceRipple::FlipWithRipple()
{
    using namespace Support;
    const float d = DistanceToPlayer();
    // Flipped before the scale is computed, so each step message sends the object to the side
    // opposite the last one.
    sign = -sign;
    const float s = FlipScale(sign);
    // The delay grows with the distance, so objects near the player turn first and the flips
    // spread outwards. At twice kDistancePerSecond away, the tween waits 2 seconds.
    Tweener::TweenScaleTo(get_gameObject(), ScaleTable(Uniform(s), Box(kFlipSeconds), {TweenText(KeyUseLocal), VortanBoxValue(true),
                                                                                       TweenText(KeyStartDelay), Box(d / kDistancePerSecond)}));
}

void DistanceRipple::ScaleByDistance()
{
    // The quotient that serves as a delay in FlipWithRipple is a scale here: a distance of
    // kDistancePerSecond gives 1, half of it gives 0.5, and an object at the player's position
    // shrinks to 0.
    const float x = DistanceToPlayer() / kDistancePerSecond;
    Tweener::TweenScaleTo(get_gameObject(), ScaleTable(Uniform(x), Box(kDistanceScaleSeconds),
                                                       {Support::TweenText(Support::KeyUseLocal), VortanBoxValue(true)}));
}

// --- DelayedGrow ---

System::Collections::IEnumerator* DelayedGrow::StartGrow()
{
    return AsEnumerator(GrowSequence());
}

VortanCoroutine DelayedGrow::GrowSequence()
{
    using namespace Support;
    co_yield VortanNew<WaitForSeconds>(kWait);
    // Read after the wait, so the growth is based on the scale the object has by then, not on the
    // one it had when StartGrow was called.
    const Vector3 grown = get_transform()->get_localScale() * kGrowth;
    Tweener::TweenScaleTo(get_gameObject(), ScaleTable(grown, Box(kSeconds), {TweenText(KeyRepeatMode), Text(Texts::kGrowLoop), EaseEntryKey(),
                                                                              Text(Texts::kFeedbackEase)}));
}

// --- ParentSink ---

System::Collections::IEnumerator* ParentSink::StartSink()
{
    return AsEnumerator(SinkSetup());
}

VortanCoroutine ParentSink::SinkSetup()
{
    co_yield VortanNew<WaitForEndOfFrame>();
    parentRef = get_transform()->GetParent();
    VortanNotNull(GetComponentOfType<Collider>())->set_enabled(false);
    const Vector3 at = VortanNotNull(parentRef)->get_position();
    // Only y differs from the parent's position, so the sink goes straight down. Running the setup
    // again aims kDepth below wherever the parent is at that time.
    sinkTarget = Vector3(at.x, at.y - kDepth, at.z);
    // Set last, because UpdateSink uses parentRef and sinkTarget as soon as this is true.
    sinking = true;
}

void ParentSink::UpdateSink()
{
    if (!sinking)
        return;
    Transform* parent = VortanNotNull(parentRef);
    // Each frame covers a share of the distance left, so the motion slows down: with a share of
    // 0.1, a gap of 1 becomes 0.9 and then 0.81. The clamp holds a long frame to a share of 1,
    // which lands on the target instead of passing it.
    parent->set_position(Vector3::Lerp(parent->get_position(), sinkTarget, Mathf::ClampUnit(Time::get_deltaTime() * kRate)));
    // The gap shrinks without having to close, so the sink ends once the height is within
    // kStopAbove of the target. Written as a negated greater-than, the test also ends it if a
    // height is NaN.
    if (!(parent->get_position().y > sinkTarget.y + kStopAbove))
        sinking = false;
}
