// The script animator and playable calls against the engine calls they wrap, in the same run:
// Animator.SetBool by name on 1,000 animators (the script path hashes the name on every call, the
// engine path is handed the hash computed once), and 10,000 input weight reads and writes through a
// script Playable against the same steps in plain C++ on the handle it is handed (the handle checked on
// each of the three engine calls, the script's bounds check, the weights lock) and against the bare
// Playable::GetInputWeight/SetInputWeight.
#include <benchmark/benchmark.h>

#include <vector>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/Playables.h"
#include "Tests/Runtime/Animation/Director/StateMachineTestMachines.h"

using namespace state_machine_test;

namespace
{
constexpr int kAnimators = 1000;
constexpr int kWeightCalls = 10000;
constexpr int kMixerInputs = 16;
constexpr const char* kParameter = "Open";

namespace Director = TavixEngine::Experimental::Director;

// 1,000 bound animators of one controller with a bool parameter, and their script objects.
struct AnimatorWorld
{
    AnimatorWorld()
    {
        BehaviourBench::StartBenchEngineImage();
        if (!HasManagerInSlot(kTimeManagerSlot))
            SetManagerBySlot(kTimeManagerSlot, NewObject<TimeManager>());
        hash = Animator::StringToHash(kParameter);
        Machine machine;
        machine.parameters = {Parameter{uint32_t(hash), kBoolType}};
        machine.states = {State{}};
        controller = NewObject<AnimatorController>();
        controller->SetControllerConstant(BuildController({machine}, {LayerSpec{}}, controller->GetControllerAllocator()), 0);
        controller->OnAfterLoad(0);
        for (int i = 0; i < kAnimators; ++i)
        {
            GameObject* object = CreateGameObject("Animated", {"Transform"});
            auto* animator = static_cast<Animator*>(AddComponent(object, Animator::GetTypeStatic()->classID, nullptr, nullptr));
            animator->SetRuntimeAnimatorController(controller);
            animators.push_back(animator);
            scripts.push_back(static_cast<TavixEngine::Animator*>(GetScriptingObjectForNative(animator)));
        }
        name = System::String::New(kParameter);
    }
    bool Ready() const { return animators.front()->SetBool(hash, true) == kParameterDone; }

    AnimatorController* controller = nullptr;
    std::vector<Animator*> animators;
    std::vector<TavixEngine::Animator*> scripts;
    System::String* name = nullptr;
    int hash = 0;
};

// The world, or null with the benchmark skipped when its animators could not be bound.
AnimatorWorld* ReadyAnimators(benchmark::State& state)
{
    static AnimatorWorld s_World;
    if (s_World.Ready())
        return &s_World;
    state.SkipWithError("the animators are not bound");
    return nullptr;
}

void BM_ScriptAnimatorSetBoolByName(benchmark::State& state)
{
    AnimatorWorld* world = ReadyAnimators(state);
    if (world == nullptr)
        return;
    bool value = false;
    for (auto _ : state)
    {
        value = !value;
        for (TavixEngine::Animator* animator : world->scripts)
            animator->SetBool(world->name, value);
    }
    state.SetItemsProcessed(state.iterations() * kAnimators);
}
BENCHMARK(BM_ScriptAnimatorSetBoolByName)->Unit(benchmark::kMicrosecond);

void BM_AnimatorSetBoolDirect(benchmark::State& state)
{
    AnimatorWorld* world = ReadyAnimators(state);
    if (world == nullptr)
        return;
    bool value = false;
    for (auto _ : state)
    {
        value = !value;
        for (Animator* animator : world->animators)
            benchmark::DoNotOptimize(animator->SetBool(world->hash, value));
    }
    state.SetItemsProcessed(state.iterations() * kAnimators);
}
BENCHMARK(BM_AnimatorSetBoolDirect)->Unit(benchmark::kMicrosecond);

// A generic mixer with empty inputs, its engine playable and its script handle.
struct MixerWorld
{
    MixerWorld()
    {
        BehaviourBench::StartBenchEngineImage();
        mixer = TAVIX_NEW(Playable, MemoryLabel::Director, nullptr, nullptr, Playable::kKindGenericMixer);
        for (int i = 0; i < kMixerInputs; ++i)
            mixer->ConnectInput(nullptr, -1);
        const PlayableHandle native = Playable::GetHandle(mixer);
        handle = Director::Playable{native.node, native.version};
    }
    Playable* mixer = nullptr;
    Director::Playable handle{};
};

MixerWorld& Mixer()
{
    static MixerWorld s_World;
    return s_World;
}

void BM_ScriptPlayableInputWeights(benchmark::State& state)
{
    MixerWorld& world = Mixer();
    for (auto _ : state)
    {
        for (int i = 0; i < kWeightCalls; ++i)
        {
            const int input = i % kMixerInputs;
            const float weight = world.handle.GetInputWeight(input);
            world.handle.SetInputWeight(input, 1.0f - weight);
        }
    }
    state.SetItemsProcessed(state.iterations() * kWeightCalls);
}
BENCHMARK(BM_ScriptPlayableInputWeights)->Unit(benchmark::kMicrosecond);

void BM_PlayableInputWeightsDirect(benchmark::State& state)
{
    MixerWorld& world = Mixer();
    for (auto _ : state)
    {
        for (int i = 0; i < kWeightCalls; ++i)
        {
            const int input = i % kMixerInputs;
            const float weight = Playable::GetInputWeight(world.mixer, input);
            Playable::SetInputWeight(world.mixer, input, 1.0f - weight);
        }
    }
    state.SetItemsProcessed(state.iterations() * kWeightCalls);
}
BENCHMARK(BM_PlayableInputWeightsDirect)->Unit(benchmark::kMicrosecond);

// The receiver check every engine call of a script handle makes; null for a handle that would raise.
Playable* PlainTarget(const PlayableHandle& handle)
{
    return handle.IsValid() ? handle.node->target : nullptr;
}

void BM_PlayableInputWeightsPlainChecks(benchmark::State& state)
{
    MixerWorld& world = Mixer();
    const PlayableHandle* handle = world.handle.Native();
    bool failed = false;
    for (auto _ : state)
    {
        for (int i = 0; i < kWeightCalls && !failed; ++i)
        {
            // Handed in afresh on each of the three calls, as the script's handle is: without the
            // barrier between them the compiler makes one check of the three.
            benchmark::DoNotOptimize(handle);
            const int input = i % kMixerInputs;
            Playable* reader = PlainTarget(*handle);
            failed = reader == nullptr;
            const float weight = !failed && input < reader->GetInputCount() ? Playable::GetInputWeight(reader, input) : 0.0f;
            // The script's bounds check, on the input count of a checked handle.
            benchmark::DoNotOptimize(handle);
            Playable* counted = PlainTarget(*handle);
            failed = failed || counted == nullptr || input >= counted->GetInputCount();
            benchmark::DoNotOptimize(handle);
            Playable* writer = PlainTarget(*handle);
            failed = failed || writer == nullptr || (writer->GetLockFlags() & Playable::kLockInputWeights) != 0;
            if (!failed)
                Playable::SetInputWeight(writer, input, 1.0f - weight);
        }
    }
    if (failed)
        state.SkipWithError("a weight call would have raised");
    state.SetItemsProcessed(state.iterations() * kWeightCalls);
}
BENCHMARK(BM_PlayableInputWeightsPlainChecks)->Unit(benchmark::kMicrosecond);
} // namespace
