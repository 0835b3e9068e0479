// The message hub against what it stands for: one post to a hundred observers on a hundred game
// objects against a plain loop of send-message to the same hundred components, and the hub's
// accessor on its hot path (the hub alive) against reading a static field.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/MessageHub.h"

namespace HubBench
{
constexpr const char* kImage = "HubBench.dll";

class Receiver : public BehaviourBench::CoreBehaviour
{
    VORTAN_CLASS(Receiver, BehaviourBench::CoreBehaviour)

public:
    void Ping(Game::HubMessage* message) { s_Received += message != nullptr ? 1 : 0; }

    static inline int64_t s_Received = 0;
};
} // namespace HubBench

VORTAN_CLASS_BEGIN(HubBench::Receiver, HubBench::kImage, "HubBench", "Receiver", kVortanTypeAttrPublic)
    VORTAN_METHOD(Ping, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace
{
using HubBench::Receiver;

constexpr int kObservers = 100;
constexpr int kLookups = 100000;

// A hundred receivers on their own game objects, registered in order under one name.
struct HubScene
{
    Game::MessageHub::ObserverList* receivers = nullptr;
    System::String* name = nullptr;
};

HubScene& Scene()
{
    // Static data: the collector sees the managed references.
    static HubScene s_Scene = [] {
        BehaviourBench::StartBenchScriptRuntime();
        if (GetVortanManager() == nullptr)
        {
            VortanManager* manager = NewObject<VortanManager>();
            manager->GetAssemblyNames() = {"TavixEngine.dll", Game::kImage, HubBench::kImage};
            manager->OnAfterLoad(0);
        }
        HubScene scene;
        scene.receivers = Game::MessageHub::ObserverList::New();
        scene.name = System::String::New("Ping");
        for (int i = 0; i < kObservers; ++i)
        {
            auto* holder = VortanNew<TavixEngine::GameObject>(System::String::New("Receiver"));
            Receiver* receiver = holder->AddComponentOfType<Receiver>();
            scene.receivers->Add(receiver);
            Game::MessageHub::GetInstance()->AddObserver(receiver, scene.name);
        }
        return scene;
    }();
    return s_Scene;
}

void BM_HubPostToHundredObservers(benchmark::State& state)
{
    HubScene& scene = Scene();
    Game::MessageHub* hub = Game::MessageHub::GetInstance();
    const int64_t before = Receiver::s_Received;
    for (auto _ : state)
        hub->Post(hub, scene.name);
    state.counters["deliveries"] = benchmark::Counter(static_cast<double>(Receiver::s_Received - before), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HubPostToHundredObservers)->Unit(benchmark::kMicrosecond);

void BM_SendMessageLoopToHundredComponents(benchmark::State& state)
{
    HubScene& scene = Scene();
    Game::MessageHub* hub = Game::MessageHub::GetInstance();
    const int64_t before = Receiver::s_Received;
    for (auto _ : state)
    {
        auto* message = VortanNew<Game::HubMessage>(hub, scene.name);
        for (TavixEngine::Component* receiver : *scene.receivers)
            receiver->SendMessage(scene.name, message, TavixEngine::SendMessageOptions::DontRequireReceiver);
    }
    state.counters["deliveries"] = benchmark::Counter(static_cast<double>(Receiver::s_Received - before), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SendMessageLoopToHundredComponents)->Unit(benchmark::kMicrosecond);

void BM_HubGetInstanceAlive(benchmark::State& state)
{
    Scene();
    for (auto _ : state)
    {
        for (int i = 0; i < kLookups; ++i)
            benchmark::DoNotOptimize(Game::MessageHub::GetInstance());
    }
}
BENCHMARK(BM_HubGetInstanceAlive)->Unit(benchmark::kMicrosecond);

Game::MessageHub* s_StaticHub = nullptr;

void BM_StaticFieldRead(benchmark::State& state)
{
    s_StaticHub = Game::MessageHub::GetInstance();
    for (auto _ : state)
    {
        for (int i = 0; i < kLookups; ++i)
            benchmark::DoNotOptimize(s_StaticHub); // reloaded each time: the barrier clobbers memory
    }
}
BENCHMARK(BM_StaticFieldRead)->Unit(benchmark::kMicrosecond);
} // namespace
