/*
 * Measures what the behaviour manager's update pass costs per behaviour, compared with calling the
 * same virtual Update straight from a vector. Both benchmarks build a Scene, which brings up the
 * object model if needed and attaches a counting behaviour to each of its active game objects. One
 * then lets the manager walk the behaviours registered with it, while the other walks the scene's
 * own pointer list. Each reports items processed, so the results for 10,000 and 100,000 behaviours
 * can be compared per item.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Bench/Common/BenchGameObjects.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
// A behaviour whose Update does the least work that cannot be optimised away.
class CountingBehaviour : public Behaviour
{
public:
    CountingBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void Update() override { ++m_Count; }
    void RegisterWithUpdateManager() override { GetBehaviourManager().AddBehaviour(m_UpdateNode, 0); }
    void UnregisterFromUpdateManager() override { GetBehaviourManager().RemoveBehaviour(m_UpdateNode); }

    unsigned m_Count = 0;
    // The link by which the manager's list holds this behaviour; it is built with this so that the
    // list can get back to its owner.
    ListNode m_UpdateNode{this};
};

// An existing behaviour manager is taken as the sign that the setup has run, so later scenes skip
// it. Classes have to be registered before the types are initialized and the callbacks called.
void EnsureObjectModel()
{
    if (GetBehaviourManagerPtr() != nullptr)
        return;
    RegisterAllNativeClasses();
    GetTypeRegistry().InitializeAllTypes();
    GetTypeRegistry().CallInitializeCallbacks();
}

// count enabled behaviours, each on its own active game object; destroyed with the scene.
struct Scene
{
    explicit Scene(int count)
    {
        EnsureObjectModel();
        for (int i = 0; i < count; ++i)
        {
            GameObject* gameObject = NewObject<GameObject>();
            gameObject->Reset();
            gameObject->AttachComponent(NewObject<Transform>());
            auto* behaviour = static_cast<CountingBehaviour*>(
                ProduceObject<CountingBehaviour>(MemoryLabel::BaseObject, kCreateObjectDefault));
            // The instance id is assigned by hand, before the behaviour is attached to its game
            // object.
            Object::AssignRuntimeInstanceID(behaviour);
            gameObject->AttachComponent(behaviour);
            gameObject->SetActive(true);
            gameObjects.push_back(gameObject);
            behaviours.push_back(behaviour);
        }
    }
    ~Scene()
    {
        // Only the game objects are handed over for freeing; the behaviours vector is just a list
        // for the floor to walk.
        FreeBenchGameObjects(gameObjects);
    }
    std::vector<GameObject*> gameObjects;
    std::vector<Behaviour*> behaviours;
};

void BM_BehaviourManagerUpdatePass(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    BehaviourManager& manager = GetBehaviourManager();
    for (auto _ : state)
        manager.Update();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The floor: the same virtual call over a vector of pointers.
void BM_VirtualCallLoopFloor(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        for (Behaviour* behaviour : scene.behaviours)
            behaviour->Update();
        // Makes the compiler treat the counters as read, so the increments must really be stored.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
} // namespace

BENCHMARK(BM_BehaviourManagerUpdatePass)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VirtualCallLoopFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
