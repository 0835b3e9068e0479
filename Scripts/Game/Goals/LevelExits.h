#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"

// Three ways out of a special scene: six taps that blow the pieces apart and move on, a button that
// needs two presses, and a return to the menu after a fixed time.
namespace Game
{
// Each press bursts the pieces outward, swells the object, spins its first child and plays its sound
// half a pitch step higher; the sixth press records and loads the next scene of the build.
class TapBurstAdvance : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TapBurstAdvance, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kAdvanceTap = 5; // taps before the one that advances
    static constexpr float kPitchStep = 0.5f;
    static constexpr float kBurstSeconds = 0.8f;
    static constexpr float kSpreadFactor = 2.0f;
    static constexpr float kSwellFactor = 1.2f;
    static constexpr int32_t kSpinDegrees = 500;

    void CollectPieces();
    void BurstOnTap();

    System::ArrayOf<TavixEngine::Transform*>* pieceTransforms = nullptr;
    TavixEngine::AudioSource* sound = nullptr;
    int32_t tapCount = 0;
};

// The first press turns spinObject a quarter turn and pulses the button with its collider off for a
// while; the second loads the next scene shortly after its own pulse.
class TwoTapContinueButton : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TwoTapContinueButton, TavixEngine::VortanBehaviour)

public:
    static constexpr float kQuarterTurn = -0.25f;
    static constexpr int32_t kTurnSeconds = 2;
    static constexpr float kPressedScale = 0.43f;
    static constexpr float kRestScale = 0.39f;
    static constexpr float kPulseSeconds = 0.5f;
    static constexpr float kColliderOffSeconds = 1.8f;
    static constexpr float kLoadDelaySeconds = 0.3f;

    VortanCoroutine PressSequence();

    TavixEngine::GameObject* spinObject = nullptr;
    int32_t pressCount = 0;

private:
    void Pulse(float scale);
};

// Asks the scene's loading screen for the menu a fixed time after the scene starts, once.
class TimedMenuReturn : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TimedMenuReturn, TavixEngine::VortanBehaviour)

public:
    static constexpr float kReturnSeconds = 11.0f;

    VortanCoroutine WaitThenReturn();
    void ReturnToMenuOnce();

    bool armed = true;
};
} // namespace Game
