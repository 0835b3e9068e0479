// The scenery spinner and the occupancy tracker against the same work done in plain C++:
// - 500 tap-to-move spinners turned by one frame of Update dispatch per iteration, against one loop
//   over the same 500 native transforms doing the same turn (goal: within 1.5x per frame);
// - 500 enter and 500 exit calls of one tracker on 500 tracked colliders (the trigger message's own
//   dispatch is the physics reports' and not measured), against the same tag tests and list
//   operations on a native vector of transforms (goal: within 1.5x).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Bench/Common/BenchScriptStage.h"
#include "Bench/Scripts/Game/GameBenchManagers.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Staging/SceneryMotion.h"
#include "Scripts/Game/Mechanics/TriggerOccupancyTracker.h"

namespace
{
// Each benchmark sets up the shared stage, fills one static list with 500 new game objects, times
// its loop and destroys the objects again. The script rows run components through the stage's
// frame or by direct calls, and the native rows take engine pointers out of the same kind of
// objects and repeat the work on those. Building and tearing down stay outside the timed loops.
// DestroyObjects must run before the next MakeObjects, which replaces the list without destroying
// what was in it.
constexpr int kObjects = 500;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

// AddGameManagers runs on every call, not only on the first. Each row calls this before making
// objects, because the tag manager is later read from its slot.
BenchScriptStage& TheStage()
{
    BenchScriptStage& stage = TheBenchScriptStage({Game::kImage});
    AddGameManagers();
    return stage;
}

// Static data: the collector keeps the objects reachable between iterations.
System::Collections::Generic::List<TavixEngine::GameObject*>* g_Objects = nullptr;

// A null tag leaves the tag as the object was created with, and the components are added in the
// order given.
void MakeObjects(const char* name, const char* tag, std::initializer_list<const char*> components)
{
    g_Objects = System::Collections::Generic::List<TavixEngine::GameObject*>::New();
    for (int i = 0; i < kObjects; ++i)
    {
        auto* object = VortanNew<TavixEngine::GameObject>(System::String::New(name));
        if (tag != nullptr)
            object->set_tag(System::String::New(tag));
        for (const char* component : components)
            AddComponentByName(static_cast<GameObject*>(ScriptingObjectToNative(object)), component, nullptr);
        g_Objects->Add(object);
    }
}

// Needs a MakeObjects before it, since the loop dereferences the list and the last line clears it.
// Clearing also stops the static from keeping the destroyed objects' wrappers reachable.
void DestroyObjects()
{
    for (TavixEngine::GameObject* object : *g_Objects)
        TavixEngine::Object::DestroyImmediate(object, false);
    g_Objects = nullptr;
}

::Transform* NativeTransform(TavixEngine::GameObject* object)
{
    return static_cast<GameObject*>(ScriptingObjectToNative(object))->FindTransform();
}

void BM_SpinnerFrames(benchmark::State& state)
{
    BenchScriptStage& stage = TheStage();
    MakeObjects("Wheel", nullptr, {});
    for (TavixEngine::GameObject* object : *g_Objects)
        object->AddComponentOfType<Game::TapToMove::Spinner>();
    // One frame ahead of the timed loop keeps first-frame work of the new components out of the
    // result.
    stage.Frame();
    for (auto _ : state)
        stage.Frame();
    DestroyObjects();
    stage.Frame();
}
BENCHMARK(BM_SpinnerFrames)->Unit(benchmark::kMicrosecond);

// The floor: the spinner's turn about local y, read and written on the native transforms.
void BM_NativeSpinFrames(benchmark::State& state)
{
    BenchScriptStage& stage = TheStage();
    MakeObjects("Wheel", nullptr, {});
    // The pointers are gathered before timing and stay valid through the loop, since the objects
    // are destroyed only after it.
    std::vector<::Transform*> transforms;
    for (TavixEngine::GameObject* object : *g_Objects)
        transforms.push_back(NativeTransform(object));
    // A temporary spinner is built just to read its default rate, so this row follows when that
    // default changes.
    const float turnsPerMinute = Game::TapToMove::Spinner().turnsPerMinute;
    stage.Frame();
    for (auto _ : state)
    {
        // The stage's frame runs here too, with no spinner on the wheels, so its fixed cost is in
        // both rows and the gap between them comes from the spinning.
        stage.Frame();
        const float deltaTime = stage.time->GetDeltaTime();
        for (::Transform* transform : transforms)
        {
            const float angle = turnsPerMinute * Game::TapToMove::Spinner::kDegreesPerSecondPerTurnPerMinute * deltaTime;
            // The angle is in degrees and the conversion takes radians: a step of 6 degrees
            // becomes about 0.105.
            const Quaternionf turn = EulerToQuaternion(Vector3f(0.0f, angle * kDegreesToRadians, 0.0f));
            // The turn is multiplied on the right to act about the object's own y axis; swapping
            // the operands would turn it about the parent's.
            transform->SetLocalRotation(transform->GetLocalRotation() * turn);
        }
    }
    DestroyObjects();
    stage.Frame();
}
BENCHMARK(BM_NativeSpinFrames)->Unit(benchmark::kMicrosecond);

void BM_TrackerEnterExitPairs(benchmark::State& state)
{
    TheStage();
    MakeObjects("Piece", Game::Texts::kObstacleTag, {"BoxCollider"});
    // The collider lookups are done once here, so the loop times the tracker's calls alone.
    auto* colliders = System::ArrayOf<TavixEngine::Collider*>::New(kObjects);
    for (int i = 0; i < kObjects; ++i)
        (*colliders)[i] = g_Objects->get_Item(i)->GetComponentOfType<TavixEngine::Collider>();
    auto* zone = VortanNew<TavixEngine::GameObject>(System::String::New("Zone"));
    auto* tracker = zone->AddComponentOfType<Game::TriggerOccupancyTracker>();
    for (auto _ : state)
    {
        for (TavixEngine::Collider* collider : *colliders)
            tracker->AddOccupant(collider);
        for (TavixEngine::Collider* collider : *colliders)
            tracker->RemoveOccupant(collider);
        benchmark::DoNotOptimize(tracker->occupied);
    }
    // The zone is not in g_Objects, so DestroyObjects would leave it behind.
    TavixEngine::Object::DestroyImmediate(zone, false);
    DestroyObjects();
}
BENCHMARK(BM_TrackerEnterExitPairs)->Unit(benchmark::kMicrosecond);

// The floor: the three tag tests by name, a vector of transforms searched, appended to and erased from.
void BM_NativeTrackerEnterExitPairs(benchmark::State& state)
{
    TheStage();
    MakeObjects("Piece", Game::Texts::kObstacleTag, {"BoxCollider"});
    std::vector<GameObject*> pieces;
    for (TavixEngine::GameObject* object : *g_Objects)
        pieces.push_back(static_cast<GameObject*>(ScriptingObjectToNative(object)));
    const TagManager& tags = *static_cast<TagManager*>(GetManagerBySlot(kTagManagerSlot));
    // The labelled strings are built once, so each test pays for the name lookup and not for
    // making the string.
    const LabeledString trackedTags[] = {LabeledString(Game::Texts::kGroupMemberTagA, MemoryLabel::BaseObject),
                                         LabeledString(Game::Texts::kObstacleTag, MemoryLabel::BaseObject),
                                         LabeledString(Game::Texts::kGroupMemberTagB, MemoryLabel::BaseObject)};
    // Stops at the first match. The pieces carry the obstacle tag, second in the list, so each
    // test makes two lookups by name.
    const auto tracked = [&](const GameObject& piece) {
        for (const LabeledString& tag : trackedTags)
        {
            if (piece.GetTag() == tags.StringToTag(tag))
                return true;
        }
        return false;
    };
    std::vector<::Transform*> occupants;
    bool occupied = false;
    for (auto _ : state)
    {
        for (GameObject* piece : pieces)
        {
            if (!tracked(*piece))
                continue;
            ::Transform* transform = piece->FindTransform();
            // The search is linear and finds nothing on entry, so 500 pieces cost 0 + 1 + ... +
            // 499 = 124,750 comparisons per iteration.
            if (std::find(occupants.begin(), occupants.end(), transform) == occupants.end())
                occupants.push_back(transform);
            occupied = true;
        }
        for (GameObject* piece : pieces)
        {
            if (!tracked(*piece))
                continue;
            // Pieces leave in the order they came, so each is found at the front, and erasing it
            // shifts all that remain: again 499 + 498 + ... + 0 = 124,750 moves.
            auto at = std::find(occupants.begin(), occupants.end(), piece->FindTransform());
            if (at != occupants.end())
                occupants.erase(at);
            // The flag falls only with the last occupant, here on the 500th exit, so each
            // iteration starts with an empty vector and a false flag.
            if (occupants.empty())
                occupied = false;
        }
        benchmark::DoNotOptimize(occupied);
    }
    DestroyObjects();
}
BENCHMARK(BM_NativeTrackerEnterExitPairs)->Unit(benchmark::kMicrosecond);
} // namespace
