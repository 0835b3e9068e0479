/*
 * Starts looping tweens that the tween library then carries on; nothing here runs per frame. Both
 * behaviours aim at absolute positions worked out from where the object stands when its tween is
 * made.
 */
#include "Scripts/Game/Staging/IdleMotions.h"

#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Game;
using namespace TavixEngine;
using Texts::Managed;

VORTAN_CLASS_BEGIN(Game::DelayedIdleBob, kImage, kNamespace, "DelayedIdleBob", kVortanTypeAttrPublic)
    VORTAN_FIELD(startDelay, kVortanFieldAttrPublic);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(StartIdleBob, Texts::kIdleStartMethod, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::RandomHover, kImage, kNamespace, "RandomHover", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void DelayedIdleBob::Start()
{
    // The call goes by name, so this text must stay the one StartIdleBob is registered under
    // above.
    Invoke(Managed(Texts::kIdleStartMethod), startDelay);
}

void DelayedIdleBob::StartIdleBob()
{
    // Read after the delay, so a move made meanwhile counts: y 2 sinks to 1.92.
    const Vector3 p = get_transform()->get_position();
    Tween::MoveTo(get_gameObject()).Y(p.y - kSink).Seconds(kSeconds).Ease(Tween::kIdleBobEase).Repeat(Tween::kBobRepeat).Start();
    Tween::ScaleTo(get_gameObject())
        .X(kGrownScale)
        .Y(kGrownScale)
        .Z(kGrownScale)
        .Seconds(kSeconds)
        .Ease(Tween::kIdleBobEase)
        .Repeat(Tween::kBobRepeat)
        .Start();
}

VortanCoroutine RandomHover::Start()
{
    const Vector3 p = get_transform()->get_position();
    const float h = Random::Range(kHeightMin, kHeightMax);
    const float t = Random::Range(kSecondsMin, kSecondsMax);
    // With p.y 1 and h 0.4 to 1.5 the far end lies between 1.4 and 2.5; x and z keep their values.
    Tween::MoveTo(get_gameObject()).X(p.x).Y(p.y + h).Z(p.z).Seconds(t).Repeat(Tween::kBobRepeat).Start();
    co_yield VortanNew<WaitForEndOfFrame>();
}
