#pragma once

#include <string>
#include <vector>

#include "Scripts/Game/Core/MessageHub.h"

// Script components that observe the hub in the hub's tests, in an image of their own.
namespace HubTests
{
constexpr const char* kImage = "HubTests.dll";
constexpr const char* kPing = "Ping";
constexpr const char* kPong = "Pong";

void LinkReceivers();

// What the receivers saw, in order: "<object>:<method>" with the record's data text when it has one.
std::vector<std::string>& Trace();

// Ping with the record; Pong without an argument. Keeps the last record it was handed.
class Listener : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(Listener, TavixEngine::VortanBehaviour)

public:
    void Ping(Game::HubMessage* message);
    void Pong();

    static inline Game::HubMessage* s_LastMessage = nullptr;
};

// Another class on the same object: answers Ping without an argument.
class BareListener : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(BareListener, TavixEngine::VortanBehaviour)

public:
    void Ping();
};

// Has no method of any message.
class Mute : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(Mute, TavixEngine::VortanBehaviour)
};

// Posts Pong from inside its Ping.
class Echo : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(Echo, TavixEngine::VortanBehaviour)

public:
    void Ping(Game::HubMessage* message);
};

// Changes the Ping list while Ping is delivered: removes the first observer and itself, adds the
// observers it was given.
class Meddler : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(Meddler, TavixEngine::VortanBehaviour)

public:
    void Ping(Game::HubMessage* message);

    System::Collections::Generic::List<TavixEngine::Component*>* m_Newcomers = nullptr;
};

// A hub whose subclass counts what reaches the long forms.
class CountingHub : public Game::MessageHub
{
    VORTAN_CLASS(CountingHub, Game::MessageHub)

public:
    void AddObserver(TavixEngine::Component* observer, System::String* name, System::Object* extra);
    void Post(Game::HubMessage* message);

    int32_t m_Registrations = 0;
    int32_t m_Posts = 0;
};
} // namespace HubTests
