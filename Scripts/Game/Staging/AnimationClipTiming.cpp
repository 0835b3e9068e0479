/*
 * Controls the time of one named animation clip from two separate behaviours. The player starts
 * the object's default animation, clamps the named clip's time on each update, and stops the
 * animation shortly after a trigger contact; the setter only writes a time once at the start. Both
 * find the clip through SharedClipState, so the object's animation must contain a clip of that
 * name.
 */
#include "Scripts/Game/Staging/AnimationClipTiming.h"

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTexts.h"

using Game::AnimationTimeSetter;
using Game::AnimationWindowPlayer;
using namespace TavixEngine;
using Game::Texts::Managed;
using Game::Checked;

namespace
{
constexpr void (AnimationWindowPlayer::*kScheduleStop)() = &AnimationWindowPlayer::ScheduleStop;

AnimationState* SharedClipState(Animation* animation)
{
    return Checked(animation)->StateByName(Managed(Game::Texts::kSharedClipName));
}
} // namespace

VORTAN_CLASS_BEGIN(Game::AnimationWindowPlayer, Game::kImage, Game::kNamespace, "AnimationWindowPlayer", kVortanTypeAttrPublic)
    VORTAN_FIELD(animation, kVortanFieldAttrPrivate);
    VORTAN_METHOD_NAMED(PlayAtStart, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ScheduleStop, kVortanMethodSlot);
    VORTAN_METHOD_NAMED(StopAnimation, Game::Texts::kStopAnimationMethod, kVortanMethodAttrPublic);
    VORTAN_METHOD(OnTriggerEnter, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::AnimationTimeSetter, Game::kImage, Game::kNamespace, "AnimationTimeSetter", kVortanTypeAttrPublic)
    VORTAN_METHOD_NAMED(ParkAtStart, "Start", kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void AnimationWindowPlayer::PlayAtStart()
{
    // Update and StopAnimation read this field and never look the component up themselves, so it
    // has to be set first.
    animation = GetComponentOfType<Animation>();
    Checked(animation)->PlayDefault();
}

// Written as two comparisons so that a NaN time fails the first and lands on the window's end.
void AnimationWindowPlayer::Update()
{
    // A time of 7.2 is pulled back to 5 and one of -0.5 is raised to 0. The second test reads the
    // time again and so sees the result of the first.
    AnimationState* state = Checked(SharedClipState(animation));
    if (!(state->get_time() < kWindowEnd))
        state->set_time(kWindowEnd);
    if (!(state->get_time() > kWindowStart))
        state->set_time(kWindowStart);
}

void AnimationWindowPlayer::ScheduleStop()
{
    // The call is made by name, so the text must equal the name under which StopAnimation is
    // registered; both take it from the same constant.
    Invoke(Managed(Game::Texts::kStopAnimationMethod), kStopDelaySeconds);
}

void AnimationWindowPlayer::StopAnimation()
{
    Checked(animation)->Stop();
}

void AnimationWindowPlayer::OnTriggerEnter(Collider*)
{
    // The collider is not looked at, so a contact with anything schedules the stop.
    VortanCallVirtual<kScheduleStop>(this);
}

void AnimationTimeSetter::ParkAtStart()
{
    Checked(SharedClipState(GetComponentOfType<Animation>()))->set_time(kParkedTime);
}
