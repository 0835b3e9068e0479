// The script layer's per-call costs against the plain C++ they stand for:
// - a virtual script method overridden in a script subclass, called through managed dispatch with an
//   integer argument and result, against a C++ virtual call of the same work (goal: within 2x);
// - Component.CompareTag on a component of a tagged game object, with a literal tag name, against the
//   same steps in plain C++ on the wrapper and the string it is handed (the receiver's object, type and
//   owner, the name's number kept for the string while the tags stay the same; goal: within 2x), and
//   against comparing the tag's number with an integer (no goal: it skips the receiver and the name).
#include <benchmark/benchmark.h>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanStringPool.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/EngineApi.h"

namespace ScriptCallBench
{
constexpr const char* kImage = "ScriptCallBench.dll";
constexpr int kCalls = 10000;

class Stepper : public System::Object
{
    VORTAN_CLASS(Stepper, System::Object)

public:
    int32_t Step(int32_t value) { return value + 1; }
};

class DoubleStepper : public Stepper
{
    VORTAN_CLASS(DoubleStepper, Stepper)

public:
    int32_t Step(int32_t value) { return value + 2; }
};

struct PlainStepper
{
    virtual ~PlainStepper() = default;
    virtual int32_t Step(int32_t value) { return value + 1; }
};

struct PlainDoubleStepper : PlainStepper
{
    int32_t Step(int32_t value) override { return value + 2; }
};

void BM_VirtualScriptCall(benchmark::State& state)
{
    BehaviourBench::StartBenchScriptRuntime();
    Stepper* stepper = VortanNew<DoubleStepper>();
    benchmark::DoNotOptimize(stepper);
    for (auto _ : state)
    {
        int32_t value = 0;
        for (int i = 0; i < kCalls; ++i)
            value = VortanCallVirtual<&Stepper::Step>(stepper, value);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_VirtualScriptCall)->Unit(benchmark::kMicrosecond);

void BM_PlainVirtualCall(benchmark::State& state)
{
    PlainDoubleStepper made;
    PlainStepper* stepper = &made;
    benchmark::DoNotOptimize(stepper);
    for (auto _ : state)
    {
        int32_t value = 0;
        for (int i = 0; i < kCalls; ++i)
        {
            benchmark::DoNotOptimize(stepper);
            value = stepper->Step(value);
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_PlainVirtualCall)->Unit(benchmark::kMicrosecond);

// A game object tagged "Player" (a built-in tag) and the script wrapper of its transform.
struct TagScene
{
    ::GameObject* native = nullptr;
    TavixEngine::Component* component = nullptr;
    System::String* tag = nullptr;
};

TagScene& Scene()
{
    static TagScene s_Scene = [] {
        BehaviourBench::StartBenchScriptRuntime();
        if (GetVortanManager() == nullptr)
        {
            VortanManager* manager = NewObject<VortanManager>();
            manager->GetAssemblyNames() = {"TavixEngine.dll"};
            manager->OnAfterLoad(0);
        }
        if (!HasManagerInSlot(kTagManagerSlot))
            SetManagerBySlot(kTagManagerSlot, NewObject<TagManager>());
        TagScene scene;
        scene.native = CreateGameObject("Tagged", {"Transform"});
        scene.native->SetTag(6); // "Player"
        scene.component =
            static_cast<TavixEngine::Component*>(GetScriptingObjectForNative(scene.native->GetComponentPtrAtIndex(0)));
        scene.tag = VortanStringLiteral("Player"); // as a script's literal is: pooled
        return scene;
    }();
    return s_Scene;
}

void BM_CompareTagScript(benchmark::State& state)
{
    TagScene& scene = Scene();
    int32_t matches = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
            matches += scene.component->CompareTag(scene.tag) ? 1 : 0;
    }
    benchmark::DoNotOptimize(matches);
    if (matches == 0)
        state.SkipWithError("the tag did not match");
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_CompareTagScript)->Unit(benchmark::kMicrosecond);

void BM_CompareTagIntegers(benchmark::State& state)
{
    TagScene& scene = Scene();
    int tag = 6;
    int32_t matches = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
        {
            benchmark::DoNotOptimize(tag);
            matches += static_cast<int>(scene.native->GetTag()) == tag ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(matches);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_CompareTagIntegers)->Unit(benchmark::kMicrosecond);

// The number a name was found under, kept for the string object while the tags stay the same.
struct KeptTag
{
    const System::String* string = nullptr;
    uint32_t version = 0;
    int number = -1;
};

[[gnu::noinline]] int PlainTagOfNameByText(KeptTag& kept, const TagManager& manager, System::String* name)
{
    kept = {name, manager.GetTagsVersion(), manager.StringToTag(LabeledString(ScriptingStringToUtf8(name), MemoryLabel::TempAlloc))};
    return kept.number;
}

inline int PlainTagOfName(KeptTag& kept, System::String* name)
{
    const auto& manager = *static_cast<const TagManager*>(GetManagerBySlot(kTagManagerSlot));
    if (kept.string == name && kept.version == manager.GetTagsVersion()) [[likely]]
        return kept.number;
    return PlainTagOfNameByText(kept, manager, name);
}

void BM_CompareTagPlainChecks(benchmark::State& state)
{
    TagScene& scene = Scene();
    ScriptingObject* wrapper = scene.component;
    System::String* name = scene.tag;
    KeptTag kept;
    int64_t matches = 0;
    for (auto _ : state)
    {
        int32_t frameMatches = 0;
        for (int i = 0; i < kCalls; ++i)
        {
            // Handed in afresh on every call, as the script's arguments are.
            benchmark::DoNotOptimize(wrapper);
            benchmark::DoNotOptimize(name);
            auto* component = DynamicObjectCast<Tavix::Component>(ScriptingObjectToNative(wrapper));
            ::GameObject* owner = component != nullptr ? component->GetGameObjectPtr() : nullptr;
            if (owner == nullptr || name == nullptr) [[unlikely]]
                break;
            const int number = PlainTagOfName(kept, name);
            if (number == -1) [[unlikely]]
                break;
            frameMatches += static_cast<int>(owner->GetTag()) == number ? 1 : 0;
        }
        matches += frameMatches;
    }
    benchmark::DoNotOptimize(matches);
    if (matches != static_cast<int64_t>(state.iterations()) * kCalls)
        state.SkipWithError("the tag did not match");
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_CompareTagPlainChecks)->Unit(benchmark::kMicrosecond);
} // namespace ScriptCallBench

using namespace ScriptCallBench;

VORTAN_CLASS_BEGIN(Stepper, kImage, "ScriptCallBench", "Stepper", kVortanTypeAttrPublic)
    VORTAN_METHOD(Step, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(DoubleStepper, kImage, "ScriptCallBench", "DoubleStepper", kVortanTypeAttrPublic)
    VORTAN_METHOD(Step, kVortanMethodSlot);
VORTAN_CLASS_END()
