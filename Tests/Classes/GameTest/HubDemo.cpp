// The message hub in the game test's player: a poster that posts on replayed taps and reloads its
// scene, and listeners that register when they start, one of them destroying itself when it hears
// the first message. Every delivery is logged, so the player's log shows who heard what, in order.
#include <cstdint>
#include <string>

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/Game/Core/MessageHub.h"

namespace HubDemo
{
using namespace TavixEngine;

// HubPoster turns ended touches into hub posts, and HubListener objects log what reaches them.
// These strings serve both as message names and as the names of the listener's registered methods,
// so the two must stay equal. The poster's first Ping goes out in Awake, ahead of the listeners'
// Start. After that the tap count picks the step: the first tap posts Ping and Pong, the second
// posts Ping and logs the observers left, the third loads scene 0.
constexpr const char* kPing = "Ping";
constexpr const char* kPong = "Pong";

// Takes finished text, unlike the Say of namespace Game, which boxes its arguments for a format
// string.
void Say(const std::string& text)
{
    Debug::Log(System::String::New(text.c_str()));
}

std::string NameOf(Component* component)
{
    return component->get_gameObject()->get_name()->ToUtf8();
}

class HubListener : public VortanBehaviour
{
    VORTAN_CLASS(HubListener, VortanBehaviour)

public:
    void Start()
    {
        Game::MessageHub* hub = Game::MessageHub::GetInstance();
        hub->AddObserver(this, System::String::New(kPing));
        if (m_HearsPong)
            hub->AddObserver(this, System::String::New(kPong));
    }
    void Ping(Game::HubMessage* message)
    {
        // Sender and data come as general references. A null after the cast is logged as "nobody"
        // or "no data", the latter for a post made without data.
        auto* sender = VortanAs<Component>(message->sender);
        auto* data = VortanAs<System::String>(message->data);
        Say(NameOf(this) + " heard Ping (" + (data != nullptr ? data->ToUtf8() : "no data") + ") from " +
            (sender != nullptr ? NameOf(sender) : "nobody"));
        // Comes after the log line, which still needs the object's name.
        if (m_LeavesOnPing)
            Object::DestroyZeroDelay(get_gameObject());
    }
    // Takes no message, so unlike Ping it cannot tell who sent it.
    void Pong() { Say(NameOf(this) + " heard Pong"); }

    bool m_HearsPong = false;
    bool m_LeavesOnPing = false;
};

class HubPoster : public VortanBehaviour
{
    VORTAN_CLASS(HubPoster, VortanBehaviour)

public:
    // Before anyone of the scene has started, so before anyone registered.
    void Awake()
    {
        Say("poster awake at frame " + std::to_string(Time::get_frameCount()));
        Game::MessageHub::GetInstance()->Post(this, System::String::New(kPing));
    }
    void Update()
    {
        for (int32_t i = 0; i < Input::get_touchCount(); ++i)
        {
            // Each ended touch counts by itself: two fingers lifted in the same frame make two
            // taps.
            if (Input::GetTouch(i).GetPhase() == TouchPhase::Ended)
                Tap();
        }
    }

private:
    void Tap()
    {
        ++m_Taps;
        Game::MessageHub* hub = Game::MessageHub::GetInstance();
        System::String* ping = System::String::New(kPing);
        // This tap posts nothing. The count belongs to the instance, so a poster created by the
        // load starts again from 0.
        if (m_Taps == kReloadTap)
        {
            Say("poster reloads the scene");
            SceneManagement::SceneManager::LoadSceneByIndex(0);
            return;
        }
        const std::string tap = "tap " + std::to_string(m_Taps);
        Say("poster posts Ping on " + tap);
        hub->Post(this, ping, System::String::New(tap.c_str()));
        if (m_Taps == 1)
        {
            Say("poster posts Pong");
            hub->Post(this, System::String::New(kPong));
            return;
        }
        // Read after the second tap's post, so it shows whether a listener that left on an earlier
        // Ping is still registered.
        Say("Ping observers left: " + std::to_string(hub->observersByName->get_Item(ping)->get_Count()));
    }

    static constexpr int32_t kReloadTap = 3;
    int32_t m_Taps = 0;
};
} // namespace HubDemo

// Registered under the script namespace "Game", although the C++ class lives in HubDemo.
VORTAN_CLASS_BEGIN(HubDemo::HubListener, "GameTest.dll", "Game", "HubListener", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Ping, kVortanMethodAttrPublic);
    VORTAN_METHOD(Pong, kVortanMethodAttrPublic);
    VORTAN_FIELD(m_HearsPong, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_LeavesOnPing, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(HubDemo::HubPoster, "GameTest.dll", "Game", "HubPoster", kVortanTypeAttrPublic)
    VORTAN_METHOD(Awake, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
