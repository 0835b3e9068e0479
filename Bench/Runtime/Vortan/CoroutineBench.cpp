// Script coroutines stepped by the engine against raw resumption of equivalent frames; a broadcast
// message over a hierarchy against a plain walk calling the same methods; and a component query into a
// reused list, which allocates no managed memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <coroutine>
#include <vector>

#include <gc/gc.h>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Platform/ScriptRuntime/VortanCollector.h"
#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Vortan/VortanComponentAdding.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Vortan/ComponentSearch.h"
#include "Runtime/Vortan/MessagesByName.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/Coroutines.h"

namespace CoroutineBench
{
class Looper : public BehaviourBench::CoreBehaviour
{
    VORTAN_CLASS(Looper, BehaviourBench::CoreBehaviour)

public:
    VortanCoroutine Loop()
    {
        for (;;)
        {
            ++m_Steps;
            co_yield nullptr;
        }
    }
    void Hello() { ++m_Heard; }
    int32_t m_Steps = 0;
    int32_t m_Heard = 0;
};
} // namespace CoroutineBench

using namespace CoroutineBench;

VORTAN_CLASS_BEGIN(Looper, "BehaviourBench.dll", "CoroutineBench", "Looper", kVortanTypeAttrPublic)
    VORTAN_METHOD(Loop, kVortanMethodAttrPublic);
    VORTAN_METHOD(Hello, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace
{
struct Clock
{
    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
    double now = 0.0;
    int frame = 0;

    // Other benchmarks in the process run whole player frames, which move the time manager on by the
    // real clock: calls scheduled from its time would never come due on this clock behind it.
    void CatchUp()
    {
        now = std::max(now, time->GetCurTime());
        frame = std::max(frame, time->GetFrameCount());
    }

    void Frame()
    {
        now += 0.016;
        time->SetFrameTime(now);
        time->SetFrameCount(++frame);
        calls->Update(FramePass);
    }
};

Clock& StartEngineOnce()
{
    static Clock s_Clock = [] {
        (void)Looper::StaticClass();
        (void)TavixEngine::SetupCoroutine::StaticClass();
        BehaviourBench::StartBenchScriptRuntime();
        if (GetVortanManager() == nullptr)
        {
            VortanManager* manager = NewObject<VortanManager>();
            manager->GetAssemblyNames() = {"TavixEngine.dll", "BehaviourBench.dll"};
            manager->OnAfterLoad(0);
        }
        Clock clock;
        clock.time = NewObject<TimeManager>();
        clock.calls = NewObject<DelayedCallManager>();
        SetManagerBySlot(kTimeManagerSlot, clock.time);
        SetManagerBySlot(kDelayedCallManagerSlot, clock.calls);
        return clock;
    }();
    return s_Clock;
}

VortanBehaviour* MakeLooper(GameObject* parent, const char* name)
{
    GameObject* gameObject = CreateGameObjectWithTransform(name);
    if (parent != nullptr)
        gameObject->FindTransform()->SetParent(parent->FindTransform());
    gameObject->Activate();
    ScriptingObject* instance = AddComponentWithType(gameObject, ScriptingClassGetSystemType(Looper::StaticClass()));
    return static_cast<VortanBehaviour*>(ScriptingObjectToNative(instance));
}

constexpr int kCoroutines = 10000;
constexpr int kCoroutinesPerBehaviour = 100;
// Few enough that every record, frame and slot stays in cache: what is left is the step's own work.
constexpr int kCoroutinesInCache = 500;

// Behaviours with 100 running coroutines each, resumed by the frame's delayed-call pass. Each run
// makes its own and destroys them after: later benchmarks in the process (a whole player frame runs
// the delayed-call pass too) must not inherit the coroutines.
void BM_EngineCoroutinesPerFrame(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Clock& clock = StartEngineOnce();
    clock.CatchUp();
    std::vector<GameObject*> loopers;
    std::vector<Looper*> scripts;
    for (int b = 0; b < count / kCoroutinesPerBehaviour; ++b)
    {
        VortanBehaviour* behaviour = MakeLooper(nullptr, "Looper");
        loopers.push_back(behaviour->GetGameObjectPtr());
        scripts.push_back(static_cast<Looper*>(behaviour->GetCachedScriptingObject()));
        for (int c = 0; c < kCoroutinesPerBehaviour; ++c)
            behaviour->StartCoroutineByName("Loop", nullptr);
    }
    for (auto _ : state)
        clock.Frame();
    state.SetItemsProcessed(state.iterations() * count);
    int64_t steps = 0;
    for (const Looper* looper : scripts)
        steps += looper->m_Steps;
    for (GameObject* gameObject : loopers)
        DestroyObjectChecked(gameObject, false);
    // Each coroutine takes its first step when it starts, then one per frame.
    if (steps != (static_cast<int64_t>(state.iterations()) + 1) * count)
        state.SkipWithError("not every coroutine stepped once per frame");
    if (clock.calls->GetCallCount() != 0)
        state.SkipWithError("coroutines outlived their behaviours");
}
BENCHMARK(BM_EngineCoroutinesPerFrame)->Arg(kCoroutines)->Arg(kCoroutinesInCache)->Unit(benchmark::kMicrosecond);

// The same frames (collector memory, the same body) resumed straight through their handles.
void BM_RawCoroutineResumePerFrame(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    StartEngineOnce();
    // Made once for the largest count; a smaller count resumes the first of them.
    static std::vector<Looper*, VortanTracedAllocator<Looper*>> s_Owners;
    static std::vector<VortanCoroutineEnumerator*, VortanTracedAllocator<VortanCoroutineEnumerator*>> s_Enumerators;
    if (s_Enumerators.empty())
    {
        for (int b = 0; b < kCoroutines / kCoroutinesPerBehaviour; ++b)
        {
            s_Owners.push_back(VortanNew<Looper>());
            for (int c = 0; c < kCoroutinesPerBehaviour; ++c)
                s_Enumerators.push_back(s_Owners.back()->Loop().Enumerator());
        }
    }
    for (auto _ : state)
    {
        for (size_t i = 0; i < count; ++i)
            std::coroutine_handle<VortanCoroutine::promise_type>::from_address(s_Enumerators[i]->m_Frame).resume();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_RawCoroutineResumePerFrame)->Arg(kCoroutines)->Arg(kCoroutinesInCache)->Unit(benchmark::kMicrosecond);

// The delayed-call manager's own share of a coroutine step: native calls that schedule themselves again
// for the next frame while they fire, as a coroutine yielding null does, with no script in between.
struct NativeStep
{
    DelayedCallManager* calls;
    int object;
    int64_t steps;
};

bool StepAgain(Object* /*object*/, void* userData)
{
    auto* step = static_cast<NativeStep*>(userData);
    ++step->steps;
    step->calls->ScheduleCall(StepAgain, step->object, step, nullptr, FramePass | NotBeforeNextFrame, 0.0f, 0.0f);
    return false;
}

void BM_NativeDelayedCallsRescheduledPerFrame(benchmark::State& state)
{
    Clock& clock = StartEngineOnce();
    clock.CatchUp();
    GameObject* owner = CreateGameObjectWithTransform("Owner");
    std::vector<NativeStep> steps(kCoroutines, NativeStep{clock.calls, owner->GetInstanceID(), 0});
    for (NativeStep& step : steps)
        clock.calls->ScheduleCall(StepAgain, step.object, &step, nullptr, FramePass | NotBeforeNextFrame, 0.0f, 0.0f);
    for (auto _ : state)
        clock.Frame();
    state.SetItemsProcessed(state.iterations() * kCoroutines);
    int64_t fired = 0;
    for (const NativeStep& step : steps)
        fired += step.steps;
    clock.calls->CancelCalls(owner->GetInstanceID(), StepAgain, nullptr, nullptr);
    DestroyObjectChecked(owner, false);
    if (fired != static_cast<int64_t>(state.iterations()) * kCoroutines)
        state.SkipWithError("not every call fired once per frame");
}
BENCHMARK(BM_NativeDelayedCallsRescheduledPerFrame)->Unit(benchmark::kMicrosecond);

// A 1,000-node hierarchy: ten levels of a chain, each with 99 leaves spread over its levels.
GameObject* Hierarchy()
{
    static GameObject* s_Root = [] {
        StartEngineOnce();
        GameObject* root = MakeLooper(nullptr, "Root")->GetGameObjectPtr();
        GameObject* spine = root;
        int made = 1;
        while (made < 1000)
        {
            GameObject* next = MakeLooper(spine, "Spine")->GetGameObjectPtr();
            ++made;
            for (int i = 0; i < 99 && made < 1000; ++i, ++made)
                MakeLooper(spine, "Leaf");
            spine = next;
        }
        return root;
    }();
    return s_Root;
}

void BM_BroadcastMessage1000(benchmark::State& state)
{
    GameObject* root = Hierarchy();
    for (auto _ : state)
        benchmark::DoNotOptimize(BroadcastMessageFrom(*root, "Hello", nullptr));
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BroadcastMessage1000)->Unit(benchmark::kMicrosecond);

// A recursive walk calling the same managed method on every behaviour through the invoke path.
void CallHello(const Transform& transform, ScriptingMethod* hello)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (auto* behaviour = DynamicObjectCast<VortanBehaviour>(gameObject->GetComponentPtrAtIndex(i)))
            behaviour->CallMethod(hello);
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        CallHello(*transform.GetChild(i), hello);
}

void BM_PlainWalkCallingHello1000(benchmark::State& state)
{
    GameObject* root = Hierarchy();
    ScriptingMethod* hello = VortanApiClassGetMethodFromName(Looper::StaticClass(), "Hello", 0);
    for (auto _ : state)
        CallHello(*root->FindTransform(), hello);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PlainWalkCallingHello1000)->Unit(benchmark::kMicrosecond);

// GetComponentsInChildren into one list: the list's array is reused, so no managed memory is taken.
void BM_GetComponentsInChildrenReusedList(benchmark::State& state)
{
    GameObject* root = Hierarchy();
    auto* list = System::Collections::Generic::List<System::Object*>::New();
    ComponentSearchRequest request;
    request.gameObject = root;
    request.type = ScriptingClassGetSystemType(Looper::StaticClass());
    request.resultList = list;
    request.recursive = true;
    GetComponentsImplementation(request); // sizes the list once
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
        GetComponentsImplementation(request);
    const size_t after = GC_get_total_bytes();
    state.counters["managed_bytes_per_query"] =
        static_cast<double>(after - before) / static_cast<double>(state.iterations());
    state.counters["matches"] = list->_size;
    state.SetItemsProcessed(state.iterations() * list->_size);
}
BENCHMARK(BM_GetComponentsInChildrenReusedList)->Unit(benchmark::kMicrosecond);
} // namespace
