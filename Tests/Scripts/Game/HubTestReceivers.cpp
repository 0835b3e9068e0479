/*
 * Registers the hub tests' script components with the scripting runtime and records what reaches
 * them in one shared trace. The hub finds a handler by the message's name, so the method names
 * registered here must match the names that are posted. Handlers write their trace entry before
 * they post or change the observer list, so the trace keeps the order of delivery.
 */
#include "Tests/Scripts/Game/HubTestReceivers.h"

using namespace HubTests;

namespace
{
std::string NameOf(TavixEngine::Component* component)
{
    return component->get_gameObject()->get_name()->ToUtf8();
}

// Data that is absent or not a string adds nothing; the string 5 on an object named Cube gives
// Cube:Ping(5).
std::string DataOf(Game::HubMessage* message)
{
    auto* text = VortanAs<System::String>(message->data);
    return text != nullptr ? "(" + text->ToUtf8() + ")" : "";
}

using CountingAdd = void (CountingHub::*)(TavixEngine::Component*, System::String*, System::Object*);
using CountingPost = void (CountingHub::*)(Game::HubMessage*);
} // namespace

VORTAN_CLASS_BEGIN(HubTests::Listener, kImage, "HubTests", "Listener", kVortanTypeAttrPublic)
    VORTAN_METHOD(Ping, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Pong, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(HubTests::BareListener, kImage, "HubTests", "BareListener", kVortanTypeAttrPublic)
    VORTAN_METHOD(Ping, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(HubTests::Mute, kImage, "HubTests", "Mute", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(HubTests::Echo, kImage, "HubTests", "Echo", kVortanTypeAttrPublic)
    VORTAN_METHOD(Ping, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(HubTests::Meddler, kImage, "HubTests", "Meddler", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Newcomers, kVortanFieldAttrPublic);
    VORTAN_METHOD(Ping, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(HubTests::CountingHub, kImage, "HubTests", "CountingHub", kVortanTypeAttrPublic)
    VORTAN_METHOD_OVERLOAD(AddObserver, CountingAdd, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(Post, CountingPost, kVortanMethodSlot);
VORTAN_CLASS_END()

void HubTests::LinkReceivers()
{
    // Calling this from a test makes the linker keep this unit with its class registrations;
    // naming one class is enough for all of them.
    static const VortanClass* volatile s_Units[] = {Listener::StaticClass()};
    (void)s_Units;
}

std::vector<std::string>& HubTests::Trace()
{
    // Lives for the whole process, so entries pile up across tests until a caller clears them.
    static std::vector<std::string> s_Trace;
    return s_Trace;
}

void Listener::Ping(Game::HubMessage* message)
{
    s_LastMessage = message;
    Trace().push_back(NameOf(this) + ":Ping" + DataOf(message));
}

void Listener::Pong()
{
    Trace().push_back(NameOf(this) + ":Pong");
}

void BareListener::Ping()
{
    Trace().push_back(NameOf(this) + ":BarePing");
}

void Echo::Ping(Game::HubMessage*)
{
    Trace().push_back(NameOf(this) + ":Ping");
    // Posted while Ping is still being delivered, so Pong's entries can land between those of two
    // Ping observers.
    Game::MessageHub::GetInstance()->Post(this, System::String::New(kPong));
}

void Meddler::Ping(Game::HubMessage*)
{
    Trace().push_back(NameOf(this) + ":Ping");
    Game::MessageHub* hub = Game::MessageHub::GetInstance();
    System::String* ping = System::String::New(kPing);
    // The first observer is read from the hub's live list, so the Ping list must exist and hold at
    // least one entry.
    hub->RemoveObserver(hub->observersByName->get_Item(ping)->get_Item(0), ping);
    hub->RemoveObserver(this, ping);
    for (TavixEngine::Component* newcomer : *m_Newcomers)
        hub->AddObserver(newcomer, ping);
}

void CountingHub::AddObserver(TavixEngine::Component* observer, System::String* name, System::Object* extra)
{
    // Counts before handing on to the base, so a call is counted even if the base then raises.
    ++m_Registrations;
    MessageHub::AddObserver(observer, name, extra);
}

void CountingHub::Post(Game::HubMessage* message)
{
    ++m_Posts;
    MessageHub::Post(message);
}
