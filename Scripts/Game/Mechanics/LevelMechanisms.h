#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/EngineApi/Vector3.h"

// Trigger mechanisms of the levels: a group that sinks when the character touches it often enough,
// a one-shot swap of two groups, a pressure switch that lowers a bridge while the character stands
// on it, and a pickup that reveals the beacon and renames the character.
namespace Game
{
// Whether a contact counts for the sink: either character tag, or a piece under a marker-tagged parent.
bool IsSinkContact(TavixEngine::Collider* other);
// Whether the contact is by the character under either of its tags.
bool IsEitherCharacter(TavixEngine::Collider* other);

class SinkOnContact : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(SinkOnContact, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kIgnoreRaycastLayer = 2;
    static constexpr float kSunkHeight = -3.12f;
    static constexpr float kSinkSeconds = 1.5f;
    static constexpr float kSinkDelay = 0.5f;
    static constexpr float kHoldSeconds = 1.5f;

    void FindCharacter();
    System::Collections::IEnumerator* OnContact(TavixEngine::Collider* other);
    VortanCoroutine SinkSequence(TavixEngine::Collider* other);

    TavixEngine::GameObject* character = nullptr;
    int32_t contactsLeft = 1;
    TavixEngine::Transform* sinkRoot = nullptr;
    TavixEngine::GameObject* guard = nullptr;
};

class SlideSwapTrigger : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(SlideSwapTrigger, TavixEngine::VortanBehaviour)

public:
    static constexpr float kSlideSeconds = 0.8f;
    using ObjectArray = System::ArrayOf<TavixEngine::GameObject*>;
    using OffsetArray = System::ArrayOf<TavixEngine::Vector3>;

    void Swap(TavixEngine::Collider* other);
    void FinishSwap();

    ObjectArray* outgoing = nullptr;
    OffsetArray* outgoingOffsets = nullptr;
    ObjectArray* incoming = nullptr;
    OffsetArray* incomingOffsets = nullptr;
    bool armed = true;

private:
    void Slide(ObjectArray* objects, OffsetArray* offsets, const char* finished, bool reveal);
};

class PressureSwitch : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(PressureSwitch, TavixEngine::VortanBehaviour)

public:
    static constexpr float kLowerDepth = 10.0f;
    static constexpr float kMoveSeconds = 4.3f;
    static constexpr float kPartLift = 0.2f;
    static constexpr float kPressedSpeed = 2.0f;
    static constexpr float kReleasedSpeed = -4.0f;
    static constexpr int32_t kPressedLayer = 0;
    static constexpr int32_t kReleasedLayer = SinkOnContact::kIgnoreRaycastLayer;

    void Prepare();
    void Press(TavixEngine::Collider* other);
    void Release(TavixEngine::Collider* other);

    int32_t requiredScene = 0;
    TavixEngine::GameObject* animatedParts = nullptr;
    TavixEngine::GameObject* linkedObject = nullptr;
    TavixEngine::Vector3 loweredPosition;
    TavixEngine::Vector3 restPosition;

private:
    void TintPieces(uint8_t r, uint8_t g, uint8_t b);
    void PlayParts(float speed);
    void MoveLinked(TavixEngine::Vector3 target);
};

class RevealPickup : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(RevealPickup, TavixEngine::VortanBehaviour)

public:
    void FindBeacon();
    void Collect(TavixEngine::Collider* other);

    TavixEngine::GameObject* revealTarget = nullptr;
    TavixEngine::AudioSource* pickupSound = nullptr;
};
} // namespace Game
