#pragma once

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// The game's publish-and-subscribe switchboard. Scene scripts register as observers of a message
// name and post named messages; the hub hands each post to every live observer through the engine's
// send-message, so that the observer's game object runs its method named after the message, with the
// HubMessage or with no argument. Main thread only; delivery is synchronous and re-entrant.
namespace Game
{
// One posted message. Sender and data are the poster's; the hub reads only the name.
class HubMessage : public System::Object
{
    VORTAN_CLASS(HubMessage, System::Object)

public:
    HubMessage(System::Object* sender, System::String* name) { Construct(sender, name, nullptr); }
    HubMessage(System::Object* sender, System::String* name, System::Object* data) { Construct(sender, name, data); }

    // The managed constructors.
    void ConstructWithoutData(System::Object* sender, System::String* name) { Construct(sender, name, nullptr); }
    void Construct(System::Object* sender, System::String* name, System::Object* data)
    {
        this->sender = sender;
        this->name = name;
        this->data = data;
    }

    System::Object* sender;
    System::String* name;
    System::Object* data;
};

// Lives on a game object of the active scene that GetInstance makes, and dies with that scene. The
// instance operations are managed virtuals in this order; the short forms reach the long ones
// through the class's dispatch, so a subclass that overrides a long form changes both.
class MessageHub : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(MessageHub, TavixEngine::VortanBehaviour)

public:
    using ObserverList = System::Collections::Generic::List<TavixEngine::Component*>;
    using ObserverTable = System::Collections::Generic::Dictionary<System::String*, ObserverList*>;

    MessageHub();

    // The live hub, or a new one on a new game object; never searches the scene, never null. Inline:
    // scene scripts reach the hub through it on every post.
    static MessageHub* GetInstance()
    {
        // A hub whose component or game object was destroyed is not alive: a new one takes its place.
        if (TavixEngine::Object::IsAlive(instance)) [[likely]]
            return instance;
        return MakeInstance();
    }

    void AddObserver(TavixEngine::Component* observer, System::String* name);
    // The extra argument is accepted and ignored.
    void AddObserver(TavixEngine::Component* observer, System::String* name, System::Object* extra);
    void RemoveObserver(TavixEngine::Component* observer, System::String* name);
    void Post(System::Object* sender, System::String* name);
    void Post(System::Object* sender, System::String* name, System::Object* data);
    // A null message raises the runtime's null-reference error.
    void Post(HubMessage* message);

    // Per message name, its observers in registration order, each once. A name is a key only while
    // it has a list; posts keep a key whose observers all died (with an empty list).
    ObserverTable* observersByName;

    static MessageHub* instance; // written only by GetInstance

private:
    static MessageHub* MakeInstance();
};
} // namespace Game
