#pragma once

#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/ScriptComponents.h"

namespace TavixEngine
{
class Collider;
}

// Two small drivers of the object's legacy animation through the game's shared clip: one plays it and
// holds its time inside a five-second window, the other parks it at six seconds without playing.
namespace Game
{
class AnimationWindowPlayer : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(AnimationWindowPlayer, TavixEngine::VortanBehaviour)

public:
    static constexpr float kWindowStart = 0.0f;
    static constexpr float kWindowEnd = 5.0f;
    static constexpr float kStopDelaySeconds = 0.1f;

    void PlayAtStart();
    void Update();
    void ScheduleStop();
    void StopAnimation();
    // The object's trigger asks for the stop.
    void OnTriggerEnter(TavixEngine::Collider* other);

    TavixEngine::Animation* animation = nullptr;
};

class AnimationTimeSetter : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(AnimationTimeSetter, TavixEngine::VortanBehaviour)

public:
    static constexpr float kParkedTime = 6.0f;

    void ParkAtStart();
};
} // namespace Game
