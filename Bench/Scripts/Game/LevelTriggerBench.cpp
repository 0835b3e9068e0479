// The level triggers against the same engine work done from C++:
// - a drop trigger's drop of 50 objects (each table built and its tween started) against starting
//   the same 50 tweens with tables built beforehand (goal: within 1.3x);
// - one hub post of the message-trigger message to 20 contact relays against 20 direct calls of the
//   relay's receiver (goal: within 1.5x).
#include <benchmark/benchmark.h>

#include "Bench/Common/BenchScriptStage.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/Game/Mechanics/DropTriggers.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/Mechanics/LevelSignals.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"
#include "Scripts/Game/TapToMove/TapToMoveMarkers.h"
#include "Scripts/Game/Mechanics/TriggerRelays.h"
#include "Scripts/Support/ScriptImage.h"
#include "Scripts/Support/Tween/Tweener.h"

namespace
{
namespace Api = TavixEngine;
using Game::DropTrigger;

constexpr int kDropped = 50;
constexpr int kRelays = 20;

System::String* Text(const char* text)
{
    return System::String::New(text);
}

// Leads from an engine object to its script-side one. It is needed for the relay objects, which
// CreateGameObject makes on the engine side.
Api::GameObject* Face(GameObject* native)
{
    return static_cast<Api::GameObject*>(GetScriptingObjectForNative(native));
}

// Static data: the collector sees the managed references.
struct TriggerScene
{
    DropTrigger* trigger = nullptr;
    // Every one of the kDropped entries is filled in Scene, and the loops below use them without a
    // null check.
    System::ArrayOf<Api::Transform*>* dropped = nullptr;
    // Holds the relays for the direct calls. The hub benchmark does not read this list; it reaches
    // the same relays through their registration as observers.
    System::Collections::Generic::List<Game::ContactRelay*>* relays = nullptr;
};

// The scene is built on the first call and then shared by all four benchmarks for the rest of the
// process. A benchmark must therefore clean up what it adds, as RemoveDropTweens does, or it
// changes what the next one measures.
TriggerScene& Scene()
{
    static TriggerScene s_Scene = [] {
        // Both images are requested before any script object is made: Tweener belongs to Support,
        // the triggers and relays to Game.
        TheBenchScriptStage({Support::kImage, Game::kImage});
        TriggerScene scene;
        auto* character = VortanNew<Api::GameObject>(Text("Character"));
        character->AddComponentOfType<Game::TapRaycastController>();
        scene.trigger = VortanNew<Api::GameObject>(Text("Drop Trigger"))->AddComponentOfType<DropTrigger>();
        scene.trigger->tapOwner = character;
        scene.dropped = System::ArrayOf<Api::Transform*>::New(kDropped);
        for (int i = 0; i < kDropped; ++i)
        {
            auto* object = VortanNew<Api::GameObject>(Text("Dropped"));
            // Heights repeat from 0 to 6: object 9 stands at (9, 2, 0). Since the delay of a tween
            // is taken from the height, the 50 objects get seven different delays.
            object->get_transform()->set_position(Api::Vector3(static_cast<float>(i), static_cast<float>(i % 7), 0.0f));
            scene.dropped->Data()[i] = object->get_transform();
        }
        scene.relays = System::Collections::Generic::List<Game::ContactRelay*>::New();
        for (int i = 0; i < kRelays; ++i)
        {
            GameObject* parent = CreateGameObject("Relay Parent", {"Transform"});
            Face(parent)->AddComponentOfType<Game::PlayerReaction>();
            GameObject* relayObject = CreateGameObject("Relay", {"Transform", "AudioSource"});
            // The link is made before ContactRelay is added, so the component joins an object
            // whose parent already carries PlayerReaction.
            relayObject->FindTransform()->SetParent(parent->FindTransform(), Transform::kLocalPositionStays);
            auto* receiver = VortanNew<Api::GameObject>(Text("Receiver"))->AddComponentOfType<Game::SignalReceiver>();
            receiver->target = VortanNew<Api::GameObject>(Text("Lamp"));
            Game::ContactRelay* relay = Face(relayObject)->AddComponentOfType<Game::ContactRelay>();
            relay->soundOwner = Face(relayObject);
            relay->contactSound = Face(relayObject)->GetComponentOfType<Api::AudioSource>();
            relay->signalTarget = receiver->get_gameObject();
            // Registration happens once per relay because the scene is built once. Building it
            // again would add another 20 observers, and one post would then reach more relays than
            // the direct side calls.
            Game::MessageHub::GetInstance()->AddObserver(relay, Text(Game::Texts::kMessageTriggerMessage));
            scene.relays->Add(relay);
        }
        return scene;
    }();
    return s_Scene;
}

// Removes the tweeners that an iteration left on the dropped objects and clears the pending
// tables, so each iteration starts with objects free of tweens. The components are fetched as an
// array first, which lets them be destroyed while the loop runs over it.
void RemoveDropTweens(TriggerScene& scene)
{
    for (int i = 0; i < kDropped; ++i)
    {
        System::ArrayOf<Support::Tweener*>* tweens = scene.dropped->Data()[i]->get_gameObject()->GetComponentsOfType<Support::Tweener>();
        for (int32_t t = 0; t < tweens->Length(); ++t)
            Api::Object::DestroyImmediate(tweens->Data()[t], false);
    }
    Support::Tweener::PendingTables()->Clear();
}

void BM_DropTriggerDropOfFifty(benchmark::State& state)
{
    TriggerScene& scene = Scene();
    for (auto _ : state)
    {
        // Timed as a whole, so the building of the 50 tables counts here; the benchmark below
        // leaves that part out.
        scene.trigger->Drop(scene.dropped, DropTrigger::kFirstHeightDivisor);
        state.PauseTiming();
        RemoveDropTweens(scene);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DropTriggerDropOfFifty)->Unit(benchmark::kMicrosecond);

// The same tables as the trigger's, built before the clock runs; only the tween starts are timed.
void BM_FiftyTweenStartsWithPrebuiltTables(benchmark::State& state)
{
    using namespace Support;
    TriggerScene& scene = Scene();
    // Created on the first run, after Scene has started the script runtime that the allocation
    // needs. Being static, the array keeps the finished tables reachable while the later ones are
    // still being allocated.
    static System::ArrayOf<Hashtable*>* s_Tables = System::ArrayOf<Hashtable*>::New(kDropped);
    for (auto _ : state)
    {
        // Tables are built anew in each iteration with the clock stopped, so no tween is started
        // with a table that an earlier start has already been given.
        state.PauseTiming();
        for (int i = 0; i < kDropped; ++i)
        {
            const Api::Vector3 p = scene.dropped->Data()[i]->get_position();
            Api::GameObject* host = scene.trigger->get_gameObject();
            // Only y changes. Object 9 at (9, 2, 0) gets the target (9, 2 - kDropDepth, 0) and a
            // delay of 2 / kFirstHeightDivisor; an object at height 0 has no delay. Both messages
            // go to the trigger's object, not to the one that moves.
            s_Tables->Data()[i] = Game::Tween::Table()
                                      .X(p.x)
                                      .Y(p.y - DropTrigger::kDropDepth)
                                      .Z(p.z)
                                      .Seconds(DropTrigger::kDropSeconds)
                                      .OnBegin(Game::Texts::kMoveStartMessage)
                                      .OnFinish(Game::Texts::kMoveCompleteMessage)
                                      .OnFinishTo(host)
                                      .OnBeginTo(host)
                                      .Delay(p.y / DropTrigger::kFirstHeightDivisor)
                                      .Build();
        }
        state.ResumeTiming();
        // The timed part covers the way from transform to game object and the start of the tween,
        // nothing else.
        for (int i = 0; i < kDropped; ++i)
            Tweener::TweenPositionTo(scene.dropped->Data()[i]->get_gameObject(), s_Tables->Data()[i]);
        state.PauseTiming();
        RemoveDropTweens(scene);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FiftyTweenStartsWithPrebuiltTables)->Unit(benchmark::kMicrosecond);

void BM_HubPostToTwentyRelays(benchmark::State& state)
{
    // Called for its effect: the relays must be registered with the hub before the first post, or
    // the post would find none of them.
    Scene();
    Game::MessageHub* hub = Game::MessageHub::GetInstance();
    // The name is made once, so creating the string is not part of the time of a post.
    System::String* name = Text(Game::Texts::kMessageTriggerMessage);
    for (auto _ : state)
        hub->Post(hub, name);
}
BENCHMARK(BM_HubPostToTwentyRelays)->Unit(benchmark::kMicrosecond);

// Calls the same 20 relays that the hub reaches, without any lookup by message name. The relays'
// own work is on both sides, so the difference in time comes from the hub's delivery.
void BM_TwentyDirectRelayCalls(benchmark::State& state)
{
    TriggerScene& scene = Scene();
    for (auto _ : state)
    {
        for (Game::ContactRelay* relay : *scene.relays)
            relay->OnMessageTriggered();
    }
}
BENCHMARK(BM_TwentyDirectRelayCalls)->Unit(benchmark::kMicrosecond);
} // namespace
