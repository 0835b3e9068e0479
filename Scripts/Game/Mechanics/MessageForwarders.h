#pragma once

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// The level's links to operations that other game scripts leave to be reached by name (the key's
// flight, the marker's step, the checkpoint's flag): the character entering a trigger, or the hub's
// step message, sends `message` by name to `target`. A name the target does not answer raises the
// engine's missing-receiver error rather than pass unseen.
namespace Game
{
// Sends once: the key's arrival refreshes the character's contacts, which would report the switch
// under it again and fly the key, holding the taps, without end.
class ContactMessageSender : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ContactMessageSender, TavixEngine::VortanBehaviour)

public:
    void OnContact(TavixEngine::Collider* other);

    System::String* message = nullptr;
    TavixEngine::GameObject* target = nullptr;
    bool armed = true;
};

class StepMessageForwarder : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(StepMessageForwarder, TavixEngine::VortanBehaviour)

public:
    void RegisterStepObserver();
    // The hub's step message: one per move the character makes.
    void Forward();

    System::String* message = nullptr;
    TavixEngine::GameObject* target = nullptr;
};

// Sends the message by name to the object, requiring a receiver; null-reference errors for neither.
void SendByName(TavixEngine::GameObject* target, System::String* message);
} // namespace Game
