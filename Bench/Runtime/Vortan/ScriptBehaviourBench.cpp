// One frame's Update dispatch to script behaviours through the update manager and the invocation path,
// against a plain C++ virtual-call loop over as many native behaviours made the same way (and over compact
// objects allocated back to back); and the cached script method
// lookup against a dense hash map keyed the same way.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "Bench/Common/BenchGameObjects.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Vortan/VortanComponentAdding.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Runtime/Vortan/VortanScriptCache.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Bench/Runtime/Vortan/BenchScriptClasses.h"

namespace BehaviourBench
{
class Spinner : public CoreBehaviour
{
    VORTAN_CLASS(Spinner, CoreBehaviour)

public:
    void Update() { m_Angle += 1.0f; }
    float m_Angle = 0.0f;
};

// Registers nothing the engine calls: never in an update list.
class Idle : public CoreBehaviour
{
    VORTAN_CLASS(Idle, CoreBehaviour)
};

// An engine component doing the same work natively: the floor's objects are made like the script
// behaviours (one per game object with its transform, next to as many idle ones).
class NativeSpinnerBehaviour final : public Behaviour
{
public:
    NativeSpinnerBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void Update() override { m_Angle += 1.0f; }
    float m_Angle = 0.0f;
};

// The same work on small objects allocated back to back: the ideal a native loop can reach.
struct CompactBehaviour
{
    virtual ~CompactBehaviour() = default;
    virtual void Update() = 0;
};
struct CompactSpinner final : CompactBehaviour
{
    void Update() override { angle += 1.0f; }
    float angle = 0.0f;
};
} // namespace BehaviourBench

using namespace BehaviourBench;

VORTAN_CLASS_BEGIN(Spinner, "BehaviourBench.dll", "BehaviourBench", "Spinner", kVortanTypeAttrPublic)
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_FIELD(m_Angle, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Idle, "BehaviourBench.dll", "BehaviourBench", "Idle", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

namespace
{
void StartEngineOnce()
{
    static const bool s_Started = [] {
        (void)Spinner::StaticClass();
        (void)Idle::StaticClass();
        BehaviourBench::StartBenchScriptRuntime();
        VortanManager* manager = NewObject<VortanManager>();
        manager->GetAssemblyNames() = {"TavixEngine.dll", "BehaviourBench.dll"};
        manager->OnAfterLoad(0);
        return true;
    }();
    (void)s_Started;
}

// count game objects, each with one behaviour of klass, added to gameObjects.
void MakeBehaviours(ScriptingClass* klass, int count, std::vector<GameObject*>& gameObjects)
{
    for (int i = 0; i < count; ++i)
    {
        GameObject* gameObject = CreateGameObjectWithTransform("Spinner");
        gameObject->Activate();
        AddComponentWithType(gameObject, ScriptingClassGetSystemType(klass));
        gameObjects.push_back(gameObject);
    }
}

// count spinners and as many idle behaviours (which must cost nothing per frame), made for one run
// and destroyed after it: each size sees exactly its own behaviours, whatever ran before.
class BehaviourPairs
{
public:
    explicit BehaviourPairs(int count)
    {
        m_GameObjects.reserve(2 * static_cast<size_t>(count));
        MakeBehaviours(Spinner::StaticClass(), count, m_GameObjects);
        MakeBehaviours(Idle::StaticClass(), count, m_GameObjects);
    }
    ~BehaviourPairs()
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectChecked(gameObject, false);
        GetBehaviourManager().Update(); // the lists drop what was destroyed
    }
    BehaviourPairs(const BehaviourPairs&) = delete;
    BehaviourPairs& operator=(const BehaviourPairs&) = delete;

private:
    std::vector<GameObject*> m_GameObjects;
};

// The same behaviours in a whole player frame: every player-loop hook the player installs around the
// Update pass of BM_ScriptUpdateFrame. Compare with BM_ScriptUpdateFrame/10000.
void BM_PlayerLoopFrameWithScriptBehaviours(benchmark::State& state)
{
    StartEngineOnce();
    const int count = static_cast<int>(state.range(0));
    BehaviourPairs behaviours(count);
    const PlayerLoopCallbacks saved = GetPlayerLoopCallbacks();
    InstallPlayerLoopCallbacks();
    PlayerLoop(); // Start and the pending lists
    for (auto _ : state)
        PlayerLoop();
    UninstallPlayerLoopCallbacks();
    GetPlayerLoopCallbacks() = saved;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PlayerLoopFrameWithScriptBehaviours)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ScriptUpdateFrame(benchmark::State& state)
{
    StartEngineOnce();
    const int count = static_cast<int>(state.range(0));
    BehaviourPairs behaviours(count);
    BehaviourManager& manager = GetBehaviourManager();
    manager.Update(); // Start and the pending lists
    for (auto _ : state)
        manager.Update();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ScriptUpdateFrame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The floor: a plain virtual-call loop over native behaviours made and laid out like the script ones.
void BM_NativeVirtualUpdateFrame(benchmark::State& state)
{
    StartEngineOnce();
    const int count = static_cast<int>(state.range(0));
    std::vector<Behaviour*> spinners;
    std::vector<GameObject*> gameObjects;
    spinners.reserve(static_cast<size_t>(count));
    for (int i = 0; i < 2 * count; ++i)
    {
        GameObject* gameObject = CreateGameObjectWithTransform("Spinner");
        gameObjects.push_back(gameObject);
        auto* behaviour = static_cast<Behaviour*>(ProduceObject<NativeSpinnerBehaviour>(MemoryLabel::BaseObject, kCreateObjectDefault));
        Object::AssignRuntimeInstanceID(behaviour);
        gameObject->AttachComponent(behaviour);
        if (i % 2 == 0)
            spinners.push_back(behaviour);
    }
    for (auto _ : state)
    {
        for (Behaviour* behaviour : spinners)
            behaviour->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
    FreeBenchGameObjects(gameObjects);
}
BENCHMARK(BM_NativeVirtualUpdateFrame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_CompactVirtualUpdateFrame(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<CompactBehaviour>> objects;
    objects.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        objects.push_back(std::make_unique<CompactSpinner>());
    for (auto _ : state)
    {
        for (const auto& object : objects)
            object->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CompactVirtualUpdateFrame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

const char* const kLookupNames[] = {"Update", "OnHit", "Fire", "Reload", "Missing", "OnScore", "Jump", "Land"};

void BM_CachedMethodLookup(benchmark::State& state)
{
    StartEngineOnce();
    ScriptingClass* klass = Spinner::StaticClass();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(FindScriptMethodCached(klass, kLookupNames[i & 7]));
        ++i;
    }
}
BENCHMARK(BM_CachedMethodLookup);

void BM_DenseHashMapLookup(benchmark::State& state)
{
    StartEngineOnce();
    ScriptingClass* klass = Spinner::StaticClass();
    struct KeyHash
    {
        size_t operator()(const std::pair<ScriptingClass*, std::string_view>& key) const
        {
            return std::hash<std::string_view>()(key.second) ^ (reinterpret_cast<uintptr_t>(key.first) >> 4);
        }
    };
    google::dense_hash_map<std::pair<ScriptingClass*, std::string_view>, ScriptMethodEntry, KeyHash> map;
    map.set_empty_key({nullptr, std::string_view()});
    for (const char* name : kLookupNames)
        map[{klass, name}] = FindScriptMethodCached(klass, name);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find({klass, kLookupNames[i & 7]})->second);
        ++i;
    }
}
BENCHMARK(BM_DenseHashMapLookup);
} // namespace
