#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// Triggers that pass an event on: the contact relay (a sound, a signal, its parent's reaction, the
// character tag handed to a companion), the chain of marker objects' effects, a particle burst, and
// the loading panel's slide into the level's finish.
namespace Game
{
class ContactRelay : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ContactRelay, TavixEngine::VortanBehaviour)

public:
    void StartRelay();
    // The hub's message-trigger message.
    void OnMessageTriggered();
    void OnContact(TavixEngine::Collider* other);

    TavixEngine::GameObject* tapOwner = nullptr;
    TavixEngine::GameObject* beaconObject = nullptr;
    TavixEngine::GameObject* soundOwner = nullptr;
    TavixEngine::AudioSource* contactSound = nullptr;
    TavixEngine::GameObject* signalTarget = nullptr;
    bool acceptAbsorbedTag = false;

private:
    void SignalTarget();
    void ReactParent();
};

class ChainTrigger : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ChainTrigger, TavixEngine::VortanBehaviour)

public:
    static constexpr float kStepSeconds = 0.1f;

    System::Collections::IEnumerator* OnContact(TavixEngine::Collider* other);
    VortanCoroutine ChainSequence(TavixEngine::Collider* other);
};

class ParticleBurstTrigger : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ParticleBurstTrigger, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kBurstCount = 100;

    void FindSystem();
    void OnContact(TavixEngine::Collider* other);

    TavixEngine::ParticleSystem* burstSystem = nullptr;
};

// Reached by the name "Slide" (a tween callback or a message of the level's content).
class LoadingPanelSlider : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(LoadingPanelSlider, TavixEngine::VortanBehaviour)

public:
    void Slide();

    float targetY = 0.0f;
    float slideDuration = 0.0f;
    TavixEngine::Component* panel = nullptr;
};
} // namespace Game
