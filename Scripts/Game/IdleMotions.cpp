/*
 * Starts looping tweens that keep objects gently moving, after which the tween library drives
 * them. DelayedIdleBob waits for its delay and then sinks and grows its object together, while
 * RandomHover begins at once with a random height and pace.
 */
#include "Scripts/Game/IdleMotions.h"

#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/Game/ScriptImage.h"
#include "Scripts/Game/GameTexts.h"
#include "Scripts/Game/GameTweens.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Game;
using namespace TavixEngine;
using Support::Tweener;
using Texts::Managed;

VORTAN_CLASS_BEGIN(Game::DelayedIdleBob, kImage, kNamespace, "DelayedIdleBob", kVortanTypeAttrPublic)
    VORTAN_FIELD(startDelay, kVortanFieldAttrPublic);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    // Invoke in Start finds this method by its managed name, so both must use the same text.
    VORTAN_METHOD_NAMED(StartIdleBob, Texts::kIdleStartMethod, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::RandomHover, kImage, kNamespace, "RandomHover", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void DelayedIdleBob::Start()
{
    Invoke(Managed(Texts::kIdleStartMethod), startDelay);
}

void DelayedIdleBob::StartIdleBob()
{
    using namespace Support;
    // Read when the delay has passed, so the bob is measured from wherever the object is by then.
    const Vector3 p = get_transform()->get_position();
    Tweener::TweenPositionTo(get_gameObject(), TweenTable({TweenText(KeyY), VortanBoxValue(p.y - kSink), TweenText(KeyDuration), VortanBoxValue(kSeconds),
                                                           TweenText(KeyEaseCurve), Managed(Texts::kIdleBobEasing), TweenText(KeyRepeatMode),
                                                           Managed(Texts::kBobLooping)}));
    // Shares its duration, easing and loop mode with the position tween, which keeps the growth in
    // step with the sinking.
    Tweener::TweenScaleTo(get_gameObject(),
                          TweenTable({TweenText(KeyX), VortanBoxValue(kGrownScale), TweenText(KeyY), VortanBoxValue(kGrownScale), TweenText(KeyZ),
                                      VortanBoxValue(kGrownScale), TweenText(KeyDuration), VortanBoxValue(kSeconds), TweenText(KeyEaseCurve),
                                      Managed(Texts::kIdleBobEasing), TweenText(KeyRepeatMode), Managed(Texts::kBobLooping)}));
}

VortanCoroutine RandomHover::Start()
{
    using namespace Support;
    const Vector3 p = get_transform()->get_position();
    // Height and time are drawn separately for each object, so several hovering objects do not
    // move in unison.
    const float h = Random::Range(kHeightMin, kHeightMax);
    const float t = Random::Range(kSecondsMin, kSecondsMax);
    Tweener::TweenPositionTo(get_gameObject(), TweenTable({TweenText(KeyX), VortanBoxValue(p.x), TweenText(KeyY), VortanBoxValue(p.y + h),
                                                           TweenText(KeyZ), VortanBoxValue(p.z), TweenText(KeyDuration), VortanBoxValue(t),
                                                           TweenText(KeyRepeatMode), Managed(Texts::kBobLooping)}));
    // Nothing follows this wait; the yield is what makes Start a coroutine, as its return type
    // requires.
    co_yield VortanNew<WaitForEndOfFrame>();
}
