/*
 * Two components that steer legacy-style animation clips through their named states. One sets the
 * time and speed of a clip and then lets it play in the wanted direction. The other overwrites the
 * clip's time from a slider in each Update, so the slider and not the clock decides the pose, and
 * derives a light's intensity and colour from the same value.
 */
#include "Scripts/Support/Animation/AnimationControllers.h"

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/Support/ScriptImage.h"
#include "Scripts/UI/Controls/Slider.h"

VORTAN_CLASS_BEGIN(Support::AnimationDirectionPlayer, Support::kImage, Support::kNamespace, "AnimationDirectionPlayer",
                   kVortanTypeAttrPublic)
    VORTAN_FIELD(animation, kVortanFieldAttrPublic);
    VORTAN_METHOD(PlayDirection, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::SliderLightAndAnimation, Support::kImage, Support::kNamespace, "SliderLightAndAnimation",
                   kVortanTypeAttrPublic)
    VORTAN_FIELD(colourA, kVortanFieldAttrPublic);
    VORTAN_FIELD(colourB, kVortanFieldAttrPublic);
    VORTAN_FIELD(colourC, kVortanFieldAttrPublic);
    VORTAN_FIELD(light, kVortanFieldAttrPublic);
    VORTAN_FIELD(animation, kVortanFieldAttrPublic);
    // In seconds, read once in Start; a clip exchanged later would still be scrubbed over the old
    // length.
    VORTAN_FIELD(clipLength, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

using TavixEngine::AnimationState;
using TavixEngine::Color;

namespace
{
// Both the animation and a state of the given name must exist; the two checks let callers use the
// result directly.
AnimationState* NamedState(TavixEngine::Animation* animation, const char* clip)
{
    return VortanNotNull(VortanNotNull(animation)->GetState(System::String::New(clip)));
}
} // namespace

void Support::AnimationDirectionPlayer::PlayDirection(bool forward)
{
    AnimationState* state = NamedState(animation, kDirectionClipName);
    // Playing backwards from time 0 would leave nothing to play, so the state first jumps to its
    // end.
    if (!forward)
        state->set_time(state->get_length());
    // Set in both directions, because the state keeps its speed: after a backward run, a forward
    // one would otherwise still run at -1.
    state->set_speed(forward ? 1.0f : -1.0f);
    // No clip is named here, so the state prepared above is the one heard from only if its clip is
    // the default one.
    animation->PlayDefault();
}

void Support::SliderLightAndAnimation::Start()
{
    TavixEngine::Animation* own = VortanNotNull(VortanNotNull(animation)->get_gameObject())->GetComponentOfType<TavixEngine::Animation>();
    clipLength = NamedState(own, kSharedClipName)->get_length();
}

Color Support::SliderLightAndAnimation::ColourAt(float a) const
{
    // The slider value itself, not rescaled to each half (the interpolation clamps it).
    return a <= kMiddle ? Color::Lerp(colourA, colourB, a) : Color::Lerp(colourB, colourC, a);
}

void Support::SliderLightAndAnimation::Update()
{
    const float a = VortanNotNull(get_gameObject()->GetComponentOfType<TavixEngine::UI::Slider>())->GetValue();
    // The slider is expected to run from 0 to 1. A value of 0.25 gives an intensity of 3.5, 0.5
    // gives 6, and 0.75 gives 3.5 again.
    VortanNotNull(light)->set_intensity(IntensityAt(a));
    light->set_color(ColourAt(a));
    VortanNotNull(animation)->PlayDefault();
    // Playing keeps the state active so that the time set here shows. At 0.25 an 8 second clip
    // stands at 2 seconds, and the next frame sets the time anew.
    NamedState(animation, kSharedClipName)->set_time(a * clipLength);
}
