#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"

// A walker that rides the rotatable pieces: it steps along a closed list of waypoints, one step at a
// time, re-attaches itself and its waypoints to the piece under its anchor child after each move so
// that they turn with it, and hands the character's piece to the drag controller for an automatic
// turn. Its operations are reached by message and run as coroutines; while it works the character's
// taps are off. The tap controller starts its sequences: the auto-turn setup after a move has
// settled, the step when a step begins.
namespace Game
{
// What a waypoint asks of a step onto it: the flag the walker copies, and the transforms that must
// hang under the walker (as children or grandchildren) for the step to go.
class WaypointStepData : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(WaypointStepData, TavixEngine::VortanBehaviour)

public:
    bool arrived = false;
    System::ArrayOf<TavixEngine::Transform*>* requiredAttachments = nullptr;
};

class TaggedParentSwapper : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TaggedParentSwapper, TavixEngine::VortanBehaviour)

public:
    static constexpr float kMoveSeconds = 0.3f;
    static constexpr float kTurnSeconds = 0.2f;
    static constexpr float kRefusalSeconds = 0.3f;
    static constexpr float kAutoTurnDelay = 0.3f;
    static constexpr float kStepPitchMin = 1.2f;
    static constexpr float kStepPitchMax = 1.5f;
    static constexpr float kFullTurnDegrees = 360.0f;

    void Start();
    System::Collections::IEnumerator* AutoTurnSetup();
    System::Collections::IEnumerator* Step();
    void DisableTaps();
    System::Collections::IEnumerator* ReAttach();
    void AttachTo(TavixEngine::Transform* parent);
    void Unused() {}

    // The tap controller's entry points: new, unstarted enumerators of the auto-turn setup and the step.
    System::Collections::IEnumerator* StartSequenceA();
    System::Collections::IEnumerator* StartSequenceB();
    // The move tween's start and end messages reach these under the messages' names.
    void OnMoveStarted();
    System::Collections::IEnumerator* OnMoveCompleted();

    // The waypoint a re-attachment reads: the last one while a refused step has left the index at -1.
    TavixEngine::Transform* CurrentWaypoint();

    bool walking = false;
    System::ArrayOf<TavixEngine::Transform*>* waypoints = nullptr;
    int32_t waypointIndex = 0;
    TavixEngine::GameObject* character = nullptr;
    TavixEngine::GameObject* characterParent = nullptr;
    TavixEngine::GameObject* rotatorObject = nullptr;
    TavixEngine::AudioSource* stepSound = nullptr;
    bool checkBothAxes = false;
    bool arrivedFlag = false;
    int32_t step = 1;
    System::ArrayOf<TavixEngine::GameObject*>* pieces = nullptr;
    TavixEngine::GameObject* blocker = nullptr;

private:
    VortanCoroutine AutoTurnSetupSequence();
    VortanCoroutine StepSequence();
    VortanCoroutine ReAttachSequence();
    bool Carries(TavixEngine::Transform* attachment);
};
} // namespace Game
