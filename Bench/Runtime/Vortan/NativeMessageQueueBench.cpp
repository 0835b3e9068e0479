// 1,000 integer messages from native code delivered in one frame through the queue (each names its
// object, which is found by path, and boxes its argument) against 1,000 direct sends of a boxed integer
// to the same objects: once with each object found by name as the queue does, once with the objects
// already in hand.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Platform/iOS/NativeMessageQueue.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Vortan/VortanComponentAdding.h"
#include "Runtime/Vortan/MessagesByName.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanManager.h"

namespace NativeQueueBench
{
// Receives the messages in all three benchmarks. They share the same objects, so the sum keeps
// growing from one row to the next and is never reset here.
class Counter : public BehaviourBench::CoreBehaviour
{
    VORTAN_CLASS(Counter, BehaviourBench::CoreBehaviour)

public:
    // The unboxed payload is read as int32_t with no type check, so a sender must pass a boxed
    // Int32. A null argument adds 0.
    void Add(System::Object* value) { m_Sum += value != nullptr ? *static_cast<int32_t*>(ScriptingObjectUnbox(value)) : 0; }
    int64_t m_Sum = 0;
};
} // namespace NativeQueueBench

using NativeQueueBench::Counter;

VORTAN_CLASS_BEGIN(Counter, "BehaviourBench.dll", "NativeQueueBench", "Counter", kVortanTypeAttrPublic)
    VORTAN_METHOD(Add, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace
{
constexpr int kTargets = 100;
constexpr int kMessagesPerTarget = 10;
// 100 targets times 10 messages gives the 1,000 in the benchmark names, and is the item count per
// iteration in each row.
constexpr int kMessages = kTargets * kMessagesPerTarget;

// names[i] is the name of objects[i]; both are filled in the same loop and must stay in step.
struct Targets
{
    std::vector<std::string> names;
    std::vector<GameObject*> objects;
};

const Targets& MakeTargetsOnce()
{
    // The static initializer runs on the first call, which each benchmark makes before its timed
    // loop, so set-up is not measured and the objects are made once for all rows.
    static const Targets s_Targets = [] {
        (void)Counter::StaticClass();
        BehaviourBench::StartBenchScriptRuntime();
        // A manager that already exists is kept together with its own assembly list.
        if (GetVortanManager() == nullptr)
        {
            VortanManager* manager = NewObject<VortanManager>();
            manager->GetAssemblyNames() = {"TavixEngine.dll", "BehaviourBench.dll"};
            manager->OnAfterLoad(0);
        }
        Targets targets;
        for (int i = 0; i < kTargets; ++i)
        {
            // The index makes each name unique, "NativeTarget0" to "NativeTarget99", so a lookup
            // by name can mean only one of these objects.
            targets.names.push_back("NativeTarget" + std::to_string(i));
            GameObject* gameObject = CreateGameObjectWithTransform(targets.names.back().c_str());
            gameObject->Activate();
            AddComponentWithType(gameObject, ScriptingClassGetSystemType(Counter::StaticClass()));
            targets.objects.push_back(gameObject);
        }
        return targets;
    }();
    return s_Targets;
}

void BM_NativeQueueDeliver1000(benchmark::State& state)
{
    const Targets& targets = MakeTargetsOnce();
    for (auto _ : state)
    {
        // Queuing is kept out of the measurement, so the row times delivery alone. One pause
        // covers 1,000 messages, which spreads its own overhead thinly.
        state.PauseTiming();
        for (int m = 0; m < kMessagesPerTarget; ++m)
        {
            // Going through all targets before repeating one puts 99 other messages between two
            // for the same object. The direct rows use the same order.
            for (const std::string& name : targets.names)
                SendNativeMessage(name.c_str(), "Add", NativeMessageArgument::Int(1));
        }
        state.ResumeTiming();
        DeliverQueuedSendMessages(*GetSendMessageQueue());
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_NativeQueueDeliver1000)->Unit(benchmark::kMicrosecond);

void BM_DirectSendMessageByName1000(benchmark::State& state)
{
    const Targets& targets = MakeTargetsOnce();
    for (auto _ : state)
    {
        for (int m = 0; m < kMessagesPerTarget; ++m)
        {
            for (const std::string& name : targets.names)
            {
                // A new box is made for each send, so boxing is part of this row's cost.
                const int32_t one = 1;
                GameObject* gameObject = FindRootTransformByPath(name.c_str())->GetGameObjectPtr();
                benchmark::DoNotOptimize(SendMessageToGameObject(*gameObject, "Add", ScriptingValueBox(VortanCorlib::Int32(), &one)));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_DirectSendMessageByName1000)->Unit(benchmark::kMicrosecond);

// Differs from the by-name row only in taking the pointer from the list, so the gap between the
// two is the cost of finding the object.
void BM_DirectSendMessageHeld1000(benchmark::State& state)
{
    const Targets& targets = MakeTargetsOnce();
    for (auto _ : state)
    {
        for (int m = 0; m < kMessagesPerTarget; ++m)
        {
            for (GameObject* gameObject : targets.objects)
            {
                const int32_t one = 1;
                benchmark::DoNotOptimize(SendMessageToGameObject(*gameObject, "Add", ScriptingValueBox(VortanCorlib::Int32(), &one)));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_DirectSendMessageHeld1000)->Unit(benchmark::kMicrosecond);
} // namespace
