#include "Scripts/Game/Core/MessageHub.h"

#include "Scripts/EngineApi/Logging.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTexts.h"

using namespace Game;
using TavixEngine::Component;
using EngineObject = TavixEngine::Object;

namespace
{
using AddObserverWithExtra = void (MessageHub::*)(Component*, System::String*, System::Object*);
using AddObserverShort = void (MessageHub::*)(Component*, System::String*);
using PostWithData = void (MessageHub::*)(System::Object*, System::String*, System::Object*);
using PostShort = void (MessageHub::*)(System::Object*, System::String*);
using PostRecord = void (MessageHub::*)(HubMessage*);

constexpr AddObserverWithExtra kAddObserverWithExtra = &MessageHub::AddObserver;
constexpr PostWithData kPostWithData = &MessageHub::Post;
constexpr PostRecord kPostRecord = &MessageHub::Post;

void Log(const char* text)
{
    TavixEngine::Debug::Log(System::String::New(text));
}
} // namespace

MessageHub* MessageHub::instance = nullptr;

VORTAN_CLASS_BEGIN(Game::HubMessage, kImage, kNamespace, "HubMessage", kVortanTypeAttrPublic)
    VORTAN_FIELD(sender, kVortanFieldAttrPublic);
    VORTAN_FIELD(name, kVortanFieldAttrPublic);
    VORTAN_FIELD(data, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(ConstructWithoutData, ".ctor", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(Construct, ".ctor", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

// The virtual slots in the order the hub's subclasses rely on.
VORTAN_CLASS_BEGIN(Game::MessageHub, kImage, kNamespace, "MessageHub", kVortanTypeAttrPublic)
    VORTAN_FIELD(observersByName, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(instance, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetInstance, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(AddObserver, AddObserverShort, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(AddObserver, AddObserverWithExtra, kVortanMethodSlot);
    VORTAN_METHOD(RemoveObserver, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(Post, PostShort, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(Post, PostWithData, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(Post, PostRecord, kVortanMethodSlot);
VORTAN_CLASS_END()

MessageHub::MessageHub() : observersByName(ObserverTable::New()) {}

MessageHub* MessageHub::MakeInstance()
{
    auto* holder = VortanNew<TavixEngine::GameObject>(System::String::New(Texts::kHubObjectName));
    instance = holder->AddComponentOfType<MessageHub>();
    return instance;
}

void MessageHub::AddObserver(Component* observer, System::String* name)
{
    VortanCallVirtual<kAddObserverWithExtra>(this, observer, name, nullptr);
}

void MessageHub::AddObserver(Component* observer, System::String* name, System::Object*)
{
    if (System::String::IsNullOrEmpty(name))
    {
        Log(Texts::kHubEmptyNameOnRegisterText);
        return;
    }
    ObserverList* observers = nullptr;
    if (!observersByName->TryGetValue(name, observers) || observers == nullptr)
    {
        observers = ObserverList::New();
        observersByName->set_Item(name, observers);
    }
    // By reference: List compares references by identity.
    if (!observers->Contains(observer))
        observers->Add(observer);
}

void MessageHub::RemoveObserver(Component* observer, System::String* name)
{
    ObserverList* observers = nullptr;
    if (!observersByName->TryGetValue(name, observers) || observers == nullptr)
        return;
    observers->Remove(observer);
    if (observers->get_Count() == 0)
        observersByName->Remove(name);
}

void MessageHub::Post(System::Object* sender, System::String* name)
{
    VortanCallVirtual<kPostWithData>(this, sender, name, nullptr);
}

void MessageHub::Post(System::Object* sender, System::String* name, System::Object* data)
{
    VortanCallVirtual<kPostRecord>(this, VortanNew<HubMessage>(sender, name, data));
}

// 1. A message without a name is refused with a log.
// 2. A name without a list logs the no-observers text joined with the name.
// 3. Each live observer's game object runs the method of the message's name (no receiver required);
//    dead ones are collected instead.
// 4. The dead are dropped after the walk; the key stays even when its list is now empty.
void MessageHub::Post(HubMessage* message)
{
    System::String* name = Checked(message)->name;
    if (System::String::IsNullOrEmpty(name))
    {
        Log(Texts::kHubEmptyNameOnPostText);
        return;
    }
    ObserverList* observers = nullptr;
    if (!observersByName->TryGetValue(name, observers) || observers == nullptr)
    {
        TavixEngine::Debug::Log(System::String::Concat(System::String::New(Texts::kHubNoObserversText), name));
        return;
    }
    ObserverList* dead = nullptr;
    // By index with the count read at every step: a receiver that adds or removes observers of this
    // name changes the list under the walk, which must stay inside it.
    for (int32_t i = 0; i < observers->get_Count(); ++i)
    {
        Component* observer = observers->get_Item(i);
        if (EngineObject::IsAlive(observer))
        {
            observer->SendMessage(name, message, TavixEngine::SendMessageOptions::DontRequireReceiver);
            continue;
        }
        if (dead == nullptr)
            dead = ObserverList::New();
        dead->Add(observer);
    }
    if (dead == nullptr)
        return;
    for (Component* observer : *dead)
        observers->Remove(observer);
}
