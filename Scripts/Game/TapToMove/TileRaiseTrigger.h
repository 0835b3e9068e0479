#pragma once

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"

// A switch block with a trigger collider: whatever enters sinks it and switches the player's taps
// off; once the player has entered and its controller is ready again, every tile beyond an enabled
// face of the level is raised. The raise tweens' callbacks hold the player and then give the taps
// back and remove the block.
namespace Game
{
class TileRaiseTrigger : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TileRaiseTrigger, TavixEngine::VortanBehaviour)

public:
    static constexpr float kFaceLimit = 1.5f;
    static constexpr float kDefaultOffset = 1.05f;
    static constexpr int32_t kSinkSeconds = 1;
    static constexpr int32_t kRaiseSeconds = 2;
    static constexpr float kEntryPitch = 0.6f;
    static constexpr float kHoldPitchMin = 0.16f;
    static constexpr float kHoldPitchMax = 0.18f;

    void CollectTiles();
    void OnSwitchEntered(TavixEngine::Collider* other);
    void RaiseWhenReady();
    System::Collections::IEnumerator* StartRelease();
    void HoldPlayer();
    void RaiseFaceTiles();
    VortanCoroutine ReleaseSequence();

    TavixEngine::AudioSource* switchSound = nullptr;
    TavixEngine::GameObject* playerObject = nullptr;
    System::ArrayOf<TavixEngine::Transform*>* tiles = nullptr;
    bool touched = false;
    bool raisePlusX = true;
    float offsetPlusX = kDefaultOffset;
    bool raiseMinusX = true;
    float offsetMinusX = kDefaultOffset;
    bool raisePlusY = true;
    float offsetPlusY = kDefaultOffset;
    bool raiseMinusY = true;
    float offsetMinusY = kDefaultOffset;
    bool raisePlusZ = true;
    float offsetPlusZ = kDefaultOffset;
    bool raiseMinusZ = true;
    float offsetMinusZ = kDefaultOffset;

private:
    void RaiseTile(TavixEngine::GameObject* tile, TavixEngine::Vector3 target);
};
} // namespace Game
