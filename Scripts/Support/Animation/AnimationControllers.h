#pragma once

#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/EngineApi/ScriptComponents.h"

namespace Support
{
// The clip names: the direction player's, and the shared clip a slider scrubs.
inline constexpr char kDirectionClipName[] = "Open";
inline constexpr char kSharedClipName[] = "DayCycle";

// Plays its clip forwards from where it stands, or backwards from its end.
class AnimationDirectionPlayer : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(AnimationDirectionPlayer, TavixEngine::VortanBehaviour)

public:
    void PlayDirection(bool forward);

    TavixEngine::Animation* animation = nullptr;
};

// The slider on its own object scrubs the shared clip and sets a light: brightest in the middle, its
// colour running from colourA through colourB to colourC.
class SliderLightAndAnimation : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(SliderLightAndAnimation, TavixEngine::VortanBehaviour)

public:
    static constexpr float kIntensityRange = 10.0f; // from 1 at the ends to 6 in the middle
    static constexpr float kBaseIntensity = 1.0f;
    static constexpr float kMiddle = 0.5f;

    void Start();
    // Every frame: the slider's current value.
    void Update();
    // The light's intensity and colour for a slider value.
    static float IntensityAt(float a) { return (a <= kMiddle ? a : 1.0f - a) * kIntensityRange + kBaseIntensity; }
    TavixEngine::Color ColourAt(float a) const;

    TavixEngine::Color colourA = TavixEngine::Color(0.0f, 0.0f, 0.0f, 0.0f);
    TavixEngine::Color colourB = TavixEngine::Color(0.0f, 0.0f, 0.0f, 0.0f);
    TavixEngine::Color colourC = TavixEngine::Color(0.0f, 0.0f, 0.0f, 0.0f);
    TavixEngine::Light* light = nullptr;
    TavixEngine::Animation* animation = nullptr;
    float clipLength = 0.0f;
};
} // namespace Support
