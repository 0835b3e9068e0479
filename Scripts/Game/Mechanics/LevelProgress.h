#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"

// Level progress kept in the integer player preferences (an absent key reads as 0): the checkpoint
// the player resumes at, done flags, the count of pieces turned away from their rest angle, and a way
// that opens only while that count is small.
namespace Game
{
// Puts the player back at the saved checkpoint. Start-up runs in two steps: every restorer reads the
// checkpoint in its start, and places the player a frame later, once every component has started.
class CheckpointRestorer : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(CheckpointRestorer, TavixEngine::VortanBehaviour)

public:
    static constexpr float kFollowerDrop = 7.0f;

    System::Collections::IEnumerator* StartRestore();
    VortanCoroutine RestoreSequence();
    void ReadCheckpoint();
    void FollowPlayer();
    // An index at or past the end of the checkpoints raises the index error before the player moves.
    void PlaceAtCheckpoint();
    // A checkpoint holds for one visit of its level, through the level's own reloads: the ways out of a
    // level (its finish, the menu button's way back) forget it, or the next level with a restorer, or a
    // replay of this one, would start at a checkpoint never reached there.
    static void ForgetCheckpoint();

    int32_t savedCheckpoint = 0;
    TavixEngine::Transform* follower = nullptr;
    TavixEngine::GameObject* hideOnResume = nullptr;
    TavixEngine::GameObject* playerObject = nullptr;
    System::ArrayOf<TavixEngine::Transform*>* checkpoints = nullptr;
};

// Marks a preference as done.
class PrefFlagSetter : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(PrefFlagSetter, TavixEngine::VortanBehaviour)

public:
    void MarkDone();

    System::String* prefKey = nullptr;
};

// Reaches the done flags of its own object by name when the character arrives in its trigger: on a
// chapter's last goal it stores that chapter's completion key through the flag setter beside it.
class MarkDoneOnArrival : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(MarkDoneOnArrival, TavixEngine::VortanBehaviour)

public:
    void OnArrival(TavixEngine::Collider* other);
};

// Counts its piece once, at the count message, when the piece was turned away from its rest angle.
class RotationCountMarker : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(RotationCountMarker, TavixEngine::VortanBehaviour)

public:
    void RegisterCountMessage();
    void CountIfTurned();

    TavixEngine::Transform* watched = nullptr;
    int32_t targetAngle = -180;
    bool armed = true;
};

// Opens a way for the player while the count is at most three.
class CountGatedSwitch : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(CountGatedSwitch, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kMaxCount = 3;

    void OnGateTouched(TavixEngine::Collider* other);

    TavixEngine::GameObject* revealObject = nullptr;
};
} // namespace Game
