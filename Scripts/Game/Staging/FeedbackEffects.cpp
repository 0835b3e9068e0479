/*
 * Gives visual and audible feedback through small behaviours that slide, blink, hop, scale or sink
 * objects. Some react to trigger contacts or hub messages, some check a condition on each update,
 * and others offer a sequence as an enumerator for a caller to run. Most movement is handed to
 * tweens; the blink and the sink advance by hand in their updates. The behaviours share only the
 * helpers below, and those that depend on the player look it up at the start and keep the
 * reference.
 */
#include "Scripts/Game/Staging/FeedbackEffects.h"

#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameSequences.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Game;
using namespace TavixEngine;
using Support::Tweener;
using Texts::Managed;

namespace
{
bool IsTagged(Collider* other, const char* tag)
{
    return Checked(other)->CompareTag(Managed(tag));
}

void PlayOwnSound(Component* self)
{
    Checked(self->get_gameObject()->GetComponentOfType<AudioSource>())->PlayNoDelay();
}

Vector3 Uniform(float s)
{
    return Vector3(s, s, s);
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
    // A call that finds no live target returns before pending is cleared, so the one slide is not
    // used up by it.
    if (!pending || !Object::IsAlive(target))
        return;
    Transform* moved = target->get_transform();
    const Vector3 at = moved->get_position();
    moved->set_position(Vector3(at.x + kSlide, at.y, at.z));
    pending = false;
    // The position is read after the move, so the test applies to where the target ended up and
    // not to where it stood.
    if (moved->get_position().x > kEdge)
        Object::DestroyZeroDelay(target);
}

// --- ProximityBlink ---

void ProximityBlink::CacheBlinkState()
{
    // The original colour has to be taken before the first blink, because UpdateBlink writes to
    // the same material colour and returns to this value outside its range.
    baseColor = Checked(ComponentOf<Renderer>(this)->get_material())->GetMainColor();
    playerTransform = Checked(GameObject::FindWithTag(Managed(Texts::kPlayerTag)))->get_transform();
}

void ProximityBlink::UpdateBlink()
{
    if (!active)
        return;
    Material* material = Checked(ComponentOf<Renderer>(this)->get_material());
    // The distance is signed and counts x only: it is positive while this object lies at a greater
    // x than the player and shrinks as the player comes up to it. Blinking needs a value strictly
    // between nearLimit and kFarLimit.
    const float diff = get_transform()->get_position().x - Checked(playerTransform)->get_position().x;
    if (diff >= kFarLimit || diff <= nearLimit)
    {
        material->SetMainColor(baseColor);
    }
    else
    {
        material->SetMainColor(Color::Lerp(baseColor, Color::White(), blend));
        // Blend swings between the two limits. The step turns negative above the upper one and
        // positive below the lower one, and between them it keeps its last value. That value is
        // the frame time of the turning frame, so a turn during a 0.02 s frame moves blend by 0.02
        // per frame until the next turn.
        if (blend > kBlendHigh)
            blendStep = -Time::get_deltaTime();
        if (blend < kBlendLow)
            blendStep = Time::get_deltaTime();
        blend += blendStep;
    }
    // Once the player is closer than nearLimit the blink switches itself off, and this method does
    // not switch it on again. The branch above has restored the base colour in the same frame, so
    // no half-blended colour remains. At exactly nearLimit the colour is restored but the blink
    // stays active.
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
    Tween::MoveTo(hopObject).Y(kHopHeight).Seconds(kHopSeconds).Ease(Tween::kFeedbackEase).Start();
    // The wait equals the length of the rise, so the fall starts as the rise ends; a shorter wait
    // would have two tweens pulling at the same height. The fall aims at the fixed kLandHeight,
    // not at the height the object started from.
    co_yield VortanNew<WaitForSeconds>(kHopSeconds);
    Tween::MoveTo(hopObject).Y(kLandHeight).Seconds(kHopSeconds).Ease(Tween::kFeedbackEase).Start();
}

System::Collections::IEnumerator* PopScale::StartPop()
{
    return AsEnumerator(PopSequence());
}

VortanCoroutine PopScale::PopSequence()
{
    PlayOwnSound(this);
    Tween::ScaleTo(popObject, Uniform(kPopSize)).Seconds(kPopSeconds).Ease(Tween::kFeedbackEase).Start();
    co_yield VortanNew<WaitForSeconds>(kPopSeconds);
    // The object returns to a scale of one whatever its scale was before, so popObject should rest
    // at one. The wait above keeps the two scale tweens from overlapping.
    Tween::ScaleTo(popObject, Vector3::One()).Seconds(kPopSeconds).Ease(Tween::kFeedbackEase).Start();
}

// --- InputStateVisibility ---

void InputStateVisibility::FindPlayer()
{
    playerObject = GameObject::FindWithTag(Managed(Texts::kPlayerTag));
}

void InputStateVisibility::HideWhenInputOff()
{
    // Checked on each update until input goes off. The object then deactivates itself and gets no
    // further updates, so showing it again has to be done from elsewhere.
    if (!TapRaycastController::On(playerObject)->inputEnabled)
        get_gameObject()->SetActive(false);
}

// --- ContactScaleUp and ContactScaleTarget ---

void ContactScaleUp::OnContactScaleUp(Collider* other)
{
    // Either of the two player tags counts here, while ContactScaleTarget below accepts only the
    // first.
    if (!IsTagged(other, Texts::kPlayerTag) && !IsTagged(other, Texts::kSecondPlayerTag))
        return;
    Tween::ScaleTo(get_gameObject(), Vector3(kSpread, kSpread, kFlat)).Seconds(kSeconds).Local().Start();
}

void ContactScaleTarget::OnContactScaleTarget(Collider* other)
{
    if (!IsTagged(other, Texts::kPlayerTag))
        return;
    // Tweens still running on the target are stopped first, so that an earlier one cannot work
    // against the new size.
    Tweener::StopAllOn(target);
    Tween::ScaleTo(target, Uniform(size)).Seconds(kSeconds).Start();
}

// --- DistanceRipple ---

float DistanceRipple::FlipScale(int32_t sign)
{
    const float s = static_cast<float>(sign);
    return s * -0.3f + s * 1.3f;
}

void DistanceRipple::IntroRipple()
{
    MessageHub* hub = MessageHub::GetInstance();
    // Registration and the player lookup come before the introScale test, so an object without an
    // intro still answers the hub. Each message name is also the name under which its method is
    // registered.
    hub->AddObserver(this, Managed(Texts::kStepMessage));
    hub->AddObserver(this, Managed(Texts::kFailMessage));
    playerObject = GameObject::FindWithTag(Managed(Texts::kPlayerTag));
    if (!introScale)
        return;
    // The small scale is set at once because the tween starts only after its delay; without this
    // the object would show at its old size until then.
    get_transform()->set_localScale(Uniform(kIntroScale));
    Tween::ScaleTo(get_gameObject(), Uniform(kFullScale)).Seconds(kIntroSeconds).Local().Delay(kIntroDelay).Start();
}

float DistanceRipple::DistanceToPlayer()
{
    return Vector3::Distance(Checked(playerObject)->get_transform()->get_position(), get_transform()->get_position());
}

// Delays the flip in proportion to the distance from the player, so a group of these objects flips
// as a wave running outwards. If the wave covered 10 units a second, an object 5 units away would
// wait 0.5 s. The sign changes immediately, before the tween starts, so a second step during the
// delay already aims for the opposite side.
void DistanceRipple::FlipWithRipple()
{
    const float d = DistanceToPlayer();
    sign = -sign;
    const float s = FlipScale(sign);
    Tween::ScaleTo(get_gameObject(), Uniform(s)).Seconds(kFlipSeconds).Local().Delay(d / kDistancePerSecond).Start();
}

void DistanceRipple::ScaleByDistance()
{
    // The quotient that serves as a delay in FlipWithRipple is used as a size here: nearer objects
    // end smaller, and one at the player's position shrinks to nothing. The sign is left alone, so
    // the next step continues from the last flip.
    const float x = DistanceToPlayer() / kDistancePerSecond;
    Tween::ScaleTo(get_gameObject(), Uniform(x)).Seconds(kDistanceScaleSeconds).Local().Start();
}

// --- DelayedGrow ---

System::Collections::IEnumerator* DelayedGrow::StartGrow()
{
    return AsEnumerator(GrowSequence());
}

VortanCoroutine DelayedGrow::GrowSequence()
{
    co_yield VortanNew<WaitForSeconds>(kWait);
    // The scale is read after the wait, so the growth builds on whatever size the object has by
    // then. A scale of 2 with a growth of 1.5 would aim for 3, and running the sequence again may
    // build on the enlarged size.
    const Vector3 grown = get_transform()->get_localScale() * kGrowth;
    Tween::ScaleTo(get_gameObject(), grown).Seconds(kSeconds).Repeat(Tween::kGrowRepeat).Ease(Tween::kFeedbackEase).Start();
}

// --- ParentSink ---

System::Collections::IEnumerator* ParentSink::StartSink()
{
    return AsEnumerator(SinkSetup());
}

VortanCoroutine ParentSink::SinkSetup()
{
    // The parent is looked up only at the end of the frame, so a change of parent made earlier in
    // that frame is taken into account.
    co_yield VortanNew<WaitForEndOfFrame>();
    parentRef = get_transform()->GetParent();
    ComponentOf<Collider>(this)->set_enabled(false);
    const Vector3 at = Checked(parentRef)->get_position();
    sinkTarget = Vector3(at.x, at.y - kDepth, at.z);
    // Set last, because UpdateSink uses parentRef and sinkTarget as soon as this is true.
    sinking = true;
}

void ParentSink::UpdateSink()
{
    if (!sinking)
        return;
    Transform* parent = Checked(parentRef);
    // Each frame covers a share of the remaining way, so the parent slows down as it nears the
    // target. At a rate of 2, a frame of 0.02 s would cover 4 percent. The clamp to 1 makes a very
    // long frame land on the target and not beyond it.
    parent->set_position(Vector3::Lerp(parent->get_position(), sinkTarget, Mathf::ClampUnit(Time::get_deltaTime() * kRate)));
    // Shrinking steps may take very long to reach the target, so the sink counts as done within
    // kStopAbove of it. The negated comparison also ends it if the height is NaN.
    if (!(parent->get_position().y > sinkTarget.y + kStopAbove))
        sinking = false;
}
