/*
 * Moves decorative objects by small independent components and registers those components with the
 * script runtime. Some act in Update on every frame, while others have a starter bound to the name
 * Start that waits, draws a random value or sets up a repeating call. Bobbing and scaling are
 * handed to the tween library once and run on from there, whereas the spins and the settling turn
 * rotate the transform themselves. Each component works on its own object and keeps its state in
 * its own fields.
 */
#include "Scripts/Game/Staging/SceneryMotion.h"

#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameSequences.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"

using namespace TavixEngine;
using Game::Texts::Managed;
namespace Texts = Game::Texts;

namespace
{
// The toggle's completion message: the same text as the library's name of its scale argument. No
// operation answers it; the library sends it without requiring a receiver.
constexpr const char* kToggleFinishCallback = Support::KeyScale;

} // namespace

VORTAN_CLASS_BEGIN(Game::TapToMove::Spinner, Game::kImage, Game::kTapToMoveNamespace, "Spinner", kVortanTypeAttrPublic)
    VORTAN_FIELD(turnsPerMinute, kVortanFieldAttrPublic);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::Spinner, Game::kImage, Game::kNamespace, "Spinner", kVortanTypeAttrPublic)
    VORTAN_FIELD(turnsPerMinute, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(StartBob, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

// Start messages reach the starters by the engine's message name; the coroutine ones are run by it.
VORTAN_CLASS_BEGIN(Game::RotationSettler, Game::kImage, Game::kNamespace, "RotationSettler", kVortanTypeAttrPublic)
    VORTAN_METHOD_NAMED(DelayedSettle, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD(SettleRotation, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::HeightTriggeredAnimation, Game::kImage, Game::kNamespace, "HeightTriggeredAnimation", kVortanTypeAttrPublic)
    VORTAN_FIELD(triggerHeight, kVortanFieldAttrPublic);
    VORTAN_FIELD(animationPending, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(PickTriggerHeight, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::ScaleToggle, Game::kImage, Game::kNamespace, "ScaleToggle", kVortanTypeAttrPublic)
    VORTAN_FIELD(startDelay, kVortanFieldAttrPublic);
    VORTAN_FIELD(toggleDuration, kVortanFieldAttrPublic);
    VORTAN_FIELD(shrink, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(DelayedToggle, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD(PlayScaleTween, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::BobbingMotion, Game::kImage, Game::kNamespace, "BobbingMotion", kVortanTypeAttrPublic)
    VORTAN_FIELD(bobHeight, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(StartBobbing, "Start", kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

// The repeating schedule reaches the gust by its name.
VORTAN_CLASS_BEGIN(Game::ClothWind, Game::kImage, Game::kNamespace, "ClothWind", kVortanTypeAttrPublic)
    VORTAN_METHOD_NAMED(StartGusts, "Start", kVortanMethodAttrPrivate);
    // This name must stay the same constant that StartGusts passes to InvokeRepeating, or the
    // schedule would not find the method.
    VORTAN_METHOD_NAMED(StrongGust, Texts::kGustOperation, kVortanMethodAttrPublic);
    VORTAN_METHOD(GentleGust, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

void Game::TapToMove::Spinner::Update()
{
    // One turn a minute is 360 / 60 = 6 degrees a second. The default of 8 turns gives 48 degrees
    // a second, or 0.8 degrees in a frame of 1/60 s, and the frame time keeps that speed equal at
    // any frame rate.
    get_transform()->RotateLocal(Vector3(0.0f, turnsPerMinute * kDegreesPerSecondPerTurnPerMinute * Time::get_deltaTime(), 0.0f));
}

void Game::Spinner::Update()
{
    // The default of 10 turns a minute gives 60 degrees a second, so a full turn takes 6 seconds.
    get_transform()->RotateLocal(
        Vector3(0.0f, turnsPerMinute * TapToMove::Spinner::kDegreesPerSecondPerTurnPerMinute * Time::get_deltaTime(), 0.0f));
}

VortanCoroutine Game::Spinner::StartBob()
{
    // Only the bob waits for this delay; the turn in Update does not depend on it.
    co_yield VortanNew<WaitForSeconds>(kBobDelaySeconds);
    Tween::MoveTo(get_gameObject()).Y(kBobHeight).Seconds(kBobSeconds).Repeat(Tween::kSpinnerBobRepeat).Ease(Tween::kSpinnerEase).Start();
}

VortanCoroutine Game::RotationSettler::DelayedSettle()
{
    co_yield VortanNew<WaitForSeconds>(kDelaySeconds);
    // The settling runs as a coroutine of its own, and this one ends as soon as it has started it.
    StartCoroutine_Auto(Game::AsEnumerator(SettleRotation()));
}

// The step ramps from 0 to 1 degree per frame over the first half second, then stays there.
VortanCoroutine Game::RotationSettler::SettleRotation()
{
    Transform* own = get_transform();
    float t = 0.0f;
    // An object already at or below 1 degree is not turned at all. A step is at most 1 degree and
    // is taken only above 1 degree, so a plain turn about z stops between 0 and 1 and does not
    // pass below zero: 1.4 becomes 0.4.
    while (own->GetEulerDegrees().z > kSettledDegrees)
    {
        // At 60 frames a second t grows by 1/30 a frame, so after 15 frames t is 0.5 and the step
        // is half a degree. Beyond 1 t keeps growing, but SmoothStep holds its result at 1.
        t += kRampRate * Time::get_deltaTime();
        own->RotateLocal(Vector3(0.0f, 0.0f, -Mathf::SmoothStep(0.0f, 1.0f, t)));
        // Gives the frame back after each step; without it the whole turn would happen within one
        // frame.
        co_yield nullptr;
    }
}

void Game::HeightTriggeredAnimation::PickTriggerHeight()
{
    // Each object draws its own height between -2 and 0, replacing whatever the field held, so
    // several objects rising together do not all start at once.
    triggerHeight = Random::Range(kLowestTrigger, kHighestTrigger);
}

void Game::HeightTriggeredAnimation::Update()
{
    if (!animationPending)
        return;
    // The object has to be strictly above the height; at exactly that height it still waits.
    if (get_transform()->get_position().y <= triggerHeight)
        return;
    Animation* animation = ComponentOf<Animation>(this);
    animation->PlayDefault();
    // The speed is drawn once, from 0.4 to 1.0, and set on the named clip's state. Clearing the
    // flag afterwards keeps later frames from starting the animation again.
    Checked(animation->StateByName(Managed(Texts::kRiseClipName)))->set_speed(Random::Range(kSlowestSpeed, kFastestSpeed));
    animationPending = false;
}

VortanCoroutine Game::ScaleToggle::DelayedToggle()
{
    co_yield VortanNew<WaitForSeconds>(startDelay);
    PlayScaleTween();
}

void Game::ScaleToggle::PlayScaleTween()
{
    // The targets are boxed because the two branches supply different types, a float for kSmall
    // and an integer for kFull.
    System::Object* toX;
    System::Object* toY;
    if (shrink)
    {
        // The scale jumps to the opposite end first, so each call plays the full range: from 1
        // down to 0.1 here, from 0.1 up to 1 in the other branch. z is 1 at both ends and does not
        // change.
        get_transform()->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
        toX = Box(kSmall);
        toY = Box(kSmall);
    }
    else
    {
        get_transform()->set_localScale(Vector3(kSmall, kSmall, 1.0f));
        toX = Box(kFull);
        toY = Box(kFull);
    }
    Tween::ScaleTo(get_gameObject())
        .X(toX)
        .Y(toY)
        .Z(kFull)
        .Seconds(toggleDuration)
        .Local()
        .OnFinish(kToggleFinishCallback)
        .OnFinishTo(get_gameObject())
        .Start();
}

VortanCoroutine Game::BobbingMotion::StartBobbing()
{
    co_yield VortanNew<WaitForSeconds>(kDelaySeconds);
    // bobHeight is the y to move to, not a distance from the present height.
    Tween::MoveTo(get_gameObject()).Y(bobHeight).Seconds(kLegSeconds).Repeat(Tween::kBobbingRepeat).Ease(Tween::kBobbingEase).Start();
}

void Game::ClothWind::StartGusts()
{
    // The first gust comes after 2 seconds and the next ones every 2 seconds.
    InvokeRepeating(Managed(Texts::kGustOperation), kGustSeconds, kGustSeconds);
}

void Game::ClothWind::StrongGust()
{
    Gust(kStrongGust);
}

void Game::ClothWind::GentleGust()
{
    Gust(kGentleGust);
}

// z, then x, then y, each an independent draw, the whole vector read and written for each.
void Game::ClothWind::Gust(float strength)
{
    Cloth* cloth = ComponentOf<Cloth>(this);
    Vector3 wind = cloth->get_externalAcceleration();
    // Each draw replaces the old component and does not add to it, so the wind cannot build up: a
    // strong gust stays between -20 and 20 on each axis.
    wind.z = Random::Range(-strength, strength);
    cloth->set_externalAcceleration(wind);
    wind = cloth->get_externalAcceleration();
    wind.x = Random::Range(-strength, strength);
    cloth->set_externalAcceleration(wind);
    wind = cloth->get_externalAcceleration();
    wind.y = Random::Range(-strength, strength);
    cloth->set_externalAcceleration(wind);
}
